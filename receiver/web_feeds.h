// web_feeds.h - the page's Feeds panel on the server side: runs novti-feeds
// as a program (an argument vector, no shell) on the receiver's disk, one
// run at a time on a thread of its own, so no request waits for a check.
// The page starts a run and then asks for its result.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rx::web {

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
  // Runs the tool at once and waits, at most kQuickSeconds (list).
  Run RunNow(const std::vector<std::string> &words);
  // Called on the run's thread when a run has ended.
  void OnEnd(std::function<void(const Run &)> listener);

 private:
  std::vector<std::string> Argv(const std::vector<std::string> &words) const;

  mutable std::mutex mutex_;
  std::string tool_, disk_;
  Run latest_;
  uint64_t nextId_ = 1;
  bool running_ = false;
  std::thread thread_;
  std::atomic<int> group_{0};  // the running tool's process group
  std::function<void(const Run &)> listener_;
};

// Runs a program with an argument vector and no shell, standard input from
// /dev/null, and collects both outputs; killed after `seconds`. The exit
// status, or -1 when it could not be started or did not exit. `group`, when
// given, holds the program's process group while it runs.
int RunProgram(const std::vector<std::string> &argv, int seconds, std::string *out,
               std::string *err, std::atomic<int> *group = nullptr);

}  // namespace rx::web
