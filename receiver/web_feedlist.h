// web_feedlist.h - the page's Feeds panel on the server side: runs novti-feeds
// as a program (an argument vector, no shell) on the receiver's disk, one
// run at a time on a thread of its own, so no request waits for a check.
// A page starts a run and then asks for its result, or cancels it; a run
// asked for while another goes on waits for its turn, and each run's result
// is kept for a while, so that every page gets its own answer however many
// pages act at once. The list itself is read by one run for each change,
// not one per request.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "receiver/tool_runs.h"

namespace rx::web {

class FeedListRunner {
 public:
  // The tool's longest run: an import of a long OPML checks feed after feed.
  static constexpr int kRunSeconds = 900;
  // What a run without a network check (list) may take.
  static constexpr int kQuickSeconds = 10;
  // Runs that may wait for their turn; one more is refused ("busy").
  static constexpr size_t kWaiting = 8;
  // Ended runs whose results are kept for the pages that asked for them,
  // and for how long.
  static constexpr size_t kKept = 16;
  static constexpr int kKeptSeconds = 600;

  struct Run {
    uint64_t id = 0;
    std::string command;   // the tool's command: "add", "import", ...
    bool waiting = false;  // another run goes first
    bool done = false;
    int status = -1;        // the tool's exit status; -1 when it did not exit
    std::string out;        // standard output
    std::string err;        // standard error
    std::string inputFile;  // a file made for the run (an OPML upload), removed after it
  };

  FeedListRunner() = default;
  ~FeedListRunner();
  FeedListRunner(const FeedListRunner &) = delete;
  FeedListRunner &operator=(const FeedListRunner &) = delete;

  // The tool and the disk it works on; without them every run fails.
  void Configure(std::string tool, std::string disk);
  bool Configured() const;

  // Starts `novti-feeds --disk DISK WORDS...`, or queues it behind the runs
  // before it; its id, or 0 when kWaiting runs wait already. `inputFile`
  // is removed when the run has ended or was cancelled.
  uint64_t Start(const std::vector<std::string> &words, const std::string &inputFile = "");
  // The run with this id: waiting, going on, or ended (for a while).
  std::optional<Run> Get(uint64_t id);
  // Ends the run with this id while it goes on (the tool ends what it
  // started and saves nothing), or takes it out of the queue; false when
  // it has ended or is not known.
  bool Cancel(uint64_t id);
  // Runs the tool at once and waits, at most kQuickSeconds.
  Run RunNow(const std::vector<std::string> &words);
  // The feed list (`list`): the last run's result while nothing has changed
  // since it started (no run that may change the list has ended, and
  // feed.lst and its folder on the disk are as they were); otherwise one new
  // run, which requests that come meanwhile wait for and share.
  Run List();
  // The settings folder and feed.lst as the disk has them now (which file,
  // its size, times and mode): every save, edit, removal or change of mode
  // changes it.
  std::string ListState() const;
  // Called on the run's thread when a run has ended.
  void OnEnd(std::function<void(const Run &)> listener);

 private:
  struct Job {
    Run run;
    std::vector<std::string> argv;
    std::chrono::steady_clock::time_point ended;
  };
  std::vector<std::string> Argv(const std::vector<std::string> &words) const;
  void Work();             // the runs' thread: each waiting run in turn
  void DropOldRuns();      // mutex_ held
  Job *Find(uint64_t id);  // mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a run waits, or the runner ends
  std::string tool_, disk_;
  std::deque<Job> runs_;  // waiting, going on and ended, in the order they came
  uint64_t nextId_ = 1;
  uint64_t current_ = 0;  // the run going on
  bool quit_ = false;
  std::thread thread_;
  ToolControl control_;  // of the run going on
  std::function<void(const Run &)> listener_;

  std::mutex listMutex_;  // held by the one run that reads the list anew
  std::optional<Run> list_;
  std::string listState_;
  uint64_t listChanges_ = 0;          // runs that may have changed the list when list_ started
  std::atomic<uint64_t> changes_{0};  // runs that may have changed the list, ended
};

// After a change of the list that added a feed, the ticker is to show that
// feed at once. The TAP, loaded again for the new list, starts its ticker
// at the first item of its first feed; what a user would press then to
// reach the new feed is its next-feed key, once for every feed with items
// before it. This counts them from the TAP's reports of its first full
// search after the change.
class NewFeedKeys {
 public:
  // How long a wish waits for the full search that shows the feed.
  static constexpr int kWaitSeconds = 60;
  // A search that reported the feed this short a time before the wish
  // came still shows its first feed: the wish is answered from it.
  static constexpr int kLateSeconds = 3;

  // The feed that the ticker is to show after the next full search: how
  // often to press the next-feed key now, when the search that the list's
  // change started has already reported it (the receiver may load the TAP
  // again before the page's run has ended), else 0 and the wish waits.
  int Want(const std::string &address);
  // A TAP was loaded: its searches are counted afresh.
  void Loaded();
  // One feed report of the TAP (feed number n from 1, its address, the
  // items the search took, an update search or not): how often to press
  // the next-feed key, once the search has reached the wanted feed and it
  // has items; 0 before and after, and when it has none.
  int Report(int n, const std::string &address, int items, bool update);

 private:
  struct Seen {
    std::string address;
    int items;
  };
  // The presses that reach the feed at `index` of search_; mutex_ held.
  int PressesTo(size_t index) const;

  std::mutex mutex_;
  std::string wanted_;
  std::chrono::steady_clock::time_point until_;
  int lastN_ = 0;             // the feed number of the last report of this search
  std::vector<Seen> search_;  // the reports of this full search, in order
  std::chrono::steady_clock::time_point lastReport_;
};

}  // namespace rx::web
