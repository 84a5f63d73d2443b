// faults_ending_test.cpp - the receiver ends while wget runs: the program's
// process group is killed, no other program starts, the TAP gets the host
// menu's end, and nothing is left running on the disk.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/tap.h"
#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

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

// A free port on 127.0.0.1 (it could be taken again before it is used; the
// receiver then fails to start and the test says so).
int FreePort() {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  int port = 0;
  if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
    port = ntohs(addr.sin_port);
  close(sock);
  return port;
}

// The built novti-receiver, ended by one SIGTERM and by two in a row while
// wget downloads: it is gone within moments and leaves no wget behind.
TEST_F(Ending, TheLiveReceiverEndsAtOnceOnASignalAndLeavesNothingRunning) {
  WriteFile(faults::kOptions, faults::OptionsRecord({1, 1, 1, 4, 1, 7, 1, 9}));  // autostart
  const std::string receiver = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
  ASSERT_EQ(0, access(receiver.c_str(), X_OK)) << receiver << " is not built";
  for (int signals : {1, 2}) {
    SCOPED_TRACE(std::to_string(signals) + " signal(s)");
    std::string port = std::to_string(FreePort());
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

}  // namespace
