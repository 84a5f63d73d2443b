// search_bench.cpp - a full search of ten feeds from an HTTP server on
// 127.0.0.1 with the real wget (ReceiveRSS(0), ticker shown, progress bar
// drawn) against its floor: ten plain wget runs of the same addresses in
// one shell loop; the same loop with the disk's own wget; and the ten
// downloads of the search alone (the receiver's process call, nothing read
// or parsed). Each iteration runs all four, each iteration starting with
// the next one, so that all see the same machine; the counters are the
// medians. The search's heap (tracked TAP_MemAlloc) is taken from the
// first search.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"

using namespace novti_bench;

namespace {

// The generated feeds at /feed0.xml ... /feed9.xml.
class FeedServer {
 public:
  explicit FeedServer(const std::vector<std::string> &feeds) {
    for (size_t i = 0; i < feeds.size(); i++) {
      std::string body = feeds[i];
      server_.Get("/feed" + std::to_string(i) + ".xml",
                  [body](const httplib::Request &, httplib::Response &res) {
                    res.set_content(body, "application/rss+xml");
                  });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    Require(port_ > 0, "an HTTP server on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FeedServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url(size_t i) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/feed" + std::to_string(i) + ".xml";
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FullSearchVsWgetLoop(benchmark::State &state) {
  std::vector<std::string> feeds = MakeFeeds(kFeeds);
  FeedServer server(feeds);
  Receiver receiver;

  // The feed list names the ten feeds, all enabled.
  std::string list;
  for (size_t i = 0; i < feeds.size(); i++) list += server.Url(i) + ";1\n";
  std::string settings = rx::HostPath("/ProgramFiles/Settings/NOVTI");
  std::filesystem::create_directories(settings);
  std::ofstream(settings + "/feed.lst", std::ios::binary) << list;
  Require(LoadList() == 1 && availablelists == kFeeds, "the feed list of ten feeds");
  ShowTicker(-1);  // a full search runs with the wait notice and draws its progress bar

  // The floor: the same downloads with the same wget options, one shell.
  std::string scratch = receiver.disk() + "/floor";
  std::filesystem::create_directories(scratch);
  // The same loop with the disk's own wget (the receiver's copy of the
  // host's wget): what the emulation adds to every download.
  auto loopWith = [&](const std::string &wget) {
    std::string loop = "for u in";
    for (size_t i = 0; i < feeds.size(); i++) loop += " " + server.Url(i);
    return loop + "; do " + wget + " -t 1 --timeout=10 --server-response -O " + scratch +
           "/feed.xml -- \"$u\"" + " 2>/dev/null || exit 1; done";
  };
  const std::string loop = loopWith("wget");
  const std::string diskLoop = loopWith(rx::HostPath("/ProgramFiles/wget"));
  // The downloads of the search alone: the process calls RSStoArray makes,
  // with the same words and limits, without reading or parsing what they
  // fetch.
  auto downloads = [&] {
    std::string timeoutWord = "--timeout=" + std::to_string(timeout + 1);
    for (size_t i = 0; i < feeds.size(); i++) {
      std::string url = server.Url(i);
      const char *args[] = {"wget", "-t",       "1",  timeoutWord.c_str(), "--server-response",
                            "-O",   "novti.dl", "--", url.c_str(),         nullptr};
      Require(TAP_Proc_Run("/ProgramFiles", args, 4u * 1024u * 1024u + 1u,
                           3u * (uint32_t)(timeout + 1) + 5u) == 0,
              "a download");
    }
  };

  std::vector<double> search, floor, disk, fetches;
  uint64_t heapPeak = 0, heapAfter = 0;
  bool first = true;
  int round = 0;
  for (auto _ : state) {
    // The four parts in turn, each iteration starting with the next one.
    for (int k = 0; k < 4; k++) {
      auto start = std::chrono::steady_clock::now();
      switch ((round + k) % 4) {
        case 0:
          ReceiveRSS(0);
          Require(availablefeeds == kFeeds * kFeedItems, "300 items from the ten feeds");
          if (first) {
            heapPeak = rx::HeapPeak();
            heapAfter = rx::HeapInUse();
            first = false;
          }
          search.push_back(Seconds(start));
          break;
        case 1:
          Require(system(loop.c_str()) == 0, "the plain wget loop");
          floor.push_back(Seconds(start));
          break;
        case 2:
          Require(system(diskLoop.c_str()) == 0, "the loop of the disk's wget");
          disk.push_back(Seconds(start));
          break;
        default:
          downloads();
          fetches.push_back(Seconds(start));
      }
    }
    round++;
  }
  // The ratio pairs each search with the floor of its own round, so that a
  // slow stretch of a shared machine weighs on both sides alike.
  std::vector<double> ratios;
  for (size_t i = 0; i < search.size() && i < floor.size(); i++)
    ratios.push_back(search[i] / floor[i]);
  state.counters["search_ms"] = Median(search) * 1000;
  state.counters["floor_ms"] = Median(floor) * 1000;
  state.counters["diskwget_ms"] = Median(disk) * 1000;
  state.counters["downloads_ms"] = Median(fetches) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["heap_peak"] = static_cast<double>(heapPeak);
  state.counters["heap_after"] = static_cast<double>(heapAfter);
  size_t largest = 0;
  for (const std::string &feed : feeds) largest = std::max(largest, feed.size());
  state.counters["largest_feed"] = static_cast<double>(largest);
}
BENCHMARK(BM_FullSearchVsWgetLoop)->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
