// screens_ticker_test.cpp - the ticker bar: its notices and items, the
// roll-in, the end of the list in both scroll modes (which the ticker run
// of app/ decides, ShowTickerItem), and what closing it does.
#include <string>
#include <vector>

#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/screens_support.h"

namespace {

using novti_test::PrintTo;

using screens::Item;
using screens::Items;
using screens::Store;
using screens::Width;

const FM_Font &kFont13 = Franklin_Gothic_Medium_13_FontData;

class TickerTest : public screens::ScreenTest {
 protected:
  // The two texts of the top line: the shadow (drawn first) and the text.
  struct TopLine {
    rx::TextItem shadow, text;
  };
  TopLine Top() {
    TopLine top;
    for (const rx::TextItem &t : RegionTexts(tickerregion)) {
      if (t.y == 3) top.shadow = t;
      if (t.y == 2) top.text = t;
    }
    return top;
  }
  std::string Region() { return std::to_string(tickerregion); }
};

class WaitNoticeTest : public TickerTest, public ::testing::WithParamInterface<int> {};

TEST_P(WaitNoticeTest, IsCentredWithItsShadow) {
  config.lang = GetParam();
  Boot();
  ASSERT_EQ(ShowTicker(-1), 1);
  const std::string notice =
      GetParam() == LAN_German ? "Lese RSS-Feeds - bitte warten!" : "Read RSS-Feeds - please wait!";
  const int x = (720 - Width(notice, kFont13)) / 2;
  TopLine top = Top();
  EXPECT_EQ(top.text.text, notice);
  EXPECT_EQ(top.text.x, x);
  EXPECT_EQ(top.text.right, 620);
  EXPECT_EQ(top.text.color, 0xFFFFFFE0u);
  EXPECT_EQ(top.text.font, "13");
  EXPECT_EQ(top.shadow.text, notice);
  EXPECT_EQ(top.shadow.x, x + 1);
  EXPECT_EQ(top.shadow.color, 0xFF0A0A0Au);
  EXPECT_EQ(titleinfo, 1);
  EXPECT_EQ(showtick, 0u);  // notices do not step
}

INSTANTIATE_TEST_SUITE_P(Languages, WaitNoticeTest, ::testing::Values(LAN_English, LAN_German));

TEST_F(TickerTest, NoNewsNoticeClosesThreeSecondsLater) {
  config.lang = LAN_German;
  Boot();
  showtick = 4321;
  ASSERT_EQ(ShowTicker(-2), 1);
  const uint32_t now = rx::Now();
  rx::TextItem error = TextAt(tickerregion, 100, 2);
  rx::TextItem none = TextAt(tickerregion, 100, 26);
  EXPECT_EQ(error.text, "Fehler");
  EXPECT_EQ(error.right, 620);
  EXPECT_EQ(error.left, 100 + (520 - error.width) / 2);
  EXPECT_EQ(error.bg, 0u);
  EXPECT_EQ(none.text, "Keine News gefunden!");
  EXPECT_EQ(none.left, 100 + (520 - none.width) / 2);
  EXPECT_EQ(none.bg, 0xFF101010u);
  EXPECT_EQ(none.color, 0xFFFFFFE0u);
  EXPECT_NEAR(static_cast<double>(hidetick), now + 300.0, 1.0);
  EXPECT_EQ(showtick, 4321u);
}

TEST_F(TickerTest, ItemShowsFeedNameTitleAndCounter) {
  Boot();
  std::vector<Item> items = Items(25, "Daily News");
  Store(items);
  actionmode = 1;
  updatetick = 999;
  ASSERT_EQ(ShowTicker(0), 1);
  const uint32_t now = rx::Now();

  TopLine top = Top();
  EXPECT_EQ(top.text.text, "Daily News");
  EXPECT_EQ(top.text.color, 0xFFE89211u);
  EXPECT_EQ(top.text.x, (720 - Width("Daily News", kFont13)) / 2);
  EXPECT_EQ(top.shadow.x, top.text.x + 1);
  EXPECT_EQ(top.shadow.color, 0xFF0A0A0Au);

  rx::TextItem title = TextAt(tickerregion, 100, 26);
  EXPECT_EQ(title.text, "Title 0");
  EXPECT_EQ(title.right, 620);
  EXPECT_EQ(title.left, 100 + (520 - title.width) / 2);
  EXPECT_EQ(title.bg, 0xFF101010u);
  rx::TextItem counter = TextAt(tickerregion, 620, 26);
  EXPECT_EQ(counter.text, "1/25");
  EXPECT_EQ(counter.left + counter.width, 695);
  EXPECT_EQ(counter.bg, 0xFF101010u);

  // The colour icon in action mode, over the background.
  EXPECT_TRUE(HasRecord("putgd " + Region() + " 0,0 720x50 format 1 sprite 0"));
  std::vector<std::string> icons = Since("putgd " + Region() + " 22,7 29x38");
  ASSERT_EQ(icons.size(), 1u);

  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(titleinfo, 1);
  EXPECT_EQ(updatetick, 0u);
  EXPECT_NEAR(static_cast<double>(sendtick), now + 100.0, 1.0);
  EXPECT_NEAR(static_cast<double>(showtick), now + 500.0, 1.0);  // scrollspeed 4
}

TEST_F(TickerTest, IconFollowsActionMode) {
  Boot();
  Store(Items(2));
  // The two icons share size and format, so they are told apart by pixels:
  // the bar drawn with each is compared at the icon's place.
  actionmode = 1;
  ShowTicker(1);
  std::vector<uint32_t> colour = rx::Frame();
  actionmode = 0;
  ShowTicker(1);
  std::vector<uint32_t> grey = rx::Frame();
  int differ = 0;
  for (int y = 507; y < 545; ++y)
    for (int x = 22; x < 51; ++x) differ += colour[y * 720 + x] != grey[y * 720 + x];
  EXPECT_GT(differ, 50);
  EXPECT_EQ(rx::RegionCount(), 1);
}

TEST_F(TickerTest, RollInOpensTheLineFromTheMiddle) {
  Boot();
  Store(Items(3));
  const std::string r = Region();
  Mark();
  const uint32_t before = rx::Now();
  ShowTicker(1);
  const uint32_t elapsed = rx::Now() - before;

  // Each step: title, counter, the two bands, a sync.
  std::vector<std::string> steps;
  for (const std::string &rec : Since()) {
    if (rec.rfind("fillbox", 0) == 0 || rec.rfind("sync", 0) == 0) steps.push_back(rec);
  }
  std::vector<std::string> expected;
  for (int n = 9; n >= 1; --n) {
    expected.push_back("fillbox " + r + " 100,28 595x" + std::to_string(n) + " 0xFF101010");
    expected.push_back("fillbox " + r + " 100," + std::to_string(46 - n) + " 595x" +
                       std::to_string(n) + " 0xFF101010");
    expected.push_back("sync");
  }
  expected.push_back("sync");  // the final one of the call
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(steps[i].substr(0, expected[i].size()), expected[i]) << i;

  // Title and counter are drawn before the bands of every step.
  std::vector<std::string> all = Since();
  int titles = 0;
  for (const std::string &rec : all) titles += rec.find("\"Title 1\"") != std::string::npos;
  EXPECT_EQ(titles, 9);

  // Eight waits of at least two ticks each.
  EXPECT_GE(elapsed, 16u);
  EXPECT_LT(elapsed, 40u);
  // The step time counts from the end of the roll-in.
  EXPECT_NEAR(static_cast<double>(showtick), rx::Now() + 500.0, 1.0);
}

// Feed names by width: centred on the bar while they fit there between
// the feed icon (x 22, 29 wide) and the right edge (620); wider ones are cut
// to the room between them (the shadow one pixel further inside) and
// centred in it, never starting under the icon.
struct NameCase {
  const char *name;
  int atLeast;  // the name is the shortest run of "Wide Feed " this wide
  bool cut;
};
class FeedNameTest : public TickerTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FeedNameTest, NameFitsBetweenTheIconAndTheRightEdge) {
  const NameCase &c = GetParam();
  Boot();
  std::string name;
  const std::string words = "Wide Feed ";
  while (Width(name, kFont13) < c.atLeast) name += words[name.size() % words.size()];
  Store({{name, "A title", "A text"}});
  ShowTicker(0);
  const int full = Width(name, kFont13);
  const int iconEnd = 22 + 29, room = 620 - 1 - iconEnd;
  TopLine top = Top();
  ASSERT_FALSE(top.text.text.empty());
  const std::string &shown = top.text.text;
  const int width = Width(shown, kFont13);
  if (c.cut) {
    ASSERT_GT(full, room);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(name.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
    EXPECT_LE(width, room);
    // Nothing more would have fitted: one more character passes the room.
    EXPECT_GT(Width(name.substr(0, shown.size() - 2) + "...", kFont13), room);
  } else {
    EXPECT_EQ(shown, name);
  }
  const int centredOnBar = (720 - width) / 2;
  if (centredOnBar >= iconEnd && centredOnBar + width <= 620) {
    EXPECT_EQ(top.text.x, centredOnBar);
  } else {
    EXPECT_EQ(top.text.x, iconEnd + (room - width) / 2);
  }
  EXPECT_EQ(top.text.left, top.text.x);
  EXPECT_EQ(top.text.width, width);  // drawn as given, not cut again
  EXPECT_GE(top.text.left, iconEnd);
  EXPECT_LE(top.shadow.left + top.shadow.width, 620);
  EXPECT_EQ(top.shadow.text, shown);
  EXPECT_EQ(top.shadow.x, top.text.x + 1);
}

INSTANTIATE_TEST_SUITE_P(Widths, FeedNameTest,
                         ::testing::Values(NameCase{"Short", 100, false},
                                           NameCase{"WidestCentredOnTheBar", 500, false},
                                           NameCase{"FitsOnlyBesideTheIcon", 540, false},
                                           NameCase{"JustWiderThanTheRoom", 575, true},
                                           NameCase{"WideAsTheOldLimit", 616, true},
                                           NameCase{"WiderThanTheBar", 760, true}),
                         novti_test::CaseName());

TEST_F(TickerTest, SecondCallDrawsIntoTheSameRegion) {
  Boot();
  Store(Items(3));
  ShowTicker(0);
  ShowTicker(1);
  ShowTicker(-1);
  size_t creates = 0;
  for (const std::string &r : Since("region")) creates += r.find(" create ") != std::string::npos;
  EXPECT_EQ(creates, 1u);
  EXPECT_EQ(rx::RegionCount(), 1);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "");  // the notice wiped the item
}

TEST_F(TickerTest, OnlyItemZeroCopiesTheSignatures) {
  Boot();
  Store(Items(3));
  newslist[0] = {11, 22};
  newslist[1] = {33, 44};
  ShowTickerItem(1);
  EXPECT_EQ(cmpnews[0].titleSum, 0);
  ShowTicker(0);  // the bar alone makes nothing known
  EXPECT_EQ(cmpnews[0].titleSum, 0);
  ShowTickerItem(0);
  EXPECT_EQ(cmpnews[0].titleSum, 11);
  EXPECT_EQ(cmpnews[1].textSum, 44);
  // Past the end in Endless mode restarts at item 0 without a copy.
  newslist[2] = {55, 66};
  tickupdate = 1;
  ShowTickerItem(3);
  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(cmpnews[2].titleSum, 0);
}

TEST_F(TickerTest, OnetimePassClosesAtTheEnd) {
  Boot();
  scrollmode = 0;
  doupdate = 1;
  updatedurationtime = 10;
  Store(Items(3));
  ShowTicker(2);
  // Past the end the bar only begins: nothing reaches the screen, and the
  // pass's end is the caller's.
  Mark();
  EXPECT_EQ(ShowTicker(3), TICKER_PASSEND);
  EXPECT_EQ(CountSince("sync"), 0u);
  EXPECT_EQ(titleinfo, 1);
  EXPECT_EQ(availablefeeds, 3);
  Mark();
  EXPECT_EQ(ShowTickerItem(3), 0);
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
  EXPECT_TRUE(RegionTexts(tickerregion).empty());
  // Nothing of the redrawn bar reached the screen: the one sync is the
  // close's own, after the region was deleted.
  std::vector<std::string> records = Since();
  size_t deleted = 0, sync = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].find(" delete") != std::string::npos) deleted = i;
    if (records[i].rfind("sync", 0) == 0) sync = i;
  }
  EXPECT_EQ(CountSince("sync"), 1u);
  EXPECT_GT(sync, deleted);
  EXPECT_GT(updatetick, rx::Now());
}

TEST_F(TickerTest, EndlessPassWithUpdateItemsRestartsWithoutSearch) {
  Boot();
  scrollmode = 1;
  tickupdate = 1;
  Store(Items(2));
  ShowTicker(1);
  Mark();
  EXPECT_EQ(ShowTickerItem(2), 1);
  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "Title 0");
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, "1/2");
  EXPECT_EQ(CountSince("process"), 0u);
  EXPECT_EQ(CountSince("fillbox"), 18u);  // rolled in
}

TEST_F(TickerTest, EndlessPassSearchesAgainAndShowsNoNewsWhenEmpty) {
  WriteFile(screens::kFeedList, "http://127.0.0.1:9/none.xml;1");  // switched on, unreachable
  Boot();
  scrollmode = 1;
  tickupdate = 0;
  Store(Items(2));
  ShowTicker(1);
  Mark();
  EXPECT_EQ(ShowTickerItem(2), 1);
  // The search ran and found nothing, since the only feed cannot be
  // reached.
  EXPECT_TRUE(SearchRan());
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(TextAt(tickerregion, 100, 2).text, "Error");
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "No News found!");
  EXPECT_TRUE(TextAt(tickerregion, 620, 26).text.empty());
  EXPECT_EQ(CountSince("fillbox"), 0u);  // no roll-in
  // The pass goes on from item 0 at the next step.
  EXPECT_EQ(currenttitle, 0);
  EXPECT_NEAR(static_cast<double>(showtick), rx::Now() + 500.0, 1.0);
  EXPECT_NEAR(static_cast<double>(hidetick), rx::Now() + 300.0, 1.0);
}

TEST_F(TickerTest, UpdateItemsWithAnEmptyStoreAreDrawnWithoutRollIn) {
  Boot();
  scrollmode = 1;
  tickupdate = 1;
  Store(Items(1));
  availablefeeds = 0;
  Mark();
  ShowTickerItem(0);
  EXPECT_EQ(CountSince("fillbox"), 0u);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "Title 0");
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, "1/0");
}

TEST_F(TickerTest, OpenInfoWindowFollowsTheItem) {
  Boot();
  std::vector<Item> items = Items(3);
  items[2].text = screens::Lines(20);
  Store(items);
  currenttitle = 0;
  ShowTicker(0);
  moreinfo = ShowInfo(0, 0);
  EXPECT_EQ(moreinfo, 0);
  currenttitle = 2;
  ShowTicker(2);
  EXPECT_EQ(TextAt(inforegion, 25, 24).text, "Title 2");
  EXPECT_EQ(moreinfo, 12);
  // At the end of an endless pass the window shows item 0, the item the
  // bar shows, not the old index past the end.
  tickupdate = 1;
  currenttitle = 3;
  ShowTickerItem(3);
  EXPECT_EQ(TextAt(inforegion, 25, 24).text, "Title 0");
  EXPECT_EQ(moreinfo, 0);
  EXPECT_EQ(rx::RegionCount(), 2);
}

TEST_F(TickerTest, IndexOutsideTheArrayReadsNothingOutsideFeed) {
  Boot();
  scrollmode = 1;
  tickupdate = 1;
  Store(Items(MAXFEEDS));
  ShowTickerItem(MAXFEEDS + 5);  // past the end: restarts at item 0
  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, "1/300");
}

struct HideCase {
  const char *name;
  int32_t doupdate;
  int32_t minutes;
  bool armed;
};
class HideTickerTest : public TickerTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideTickerTest, ClosingEmptiesTheStoreAndArmsTheNextSearch) {
  const HideCase &c = GetParam();
  Boot();
  Store(Items(5));
  actionmode = 1;
  actiontick = rx::Now() + 1000;
  ShowTicker(-2);  // arms hidetick
  ShowTicker(2);   // arms showtick
  tickupdate = 1;
  doupdate = c.doupdate;
  updatedurationtime = c.minutes;
  const uint32_t now = rx::Now();
  HideTicker();
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(tickupdate, 0);
  EXPECT_EQ(hidetick, 0u);
  EXPECT_EQ(showtick, 0u);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
  EXPECT_NEAR(static_cast<double>(actiontick), now, 1.0);
  if (c.armed) {
    EXPECT_NEAR(static_cast<double>(updatetick), now + 6000.0 * c.minutes, 1.0);
  } else {
    EXPECT_EQ(updatetick, 0u);
  }
  // Action mode ends at the next idle event.
  rx::AdvanceTicks(1);
  EXPECT_EQ(actionmode, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, HideTickerTest,
                         ::testing::Values(HideCase{"Off", 0, 60, false},
                                           HideCase{"Notice", 1, 60, true},
                                           HideCase{"Display", 2, 3, true}),
                         novti_test::CaseName());

}  // namespace
