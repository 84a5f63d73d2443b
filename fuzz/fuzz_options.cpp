// fuzz_options.cpp - LoadOptions on any NOVTI.ini.
//
// A file of at least one 128-byte record sets the eight options from its
// first eight bytes, signed, each outside its range at the nearer end of
// it, a timeout below 2 as 9 and any interval as stored; a shorter file
// leaves them as they were. The file itself is never changed by a load.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"

using namespace novti_fuzz;

static const char kOptionsFile[] = "/ProgramFiles/Settings/NOVTI/NOVTI.ini";

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

// The interval in minutes for an updateduration value.
static int32_t Minutes(int32_t updateduration) {
  static const int32_t kMinutes[] = {1, 3, 5, 10, 15, 30, 60};
  return updateduration >= 0 && updateduration <= 6 ? kMinutes[updateduration] : defaultttl;
}

// A stored byte, signed, brought into low..high.
static int32_t Within(uint8_t byte, int32_t low, int32_t high) {
  int32_t value = (int8_t)byte;
  return value < low ? low : value > high ? high : value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The defaults, as at start-up.
  autostart = activemode = scrollmode = doupdate = searchsymbol = 1;
  scrollspeed = 4;
  updateduration = 7;
  timeout = 9;
  defaultttl = (size > 0 && (data[0] & 0x80)) ? 20 : 60;
  updatedurationtime = 0;
  WriteDiskFile(kOptionsFile, data, size);
  uint64_t heap = rx::HeapInUse();

  LoadOptions();
  CheckHeap(heap, "LoadOptions left memory behind");

  if (size >= 128) {
    const int32_t expected[8] = {
        Within(data[0], 0, 1), Within(data[1], 0, 1),
        Within(data[2], 0, 1), Within(data[3], 0, 9),
        Within(data[4], 0, 2), (int8_t)data[5],
        Within(data[6], 0, 1), (int8_t)data[7] < 2 ? 9 : Within(data[7], 2, 9)};
    const int32_t got[8] = {autostart, activemode,     scrollmode,   scrollspeed,
                            doupdate,  updateduration, searchsymbol, timeout};
    for (int i = 0; i < 8; i++) {
      if (got[i] != expected[i]) {
        Fail("an option does not hold its byte", "byte " + std::to_string(i) + ": " +
                                                     std::to_string(got[i]) + " instead of " +
                                                     std::to_string(expected[i]));
      }
    }
  }
  if (timeout < 2) Fail("timeout below 2 after loading");
  if (updatedurationtime != Minutes(updateduration)) Fail("updatedurationtime not derived");
  std::string after = ReadDiskFile(kOptionsFile);
  if (after.size() != size || memcmp(after.data(), data, size) != 0)
    Fail("LoadOptions changed NOVTI.ini");
  EndRun();
  return 0;
}
