// harness.h - what every test uses: a temporary disk, a booted emulated
// receiver with the linked application loaded, and small disk helpers.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/receiver.h"

namespace novti_test {

// Numbers below n from a fixed seed: the same texts on every run, so that
// a failing case can be found again.
class SeededNumbers {
 public:
  explicit SeededNumbers(uint32_t seed) : state_(seed) {}
  uint32_t Below(uint32_t n) {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) % n;
  }

 private:
  uint32_t state_;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// This process's environment with `name` set to `value`, as "NAME=VALUE"
// texts for execve: made before a fork, since the child of a process with
// threads may not allocate (setenv would).
std::vector<std::string> EnvironmentWith(const std::string &name, const std::string &value);

// A free port on 127.0.0.1, for a program the test starts (it could be taken
// again before the program binds it; the program then fails to start, and
// the test says so).
int FreeLoopbackPort();

// The identification record and entry points of the application linked into
// the test program.
rx::TapSymbols LinkedTap();

// Host-side access to a receiver disk (disk paths such as
// "/ProgramFiles/Settings/NOVTI/feed.lst"); folders are created as needed.
void WriteDiskFile(const std::string &disk, const std::string &diskPath, const std::string &bytes);
std::string ReadDiskFile(const std::string &disk, const std::string &diskPath);
bool DiskFileExists(const std::string &disk, const std::string &diskPath);
// The names in a disk folder, sorted (what a save leaves there).
std::vector<std::string> DiskFolderNames(const std::string &disk, const std::string &diskFolder);

// Another program holding the save lock of a host folder (the settings
// folder's is the feed list's lock): a child process that takes it and
// keeps it until the guard goes.
class LockHolder {
 public:
  explicit LockHolder(const std::string &folder);
  ~LockHolder();
  LockHolder(const LockHolder &) = delete;
  LockHolder &operator=(const LockHolder &) = delete;
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// The disk is full after `bytes` more bytes of any file of this process
// while the guard lives: writes beyond stop short with an error instead of
// a signal.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, previous_);
  }
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

 private:
  struct rlimit old_;
  sighandler_t previous_;
};

// A receiver booted on a temporary disk with nothing loaded (manual clock,
// no TAP and no wget installed), the application's state at its start
// values: the base of the tests that call the platform's or the
// application's functions themselves. A fixture that wants other settings
// changes `config` in its constructor. TearDown shuts the receiver down.
class BootedReceiverTest : public ::testing::Test {
 protected:
  BootedReceiverTest();
  void SetUp() override;
  void TearDown() override;
  void Reboot();  // a fresh receiver on the same disk

  TempDir disk;
  rx::Config config;
};

// A test with a receiver: SetUp makes a temporary disk, puts the
// application's state back to its start values (ResetState) and fills
// `config` with the defaults (English, uptime 60 s, manual clock, wget
// installed). A test changes `config` or writes disk files, then calls
// Start(), which boots the receiver and loads the linked TAP (TAP_Main runs
// inside). TearDown shuts the receiver down.
class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Start();

  // Shorthands on this test's disk.
  void WriteFile(const std::string &diskPath, const std::string &bytes) {
    WriteDiskFile(disk.path(), diskPath, bytes);
  }
  std::string ReadFile(const std::string &diskPath) { return ReadDiskFile(disk.path(), diskPath); }
  bool FileExists(const std::string &diskPath) { return DiskFileExists(disk.path(), diskPath); }

  // Texts on screen at the last sync; the first whose text contains `part`.
  std::vector<rx::TextItem> Texts() { return rx::Texts(); }
  bool HasText(const std::string &part);
  rx::TextItem FindText(const std::string &part);  // empty text when none
  // Journal lines since the last call that contain `part`.
  bool LogHas(const std::string &part);

  TempDir disk;
  rx::Config config;
  std::vector<std::string> log;  // lines collected by LogHas
};

}  // namespace novti_test
