// fuzz_support.cpp - the shared receiver and checks of fuzz_support.h.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "feeds/twins.h"
#include "receiver/internal.h"
#include "receiver/receiver.h"
#include "state/state.h"

namespace novti_fuzz {

// Filled by BootOnce and read by RemoveDisk; while it is empty there is nothing to remove.
static std::string diskFolder;

// Takes the error-code form of remove_all, since an exception leaving an exit handler would
// terminate the process.
static void RemoveDisk() {
  std::error_code ignored;
  if (!diskFolder.empty()) std::filesystem::remove_all(diskFolder, ignored);
}

void BootOnce() {
  static bool booted = false;
  if (booted) return;
  booted = true;
  if (!rx::MakeTempFolder("novti-fuzz", &diskFolder))
    Fail("cannot make a temporary disk", diskFolder);
  // Registered after diskFolder was constructed, so at exit the handler runs before that string is
  // destroyed.
  atexit(RemoveDisk);
  std::filesystem::create_directories(diskFolder + "/ProgramFiles/Settings/NOVTI");

  rx::Config config;
  config.disk = diskFolder;
  config.manualClock = true;
  config.installTap = false;
  config.installWget = false;
  rx::Boot(config);
  ResetState();
}

void EndRun() {
  rx::ResetJournal();
}

void WriteDiskFile(const char *diskPath, const uint8_t *data, size_t size) {
  std::ofstream out(rx::HostPath(diskPath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), (std::streamsize)size);
  // A stream that failed to open is still failed here, so the open needs no check of its own.
  if (!out) Fail("cannot write the disk file", diskPath);
}

std::string ReadDiskFile(const char *diskPath) {
  std::ifstream in(rx::HostPath(diskPath), std::ios::binary);
  std::ostringstream bytes;
  // With a missing file this inserts nothing, so the result is the same "" as for an empty file.
  bytes << in.rdbuf();
  return bytes.str();
}

void Fail(const char *what, const std::string &detail) {
  fprintf(stderr, "\n== novti fuzz finding: %s%s%s\n", what, detail.empty() ? "" : ": ",
          detail.c_str());
  // abort runs no atexit handlers, so RemoveDisk is not called on this path.
  abort();
}

bool Terminated(const char *field, size_t size) {
  return memchr(field, 0, size) != nullptr;
}

// The caller reads rx::HeapInUse() before its run and passes it as `before`; a lower count fails
// too, not just a higher one.
void CheckHeap(uint64_t before, const char *what) {
  uint64_t now = rx::HeapInUse();
  if (now != before) {
    Fail(what, "TAP_MemAlloc bytes in use went from " + std::to_string(before) + " to " +
                   std::to_string(now));
  }
}

}  // namespace novti_fuzz
