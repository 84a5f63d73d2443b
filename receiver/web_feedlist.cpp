// web_feedlist.cpp - runs novti-feeds for the page's Feeds panel (see
// web_feedlist.h).
#include "receiver/web_feedlist.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

extern char **environ;

namespace rx::web {

namespace {

// The feed list of the TAP, on the receiver's disk.
constexpr const char kSettingsFolder[] = "/ProgramFiles/Settings/NOVTI";
constexpr const char kListFile[] = "/ProgramFiles/Settings/NOVTI/feed.lst";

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

int RunProgram(const std::vector<std::string> &argv, int seconds, std::string *out,
               std::string *err, RunControl *control) {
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
    if (stopped && now >= *stopped + std::chrono::milliseconds(kStopGraceMs)) kill(-pid, SIGKILL);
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

FeedListRunner::~FeedListRunner() {
  // The run going on is ended, and those that wait never start: the
  // receiver does not wait for an import, and the tool ends what it
  // started.
  std::thread last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    control_.stop = true;
    last = std::move(thread_);
  }
  wake_.notify_all();
  if (last.joinable()) last.join();
  for (Job &job : runs_)
    if (!job.run.done && !job.run.inputFile.empty()) unlink(job.run.inputFile.c_str());
}

void FeedListRunner::Configure(std::string tool, std::string disk) {
  std::lock_guard<std::mutex> lock(mutex_);
  tool_ = std::move(tool);
  disk_ = std::move(disk);
}

bool FeedListRunner::Configured() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !tool_.empty();
}

void FeedListRunner::OnEnd(std::function<void(const Run &)> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

std::vector<std::string> FeedListRunner::Argv(const std::vector<std::string> &words) const {
  std::vector<std::string> argv = {tool_, "--disk", disk_, "--json"};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

FeedListRunner::Job *FeedListRunner::Find(uint64_t id) {
  for (Job &job : runs_)
    if (id != 0 && job.run.id == id) return &job;
  return nullptr;
}

// DropOldRuns - ended runs beyond kKept, the oldest first, and those ended
// longer than kKeptSeconds ago.
void FeedListRunner::DropOldRuns() {
  auto now = std::chrono::steady_clock::now();
  size_t ended = 0;
  for (const Job &job : runs_) ended += job.run.done;
  for (auto it = runs_.begin(); it != runs_.end();) {
    bool old =
        it->run.done && (ended > kKept || now - it->ended > std::chrono::seconds(kKeptSeconds));
    if (!old) {
      ++it;
      continue;
    }
    ended--;
    it = runs_.erase(it);
  }
}

uint64_t FeedListRunner::Start(const std::vector<std::string> &words,
                               const std::string &inputFile) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (tool_.empty() || quit_) return 0;
  size_t waiting = 0;
  for (const Job &job : runs_) waiting += job.run.waiting;
  if (waiting >= kWaiting) return 0;
  Job job;
  job.run.id = nextId_++;
  job.run.command = words.empty() ? "" : words[0];
  job.run.inputFile = inputFile;
  job.run.waiting = true;
  job.argv = Argv(words);
  runs_.push_back(std::move(job));
  DropOldRuns();
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  wake_.notify_all();
  return runs_.back().run.id;
}

void FeedListRunner::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Job *next = nullptr;
    wake_.wait(lock, [&] {
      for (Job &job : runs_)
        if (!next && job.run.waiting) next = &job;
      return quit_ || next;
    });
    if (quit_) return;
    next->run.waiting = false;
    current_ = next->run.id;
    control_.stop = false;
    Run run = next->run;
    std::vector<std::string> argv = next->argv;
    lock.unlock();
    run.status = RunProgram(argv, kRunSeconds, &run.out, &run.err, &control_);
    run.done = true;
    // A check and an export read the list; every other run may change it.
    if (run.command != "check" && run.command != "export") ++changes_;
    if (!run.inputFile.empty()) unlink(run.inputFile.c_str());
    lock.lock();
    current_ = 0;
    if (Job *job = Find(run.id)) {
      job->run = run;
      job->ended = std::chrono::steady_clock::now();
    }
    DropOldRuns();
    std::function<void(const Run &)> listener = listener_;
    lock.unlock();
    if (listener) listener(run);
    lock.lock();
  }
}

std::optional<FeedListRunner::Run> FeedListRunner::Get(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  DropOldRuns();
  Job *job = Find(id);
  if (!job) return std::nullopt;
  return job->run;
}

bool FeedListRunner::Cancel(uint64_t id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Job *job = Find(id);
  if (!job || job->run.done) return false;
  if (job->run.waiting) {
    // It never started: it ends here, having done nothing.
    job->run.waiting = false;
    job->run.done = true;
    job->run.err = "cancelled before it started";
    job->ended = std::chrono::steady_clock::now();
    if (!job->run.inputFile.empty()) unlink(job->run.inputFile.c_str());
    return true;
  }
  if (current_ == id) control_.stop = true;
  return true;
}

FeedListRunner::Run FeedListRunner::RunNow(const std::vector<std::string> &words) {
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

std::string FeedListRunner::ListState() const {
  std::string disk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    disk = disk_;
  }
  std::string state;
  auto add = [&state](const std::string &path, bool follow) {
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
      state += "-;";
      return;
    }
    char text[256];
    snprintf(text, sizeof text, "%llu:%llu:%o:%lld:%lld.%09ld:%lld.%09ld;",
             static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
             static_cast<unsigned>(st.st_mode), static_cast<long long>(st.st_size),
             static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
             static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    state += text;
  };
  add(disk + kSettingsFolder, true);
  add(disk + kListFile, false);
  add(disk + kListFile, true);
  return state;
}

FeedListRunner::Run FeedListRunner::List() {
  std::lock_guard<std::mutex> lock(listMutex_);
  // Taken before the run: a change while it runs makes the next request
  // read the list again.
  std::string state = ListState();
  uint64_t changes = changes_.load();
  if (list_ && listState_ == state && listChanges_ == changes) return *list_;
  Run run = RunNow({"list"});
  if (run.status >= 0) {
    list_ = run;
    listState_ = state;
    listChanges_ = changes;
  } else {
    list_.reset();
  }
  return run;
}

int NewFeedKeys::PressesTo(size_t index) const {
  if (search_[index].items <= 0) return 0;  // nothing of it to show
  // The ticker starts on the first feed with items: one press for each
  // other feed with items before this one.
  int presses = 0;
  for (size_t i = 0; i < index; i++) presses += search_[i].items > 0;
  return presses;
}

int NewFeedKeys::Want(const std::string &address) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  if (now - lastReport_ <= std::chrono::seconds(kLateSeconds)) {
    for (size_t i = 0; i < search_.size(); i++) {
      if (search_[i].address != address) continue;
      wanted_.clear();
      return PressesTo(i);
    }
  }
  wanted_ = address;
  until_ = now + std::chrono::seconds(kWaitSeconds);
  return 0;
}

void NewFeedKeys::Loaded() {
  std::lock_guard<std::mutex> lock(mutex_);
  lastN_ = 0;
  search_.clear();
}

int NewFeedKeys::Report(int n, const std::string &address, int items, bool update) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An update search leaves the ticker closed and its store holds only the
  // new items: it is not the one that shows the list.
  if (update) return 0;
  // A search visits the feeds in list order: a number that does not rise
  // starts the next search.
  if (n <= lastN_) search_.clear();
  lastN_ = n;
  search_.push_back({address, items});
  lastReport_ = std::chrono::steady_clock::now();
  if (!wanted_.empty() && lastReport_ > until_) wanted_.clear();
  if (wanted_.empty() || address != wanted_) return 0;
  wanted_.clear();
  return PressesTo(search_.size() - 1);
}

}  // namespace rx::web
