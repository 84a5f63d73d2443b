// micro_bench.cpp - wall times of the application's busy paths: the parse
// half of RSStoArray against Mini-XML alone on the same texts, cleanXML on
// plain and pattern-dense text, the info window's word wrap and one page,
// the idle event, and one ticker step.
//
// bench/run runs this with repetitions and takes the minimum of each
// benchmark's repetitions: on a shared machine the fastest run is the one
// least disturbed by others.
#include <benchmark/benchmark.h>
#include <mxml.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "bench/bench_support.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"

using namespace novti_bench;

namespace {

const char kUrl[] = "http://news.example.com/feed.xml";

const std::vector<std::string> &Feeds() {
  static const std::vector<std::string> feeds = MakeFeeds(kFeeds);
  return feeds;
}

// Bytes of the first `n` feeds, for the throughput column.
int64_t FeedBytes(int n) {
  int64_t bytes = 0;
  for (int i = 0; i < n; i++) bytes += static_cast<int64_t>(Feeds()[i].size());
  return bytes;
}

// [SECTION] Parser against Mini-XML

// The parse half as a search runs it: the store empty at the start, each
// feed in a fresh download buffer, count wrapped as ReceiveRSS wraps it.
void BM_ParseFeed(benchmark::State &state) {
  Receiver receiver;
  const std::vector<std::string> &feeds = Feeds();
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    availablefeeds = 0;
    count = 0;
    for (int i = 0; i < n; i++)
      ParseFeed(DownloadCopy(feeds[i]), static_cast<uint32_t>(feeds[i].size()), kUrl, 0);
  }
  Require(availablefeeds == n * kFeedItems, "every item of the generated feeds stored");
  state.SetBytesProcessed(state.iterations() * FeedBytes(n));
}
BENCHMARK(BM_ParseFeed)->Arg(1)->Arg(kFeeds)->Unit(benchmark::kMicrosecond);

// The same texts as Mini-XML alone reads them.
const std::vector<std::string> &MxmlTexts() {
  static const std::vector<std::string> texts = AsMxmlReadsThem(Feeds());
  return texts;
}

// The floor: Mini-XML loading and deleting the same texts, with the load
// callback the parser uses.
void BM_MxmlAlone(benchmark::State &state) {
  const std::vector<std::string> &texts = MxmlTexts();
  int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; i++) {
    mxml_node_t *tree = mxmlLoadString(nullptr, texts[i].c_str(), MXML_OPAQUE_CALLBACK);
    Require(tree != nullptr, "Mini-XML reads generated feed " + std::to_string(i));
    mxmlDelete(tree);
  }
  for (auto _ : state) {
    for (int i = 0; i < n; i++) {
      mxml_node_t *tree = mxmlLoadString(nullptr, texts[i].c_str(), MXML_OPAQUE_CALLBACK);
      benchmark::DoNotOptimize(tree);
      mxmlDelete(tree);
    }
  }
  state.SetBytesProcessed(state.iterations() * FeedBytes(n));
}
BENCHMARK(BM_MxmlAlone)->Arg(1)->Arg(kFeeds)->Unit(benchmark::kMicrosecond);

// [SECTION] Fast paths against their byte-wise twins

void BM_Twin(benchmark::State &state) {
  int twin = static_cast<int>(state.range(0));
  bool fast = state.range(1) != 0;
  TwinSetUp(twin);
  for (auto _ : state) benchmark::DoNotOptimize(TwinRun(twin, fast));
  state.SetLabel(std::string(TwinName(twin)) + (fast ? "-fast" : "-plain"));
}
BENCHMARK(BM_Twin)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kTwins - 1, 1), {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// [SECTION] Text cleaning

void CleanText(benchmark::State &state, const std::string &text) {
  static char dst[65536];
  for (auto _ : state) {
    cleanXML(dst, text.c_str());
    benchmark::DoNotOptimize(dst);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_CleanXML_Plain(benchmark::State &state) {
  CleanText(state, PlainText(kTextBytes));
}
BENCHMARK(BM_CleanXML_Plain)->Unit(benchmark::kMicrosecond);

void BM_CleanXML_Dense(benchmark::State &state) {
  CleanText(state, DenseText(kTextBytes));
}
BENCHMARK(BM_CleanXML_Dense)->Unit(benchmark::kMicrosecond);

// Four times the dense text (cleanXML takes up to 65535 characters): the
// cost of a linear cleaning grows four times, a quadratic one sixteen.
void BM_CleanXML_Dense40(benchmark::State &state) {
  CleanText(state, DenseText(4 * kTextBytes));
}
BENCHMARK(BM_CleanXML_Dense40)->Unit(benchmark::kMicrosecond);

// [SECTION] Info window

void BM_texttolines(benchmark::State &state) {
  Receiver receiver;
  const std::string text = InfoText(kTextBytes);
  static char buffer[65536];
  int last = 0;
  for (auto _ : state) {
    memcpy(buffer, text.c_str(), text.size() + 1);
    last = texttolines(buffer);
  }
  state.counters["lines"] = last + 1;
}
BENCHMARK(BM_texttolines)->Unit(benchmark::kMicrosecond);

// One page: the window's background, the title, twelve lines (wrapped
// anew, as every ShowInfo does) and the page indicator, then the sync.
void BM_ShowInfoPage(benchmark::State &state) {
  Receiver receiver;
  FillStore(1);
  const std::string text = InfoText(kTextBytes);
  memcpy(Feed[0].text, text.c_str(), text.size() + 1);
  int paging = 0;
  for (auto _ : state) paging = ShowInfo(0, 12);
  Require(paging == 24, "a middle page of the 10 KB text");
}
BENCHMARK(BM_ShowInfoPage)->Unit(benchmark::kMicrosecond);

// [SECTION] Idle events and the ticker

void BM_IdleNothingDue(benchmark::State &state) {
  Receiver receiver;
  for (auto _ : state) benchmark::DoNotOptimize(TAP_EventHandler(EVT_IDLE, 0, 0));
}
BENCHMARK(BM_IdleNothingDue);

// Action mode with the ticker shown: the colour icon is redrawn and synced
// on every idle event. The manual clock moves one tick per 64 reads; it is
// put back now and then so that the ticker's next step never falls due.
void BM_IdleActionTicker(benchmark::State &state) {
  Receiver receiver;
  FillStore(kFeedItems);
  StartAction();
  ShowTicker(1);
  uint32_t start = rx::Now();
  int64_t n = 0;
  for (auto _ : state) {
    if ((++n & 255) == 0) rx::SetTick(start);
    TAP_EventHandler(EVT_IDLE, 0, 0);
  }
  Require(actionmode == 1 && currenttitle == 1, "no ticker step during the idle events");
}
BENCHMARK(BM_IdleActionTicker)->Unit(benchmark::kMicrosecond);

// One ticker step with its nine roll-in drawings. On the manual clock the
// waits between the drawings are a few hundred tick reads; callgrind counts
// the step without them.
void BM_TickerStep(benchmark::State &state) {
  Receiver receiver;
  FillStore(kFeedItems);
  StartAction();
  ShowTicker(1);
  int i = 0;
  for (auto _ : state) ShowTicker(1 + i++ % (kFeedItems - 1));
}
BENCHMARK(BM_TickerStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
