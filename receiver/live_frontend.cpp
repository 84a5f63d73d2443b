// live_frontend.cpp - the live receiver's front end (RunLiveMode): the
// program around the firmware's real-time loop (realtime_loop.cpp). The TAP
// on a thread of its own with the real clock, the web page server, a frame
// pump that hands each synced frame to the page, the signals that end it,
// and, in demo mode, the sample feed server and the demo disk.
//
// Threads: the TAP thread (TAP_Main, then the live loop; it alone calls into
// the TAP), the frame pump (waits for syncs, encodes them), the web server
// and its pool, the demo feed server, and the main thread, which waits for
// Ctrl-C or SIGTERM and then winds everything down. None of the others ever
// blocks the TAP thread: frames and journal lines are copied and handed
// over under short locks.
#include "receiver/live_frontend.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "receiver/demo.h"
#include "receiver/frontend.h"
#include "receiver/tool_runs.h"
#include "receiver/web_server.h"

namespace {

// [SECTION] Signals: Ctrl-C and SIGTERM end the receiver, a second one at
// once; a browser that goes away must not end it through SIGPIPE.
//
// The first signal ends the running program (wget's whole process group)
// at once and lets no other start, so that the search the TAP may be in
// returns within moments; the TAP then gets the host menu's end. The
// page's feed tool gets SIGTERM: it ends its own wget and checks, removes
// its temporary disk and saves nothing. A second signal kills them all
// before the receiver goes: nothing is left running without its parent.

int quitPipe[2] = {-1, -1};
std::atomic<int> quitSignals{0};

void OnQuitSignal(int) {
  if (quitSignals.fetch_add(1) > 0) {
    rx::KillRunningPrograms();
    rx::KillToolRuns();
    rx::RemoveTemporaryFiles();
    _exit(130);
  }
  rx::EndPrograms();
  rx::EndToolRuns();
  char byte = 1;
  ssize_t ignored = write(quitPipe[1], &byte, 1);
  (void)ignored;
}

// Writes to a closed socket then fail with EPIPE; unlike SIG_IGN a handler
// is not inherited by the programs the receiver runs.
void OnPipeSignal(int) {}

void InstallSignals(struct sigaction *oldInt, struct sigaction *oldTerm,
                    struct sigaction *oldPipe) {
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnQuitSignal;
  sigaction(SIGINT, &sa, oldInt);
  sigaction(SIGTERM, &sa, oldTerm);
  sa.sa_handler = OnPipeSignal;
  sigaction(SIGPIPE, &sa, oldPipe);
}

// ExecutableFolder - the folder of this program.
std::string ExecutableFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<size_t>(n));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

// ShellWord - a word as a shell reads it back: as it is when it holds only
// characters a shell takes literally, else in single quotes.
std::string ShellWord(const std::string &word) {
  const char *plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.,/:=@%+";
  if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// [SECTION] The TAP thread and what the page sees of it

// The TAP's feed list on its disk, which the receiver watches for changes
// that other programs make.
constexpr const char kFeedListPath[] = "/ProgramFiles/Settings/NOVTI/feed.lst";

struct TapThread {
  std::mutex mutex;
  std::condition_variable wake;
  bool quit = false;
  uint64_t reloads = 0;  // reloads asked for; the thread waits for one after the TAP ended
  int lang = LAN_English;
  bool ended = false;  // the TAP has ended (or was refused) and waits for a reload
  std::atomic<bool> done{false};
};

// The TAP's status for the page, from the kinds of its log records.
void WatchJournal(rx::web::WebServer &web, TapThread &tap, rx::web::NewFeedKeys &newFeed,
                  const rx::LogRecord &record) {
  web.PublishJournal(record);
  int lang;
  bool loaded = record.kind == rx::LogKind::kTapLoaded;
  if (loaded) newFeed.Loaded();
  bool ended = record.kind == rx::LogKind::kTapEnded || record.kind == rx::LogKind::kTapRefused;
  {
    std::lock_guard<std::mutex> lock(tap.mutex);
    lang = tap.lang;
    if (loaded || ended) tap.ended = ended;
  }
  if (loaded)
    web.PublishTap("running", lang);
  else if (ended)
    web.PublishTap("ended", lang);
  else if (record.kind == rx::LogKind::kTapUnloaded)
    web.PublishTap("loading", lang);
}

void RunTap(TapThread &tap) {
  rx::LoadTapFromDisk();
  uint64_t seenReloads = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(tap.mutex);
      if (tap.quit) break;
      seenReloads = tap.reloads;
    }
    rx::RunLive();  // until Stop() or the TAP ends; handles posted reloads first
    // The TAP has ended (or was refused): the receiver stays up, showing its
    // picture, until the page asks for the TAP again.
    std::unique_lock<std::mutex> lock(tap.mutex);
    tap.wake.wait(lock, [&] { return tap.quit || tap.reloads != seenReloads; });
    if (tap.quit) break;
  }
  rx::EndFromHostMenu();
  rx::Shutdown();
  tap.done = true;
}

}  // namespace

// [SECTION] The set-up of the options

rx::Config ConfigFor(const LiveOptions &options, bool manualClock) {
  rx::Config config;
  config.disk = options.disk.empty() ? "novti-disk" : options.disk;
  config.lang = options.lang;
  config.uptime = options.uptime;
  config.startTick = options.startTick;
  config.picture = options.picture;
  config.manualClock = manualClock;
  config.installWget = !options.noWget;
  return config;
}

// [SECTION] RunLiveMode

int RunLiveMode(const LiveOptions &options) {
  // The page's server answers on some 30 threads. By default each thread
  // that allocates at the same time as another gets a heap (arena) of its
  // own, and each keeps what it once held: 8 clients on /screen.png took
  // the receiver from 25 MB to 116 MB within seconds. Two arenas are
  // plenty for a page's requests.
  mallopt(M_ARENA_MAX, 2);
  if (pipe2(quitPipe, O_CLOEXEC) != 0) {
    std::perror("novti-receiver: pipe");
    return 1;
  }
  struct sigaction oldInt, oldTerm, oldPipe;
  InstallSignals(&oldInt, &oldTerm, &oldPipe);
  auto restore = [&] {
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    close(quitPipe[0]);
    close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
    quitSignals = 0;
  };

  rx::Config config = ConfigFor(options, false);
  // The feed list tool built next to the receiver: the Feeds panel runs
  // it, and the demo reads an earlier demo's list with it.
  std::string listTool = ExecutableFolder() + "/novti-feeds";
  if (access(listTool.c_str(), X_OK) != 0) listTool.clear();

  // The demo: sample feeds on loopback and a disk whose feed list names them.
  // A disk the demo made itself goes when the receiver ends, also when it
  // fails to start; one named with --disk stays. Declared first, it goes
  // last, after everything that works on the disk has ended.
  std::unique_ptr<rx::demo::DiskRemover> madeDisk;
  rx::demo::FeedServer feeds;
  if (options.demo) {
    std::string error;
    if (options.disk.empty()) {
      config.disk = rx::demo::MakeTempDisk(&error);
      if (!config.disk.empty()) madeDisk = std::make_unique<rx::demo::DiskRemover>(config.disk);
    }
    if (config.disk.empty() || !feeds.Start(&error) ||
        !rx::demo::PrepareDisk(config.disk, feeds.Port(), listTool, &error)) {
      std::cerr << "novti-receiver: " << error << "\n";
      restore();
      return 1;
    }
    std::string site = "http://127.0.0.1:" + std::to_string(feeds.Port()) + "/site/";
    std::cout << "Demo disk " << config.disk << (madeDisk ? " (removed when the demo ends)" : "")
              << ", sample feeds on http://127.0.0.1:" << feeds.Port()
              << "/ and a sample site for the Feeds panel at " << site << std::endl;
    // Ready to paste into another terminal while the demo runs.
    std::string tool = listTool.empty() ? "novti-feeds" : listTool;
    std::string command = ShellWord(tool) + " --disk " + ShellWord(config.disk);
    std::cout << "Its feed list on the command line:\n  " << command << " list\n  " << command
              << " add " << site << std::endl;
  }

  TapThread tap;
  tap.lang = config.lang;
  rx::web::Actions actions;
  actions.key = [](uint32_t code) { rx::PostKey(code); };
  actions.launcher = [](uint32_t sub) { rx::PostLauncher(sub); };
  actions.state = [](uint32_t state, uint32_t sub) { rx::PostState(state, sub); };
  actions.texts = [] {
    std::vector<std::string> lines;
    for (const rx::TextItem &text : rx::Texts()) lines.push_back(text.Json());
    return lines;
  };
  actions.reload = [&tap](int lang) {
    {
      std::lock_guard<std::mutex> lock(tap.mutex);
      tap.lang = lang;
      ++tap.reloads;
    }
    rx::PostReload(lang);
    tap.wake.notify_all();
  };
  // A list the page saved reaches the TAP as any other change of it does,
  // through the watch on the list (at once, and only when the list differs
  // from what the TAP has read); a TAP that has ended is loaded again. A
  // feed that the change added is shown at once: the TAP's first full
  // search with the new list tells how often its next-feed key takes the
  // ticker there.
  rx::web::NewFeedKeys newFeed;
  uint32_t nextFeedKey = 0;
  rx::KeyByName("forward", &nextFeedKey);
  actions.listChanged = [&tap, &newFeed, nextFeedKey,
                         reload = actions.reload](const std::vector<std::string> &added) {
    int presses = added.empty() ? 0 : newFeed.Want(added.front());
    for (int i = 0; i < presses; i++) rx::PostKey(nextFeedKey);
    int lang;
    bool ended;
    {
      std::lock_guard<std::mutex> lock(tap.mutex);
      lang = tap.lang;
      ended = tap.ended;
    }
    if (ended)
      reload(lang);
    else
      rx::PostWatchCheck();
  };
  rx::web::WebServer web(actions, rx::KeyNames());
  if (!listTool.empty()) web.SetFeeds(listTool, config.disk);
  std::string error;
  if (!web.Bind(options.bind, options.port, &error)) {
    std::cerr << "novti-receiver: " << error << "\n";
    restore();
    return 1;
  }

  rx::Boot(config);
  // The feed list that other programs (novti-feeds, the page) may change
  // while the TAP runs.
  rx::WatchForTap(kFeedListPath);
  web.PublishTap("loading", config.lang);
  for (const rx::LogRecord &record : rx::TakeLogRecords()) web.PublishJournal(record);
  rx::OnJournal([&web, &tap, &newFeed](const rx::LogRecord &record) {
    WatchJournal(web, tap, newFeed, record);
  });
  rx::OnFeedRecord([&web, &newFeed, nextFeedKey](const rx::FeedRecord &record) {
    web.PublishFeedRecord(record.address, record.Json());
    // Posted now, the presses reach the TAP once its search has returned
    // and its ticker shows the first item.
    int presses = newFeed.Report(record.n, record.address, record.items, record.update);
    for (int i = 0; i < presses; i++) rx::PostKey(nextFeedKey);
  });

  std::string host =
      options.bind.find(':') != std::string::npos ? "[" + options.bind + "]" : options.bind;
  std::cout << "Open http://" << host << ":" << web.Port() << "/ in a browser (Ctrl-C ends)."
            << std::endl;

  std::thread server([&web] { web.Run(); });
  std::atomic<bool> pumpStop{false};
  std::thread pump([&web, &pumpStop] {
    // In action mode the TAP syncs on every idle event, a hundred times a
    // second, mostly without a change: only frames that differ go out.
    uint64_t seen = 0, sent = 0;
    std::vector<uint32_t> frame;
    auto trimmed = std::chrono::steady_clock::now();
    while (!pumpStop) {
      // What the heaps hold free after a burst of requests goes back to
      // the system now and then.
      if (std::chrono::steady_clock::now() - trimmed > std::chrono::seconds(5)) {
        malloc_trim(0);
        trimmed = std::chrono::steady_clock::now();
      }
      uint64_t number = rx::WaitFrame(seen, 200);
      if (number == seen) continue;
      seen = number;
      if (!rx::ChangedFrame(sent, &frame, &number)) continue;
      web.PublishFrame(number, frame);
      sent = number;
    }
  });
  std::thread tapThread([&tap] { RunTap(tap); });

  char byte;
  while (read(quitPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  std::cout << "\nnovti-receiver: ending" << std::endl;
  web.EndFeeds();

  {
    std::lock_guard<std::mutex> lock(tap.mutex);
    tap.quit = true;
  }
  tap.wake.notify_all();
  // The live loop may be inside a search; ask again until it has returned.
  while (!tap.done) {
    rx::Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tapThread.join();
  rx::OnJournal(nullptr);
  rx::OnFeedRecord(nullptr);
  pumpStop = true;
  pump.join();
  web.Stop();
  server.join();
  feeds.Stop();
  restore();
  return 0;
}
