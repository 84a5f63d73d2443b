// receiver_support.h - helpers of the receiver's own tests: a fake TAP whose
// entry points a test writes as lambdas (so the receiver is tested without
// the application), and a fixture with a booted receiver on a temporary
// disk.
#pragma once

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/harness.h"

namespace rxtest {

// The fake TAP's entry points; a test sets what it needs before loading.
inline std::function<int32_t()> fakeMain;
inline std::function<uint32_t(uint32_t, uint32_t, uint32_t)> fakeHandler;

inline int32_t FakeMainEntry() {
  return fakeMain ? fakeMain() : 1;
}
inline uint32_t FakeHandlerEntry(uint32_t event, uint32_t param1, uint32_t param2) {
  return fakeHandler ? fakeHandler(event, param1, param2) : param1;
}
inline int32_t FakeInit(TAP_EntrySlots *slots) {
  slots->main = FakeMainEntry;
  slots->eventHandler = FakeHandlerEntry;
  return 0;
}

// A header block as this platform wants it.
inline TAP_HeaderBlock GoodHeader() {
  TAP_HeaderBlock header;
  memset(&header, 0, sizeof header);
  memcpy(header.magic, TAP_HEADER_MAGIC, strlen(TAP_HEADER_MAGIC));
  header.apiVersion = TAP_API_VERSION;
  header.headerSize = sizeof(TAP_HeaderBlock);
  return header;
}

inline const uint32_t kFakeUd = 0x81234567u;

// The fake TAP's identification record with the given header block.
inline rx::TapSymbols FakeTap(const TAP_HeaderBlock *header) {
  rx::TapSymbols tap;
  tap.programName = "FAKE 1.0";
  tap.description = "a test TAP";
  tap.authorName = "tests";
  tap.etcStr = "Jan  1 2000";
  tap.ud = &kFakeUd;
  tap.header = header;
  tap.init = FakeInit;
  return tap;
}

// A receiver on a temporary disk, booted in SetUp (manual clock, nothing
// installed); Load() loads the fake TAP.
class RxTest : public novti_test::BootedReceiverTest {
 protected:
  void SetUp() override {
    fakeMain = nullptr;
    fakeHandler = nullptr;
    BootedReceiverTest::SetUp();
  }
  void TearDown() override {
    BootedReceiverTest::TearDown();
    fakeMain = nullptr;
    fakeHandler = nullptr;
  }
  bool Load() {
    header = GoodHeader();
    return rx::LoadTapLinked(FakeTap(&header));
  }
  std::string Host(const std::string &diskPath) { return disk.path() + diskPath; }
  void WriteFile(const std::string &diskPath, const std::string &bytes, int mode = 0644) {
    novti_test::WriteDiskFile(disk.path(), diskPath, bytes);
    chmod(Host(diskPath).c_str(), mode);
  }
  std::string ReadFile(const std::string &diskPath) {
    return novti_test::ReadDiskFile(disk.path(), diskPath);
  }
  bool FileExists(const std::string &diskPath) {
    return novti_test::DiskFileExists(disk.path(), diskPath);
  }
  // True when some journal line taken since the test began contains `part`.
  bool Logged(const std::string &part) {
    for (const std::string &line : rx::TakeLog()) log.push_back(line);
    for (const std::string &line : log) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  bool Journaled(const std::string &part) {
    for (const std::string &line : rx::Journal()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  TAP_HeaderBlock header;
  std::vector<std::string> log;
};

}  // namespace rxtest
