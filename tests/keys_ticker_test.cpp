// keys_ticker_test.cpp - the remote-control keys while the menu is closed:
// the ticker key with its quick second press, the info window and its
// paging, the close key, the item and feed keys, the menu key.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "osd/osd.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"

namespace {

using novti_test::PrintTo;

using screens::Items;
using screens::Lines;
using screens::Store;

class TickerKeysTest : public screens::ScreenTest {
 protected:
  // The ticker on item `item` of n items, in action mode.
  void Showing(int n, int item = 0) {
    Store(Items(n));
    StartAction();
    currenttitle = item;
    ShowTicker(item);
  }
  std::string TitleShown() { return TextAt(tickerregion, 100, 26).text; }
  std::string PageShown() { return TextAt(inforegion, 25, 332).text; }
};

// [SECTION] Ticker key

TEST_F(TickerKeysTest, TickerKeySearchesAndShowsTheFirstItem) {
  novti_test::HttpServer server;
  server.Route("/a.xml", screens::Rss("Alpha", {"One", "Two", "Three"}));
  WriteFile(screens::kFeedList, server.Url("/a.xml") + ";1");
  Boot();
  EXPECT_FALSE(Press(RKEY_Ticker));
  // The wait notice was drawn before the download ran.
  std::vector<std::string> records = Since();
  size_t notice = records.size(), download = records.size();
  for (size_t i = 0; i < records.size(); ++i) {
    if (notice == records.size() && records[i].find("Read RSS-Feeds") != std::string::npos)
      notice = i;
    if (download == records.size() && records[i].find("wget") != std::string::npos) download = i;
  }
  EXPECT_LT(notice, download);
  EXPECT_LT(download, records.size());
  EXPECT_EQ(availablefeeds, 3);
  EXPECT_EQ(TitleShown(), "One");
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, "1/3");
  EXPECT_EQ(actionmode, 1);
}

TEST_F(TickerKeysTest, TickerKeyWithNothingFoundShowsTheNoNewsNotice) {
  Boot();  // the only feed is switched off
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "No News found!");
  EXPECT_EQ(actionmode, 0);
  rx::Wait(3.1);
  EXPECT_EQ(titleinfo, 0);
}

TEST_F(TickerKeysTest, TickerKeyShowsHeldNewItemsWithoutSearch) {
  WriteFile(screens::kFeedList, "http://127.0.0.1:9/none.xml;1");  // a search would run wget
  Boot();
  Store(Items(2, "Updates"));
  tickupdate = 1;
  showupdate = 1;
  ShowUpdate(2);
  ASSERT_EQ(updateinfo, 1);
  Mark();
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(updateinfo, 0);
  EXPECT_EQ(showupdate, 0);
  EXPECT_EQ(actionmode, 1);
  EXPECT_EQ(TitleShown(), "Title 0");
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, "1/2");
  EXPECT_FALSE(SearchRan());
  EXPECT_EQ(rx::RegionCount(), 1);  // the badge is gone
}

TEST_F(TickerKeysTest, TickerKeyInPassiveModeOnlyStartsActionMode) {
  Boot();
  activemode = 0;
  Store(Items(3));
  ShowTicker(0);
  ASSERT_EQ(actionmode, 0);
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(actionmode, 1);
  EXPECT_EQ(titleinfo, 1);
  EXPECT_NEAR(static_cast<double>(actiontick), rx::Now() + 1000.0, 1.0);
  // The feed icon turns to colour at the next idle event.
  Mark();
  rx::AdvanceTicks(1);
  EXPECT_EQ(CountSince("putgd " + std::to_string(tickerregion) + " 22,7 29x38"), 1u);
}

TEST_F(TickerKeysTest, QuickSecondPressReachesTheFirmwareAfterTheTickerCloses) {
  Boot();
  Showing(3);
  rx::AdvanceTicks(50);  // within the second after the draw
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(sendkey, 1);
  // Action mode ends at the next idle event, which generates the key; the
  // receiver hands it to the TAP after that idle event.
  rx::AdvanceTicks(3);
  EXPECT_TRUE(KeyHandedOn(RKEY_Ticker));
  EXPECT_EQ(sendkey, 0);
  EXPECT_EQ(actionmode, 0);
  EXPECT_EQ(titleinfo, 0);  // the generated key did not open the ticker again
}

TEST_F(TickerKeysTest, SlowSecondPressOnlyClosesTheTicker) {
  Boot();
  Showing(3);
  rx::AdvanceTicks(150);
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(titleinfo, 0);
  rx::AdvanceTicks(5);
  EXPECT_FALSE(KeyHandedOn(RKEY_Ticker));
  EXPECT_EQ(sendkey, 0);
}

TEST_F(TickerKeysTest, TickerKeyClosesAnOpenInfoWindowWithTheTicker) {
  Boot();
  Showing(3);
  rx::AdvanceTicks(150);
  Press(RKEY_Info);
  ASSERT_EQ(fullinfo, 1);
  EXPECT_FALSE(Press(RKEY_Ticker));
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
}

// [SECTION] Info window and paging

TEST_F(TickerKeysTest, InfoKeyNeedsTheTickerInActionMode) {
  Boot();
  EXPECT_TRUE(Press(RKEY_Info));  // nothing shown
  Store(Items(2));
  activemode = 0;
  ShowTicker(0);
  EXPECT_TRUE(Press(RKEY_Info));  // action mode off
  EXPECT_EQ(fullinfo, 0);
  StartAction();
  currenttitle = 1;
  EXPECT_FALSE(Press(RKEY_Info));
  EXPECT_EQ(fullinfo, 1);
  EXPECT_EQ(TextAt(inforegion, 25, 24).text, "Title 1");
  EXPECT_EQ(moreinfo, 0);
  EXPECT_FALSE(Press(RKEY_Info));
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(titleinfo, 1);  // the ticker stays
}

TEST_F(TickerKeysTest, PagingKeysAreHandedOnWithTheWindowClosed) {
  Boot();
  Showing(2);
  for (uint32_t key : {RKEY_Ok, RKEY_PageDown, RKEY_PageUp}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(Press(key));
  }
}

struct PagingCase {
  const char *name;
  std::vector<uint32_t> before;  // keys pressed after opening, not checked
  uint32_t key;
  std::vector<std::string> pages;  // indicator after each press of `key`
  std::vector<int> values;         // moreinfo after each press
  int titleLines;                  // a longer title leaves 11 or 10 lines a page
  std::vector<std::string> first;  // the first text line after each press, when given
};

// A title of 1, 2 or 3 lines in the info window.
std::string TitleOfLines(int n) {
  if (n == 1) return "Long story";
  const std::string word = screens::WordOfWidth(300, Franklin_Gothic_Medium_14_FontData);
  std::string title = word;
  for (int k = 1; k < n; ++k) title += " " + word;
  return title;
}

class PagingTest : public TickerKeysTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, ThirtyLinePages) {
  const PagingCase &c = GetParam();
  Boot();
  Store({{"Feed", TitleOfLines(c.titleLines), Lines(30)}});
  StartAction();
  ShowTicker(0);
  ASSERT_FALSE(Press(RKEY_Info));
  ASSERT_EQ(moreinfo, 13 - c.titleLines);
  for (uint32_t key : c.before) Press(key);
  for (size_t i = 0; i < c.pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(Press(c.key));
    EXPECT_EQ(PageShown(), c.pages[i]);
    EXPECT_EQ(moreinfo, c.values[i]);
    if (!c.first.empty()) {
      EXPECT_EQ(TextAt(inforegion, 25, 56 + 22 * (c.titleLines - 1)).text, c.first[i]);
    }
  }
  EXPECT_EQ(rx::RegionCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PagingTest,
    ::testing::Values(
        PagingCase{
            "CyclicKey", {}, RKEY_Ok, {"2/3", "3/3", "1/3", "2/3"}, {24, 1024, 12, 24}, 1, {}},
        PagingCase{"ForwardKey", {}, RKEY_PageDown, {"2/3", "3/3", "3/3"}, {24, 1024, 1024}, 1, {}},
        PagingCase{"BackKeyFromTheLastPage",
                   {RKEY_PageDown, RKEY_PageDown},
                   RKEY_PageUp,
                   {"2/3", "1/3", "1/3"},
                   {24, 12, 12},
                   1,
                   {}},
        // Under a title of three lines a page holds ten lines: 0, 10, 20.
        PagingCase{"CyclicKeyUnderThreeLineTitle",
                   {},
                   RKEY_Ok,
                   {"2/3", "3/3", "1/3", "2/3"},
                   {20, 1020, 10, 20},
                   3,
                   {"Line10", "Line20", "Line0", "Line10"}},
        PagingCase{"ForwardKeyUnderThreeLineTitle",
                   {},
                   RKEY_PageDown,
                   {"2/3", "3/3", "3/3"},
                   {20, 1020, 1020},
                   3,
                   {"Line10", "Line20", "Line20"}},
        PagingCase{"BackKeyUnderThreeLineTitle",
                   {RKEY_PageDown, RKEY_PageDown},
                   RKEY_PageUp,
                   {"2/3", "1/3", "1/3"},
                   {20, 10, 10},
                   3,
                   {"Line10", "Line0", "Line0"}},
        // Under two lines, eleven: 0, 11, 22.
        PagingCase{"BackKeyUnderTwoLineTitle",
                   {RKEY_PageDown, RKEY_PageDown},
                   RKEY_PageUp,
                   {"2/3", "1/3", "1/3"},
                   {22, 11, 11},
                   2,
                   {"Line11", "Line0", "Line0"}},
        PagingCase{"CyclicKeyUnderTwoLineTitle",
                   {},
                   RKEY_Ok,
                   {"2/3", "3/3", "1/3"},
                   {22, 1022, 11},
                   2,
                   {"Line11", "Line22", "Line0"}}),
    novti_test::CaseName());

TEST_F(TickerKeysTest, OnePageTextStaysOnItsPage) {
  Boot();
  Showing(2);
  Press(RKEY_Info);
  for (uint32_t key : {RKEY_Ok, RKEY_PageDown, RKEY_PageUp}) {
    SCOPED_TRACE(key);
    Mark();
    EXPECT_FALSE(Press(key));
    EXPECT_EQ(PageShown(), "1/1");
    EXPECT_EQ(moreinfo, 0);
    EXPECT_EQ(CountSince("sync"), 1u);  // redrawn
  }
}

// [SECTION] Close key

TEST_F(TickerKeysTest, CloseKeyClosesTheWindowThenTheTicker) {
  Boot();
  Showing(2);
  Press(RKEY_Info);
  EXPECT_FALSE(Press(RKEY_Exit));
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(titleinfo, 1);
  EXPECT_FALSE(Press(RKEY_Exit));
  EXPECT_EQ(titleinfo, 0);
  EXPECT_TRUE(Press(RKEY_Exit));  // nothing left to close
}

TEST_F(TickerKeysTest, CloseKeyWithActionModeOffIsHandedOn) {
  Boot();
  activemode = 0;
  Store(Items(2));
  ShowTicker(0);
  EXPECT_TRUE(Press(RKEY_Exit));
  EXPECT_EQ(titleinfo, 1);
}

// [SECTION] Item keys

struct ItemCase {
  const char *name;
  int from;
  uint32_t key;
  int to;
};

class ItemKeysTest : public TickerKeysTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemKeysTest, StepThroughTheItems) {
  const ItemCase &c = GetParam();
  Boot();
  Showing(25, c.from);
  actiontick = rx::Now() + 10;
  EXPECT_FALSE(Press(c.key));
  EXPECT_EQ(currenttitle, c.to);
  EXPECT_EQ(TitleShown(), "Title " + std::to_string(c.to));
  EXPECT_EQ(TextAt(tickerregion, 620, 26).text, std::to_string(c.to + 1) + "/25");
  EXPECT_GT(actiontick, rx::Now() + 900);  // renewed
}

INSTANTIATE_TEST_SUITE_P(Keys, ItemKeysTest,
                         ::testing::Values(ItemCase{"Next", 5, RKEY_VolUp, 6},
                                           ItemCase{"NextFromTheLastWraps", 24, RKEY_VolUp, 0},
                                           ItemCase{"Previous", 5, RKEY_VolDown, 4},
                                           ItemCase{"PreviousFromTheFirstWraps", 0, RKEY_VolDown,
                                                    24}),
                         novti_test::CaseName());

TEST_F(TickerKeysTest, ItemKeysNeedActionMode) {
  Boot();
  activemode = 0;
  Store(Items(3));
  ShowTicker(0);
  for (uint32_t key : {RKEY_VolUp, RKEY_VolDown, RKEY_Forward, RKEY_Rewind, RKEY_Menu}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(Press(key));
  }
  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(menuisActive, 0);
}

TEST_F(TickerKeysTest, InfoWindowFollowsTheItemKeysFromItsFirstPage) {
  Boot();
  std::vector<screens::Item> items = Items(3);
  items[0].text = Lines(30);
  items[1].text = Lines(20);
  Store(items);
  StartAction();
  ShowTicker(0);
  Press(RKEY_Info);
  Press(RKEY_PageDown);
  ASSERT_EQ(PageShown(), "2/3");
  EXPECT_FALSE(Press(RKEY_VolUp));
  EXPECT_EQ(TextAt(inforegion, 25, 24).text, "Title 1");
  EXPECT_EQ(PageShown(), "1/2");
  EXPECT_EQ(moreinfo, 12);
}

TEST_F(TickerKeysTest, ItemAndFeedKeysWithAnEmptyStoreAreTakenAndDoNothing) {
  Boot();
  StartAction();
  ShowTicker(-2);
  Mark();
  for (uint32_t key : {RKEY_VolUp, RKEY_VolDown, RKEY_Forward, RKEY_Rewind}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(Press(key));
  }
  EXPECT_EQ(CountSince("sync"), 0u);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "No News found!");
}

// [SECTION] Feed keys

struct FeedCase {
  const char *name;
  std::vector<int32_t> firstItems;  // one per feed-list entry
  int items;                        // availablefeeds
  int from;
  uint32_t key;
  int to;
};

class FeedKeysTest : public TickerKeysTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedKeysTest, JumpBetweenFeeds) {
  const FeedCase &c = GetParam();
  Boot();
  for (size_t k = 0; k < c.firstItems.size(); ++k) feedlist[k].firstItem = c.firstItems[k];
  availablelists = static_cast<int32_t>(c.firstItems.size());
  Showing(c.items, c.from);
  Mark();
  EXPECT_FALSE(Press(c.key));
  EXPECT_EQ(currenttitle, c.to);
  EXPECT_EQ(TitleShown(), "Title " + std::to_string(c.to));
  EXPECT_EQ(CountSince("sync"), 10u);  // the item drawn again, rolled in
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FeedKeysTest,
    ::testing::Values(
        FeedCase{"NextGoesToTheNextFeed", {0, 10, -1, 20}, 25, 3, RKEY_Forward, 10},
        FeedCase{"NextSkipsASwitchedOffFeed", {0, 10, -1, 20}, 25, 10, RKEY_Forward, 20},
        FeedCase{"NextInTheLastFeedGoesToItsFirstItem", {0, 10, -1, 20}, 25, 22, RKEY_Forward, 20},
        FeedCase{
            "NextStepsBackOverSwitchedOffLastFeeds", {0, 10, -1, -1}, 25, 12, RKEY_Forward, 10},
        FeedCase{"NextWithOneFeed", {0}, 5, 3, RKEY_Forward, 0},
        FeedCase{"NextWithEveryFeedSkippedStays", {-1, -1}, 5, 2, RKEY_Forward, 2},
        FeedCase{"PreviousGoesToTheCurrentFeedsStart", {0, 10, -1, 20}, 25, 12, RKEY_Rewind, 10},
        FeedCase{"PreviousFromAFeedsStartGoesBack", {0, 10, -1, 20}, 25, 20, RKEY_Rewind, 10},
        FeedCase{
            "PreviousFromTheFirstItemWrapsToTheLastFeed", {0, 10, -1, 20}, 25, 0, RKEY_Rewind, 20},
        FeedCase{"PreviousWrapSkipsALastFeedWithoutItems", {0, 10, 25}, 25, 0, RKEY_Rewind, 10},
        FeedCase{"PreviousWrapWithASwitchedOffFirstFeed", {-1, 0, 10}, 15, 0, RKEY_Rewind, 10},
        FeedCase{"PreviousWithEveryFeedSkippedStays", {-1, -1}, 5, 2, RKEY_Rewind, 2}),
    novti_test::CaseName());

TEST_F(TickerKeysTest, NextFeedOntoAnEmptyLastFeedIsTheEndOfTheList) {
  Boot();
  scrollmode = 0;  // Onetime: the end of the list closes the bar
  feedlist[0].firstItem = 0;
  feedlist[1].firstItem = 10;
  feedlist[2].firstItem = 15;  // past the last item
  availablelists = 3;
  Showing(15, 12);
  EXPECT_FALSE(Press(RKEY_Forward));
  EXPECT_EQ(titleinfo, 0);
}

// The bar closing by itself (a one-time pass ending, or the no-news notice
// after an endless pass's empty search closing three seconds later) takes
// an open info window with it; the keys then go back to the firmware.
struct CloseCase {
  const char *name;
  int32_t scrollmode;
  double seconds;  // until the bar is gone
};
class InfoWithTheBarTest : public TickerKeysTest,
                           public ::testing::WithParamInterface<CloseCase> {};

TEST_P(InfoWithTheBarTest, InfoWindowClosesWithTheBar) {
  const CloseCase &c = GetParam();
  Boot();
  scrollmode = c.scrollmode;
  activemode = 0;  // Passive: only the open window holds the keys
  for (int k = 0; k < 3; ++k) std::snprintf(feedlist[k].enabled, 4, "0");
  feedlist[0].firstItem = 0;
  feedlist[1].firstItem = 10;
  feedlist[2].firstItem = 15;  // past the last item
  availablelists = 3;
  Showing(15, 12);
  EXPECT_FALSE(Press(RKEY_Info));
  ASSERT_EQ(fullinfo, 1);
  EXPECT_FALSE(Press(RKEY_Forward));  // onto the empty last feed: the end of the list
  rx::Wait(c.seconds);
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
  rx::Wait(0.1);
  EXPECT_EQ(actionmode, 0);
  EXPECT_TRUE(Press(RKEY_VolUp));
  EXPECT_TRUE(Press(RKEY_Info));
}

INSTANTIATE_TEST_SUITE_P(Ways, InfoWithTheBarTest,
                         ::testing::Values(CloseCase{"OnetimePassEnds", 0, 0.0},
                                           CloseCase{"NoNewsNoticeClosesItself", 1, 3.1}),
                         novti_test::CaseName());

// [SECTION] Menu key and other keys

TEST_F(TickerKeysTest, MenuKeyClosesTheWindowAndOpensTheLastRow) {
  Boot();
  Showing(3);
  selecteditem = 4;
  Press(RKEY_Info);
  EXPECT_FALSE(Press(RKEY_Menu));
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(menuisActive, 1);
  EXPECT_EQ(titleinfo, 1);  // the ticker keeps its state under the menu
  EXPECT_EQ(TextAt(listregion, 66, 101).text, "Autostart");
  EXPECT_TRUE(
      HasRecord("putgd " + std::to_string(listregion) + " 60,244 600x35 format 0 sprite 0"));
}

// [SECTION] A notice when the menu opens

// Whether the last frame shows the menu's page, and nothing over it, where
// the notice line lies (30,65 660x30): its right part, clear of the menu's
// title, and its bottom row, below the title.
bool NoticeAreaShowsTheMenuPage() {
  const std::vector<uint32_t> frame = rx::Frame();
  auto page = [&](int x, int y) { return frame[static_cast<size_t>(y) * 720 + x] == 0xFF101010u; };
  for (int y = 65; y < 95; ++y)
    for (int x = 320; x < 690; ++x)
      if (!page(x, y)) return false;
  for (int x = 30; x < 690; ++x)
    if (!page(x, 94)) return false;
  return true;
}

class MenuOverNoticeTest : public TickerKeysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuOverNoticeTest, OpeningTheMenuClosesAFailedDownloadsNotice) {
  const bool fromHostMenu = GetParam();
  novti_test::HttpServer server;
  server.Route("/a.xml", screens::Rss("Alpha", {"One", "Two"}));
  WriteFile(screens::kFeedList, server.Url("/a.xml") + ";1\nhttp://127.0.0.1:9/gone.xml;1");
  Boot();
  ASSERT_FALSE(Press(RKEY_Ticker));  // a search: the second feed fails
  ASSERT_TRUE(HasText("Could not load Feed 2"));
  ASSERT_FALSE(NoticeAreaShowsTheMenuPage());
  Mark();

  if (fromHostMenu) {
    EXPECT_EQ(rx::Launcher(2), 1u);
  } else {
    EXPECT_FALSE(Press(RKEY_Menu));
  }
  EXPECT_EQ(menuisActive, 1);
  EXPECT_EQ(debugtick, 0u);
  EXPECT_FALSE(HasText("Could not load"));
  EXPECT_TRUE(HasText("NOVTI Settings"));
  EXPECT_TRUE(NoticeAreaShowsTheMenuPage());
  // The firmware's element 1, off for the notice, stays off for the menu.
  EXPECT_EQ(CountSince("firmware element 1 on"), 0u);

  rx::Wait(3.5);  // past the notice's time: nothing comes back
  EXPECT_TRUE(NoticeAreaShowsTheMenuPage());
  EXPECT_FALSE(rx::TapEnded());
  Press(RKEY_Exit);
  EXPECT_EQ(CountSince("firmware element 1 on"), 1u);  // given back when the menu closes
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuOverNoticeTest, ::testing::Bool(), [](const auto &info) {
  return std::string(info.param ? "HostMenu" : "MenuKey");
});

TEST_F(TickerKeysTest, OpeningTheMenuLeavesAStartUpErrorsNotice) {
  config.installWget = false;
  Boot();
  ASSERT_TRUE(HasText("Can't find WGET"));
  EXPECT_EQ(rx::Launcher(2), 1u);
  EXPECT_EQ(menuisActive, 1);
  EXPECT_TRUE(HasText("Can't find WGET"));  // still read to its end
  EXPECT_FALSE(rx::TapEnded());
  rx::Wait(3.1);
  EXPECT_TRUE(rx::TapEnded());
}

TEST_F(TickerKeysTest, OtherKeysAreHandedOn) {
  Boot();
  Showing(3);
  for (uint32_t key : {0x10001u, 0x10020u, RKEY_Up, RKEY_Left}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(Press(key));
  }
  EXPECT_EQ(currenttitle, 0);
}

}  // namespace
