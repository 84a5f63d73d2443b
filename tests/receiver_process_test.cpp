// receiver_process_test.cpp - TAP_Proc_Run: exit status, signals, the file
// size and time limits, words passed verbatim without a shell, programs of
// the disk folder and of the firmware, the journal line, and what a run's
// output says of a download.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/http_server.h"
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
  // The program would end by itself after 30 s with 0; a limit of 1 s
  // kills it, and the journal says that the limit did. A program that
  // kills itself the same way is not said to have met the limit.
  Program("slow", "sleep 30\n");
  Program("selfkill", "kill -9 $$\n");
  EXPECT_EQ(128 + 9, Run({"slow"}, 0, 1));
  EXPECT_EQ(128 + 9, Run({"selfkill"}, 0, 1));
  EXPECT_TRUE(Logged("process slow -> signal 9 (time limit)"));
  EXPECT_TRUE(Logged("process selfkill -> signal 9"));
  EXPECT_FALSE(Logged("process selfkill -> signal 9 (time limit)"));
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

// What a run's output says is kept: the last HTTP status line, and how a
// download failed in plain words. A program here prints what wget prints
// in each case; the real wget against real servers is in the download
// tests.
TEST_F(RxProcessTest, TheOutputTellsTheStatusLineAndHowADownloadFailed) {
  struct Case {
    const char *name;
    std::string output;  // printf's format: what the program prints
    int exit;
    std::string http, failure, journal;
  } cases[] = {
      {"an error answer", "  HTTP/1.1 404 Not Found\\n  Server: x\\nERROR 404: Not Found.\\n", 8,
       "404 Not Found", "404 Not Found", "exit 8 (404 Not Found)"},
      {"the last answer after a redirect",
       "  HTTP/1.1 301 Moved Permanently\\n  Location: /b\\n  HTTP/1.1 200 OK\\n", 0, "200 OK", "",
       "exit 0 (200 OK)"},
      {"an answer that went well, then an error of another kind",
       "  HTTP/1.1 200 OK\\nCannot write to novti.dl (No space left on device).\\n", 3, "200 OK",
       "", "exit 3 (200 OK)"},
      {"a host that does not resolve",
       "Resolving x.invalid (x.invalid)... failed: Name or service not known.\\n"
       "wget: unable to resolve host address 'x.invalid'\\n",
       4, "", "host not found", "exit 4 (host not found)"},
      {"a refused connection", "Connecting to 127.0.0.1:9... failed: Connection refused.\\n", 4, "",
       "connection refused", "exit 4 (connection refused)"},
      {"wget's time-out names its limit",
       "HTTP request sent, awaiting response... Read error (Connection timed out) in headers.\\n",
       4, "", "no answer in 7 s", "exit 4 (no answer in 7 s)"},
      {"the reason is printable ASCII only", "  HTTP/1.1 500 \\033[2Jgone\\n", 8, "500 ?[2Jgone",
       "500 ?[2Jgone", "exit 8 (500 ?[2Jgone)"},
      {"nothing to say", "hello\\n", 1, "", "", "exit 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Program("talk", "printf '" + c.output + "' >&2\nexit " + std::to_string(c.exit) + "\n");
    rx::TakeLog();
    EXPECT_EQ(c.exit, Run({"talk", "-t", "1", "--timeout=7", "--", "http://x/"}));
    rx::RunReport report = rx::LastRun();
    EXPECT_EQ(report.status, c.exit);
    EXPECT_EQ(report.httpStatus, c.http);
    EXPECT_EQ(report.failure, c.failure);
    EXPECT_TRUE(Logged("process talk -t 1 --timeout=7 -- http://x/ -> " + c.journal));
  }
  // The time limit of the call is said as such; a run that was not started
  // has nothing of the one before.
  Program("slow", "printf '  HTTP/1.1 200 OK\\n'\nsleep 30\n");
  EXPECT_EQ(128 + 9, Run({"slow"}, 0, 1));
  EXPECT_EQ(rx::LastRun().failure, "too slow: stopped after 1 s");
  EXPECT_TRUE(Logged("process slow -> signal 9 (time limit)"));
  EXPECT_EQ(-1, Run({"no-such-program"}));
  EXPECT_EQ(rx::LastRun().status, -1);
  EXPECT_EQ(rx::LastRun().httpStatus, "");
  EXPECT_EQ(rx::LastRun().failure, "");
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

// A program of the disk runs only when it is a plain file with one name,
// and no word may name an entry of the folder that is a link: neither a
// link to a script off the disk, nor a hard link to a host file, is a door
// out (chmod of a hard-linked wget would change the host file's mode).
TEST_F(RxProcessTest, LinksOnTheDiskAreNeverADoorOut) {
  novti_test::TempDir elsewhere;
  const std::string marker = elsewhere.path() + "/ran";
  const std::string script = elsewhere.path() + "/script";
  std::ofstream(script) << "#!/bin/sh\ntouch " << marker << "\n";
  chmod(script.c_str(), 0755);
  const std::string hostFile = elsewhere.path() + "/hostfile";
  std::ofstream(hostFile) << "#!/bin/sh\ntouch " << marker << "\n";
  chmod(hostFile.c_str(), 0700);
  Program("inside", "exit 0\n");

  ASSERT_EQ(0, symlink(script.c_str(), Host("/ProgramFiles/wget").c_str()));
  ASSERT_EQ(0, symlink(script.c_str(), Host("/ProgramFiles/chmod").c_str()));
  ASSERT_EQ(0, symlink(Host("/ProgramFiles/inside").c_str(), Host("/ProgramFiles/near").c_str()));
  ASSERT_EQ(0, link(hostFile.c_str(), Host("/ProgramFiles/hard").c_str()));
  ASSERT_EQ(0, symlink(hostFile.c_str(), Host("/ProgramFiles/novti.dl").c_str()));
  struct {
    std::vector<const char *> argv;
    const char *why;
  } cases[] = {
      {{"wget", "--version"}, "not started (a link)"},
      {{"/ProgramFiles/wget"}, "not started (a link)"},
      {{"chmod", "555", "inside"}, "not started (a link)"},  // shadows the firmware's chmod
      {{"near"}, "not started (a link)"},                    // even one that stays on the disk
      {{"hard"}, "not started (a file with more than one name)"},
      {{"true", "hard"}, "not started (\"hard\" is a file with more than one name)"},
      {{"inside", "-O", "novti.dl"}, "not started (\"novti.dl\" is a link)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(-1, Run(c.argv));
    EXPECT_TRUE(Logged(c.why));
  }
  EXPECT_NE(0, access(marker.c_str(), F_OK)) << "a script off the disk ran";
  struct stat st;
  ASSERT_EQ(0, stat(hostFile.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777u) << "the host file's mode changed";
  // The plain file beside them runs as before.
  EXPECT_EQ(0, Run({"inside", "555"}));
}

// Programs see the firmware's fixed environment, not the receiver's, and
// wget reads no configuration file: neither the receiver's WGETRC, nor a
// .wgetrc in the receiver's HOME or in the program's HOME on the disk.
TEST_F(RxProcessTest, ProgramsSeeAFixedEnvironmentAndWgetNoConfiguration) {
  Program("env", "env > env.txt\n");
  setenv("NOVTI_SECRET", "leaked", 1);
  EXPECT_EQ(0, Run({"env"}));
  unsetenv("NOVTI_SECRET");
  std::string env = ReadFile("/ProgramFiles/env.txt");
  EXPECT_EQ(env.find("NOVTI_SECRET"), std::string::npos) << env;
  EXPECT_NE(env.find("PATH=/usr/bin:/bin\n"), std::string::npos) << env;
  EXPECT_NE(env.find("HOME=" + rx::HostPath("/") + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("LC_ALL=C\n"), std::string::npos) << env;

  // Each configuration file would turn the download into a POST.
  novti_test::TempDir home;
  const std::string rc = "post_data = from=config\n";
  std::ofstream(home.path() + "/.wgetrc") << rc;
  std::ofstream(home.path() + "/rc") << rc;
  WriteFile("/.wgetrc", rc);
  const char *oldHome = getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.path().c_str(), 1);
  setenv("WGETRC", (home.path() + "/rc").c_str(), 1);
  config.installWget = true;
  rx::Boot(config);
  ASSERT_EQ(0, Run({"chmod", "555", "wget"}));
  novti_test::HttpServer server;
  server.Route("/f.xml", "feed");
  std::string url = server.Url("/f.xml");
  int status = Run({"wget", "-q", "-t", "1", "-O", "novti.dl", "--", url.c_str()});
  unsetenv("WGETRC");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(0, status);
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ("GET", server.Requests()[0].method);
  EXPECT_FALSE(FileExists("/.wget-hsts"));
  EXPECT_EQ("feed", ReadFile("/ProgramFiles/novti.dl"));
}

// A program starts with descriptors 0, 1 and 2 and nothing else of the
// receiver's: not a pipe or socket that another part of it opened without
// close-on-exec (the page's HTTP library does), nor a file of its own.
TEST_F(RxProcessTest, ProgramsStartWithOnlyTheThreeStandardDescriptors) {
  std::ifstream helper(std::string(NOVTI_BINARY_DIR) + "/novti-test-fds", std::ios::binary);
  ASSERT_TRUE(helper) << "novti-test-fds is not built";
  WriteFile("/ProgramFiles/fds", std::string(std::istreambuf_iterator<char>(helper), {}), 0755);
  int inherited[2];
  ASSERT_EQ(0, pipe(inherited));  // as a library's descriptor: inheritable
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  EXPECT_EQ(0, Run({"fds"}));
  close(inherited[0]);
  close(inherited[1]);
  close(sock);
  std::string journal;
  for (const std::string &line : rx::Journal()) journal += line + "\n";
  EXPECT_NE(journal.find("process output: {\"fds\":[0,1,2]}\n"), std::string::npos) << journal;
}

}  // namespace
