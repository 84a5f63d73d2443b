// fuzz_options.cpp - LoadOptions on any NOVTI.ini.
//
// A file of at least one 128-byte record sets the eight options from its
// first eight bytes, signed, with a timeout below 2 read as 9; a shorter
// file leaves them as they were. The file itself is never changed by a load.
#include <cstring>
#include <string>

#include "app/state.h"
#include "fuzz/fuzz_support.h"
#include "receiver/receiver.h"
#include "settings/settings.h"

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
    const int32_t expected[8] = {(int8_t)data[0], (int8_t)data[1],
                                 (int8_t)data[2], (int8_t)data[3],
                                 (int8_t)data[4], (int8_t)data[5],
                                 (int8_t)data[6], (int8_t)data[7] < 2 ? 9 : (int8_t)data[7]};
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
