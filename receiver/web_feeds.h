// web_feeds.h - the page's Feeds panel on the server side: runs novti-feeds
// as a program (an argument vector, no shell) on the receiver's disk, one
// run at a time on a thread of its own, so no request waits for a check.
// The page starts a run and then asks for its result, or cancels it. The
// list itself is read by one run for each change, not one per request.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rx::web {

// What another thread may do to a program that RunProgram runs.
struct RunControl {
  std::atomic<bool> stop{false};  // end it: SIGTERM, SIGKILL after kStopGrace
};

class FeedsRunner {
 public:
  // The tool's longest run: an import of a long OPML checks feed after feed.
  static constexpr int kRunSeconds = 900;
  // What a run without a network check (list) may take.
  static constexpr int kQuickSeconds = 10;

  struct Run {
    uint64_t id = 0;
    std::string command;  // the tool's command: "add", "import", ...
    bool done = false;
    int status = -1;        // the tool's exit status; -1 when it did not exit
    std::string out;        // standard output
    std::string err;        // standard error
    std::string inputFile;  // a file made for the run (an OPML upload), removed after it
  };

  FeedsRunner() = default;
  ~FeedsRunner();
  FeedsRunner(const FeedsRunner &) = delete;
  FeedsRunner &operator=(const FeedsRunner &) = delete;

  // The tool and the disk it works on; without them every run fails.
  void Configure(std::string tool, std::string disk);
  bool Configured() const;

  // Starts `novti-feeds --disk DISK WORDS...` unless a run is going on;
  // its id, or 0. `inputFile` is removed when the run ends.
  uint64_t Start(const std::vector<std::string> &words, const std::string &inputFile = "");
  // The run with this id while it is the latest one.
  std::optional<Run> Get(uint64_t id);
  // Ends the run with this id while it goes on (the tool ends what it
  // started and saves nothing); false when it is not the one going on.
  bool Cancel(uint64_t id);
  // Runs the tool at once and waits, at most kQuickSeconds.
  Run RunNow(const std::vector<std::string> &words);
  // The feed list (`list`): the last run's result while nothing has changed
  // since it started (no run that may change the list has ended, and
  // feed.lst and its folder on the disk are as they were); otherwise one new
  // run, which requests that come meanwhile wait for and share.
  Run List();
  // Called on the run's thread when a run has ended.
  void OnEnd(std::function<void(const Run &)> listener);

 private:
  std::vector<std::string> Argv(const std::vector<std::string> &words) const;
  std::string ListState() const;  // what a change of the list on the disk changes

  mutable std::mutex mutex_;
  std::string tool_, disk_;
  Run latest_;
  uint64_t nextId_ = 1;
  bool running_ = false;
  std::thread thread_;
  RunControl control_;  // of the run going on
  std::function<void(const Run &)> listener_;

  std::mutex listMutex_;  // held by the one run that reads the list anew
  std::optional<Run> list_;
  std::string listState_;
  uint64_t listChanges_ = 0;          // runs that may have changed the list when list_ started
  std::atomic<uint64_t> changes_{0};  // runs that may have changed the list, ended
};

// A program that does not end within this time after SIGTERM is killed.
constexpr int kStopGraceMs = 800;

// Runs a program with an argument vector and no shell, standard input from
// /dev/null, no other descriptor of the receiver, and collects both
// outputs. After `seconds`, on control->stop, or when the receiver ends
// (EndToolRuns), its process group gets SIGTERM and, kStopGraceMs later,
// SIGKILL. It is done when the program has ended, whoever still holds its
// output. The exit status, or -1 when it could not be started or did not
// exit.
int RunProgram(const std::vector<std::string> &argv, int seconds, std::string *out,
               std::string *err, RunControl *control = nullptr);

// The receiver is ending: every program that RunProgram runs gets SIGTERM
// and none starts from now on. Safe in a signal handler.
void EndToolRuns();
// Kills them at once (a second signal). Safe in a signal handler.
void KillToolRuns();

}  // namespace rx::web
