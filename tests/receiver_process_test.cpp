// receiver_process_test.cpp - TAP_Proc_Run: exit status, signals, the file
// size and time limits, words passed verbatim without a shell, programs of
// the disk folder and of the firmware, and the journal line.
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

class RxProcessTest : public RxTest {
 protected:
  // A program in /ProgramFiles (a shell script: the program itself, not a
  // shell that the receiver would hand words to).
  void Program(const std::string &name, const std::string &body, int mode = 0755) {
    WriteFile("/ProgramFiles/" + name, "#!/bin/sh\n" + body, mode);
  }
  int Run(std::vector<const char *> argv, uint32_t maxBytes = 0, uint32_t maxSeconds = 10) {
    argv.push_back(nullptr);
    return TAP_Proc_Run("/ProgramFiles", argv.data(), maxBytes, maxSeconds);
  }
};

TEST_F(RxProcessTest, ExitStatusAndSignals) {
  Program("status", "exit $1\n");
  Program("killed", "kill -TERM $$\n");
  EXPECT_EQ(0, Run({"status", "0"}));
  EXPECT_EQ(3, Run({"status", "3"}));
  EXPECT_EQ(255, Run({"status", "255"}));
  EXPECT_EQ(128 + 15, Run({"killed"}));
  EXPECT_TRUE(Logged("process status 3 -> exit 3"));
  EXPECT_TRUE(Logged("process killed -> signal 15"));
}

TEST_F(RxProcessTest, WordsReachTheProgramVerbatim) {
  Program("args", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
  const char *tricky = "$(touch x); rm -rf *";
  EXPECT_EQ(0, Run({"args", tricky, "a b", "'q'", "`touch y`", ""}));
  EXPECT_EQ(std::string(tricky) + "\na b\n'q'\n`touch y`\n\n", ReadFile("/ProgramFiles/args.txt"));
  EXPECT_FALSE(FileExists("/ProgramFiles/x"));
  EXPECT_FALSE(FileExists("/ProgramFiles/y"));
  EXPECT_TRUE(
      Logged("process args \"$(touch x); rm -rf *\" \"a b\" \"'q'\" \"`touch y`\" \"\" -> exit 0"));
}

TEST_F(RxProcessTest, TheFileSizeLimitEndsTheProgram) {
  Program("big", "exec head -c 100000 /dev/zero > big.bin\n");
  // The signal's number differs between processors (25 on x86, 31 on MIPS).
  EXPECT_EQ(128 + SIGXFSZ, Run({"big"}, 4096));
  EXPECT_LE(ReadFile("/ProgramFiles/big.bin").size(), 4096u);
  EXPECT_TRUE(Logged("(file size limit)"));
  EXPECT_EQ(0, Run({"big"}, 0));  // 0: no limit
  EXPECT_EQ(100000u, ReadFile("/ProgramFiles/big.bin").size());
}

TEST_F(RxProcessTest, TheTimeLimitKillsTheProgram) {
  Program("slow", "sleep 30\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(128 + 9, Run({"slow"}, 0, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(Logged("process slow -> signal 9 (time limit)"));
}

TEST_F(RxProcessTest, ProgramsOfTheFolderAndOfTheFirmware) {
  Program("mine", "pwd > where.txt\n", 0644);  // not executable yet
  EXPECT_EQ(-1, Run({"mine"}));
  EXPECT_TRUE(Logged("process mine -> not started (not executable)"));
  EXPECT_EQ(0, Run({"chmod", "555", "mine"}));  // a firmware program, from the host
  EXPECT_EQ(0, Run({"mine"}));
  EXPECT_EQ(Host("/ProgramFiles") + "\n", ReadFile("/ProgramFiles/where.txt"));
  EXPECT_EQ(0, Run({"/ProgramFiles/mine"}));  // a disk path
  EXPECT_EQ(-1, Run({"no-such-program"}));
  EXPECT_TRUE(Logged("process no-such-program -> not started (no such program)"));
  EXPECT_EQ(-1, Run({"wget"}));          // not a firmware program: only the disk's own
  EXPECT_EQ(-1, Run({"/usr/bin/env"}));  // a disk path, not a host path
  const char *argv[] = {"true", nullptr};
  EXPECT_EQ(-1, TAP_Proc_Run("/NoSuchFolder", argv, 0, 5));
  EXPECT_EQ(-1, TAP_Proc_Run("/ProgramFiles", nullptr, 0, 5));
  const char *empty[] = {nullptr};
  EXPECT_EQ(-1, TAP_Proc_Run("/ProgramFiles", empty, 0, 5));
}

TEST_F(RxProcessTest, TheInstalledWgetRunsTheHostsWget) {
  config.installWget = true;
  rx::Boot(config);
  ASSERT_TRUE(FileExists("/ProgramFiles/wget"));
  EXPECT_EQ(-1, Run({"wget", "--version"}));  // 0644 until the TAP makes it executable
  EXPECT_EQ(0, Run({"chmod", "555", "wget"}));
  EXPECT_EQ(0, Run({"wget", "--version"}));
  EXPECT_TRUE(Journaled("process output: "));
}

}  // namespace
