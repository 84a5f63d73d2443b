// realtime_loop.cpp - the firmware's event loop on the real clock (the
// manual clock's is Wait in events.cpp): the TAP runs on the thread that
// calls RunLive; the front ends (web threads) post keys, launcher events,
// firmware states and reloads into a locked queue, and the loop hands them
// to the TAP between idle events, one idle event every 10 ms. Once a second
// it looks whether the TAP's watched settings file has changed under it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "receiver/internal.h"

namespace rx {

struct Post {
  enum Kind { kKey, kLauncher, kState, kReload } kind;
  uint32_t a, b;
};

static std::mutex postMutex;
static std::condition_variable posted;
static std::deque<Post> posts;
static std::atomic<bool> stopRequested{false};
static std::atomic<bool> watchCheckPosted{false};
static bool waitingForMenu = false;  // a change of the watched file waits for the menu to close

void ResetLive() {
  std::lock_guard<std::mutex> lock(postMutex);
  posts.clear();
  stopRequested = false;
  watchCheckPosted = false;
  waitingForMenu = false;
}

void WatchForTap(const std::string &diskPath) {
  WatchFile(diskPath);
}

bool ReloadIfWatchedFileChanged() {
  std::string path;
  if (!TapRunning() || !WatchedFileChanged(&path)) {
    waitingForMenu = false;
    return false;
  }
  if (RegionCoversScreen()) {
    if (!waitingForMenu)
      LogLine(
          LogKind::kReload,
          "reload: " + path + " changed on the disk; the TAP is loaded again when its menu closes",
          {{"path", path}, {"when", "its menu closes"}});
    waitingForMenu = true;
    return false;
  }
  waitingForMenu = false;
  LogLine(LogKind::kReload, "reload: " + path + " changed on the disk",
          {{"path", path}, {"when", "now"}});
  Shutdown();
  LoadTapFromDisk();
  return true;
}

void PostWatchCheck() {
  watchCheckPosted = true;
  posted.notify_all();
}

// Push - one post for the live loop (any thread). At most one reload
// waits: a reload asked for while one is pending only changes its language,
// so that a burst of reloads (each a TAP_Main with its search) cannot hold
// the keys and host-menu events queued behind it.
static void Push(Post post) {
  {
    std::lock_guard<std::mutex> lock(postMutex);
    bool merged = false;
    if (post.kind == Post::kReload) {
      for (Post &waiting : posts) {
        if (waiting.kind == Post::kReload) {
          waiting.a = post.a;
          merged = true;
        }
      }
    }
    if (!merged && posts.size() < 1024) posts.push_back(post);
  }
  posted.notify_all();
}

void PostKey(uint32_t code) {
  Push({Post::kKey, code, 0});
}
void PostLauncher(uint32_t subCommand) {
  Push({Post::kLauncher, subCommand, 0});
}
void PostState(uint32_t state, uint32_t subState) {
  Push({Post::kState, state, subState});
}
void PostReload(int lang) {
  Push({Post::kReload, (uint32_t)lang, 0});
}

void Stop() {
  stopRequested = true;
  posted.notify_all();
}

// Handle - one post, on the TAP's thread.
static void Handle(const Post &post) {
  switch (post.kind) {
    case Post::kKey:
      Key(post.a);
      break;
    case Post::kLauncher: {
      std::string answer = Hex(Launcher(post.a));
      LogLine(LogKind::kLauncher, "launcher " + std::to_string(post.a) + " -> " + answer,
              {{"command", std::to_string(post.a)}, {"answer", answer}});
      break;
    }
    case Post::kState:
      SetState(post.a, post.b);
      break;
    case Post::kReload:
      Shutdown();
      SetLanguage((int)post.a);
      Record("reload, language " + std::to_string((int)post.a));
      LoadTapFromDisk();
      break;
  }
}

// RunLive - a Stop() that comes before RunLive starts still ends it: the
// request is taken when RunLive returns.
void RunLive() {
  auto next = std::chrono::steady_clock::now();
  auto nextWatch = next + std::chrono::seconds(1);
  while (!stopRequested) {
    std::deque<Post> batch;
    {
      std::lock_guard<std::mutex> lock(postMutex);
      batch.swap(posts);
    }
    for (const Post &post : batch) Handle(post);
    if (!TapRunning() || stopRequested) break;
    // The watched settings file, between two events of the TAP.
    if (watchCheckPosted.exchange(false) || std::chrono::steady_clock::now() >= nextWatch) {
      nextWatch = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      ReloadIfWatchedFileChanged();
      if (!TapRunning()) break;
    }
    if (DispatchQueued()) continue;
    // The idle events keep their pace of one every 10 ms when posts wake
    // the loop in between: a post is handed over at once, the next idle
    // event waits for its time.
    if (std::chrono::steady_clock::now() >= next) {
      DispatchIdle();
      if (ClockIsManual()) MoveClock(1);
      next += std::chrono::milliseconds(10);
      auto now = std::chrono::steady_clock::now();
      if (next < now) next = now;  // after a long event: no burst of idle events
    }
    std::unique_lock<std::mutex> lock(postMutex);
    posted.wait_until(lock, next,
                      [] { return stopRequested || !posts.empty() || watchCheckPosted; });
  }
  stopRequested = false;
}

// EndFromHostMenu - the receiver is ending: a running TAP gets its end as
// when the host menu ends it (sub-command 1), on the TAP's thread.
void EndFromHostMenu() {
  if (TapRunning()) Launcher(1);
}

}  // namespace rx
