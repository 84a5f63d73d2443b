// web_feeds.cpp - runs novti-feeds for the page's Feeds panel (see
// web_feeds.h).
#include "receiver/web_feeds.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// Starts a command-line tool as a child process, collects its two output streams and keeps the
// result for callers that ask later. A started run claims the single slot under the mutex, works
// on its own thread through RunProgram, then stores its result, frees the slot and calls the
// listener. Get finds that result by id until the next start replaces it. RunNow takes the same
// path to the tool but blocks its caller and leaves the slot alone. The mutex is held for the
// shared state, not while the tool runs.
extern char **environ;

namespace rx::web {

int RunProgram(const std::vector<std::string> &argv, int seconds, std::string *out,
               std::string *err, std::atomic<int> *group) {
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
  // The receiver blocks SIGPIPE in its server threads; the tool and its
  // wget start with every signal as usual.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // A group of its own, so that a stop ends the wget it runs as well.
  posix_spawnattr_setpgroup(&attr, 0);
  // Without these flags posix_spawn ignores the mask and the group set above.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::vector<char *> words;
  for (const std::string &word : argv) words.push_back(const_cast<char *>(word.c_str()));
  words.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a usable path, and argv must not be
  // empty.
  int spawned = posix_spawn(&pid, words[0], &actions, &attr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent gives up its write ends; while it held them, the reads below would never see end of
  // file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    if (err) *err = "cannot start " + argv[0];
    return -1;
  }
  // The child leads its own group, so its pid is also the group number that kill takes negated.
  if (group) *group = pid;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *into[2] = {out, err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left < 1000 ? left : 1000)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        // What a page shows of a run is bounded.
        if (into[i] && into[i]->size() < (1u << 20)) into[i]->append(buf, n);
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips an entry with a negative descriptor, so the other stream can go on alone.
        fds[i].fd = -1;
        open--;
      }
    }
  }
  for (pollfd &fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (group) *group = 0;
  if (killed && err) *err += "stopped after " + std::to_string(seconds) + " s";
  // An exit with 3 gives 3; a death by signal or a passed deadline gives -1.
  return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FeedsRunner::~FeedsRunner() {
  // A run going on is ended: the receiver does not wait for an import.
  int group = group_.load();
  if (group > 0) kill(-group, SIGKILL);
  std::thread last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moved out under the lock but joined without it, because the ending run needs the mutex to
    // store its result.
    last = std::move(thread_);
  }
  if (last.joinable()) last.join();
}

void FeedsRunner::Configure(std::string tool, std::string disk) {
  std::lock_guard<std::mutex> lock(mutex_);
  tool_ = std::move(tool);
  disk_ = std::move(disk);
}

bool FeedsRunner::Configured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !tool_.empty();
}

void FeedsRunner::OnEnd(std::function<void(const Run &)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

// Reads tool_ and disk_ without locking, so the caller must hold mutex_. The words {"export"}
// become tool, --disk, disk, --json, export.
std::vector<std::string> FeedsRunner::Argv(const std::vector<std::string> &words) const {
  std::vector<std::string> argv = {tool_, "--disk", disk_, "--json"};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

// On 0 nothing was started and inputFile is left in place for the caller to remove.
uint64_t FeedsRunner::Start(const std::vector<std::string> &words, const std::string &inputFile) {
  std::thread previous;
  std::vector<std::string> argv;
  uint64_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ || tool_.empty()) return 0;
    // Claims the slot before the lock is released for the join, so a second Start in between gets
    // 0.
    running_ = true;
    id = nextId_++;
    latest_ = Run();
    latest_.id = id;
    latest_.inputFile = inputFile;
    latest_.command = words.empty() ? "" : words[0];
    argv = Argv(words);
    previous = std::move(thread_);
  }
  // The earlier thread may still be inside its listener, in which case this waits for it.
  if (previous.joinable()) previous.join();  // it has ended: running_ was false
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread([this, argv, id] {
    Run run;
    run.id = id;
    run.status = RunProgram(argv, kRunSeconds, &run.out, &run.err, &group_);
    run.done = true;
    std::function<void(const Run &)> listener;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // latest_ still belongs to this run, since no Start can replace it while running_ is true.
      run.inputFile = latest_.inputFile;
      run.command = latest_.command;
      if (!run.inputFile.empty()) unlink(run.inputFile.c_str());
      latest_ = run;
      running_ = false;
      listener = listener_;
    }
    // Called without the mutex, so the listener can use Get.
    if (listener) listener(run);
  });
  return id;
}

std::optional<FeedsRunner::Run> FeedsRunner::Get(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids start at 1; a latest_ that no run has filled has id 0, which must not match.
  if (id == 0 || latest_.id != id) return std::nullopt;
  return latest_;
}

// Can run beside a started run, and its result is not kept for Get. Without a tool the status
// stays -1.
FeedsRunner::Run FeedsRunner::RunNow(const std::vector<std::string> &words) {
  Run run;
  std::vector<std::string> argv;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tool_.empty()) {
      run.done = true;
      run.err = "no novti-feeds next to the receiver";
      return run;
    }
    argv = Argv(words);
  }
  run.status = RunProgram(argv, kQuickSeconds, &run.out, &run.err);
  run.done = true;
  return run;
}

}  // namespace rx::web
