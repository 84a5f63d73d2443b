// count_bench.cpp - the scenarios whose cost bench/run counts in
// instructions with callgrind, where a wall time of a few hundred
// nanoseconds is lost in the noise of a shared machine; and the generated
// feed files for the parsers the RSS parser is compared with.
//
//   novti-bench-count write-feeds DIR     DIR/feed0.xml ... feed9.xml
//   novti-bench-count SCENARIO N          N runs of the scenario inside
//                                         MeasuredRuns, the one function
//                                         callgrind collects
//
// Scenarios: idle-nothing (an idle event with nothing due), idle-action
// (an idle event in action mode with the ticker shown: icon redraw and
// sync), ticker-step (one ShowTicker step with its roll-in), clean-plain,
// clean-dense and clean-dense40 (cleanXML on the 10 KB plain text and the
// 10 KB and 40 KB texts dense with patterns), twin-NAME-fast and
// twin-NAME-plain (a fast path and its byte-wise twin, bench_support.h),
// parse-N (the parse half of RSStoArray over the first N generated feeds,
// as the micro benchmark runs it), mxml-N (Mini-XML alone on the same
// texts, decoded), and parse-cyr and mxml-cyr (the same for the generated
// windows-1251 feed).
// Every TAP_GetTick
// call is counted apart by callgrind, so bench/run can take the roll-in's
// clock waits out of the ticker step.
#include <mxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

enum Scenario {
  kIdleNothing,
  kIdleAction,
  kTickerStep,
  kCleanPlain,
  kCleanDense,
  kCleanDense40,
  kTwinFast,
  kTwinPlain,
  kParse,
  kMxml
};
// The feeds of the parse and Mini-XML scenarios, and the texts Mini-XML
// alone reads of them.
std::vector<std::string> parseFeeds, mxmlTexts;

int twin = -1;               // the twin scenarios' fast path
volatile uint32_t twinSink;  // their results, so that no run is left out

// The source texts of the cleanXML scenarios, and the field they fill.
std::string cleanSource;
char cleanField[65536];

int WriteFeeds(const std::string &dir) {
  std::vector<std::string> feeds = MakeFeeds(kFeeds);
  for (size_t i = 0; i < feeds.size(); i++) {
    std::string path = dir + "/feed" + std::to_string(i) + ".xml";
    std::ofstream out(path, std::ios::binary);
    out << feeds[i];
    if (!out) {
      fprintf(stderr, "novti-bench-count: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

// Runs - n runs of one scenario.
static void Runs(int scenario, int n) {
  for (int i = 0; i < n; i++) {
    switch (scenario) {
      case kIdleNothing:
      case kIdleAction:
        TAP_EventHandler(EVT_IDLE, 0, 0);
        break;
      case kTickerStep:
        // Items 1 to 29: item 0 would also copy the signatures.
        ShowTicker(1 + i % (kFeedItems - 1));
        break;
      case kTwinFast:
      case kTwinPlain:
        twinSink = TwinRun(twin, scenario == kTwinFast);
        break;
      case kParse:
        availablefeeds = 0;
        count = 0;
        for (const std::string &feed : parseFeeds)
          ParseFeed(DownloadCopy(feed), static_cast<uint32_t>(feed.size()),
                    "http://news.example.com/feed.xml", 0);
        break;
      case kMxml:
        for (const std::string &text : mxmlTexts)
          mxmlDelete(mxmlLoadString(nullptr, text.c_str(), MXML_OPAQUE_CALLBACK));
        break;
      default:
        cleanXML(cleanField, cleanSource.c_str());
    }
  }
}

// MeasuredRuns - the collected part. Not inlined, so that callgrind's
// --toggle-collect finds it by this name.
extern "C" __attribute__((noinline)) void MeasuredRuns(int scenario, int n) {
  Runs(scenario, n);
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "write-feeds") == 0) return WriteFeeds(argv[2]);
  if (argc != 3) {
    fprintf(
        stderr,
        "usage: novti-bench-count write-feeds DIR | idle-nothing|idle-action|"
        "ticker-step|clean-plain|clean-dense|clean-dense40|parse-N|mxml-N|parse-cyr|mxml-cyr N\n");
    return 2;
  }
  std::string name = argv[1];
  int n = atoi(argv[2]);
  Scenario scenario = kIdleNothing;
  if (name == "idle-nothing") {
    scenario = kIdleNothing;
  } else if (name == "idle-action") {
    scenario = kIdleAction;
  } else if (name == "ticker-step") {
    scenario = kTickerStep;
  } else if (name == "clean-plain") {
    scenario = kCleanPlain;
    cleanSource = PlainText(kTextBytes);
  } else if (name == "clean-dense") {
    scenario = kCleanDense;
    cleanSource = DenseText(kTextBytes);
  } else if (name == "clean-dense40") {
    scenario = kCleanDense40;
    cleanSource = DenseText(4 * kTextBytes);
  } else if (name.rfind("parse-", 0) == 0 || name.rfind("mxml-", 0) == 0) {
    scenario = name[0] == 'p' ? kParse : kMxml;
    std::string which = name.substr(name.find('-') + 1);
    if (which == "cyr") {
      parseFeeds = {MakeCyrillicFeed()};
    } else {
      int feeds = atoi(which.c_str());
      if (feeds < 1 || feeds > kFeeds) {
        fprintf(stderr, "novti-bench-count: %s: 1 to %d feeds, or cyr\n", name.c_str(), kFeeds);
        return 2;
      }
      parseFeeds = MakeFeeds(feeds);
    }
    mxmlTexts = AsMxmlReadsThem(parseFeeds);
  } else if (name.rfind("twin-", 0) == 0) {
    for (int t = 0; t < kTwins; t++) {
      std::string prefix = std::string("twin-") + TwinName(t) + "-";
      if (name == prefix + "fast") scenario = kTwinFast, twin = t;
      if (name == prefix + "plain") scenario = kTwinPlain, twin = t;
    }
    if (twin < 0) {
      fprintf(stderr, "novti-bench-count: unknown scenario %s\n", name.c_str());
      return 2;
    }
    TwinSetUp(twin);
  } else {
    fprintf(stderr, "novti-bench-count: unknown scenario %s\n", name.c_str());
    return 2;
  }

  Receiver receiver;
  if (scenario == kIdleAction || scenario == kTickerStep) {
    FillStore(kFeedItems);
    StartAction();
    ShowTicker(1);
    Require(titleinfo == 1 && actionmode == 1, "the ticker shown in action mode");
  }
  // One run outside the collection, so that first-use costs (the region's
  // first copy, lazy bindings) are not counted.
  Runs(scenario, 1);
  if (scenario == kParse) {
    Require(availablefeeds == static_cast<int32_t>(parseFeeds.size()) * kFeedItems,
            "every item of the feeds stored");
  }
  for (const std::string &text : scenario == kMxml ? mxmlTexts : std::vector<std::string>{}) {
    mxml_node_t *tree = mxmlLoadString(nullptr, text.c_str(), MXML_OPAQUE_CALLBACK);
    Require(tree != nullptr, "Mini-XML reads the decoded feed");
    mxmlDelete(tree);
  }
  uint32_t before = rx::Now();
  MeasuredRuns(scenario, n);
  if (scenario == kIdleAction) {
    // Neither the end of action mode nor a ticker step may have come into
    // the runs: the manual clock moves one tick per 64 reads.
    Require(actionmode == 1 && rx::Now() - before < 500, "no ticker step during the idle runs");
  }
  printf("%s %d runs\n", name.c_str(), n);
  return 0;
}
