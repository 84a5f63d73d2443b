// faults_ending_test.cpp - the receiver ends while wget runs: the program's
// process group is killed, no other program starts, the TAP gets the host
// menu's end, and nothing is left running on the disk. The receiver ends
// while the page's feed tool checks, and the tool ends by a signal in the
// middle of a check or an import: nothing they started is left running and
// no temporary disk is left. The receiver's programs start with only the
// three standard descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/tap.h"
#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "tests/cases.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using novti_test::PrintTo;

using Clock = std::chrono::steady_clock;

// Processes whose working folder is `folder`: programs the receiver started
// there and that still run.
std::vector<pid_t> ProcessesIn(const std::string &folder) {
  char real[PATH_MAX];
  std::string want = realpath(folder.c_str(), real) ? real : folder;
  std::vector<pid_t> found;
  DIR *proc = opendir("/proc");
  if (!proc) return found;
  while (struct dirent *entry = readdir(proc)) {
    char *end;
    long pid = strtol(entry->d_name, &end, 10);
    if (*end != 0 || pid <= 0) continue;
    char cwd[PATH_MAX];
    std::string link = "/proc/" + std::string(entry->d_name) + "/cwd";
    ssize_t n = readlink(link.c_str(), cwd, sizeof cwd - 1);
    if (n <= 0) continue;
    cwd[n] = 0;
    if (want == cwd) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return found;
}

template <typename F>
bool Within(std::chrono::seconds limit, F condition) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A disk whose two feeds drip so slowly that wget's own time-out never
// fires (the search would wait for the wall limit, 35 s), autostart off.
class Ending : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    server.Drip("/slow.xml", 100000, 100);
    server.Drip("/slow2.xml", 100000, 100);
    WriteFile(faults::kFeedList,
              server.Url("/slow.xml") + ";1\n" + server.Url("/slow2.xml") + ";1");
    WriteFile(faults::kOptions, faults::OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}));
  }
  std::string ProgramFiles() { return disk.path() + "/ProgramFiles"; }

  novti_test::HttpServer server;
};

// In the receiver: the end comes while the first feed downloads; the
// search returns at once, the second feed's wget never starts, and the TAP
// ends as the host menu ends it.
TEST_F(Ending, TheEndKillsTheDownloadAndTheTapGetsTheHostMenusEnd) {
  config.manualClock = false;
  Start();
  ASSERT_TRUE(rx::TapLoaded());
  std::atomic<bool> done{false};
  std::thread tapThread([&] {
    rx::RunLive();
    rx::EndFromHostMenu();
    done = true;
  });
  rx::PostKey(RKEY_Ticker);  // a full search
  ASSERT_TRUE(Within(std::chrono::seconds(10), [&] {
    return !ProcessesIn(ProgramFiles()).empty();
  })) << "wget did not start";

  // The bound only guards against a hang: the journal below tells whether
  // the download was killed or ran out its wall limit.
  rx::EndPrograms();
  bool ended = Within(std::chrono::seconds(90), [&] {
    rx::Stop();
    return done.load();
  });
  if (!ended) rx::Stop();
  tapThread.join();
  EXPECT_TRUE(ended) << "the search went on after the end";

  std::string journal;
  for (const std::string &line : rx::Journal()) journal += line + "\n";
  EXPECT_NE(journal.find("slow.xml -> signal 9\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("slow2.xml -> not started (the receiver is ending)"), std::string::npos)
      << journal;
  EXPECT_NE(journal.find("launcher 1 -> "), std::string::npos) << journal;
  EXPECT_NE(journal.find("TAP ended"), std::string::npos) << journal;
  EXPECT_TRUE(ProcessesIn(ProgramFiles()).empty());
}

// The built novti-receiver, ended by one SIGTERM and by two in a row while
// wget downloads: it is gone within moments and leaves no wget behind.
TEST_F(Ending, TheLiveReceiverEndsAtOnceOnASignalAndLeavesNothingRunning) {
  WriteFile(faults::kOptions, faults::OptionsRecord({1, 1, 1, 4, 1, 7, 1, 9}));  // autostart
  const std::string receiver = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  ASSERT_EQ(0, access(receiver.c_str(), X_OK)) << receiver << " is not built";
  for (int signals : {1, 2}) {
    SCOPED_TRACE(std::to_string(signals) + " signal(s)");
    std::string port = std::to_string(novti_test::FreeLoopbackPort());
    pid_t pid = fork();
    if (pid == 0) {
      execl(receiver.c_str(), receiver.c_str(), "--disk", disk.path().c_str(), "--port",
            port.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    bool downloading =
        Within(std::chrono::seconds(10), [&] { return !ProcessesIn(ProgramFiles()).empty(); });
    for (int i = 0; i < signals; i++) kill(pid, SIGTERM);
    int status = 0;
    // The bound only guards against a hang (a receiver that waited for the
    // downloads' wall limits would take 35 s for each feed): what shows that
    // the end came at once is that the second feed was never asked for.
    bool gone =
        Within(std::chrono::seconds(90), [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!gone) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(downloading) << "wget did not start";
    EXPECT_TRUE(gone) << "still running after the signal";
    EXPECT_TRUE(WIFEXITED(status));
    int asked = 0;
    for (const auto &request : server.Requests()) asked += request.path == "/slow2.xml";
    EXPECT_EQ(asked, 0) << "the search went on to the second feed after the signal";
    std::vector<pid_t> left = ProcessesIn(ProgramFiles());
    EXPECT_TRUE(left.empty()) << "a program still runs on the disk, pid " << left[0];
    for (pid_t p : left) kill(p, SIGKILL);
  }
}

// [SECTION] Endings of the page's feed tool

// Programs that a run under `tmp` left: whose folder is under `tmp` or
// `disk` (wget on a temporary disk) or whose environment names `tmp` as
// TMPDIR (the tool and its checks).
std::vector<pid_t> Leftovers(const std::string &tmpGiven, const std::string &diskGiven) {
  std::vector<pid_t> found;
  const std::string marker = "TMPDIR=" + tmpGiven;
  std::error_code ignored;
  const std::string tmp = std::filesystem::weakly_canonical(tmpGiven, ignored).string() + "/";
  const std::string disk = std::filesystem::weakly_canonical(diskGiven, ignored).string() + "/";
  for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == getpid()) continue;
    std::error_code ec;
    std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", ec).string();
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(environ)), {});
    cwd += "/";
    bool mine = cwd.rfind(tmp, 0) == 0 || cwd.rfind(disk, 0) == 0 ||
                (std::string(1, '\0') + env + '\0').find('\0' + marker + '\0') != std::string::npos;
    // A zombie is gone already but for its parent's wait.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    bool zombie = close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
    if (mine && !zombie) found.push_back(pid);
  }
  return found;
}

std::vector<std::string> Entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  return names;
}

// Starts a program with TMPDIR set to `tmp`, standard output and error
// to /dev/null.
pid_t StartWithTmp(const std::vector<std::string> &argv, const std::string &tmp) {
  // Everything the child needs is made before the fork: a child of a
  // process with threads may not allocate (another thread may have held the
  // allocator's lock at the fork).
  std::vector<char *> words;
  for (const std::string &word : argv) words.push_back(const_cast<char *>(word.c_str()));
  words.push_back(nullptr);
  std::vector<std::string> environment = novti_test::EnvironmentWith("TMPDIR", tmp);
  std::vector<char *> env;
  for (std::string &e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execve(words[0], words.data(), env.data());
    _exit(127);
  }
  return pid;
}

// Waits for the program to end, at most `guard`; its wait status, and the
// milliseconds it took in *ms. A program still running is killed.
bool EndsWithin(pid_t pid, std::chrono::seconds guard, int *status, long *ms) {
  auto start = Clock::now();
  bool gone = Within(guard, [&] { return waitpid(pid, status, WNOHANG) == pid; });
  *ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  if (!gone) {
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
  }
  return gone;
}

// The built novti-receiver, ended by SIGTERM while its page's feed tool
// checks an address whose server drips: the receiver, the tool and the
// tool's wget are gone, and neither the tool's temporary disk nor the
// receiver's own folder is left. The bound only guards against a hang
// (the receiver waited minutes for the tool's pipe); the figure is printed.
TEST_F(Ending, TheReceiverEndsItsPagesFeedToolAndLeavesNothingTemporary) {
  const std::string receiver = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  ASSERT_EQ(0, access(receiver.c_str(), X_OK)) << receiver << " is not built";
  server.Drip("/checked.xml", 100000, 100);
  novti_test::TempDir tmp;
  int port = novti_test::FreeLoopbackPort();
  pid_t pid =
      StartWithTmp({receiver, "--disk", disk.path(), "--port", std::to_string(port)}, tmp.path());
  ASSERT_GT(pid, 0);
  httplib::Client page("127.0.0.1", port);
  bool up = Within(std::chrono::seconds(10), [&] {
    auto res = page.Get("/status");
    return res && res->status == 200;
  });
  auto started = page.Post(("/feeds/check?address=" + server.Url("/checked.xml")).c_str(),
                           {{"X-NOVTI-Action", "1"}}, "", "text/plain");
  bool checking = Within(std::chrono::seconds(20), [&] {
    for (pid_t p : Leftovers(tmp.path(), disk.path())) {
      std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
      std::string name;
      if (comm >> name && name == "wget") return true;
    }
    return false;
  });
  auto run = page.Get("/feeds/run?id=1");
  kill(pid, SIGTERM);
  int status = 0;
  long ms = 0;
  bool gone = EndsWithin(pid, std::chrono::seconds(10), &status, &ms);
  std::cout << "the receiver ended " << ms << " ms after SIGTERM\n";
  RecordProperty("ending_ms", static_cast<int>(ms));
  EXPECT_TRUE(up) << "the page did not answer";
  ASSERT_TRUE(started && started->status == 202) << "the check did not start";
  EXPECT_TRUE(checking) << "the tool's wget did not start: " << (run ? run->body : "");
  EXPECT_TRUE(gone) << "still running 10 s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status));
  std::vector<pid_t> left = Leftovers(tmp.path(), disk.path());
  EXPECT_TRUE(left.empty()) << "a program of the run is still running, pid " << left[0];
  for (pid_t p : left) kill(p, SIGKILL);
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{}) << "temporary files are left";
}

struct ToolEnding {
  const char *name;
  int sig;
  bool import;  // an import of three feeds, else an add of one
};

class ToolEndingTest : public Ending, public ::testing::WithParamInterface<ToolEnding> {};

// novti-feeds ended by SIGTERM or SIGINT while wget downloads: an add's
// one check, or an import's three checks at once (each in a process of
// its own). It ends by that signal, its checks and every wget with it,
// saves nothing, and leaves no temporary disk.
TEST_P(ToolEndingTest, TheToolEndsEverythingItStartedAndRemovesItsDisks) {
  const ToolEnding &c = GetParam();
  const std::string tool = std::string(NOVTI_BINARY_DIR) + "/novti-feeds";
  ASSERT_EQ(0, access(tool.c_str(), X_OK)) << tool << " is not built";
  for (const char *path : {"/d1.xml", "/d2.xml", "/d3.xml"}) server.Drip(path, 100000, 100);
  const std::string list = "http://127.0.0.1:9/kept.xml;1";
  WriteFile(faults::kFeedList, list);
  novti_test::TempDir tmp;
  std::string opml = tmp.path() + "/../novti-ending-" + std::to_string(getpid()) + ".opml";
  std::ofstream(opml) << "<opml version=\"2.0\"><body><outline xmlUrl=\"" << server.Url("/d1.xml")
                      << "\"/><outline xmlUrl=\"" << server.Url("/d2.xml")
                      << "\"/><outline xmlUrl=\"" << server.Url("/d3.xml") << "\"/></body></opml>";
  std::vector<std::string> argv = {tool, "--disk", disk.path()};
  if (c.import)
    argv.insert(argv.end(), {"import", opml});
  else
    argv.insert(argv.end(), {"add", "--", server.Url("/d1.xml")});
  pid_t pid = StartWithTmp(argv, tmp.path());
  ASSERT_GT(pid, 0);
  size_t wanted = c.import ? 3 : 1;
  auto wgets = [&] {
    size_t n = 0;
    for (pid_t p : Leftovers(tmp.path(), disk.path())) {
      std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
      std::string name;
      n += comm >> name && name == "wget";
    }
    return n;
  };
  bool downloading = Within(std::chrono::seconds(20), [&] { return wgets() >= wanted; });
  kill(pid, c.sig);
  int status = 0;
  long ms = 0;
  bool gone = EndsWithin(pid, std::chrono::seconds(10), &status, &ms);
  std::cout << "novti-feeds ended " << ms << " ms after the signal\n";
  unlink(opml.c_str());
  EXPECT_TRUE(downloading) << wanted << " wget(s) did not run at once";
  EXPECT_TRUE(gone) << "still running 10 s after the signal";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
  std::vector<pid_t> left = Leftovers(tmp.path(), disk.path());
  EXPECT_TRUE(left.empty()) << "a program of the tool is still running, pid " << left[0];
  for (pid_t p : left) kill(p, SIGKILL);
  EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{}) << "temporary files are left";
  EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), faults::kFeedList), list);
}

INSTANTIATE_TEST_SUITE_P(Signals, ToolEndingTest,
                         ::testing::Values(ToolEnding{"TermDuringAdd", SIGTERM, false},
                                           ToolEnding{"IntDuringImport", SIGINT, true},
                                           ToolEnding{"TermDuringImport", SIGTERM, true}),
                         novti_test::CaseName());

// The disk's wget, run by the live receiver's TAP, starts with descriptors
// 0, 1 and 2 only: not the pipe that a signal wakes the receiver through
// (a wget that wrote to it ended the receiver), nor the page's sockets.
TEST_F(Ending, TheLiveReceiversProgramsStartWithOnlyTheStandardDescriptors) {
  const std::string receiver = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  std::ifstream helper(std::string(NOVTI_BINARY_DIR) + "/novti-test-fds", std::ios::binary);
  ASSERT_TRUE(helper) << "novti-test-fds is not built";
  novti_test::WriteDiskFile(disk.path(), "/ProgramFiles/wget",
                            std::string(std::istreambuf_iterator<char>(helper), {}));
  WriteFile(faults::kOptions, faults::OptionsRecord({1, 1, 1, 4, 1, 7, 1, 9}));  // autostart
  novti_test::TempDir tmp;
  int port = novti_test::FreeLoopbackPort();
  pid_t pid =
      StartWithTmp({receiver, "--disk", disk.path(), "--port", std::to_string(port)}, tmp.path());
  ASSERT_GT(pid, 0);
  // A page connection stays open while the TAP runs its wget.
  httplib::Client page("127.0.0.1", port);
  page.set_keep_alive(true);
  // The listing is whole once its line has ended: the file is there a
  // moment before its bytes are.
  bool ran = Within(std::chrono::seconds(20), [&] {
    page.Get("/status");
    const std::string listing = novti_test::ReadDiskFile(disk.path(), "/ProgramFiles/fds.txt");
    return !listing.empty() && listing.back() == '\n';
  });
  kill(pid, SIGTERM);
  int status = 0;
  long ms = 0;
  EndsWithin(pid, std::chrono::seconds(10), &status, &ms);
  ASSERT_TRUE(ran) << "the disk's wget did not run";
  EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), "/ProgramFiles/fds.txt"), "{\"fds\":[0,1,2]}\n");
}

}  // namespace
