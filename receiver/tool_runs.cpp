// tool_runs.cpp - the user tools that the front ends run (see tool_runs.h):
// started with posix_spawn in a process group of their own, their outputs
// collected, ended on a stop, after their time or with the receiver.
#include "receiver/tool_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

extern char **environ;

namespace rx {
namespace {

// The process groups of the programs running now, for a signal handler to
// end; 0 marks a free place.
constexpr int kMaxRuns = 16;
std::atomic<pid_t> running[kMaxRuns];
std::atomic<bool> ending{false};

// Holds a running program's place in `running`.
class RunningPlace {
 public:
  explicit RunningPlace(pid_t pid) {
    for (int i = 0; i < kMaxRuns && place_ < 0; i++) {
      pid_t free = 0;
      if (running[i].compare_exchange_strong(free, pid)) place_ = i;
    }
    // One that started while the receiver began to end goes at once.
    if (ending) kill(-pid, SIGTERM);
  }
  ~RunningPlace() {
    if (place_ >= 0) running[place_] = 0;
  }

 private:
  int place_ = -1;
};

// ExitWatch - a descriptor that becomes readable when the child ends (a
// pidfd); -1 where the system has none.
int ExitWatch(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

void EndToolRuns() {
  ending = true;
  for (std::atomic<pid_t> &pid : running) {
    pid_t group = pid.load();
    if (group > 0) kill(-group, SIGTERM);
  }
}

void KillToolRuns() {
  ending = true;
  for (std::atomic<pid_t> &pid : running) {
    pid_t group = pid.load();
    if (group > 0) kill(-group, SIGKILL);
  }
}

int RunTool(const std::vector<std::string> &argv, int seconds, std::string *out, std::string *err,
            ToolControl *control) {
  if (ending) {
    if (err) *err = "the receiver is ending";
    return -1;
  }
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // Nothing else of the receiver's: the HTTP library opens its sockets
  // without close-on-exec, and a page's connection must not reach the tool
  // or its wget.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The receiver blocks SIGPIPE in its server threads; the tool and its
  // wget start with every signal as usual.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // A group of its own, so that a stop reaches every program of the group.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::vector<char *> words;
  for (const std::string &word : argv) words.push_back(const_cast<char *>(word.c_str()));
  words.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, words[0], &actions, &attr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    if (err) *err = "cannot start " + argv[0];
    return -1;
  }
  RunningPlace place(pid);
  int exitWatch = ExitWatch(pid);

  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::optional<Clock::time_point> stopped;  // when SIGTERM was sent
  bool timedOut = false, cancelled = false;
  std::string *into[2] = {out, err};
  int fds[2] = {outPipe[0], errPipe[0]};
  // What a page shows of a run is bounded.
  auto take = [&](int i) {
    char buf[4096];
    ssize_t n = read(fds[i], buf, sizeof buf);
    if (n > 0) {
      if (into[i] && into[i]->size() < (1u << 20)) into[i]->append(buf, n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      close(fds[i]);
      fds[i] = -1;
    }
    return n > 0;
  };
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    auto now = Clock::now();
    bool stop = ending || (control && control->stop);
    if (!stopped && (stop || now >= deadline)) {
      timedOut = !stop;
      cancelled = stop && !ending;
      kill(-pid, SIGTERM);
      stopped = now;
    }
    if (stopped && now >= *stopped + std::chrono::milliseconds(kToolStopGraceMs))
      kill(-pid, SIGKILL);
    pollfd pfds[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {exitWatch, POLLIN, 0}};
    // A stop, a cancel or the end of the receiver is seen within this.
    if (poll(pfds, 3, 100) < 0 && errno != EINTR) usleep(10000);
    for (int i = 0; i < 2; i++)
      if (fds[i] >= 0 && (pfds[i].revents & (POLLIN | POLLHUP | POLLERR))) take(i);
  }
  // The program has ended: what it wrote is in the pipes. A program it left
  // behind may hold them open, so they are read only as far as they hold
  // now, never to their end of file.
  for (int i = 0; i < 2; i++) {
    if (fds[i] < 0) continue;
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    for (int reads = 0; reads < 1024 && fds[i] >= 0 && take(i); reads++) {
    }
    if (fds[i] >= 0) close(fds[i]);
  }
  if (exitWatch >= 0) close(exitWatch);
  // Whatever of its group is left goes with it.
  kill(-pid, SIGKILL);
  if (err && timedOut) *err += "stopped after " + std::to_string(seconds) + " s";
  if (err && cancelled) *err += "cancelled";
  if (err && stopped && !timedOut && !cancelled) *err += "ended: the receiver is ending";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace rx
