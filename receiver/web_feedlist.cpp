// web_feedlist.cpp - runs novti-feeds for the page's Feeds panel (see
// web_feedlist.h): the queue of runs, the list read once per change, and
// the next-feed presses that show a feed a change added.
#include "receiver/web_feedlist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace rx::web {

namespace {

// The feed list of the TAP, on the receiver's disk.
constexpr const char kSettingsFolder[] = "/ProgramFiles/Settings/NOVTI";
constexpr const char kListFile[] = "/ProgramFiles/Settings/NOVTI/feed.lst";

}  // namespace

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
    run.status = RunTool(argv, kRunSeconds, &run.out, &run.err, &control_);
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
  run.status = RunTool(argv, kQuickSeconds, &run.out, &run.err);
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
