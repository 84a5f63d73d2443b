// faults_soak_test.cpp - long runs against changing feeds: 10,000 update
// searches through the parse half, and 200 update searches of the running
// application with the real wget, fired by its own idle scheduler. Neither
// may leak memory or let count, newslist, the store or the timers drift.
//
// Why the split: one search with the real wget costs tens of milliseconds
// of process start and download, so 10,000 of them would take minutes; the
// parse half, where the feed texts meet the store and the signatures, runs
// 10,000 rounds in seconds, and the 200 real searches cover the download,
// the scheduler's timer and the badge.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/builders.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using faults::kFeedList;
using faults::kOptions;

// A text that begins with `start` and whose bytes sum to `target` (at
// least 200 more than those of `start`): an item is known by the byte sums
// of its title and text alone, so the items of different rounds need sums
// of their own, not merely other digits.
std::string WithSum(std::string text, int target) {
  int sum = 0;
  for (unsigned char c : text) sum += static_cast<signed char>(c);
  while (target - sum > 2 * 'z') {
    text += 'z';
    sum += 'z';
  }
  int rest = target - sum;  // 123..244 takes two letters, 65..122 one
  if (rest > 'z') {
    text += static_cast<char>(rest / 2);
    rest -= rest / 2;
  }
  return text + static_cast<char>(rest);
}

using Item = novti_test::RssItem;

std::string FeedText(const std::string &channel, const std::vector<Item> &items) {
  return novti_test::Rss(channel, items, "<description>The channel</description>");
}

// Three items that every round carries and four that are new in each; a
// new item's text sum tells its round.
std::string RoundFeed(int feed, int round) {
  std::vector<Item> items;
  std::string f = "Feed " + std::string(1, static_cast<char>('A' + feed));
  for (int k = 0; k < 3; k++) {
    std::string title = f + " standing " + std::string(1, static_cast<char>('a' + k));
    items.push_back({title, "About " + title});
  }
  for (int k = 0; k < 4; k++) {
    std::string title = f + " new " + std::string(1, static_cast<char>('a' + k));
    items.push_back({title, WithSum("Round " + std::to_string(round) + " ", 4000 + round)});
  }
  return FeedText(f, items);
}

// ParseFeed on a copy of `text` in a buffer as the download makes it.
int ParseAsDownloaded(const std::string &text, int mode) {
  char *buffer = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
  return ParseFeed(buffer, static_cast<uint32_t>(text.size()), "http://127.0.0.1:9/feed.xml", mode);
}

class Soak : public novti_test::BootedReceiverTest {};

TEST_F(Soak, TenThousandUpdateSearchesThroughTheParser) {
  const int kRounds = 10000, kFeeds = 3;
  // A first search and the ticker's start make the standing items known.
  for (int f = 0; f < kFeeds; f++) ASSERT_EQ(ParseAsDownloaded(RoundFeed(f, 0), 0), 1);
  CopyNewsSignatures();
  uint64_t heap = rx::HeapInUse();
#ifndef NOVTI_ASAN
  size_t cHeap = mallinfo2().uordblks;
#endif
  int wraps = 0;
  long stored = 0;
  for (int r = 1; r <= kRounds; r++) {
    availablefeeds = 0;
    for (int f = 0; f < kFeeds; f++) {
      int32_t countBefore = count, itemsBefore = availablefeeds;
      ASSERT_EQ(ParseAsDownloaded(RoundFeed(f, r), 1), 1) << "round " << r;
      int32_t added = availablefeeds - itemsBefore;
      // The four new items always; a standing item again only once its
      // signature has been overwritten in newslist and the list copied.
      ASSERT_GE(added, 4) << "round " << r;
      ASSERT_LE(added, 7) << "round " << r;
      ASSERT_EQ(count - countBefore, added) << "an update search stored an item it did not record";
      ASSERT_EQ(std::string(Feed[itemsBefore + added - 1].text)
                    .rfind("Round " + std::to_string(r) + " ", 0),
                0u)
          << "round " << r;
    }
    stored += availablefeeds;
    // The user looks at the news now and then: the ticker's start.
    if (r % 10 == 9) CopyNewsSignatures();
    ASSERT_LT(count, MAXSIGNATURES - 1) << "round " << r;
    // The end of a search: with no feeds, ReceiveRSS does only its closing
    // steps, among them the wrap of count.
    int32_t before = count, lists = availablelists;
    availablelists = 0;
    ReceiveRSS(1);
    availablelists = lists;
    if (count < before) {
      wraps++;
      ASSERT_EQ(count, 0);
      ASSERT_GE(before, COUNTWRAP);
    }
    ASSERT_LT(count, COUNTWRAP);
    ASSERT_EQ(newslist[MAXSIGNATURES - 1].titleSum, 0) << "the end mark of newslist was written";
    ASSERT_EQ(rx::HeapInUse(), heap) << "round " << r;
  }
  EXPECT_GE(stored, 12L * kRounds);
  EXPECT_GE(wraps, static_cast<int>(stored / MAXSIGNATURES));
#ifndef NOVTI_ASAN
  // Mini-XML's trees live in the C heap: 10,000 rounds must not grow it
  // (a leak of one small node a round would show as hundreds of kB).
  EXPECT_LT(mallinfo2().uordblks, cHeap + 64 * 1024);
#endif
}

class ApplicationSoak : public novti_test::ReceiverTest {
 protected:
  int Searches() { return static_cast<int>(faults::JournalWith("process wget").size()); }
  novti_test::HttpServer server;
};

// Runs idle events at every tick before `tick`.
void IdleUntil(uint32_t tick) {
  uint32_t now = rx::Now();
  if (static_cast<int32_t>(tick - now) > 0) rx::AdvanceTicks(tick - now);
}

TEST_F(ApplicationSoak, TwoHundredUpdateSearchesWithTheRealWget) {
  const int kRounds = 200;
  auto feed = [](int round) {
    std::vector<Item> items;
    for (int k = 0; k < 5; k++) {
      std::string title = "Round " + std::to_string(round) + " item " + std::to_string(k);
      items.push_back({title, WithSum(title + " ", 4000 + 5 * round + k)});
    }
    return FeedText("Live", items);
  };
  server.Route("/feed.xml", feed(0));
  WriteFile(kFeedList, server.Url("/feed.xml") + ";1");
  WriteFile(kOptions, faults::Options(true));  // update search every minute, badge
  Start();
  ASSERT_EQ(titleinfo, 1);
  rx::Key(RKEY_Ticker);  // the user closes the ticker: the update timer starts
  ASSERT_EQ(titleinfo, 0);
  ASSERT_NE(updatetick, 0u);
  rx::Wait(1);
  count = COUNTWRAP - 12;  // so that count wraps early in the run
  const uint64_t heap = rx::HeapInUse();
  const int regions = rx::RegionCount();
  const uint32_t first = updatetick;
  int searches = Searches();

  for (int r = 1; r <= kRounds; r++) {
    SCOPED_TRACE("update search " + std::to_string(r));
    server.Route("/feed.xml", feed(r));
    uint32_t due = updatetick;
    IdleUntil(due);
    ASSERT_EQ(Searches(), searches) << "searched before its time";
    rx::AdvanceTicks(1);  // the idle event at the due tick
    ASSERT_EQ(Searches(), ++searches);

    ASSERT_EQ(availablefeeds, 5);
    ASSERT_STREQ(Feed[4].title, ("Round " + std::to_string(r) + " item 4").c_str());
    ASSERT_EQ(showupdate, 1);
    ASSERT_EQ(updateinfo, 1);
    bool badge = false;
    for (const auto &t : rx::Texts()) badge = badge || (t.region == updateregion && t.text == "5");
    ASSERT_TRUE(badge) << "the badge does not show the number of new items";
    ASSERT_EQ(titleinfo, 0);
    ASSERT_EQ(showtick, 0u);
    ASSERT_EQ(hidetick, 0u);
    // Re-armed one interval after the search, so the searches keep their
    // pace: no drift.
    ASSERT_GE(updatetick - due, 6000u);
    ASSERT_LE(updatetick - due, 6001u);
    ASSERT_LT(count, MAXSIGNATURES - 1);
    ASSERT_EQ(newslist[MAXSIGNATURES - 1].titleSum, 0);
    ASSERT_EQ(rx::RegionCount(), regions + 1) << "only the badge is added";
    rx::AdvanceTicks(1001);  // the badge times out
    ASSERT_EQ(updateinfo, 0);
    ASSERT_EQ(rx::RegionCount(), regions);
    ASSERT_EQ(rx::HeapInUse(), heap);
  }
  EXPECT_LE(updatetick - first, static_cast<uint32_t>(kRounds) * 6001u);
  EXPECT_LT(count, COUNTWRAP) << "count did not wrap";
  EXPECT_FALSE(rx::TapEnded());
}

}  // namespace
