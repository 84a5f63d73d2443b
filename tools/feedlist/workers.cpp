// workers.cpp - how novti-feeds ends and how it checks many addresses at
// once.
//
// Ending: SIGTERM and SIGINT end the wget that runs (its process group)
// and let no other start; the tool then removes its temporary disks, saves
// nothing and ends by the same signal, so nothing it made is left behind.
//
// Checks in parallel: one process can run one search at a time (the news
// store, the download file and the parser's state are the application's
// globals), so each address is checked by a `check` run of this same
// program in a process of its own, with its own temporary disk, a few at a
// time. Each has the time limit a search gives one download; the whole
// batch has a limit of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tools/feedlist/feeds_tool.h"

namespace feeds_tool {
namespace {

// [SECTION] Ending

volatile sig_atomic_t stopSignal = 0;

// The check processes that run now, for the handler to pass the signal on.
constexpr int kMaxWorkers = 8;
std::atomic<pid_t> workers[kMaxWorkers];

void OnStopSignal(int sig) {
  if (stopSignal == 0) stopSignal = sig;
  rx::EndPrograms();
  for (std::atomic<pid_t> &pid : workers) {
    pid_t worker = pid.load();
    if (worker > 0) kill(worker, SIGTERM);
  }
}

// [SECTION] Checks in parallel

constexpr int kParallel = 4;  // checks at a time
static_assert(kParallel <= kMaxWorkers);

struct Worker {
  pid_t pid = -1;
  int out = -1;  // its standard output: the result line
  size_t job = 0;
  std::string text;
  std::chrono::steady_clock::time_point deadline;
  bool stopped = false;  // SIGTERM sent
  std::chrono::steady_clock::time_point killAt;
};

// Launch - a `check` run of this program for one address; false when it
// cannot be started.
bool Launch(const std::string &disk, const std::string &address, Worker *w) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // It ends when this process ends, however that happens: a check is of
    // no use without its import.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(2);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(devnull, 2);
    close_range(3, ~0U, 0);
    const char *argv[] = {"novti-feeds", "--disk", disk.c_str(),    "--json",
                          "check",       "--",     address.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char **>(argv));
    _exit(2);
  }
  close(out[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(out[0]);
    return false;
  }
  w->pid = pid;
  w->out = out[0];
  w->text.clear();
  return true;
}

// Kept - a worker's place in `workers`, for the signal handler.
void Keep(pid_t pid, bool keep) {
  for (std::atomic<pid_t> &place : workers) {
    pid_t want = keep ? 0 : pid;
    if (place.compare_exchange_strong(want, keep ? pid : 0)) return;
  }
}

// Result - what the check run printed: its result line as an outcome.
std::string Result(const Worker &w, bool exited, Outcome *o) {
  nlohmann::json line = nlohmann::json::parse(w.text.substr(0, w.text.find('\n')), nullptr, false);
  if (!exited || !line.is_object()) return "";
  o->feed = line.value("feed", o->feed);
  o->fromPage = line.value("page", false);
  o->parsed = line.contains("items");
  o->items = line.value("items", 0);
  o->title = line.value("title", "");
  o->headline = line.value("headline", "");
  o->reason = line.value("reason", "");
  return line.value("result", "");
}

}  // namespace

void CatchStopSignals() {
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStopSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool Stopped() {
  return stopSignal != 0;
}

void EndByStopSignal() {
  int sig = stopSignal ? stopSignal : SIGTERM;
  EndChecks();
  rx::RemoveTemporaryFiles();
  std::cerr << "novti-feeds: ended by signal " << sig << ", nothing saved\n";
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

int CheckSeconds() {
  return 3 * static_cast<int>(timeout + 1) + 5;
}

void CheckInParallel(const std::string &disk, std::vector<Job> &jobs, int seconds,
                     const std::function<bool()> &more, const std::function<void()> &settled) {
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<Worker> running;
  size_t next = 0;
  bool late = false;
  for (;;) {
    auto now = Clock::now();
    if (!late && now >= end) late = true;
    while (!late && !Stopped() && running.size() < kParallel && next < jobs.size() && more()) {
      Worker w;
      w.job = next++;
      w.deadline = now + std::chrono::seconds(CheckSeconds());
      Job &job = jobs[w.job];
      job.started = true;
      if (!Launch(disk, job.address, &w)) {
        job.result = "refused";
        job.outcome.reason = "cannot start its check";
        job.done = true;
        settled();
        continue;
      }
      Keep(w.pid, true);
      running.push_back(w);
    }
    if (running.empty()) break;
    // Past a check's own limit, the batch's, or on a signal: SIGTERM, and
    // SIGKILL if it has not ended a moment later.
    for (Worker &w : running) {
      if (!w.stopped && (late || Stopped() || now >= w.deadline)) {
        kill(w.pid, SIGTERM);
        w.stopped = true;
        w.killAt = now + std::chrono::milliseconds(500);
      } else if (w.stopped && now >= w.killAt) {
        kill(w.pid, SIGKILL);
      }
    }
    std::vector<pollfd> fds;
    for (const Worker &w : running) fds.push_back({w.out, POLLIN, 0});
    poll(fds.data(), fds.size(), 100);
    for (size_t i = 0; i < running.size(); i++) {
      Worker &w = running[i];
      if (w.out >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buf[4096];
        ssize_t n = read(w.out, buf, sizeof buf);
        if (n > 0 && w.text.size() < 65536) w.text.append(buf, n);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          close(w.out);
          w.out = -1;
        }
      }
    }
    for (size_t i = 0; i < running.size();) {
      Worker &w = running[i];
      int status;
      if (waitpid(w.pid, &status, WNOHANG) != w.pid) {
        i++;
        continue;
      }
      Keep(w.pid, false);
      if (w.out >= 0) {
        // What it wrote before it ended; never waited for to the end.
        fcntl(w.out, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(w.out, buf, sizeof buf)) > 0 && w.text.size() < 65536)
          w.text.append(buf, n);
        close(w.out);
      }
      Job &job = jobs[w.job];
      job.result = Result(w, WIFEXITED(status), &job.outcome);
      if (job.result.empty() && WIFEXITED(status)) {
        job.result = "refused";
        job.outcome.reason =
            "its check could not run (exit " + std::to_string(WEXITSTATUS(status)) + ")";
      } else if (job.result.empty()) {
        job.result = "not checked";
        job.outcome.reason =
            late ? "the import's time limit of " + std::to_string(seconds) + " s ran out"
                 : "its check took longer than " + std::to_string(CheckSeconds()) + " s";
      }
      job.done = true;
      running.erase(running.begin() + static_cast<long>(i));
      settled();
    }
    if (Stopped() && running.empty()) break;
  }
  // What was never started: no room left for it, past the batch's limit,
  // or on a signal.
  for (size_t i = next; i < jobs.size(); i++) {
    if (jobs[i].done) continue;
    jobs[i].result = late || Stopped() ? "not checked" : "no room";
    if (late)
      jobs[i].outcome.reason =
          "the import's time limit of " + std::to_string(seconds) + " s ran out";
    jobs[i].done = true;
  }
  settled();
}

}  // namespace feeds_tool
