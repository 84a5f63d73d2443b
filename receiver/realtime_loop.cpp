// realtime_loop.cpp - the firmware's event loop on the real clock (the
// manual clock's is Wait in events.cpp): the TAP runs on the thread that
// calls RunLive; the front ends (web threads) post keys, launcher events,
// firmware states and reloads into a locked queue, and the loop hands them
// to the TAP between idle events, one idle event every 10 ms.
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

void ResetLive() {
  std::lock_guard<std::mutex> lock(postMutex);
  posts.clear();
  stopRequested = false;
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
    case Post::kLauncher:
      LogLine("launcher " + std::to_string(post.a) + " -> " + Hex(Launcher(post.a)));
      break;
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
  while (!stopRequested) {
    std::deque<Post> batch;
    {
      std::lock_guard<std::mutex> lock(postMutex);
      batch.swap(posts);
    }
    for (const Post &post : batch) Handle(post);
    if (!TapRunning() || stopRequested) break;
    if (DispatchQueued()) continue;
    DispatchIdle();
    if (ClockIsManual()) MoveClock(1);
    next += std::chrono::milliseconds(10);
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;  // after a long event: no burst of idle events
    std::unique_lock<std::mutex> lock(postMutex);
    posted.wait_until(lock, next, [] { return stopRequested || !posts.empty(); });
  }
  stopRequested = false;
}

// EndFromHostMenu - the receiver is ending: a running TAP gets its end as
// when the host menu ends it (sub-command 1), on the TAP's thread.
void EndFromHostMenu() {
  if (TapRunning()) Launcher(1);
}

}  // namespace rx
