// keys_menu_test.cpp - the remote-control keys while the settings menu is
// shown: rows and values on the options page, the two action rows, the
// feed-list page, and closing the menu from the ticker or the host menu.
#include <string>
#include <vector>

#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/screens_support.h"

namespace {

using novti_test::PrintTo;

using screens::Items;
using screens::kFeedList;
using screens::kOptions;
using screens::OptionsRecord;
using screens::Store;

const std::vector<uint32_t> kAllKeys = {
    RKEY_Ticker,  RKEY_Info,   RKEY_Ok, RKEY_PageDown, RKEY_PageUp, RKEY_VolUp, RKEY_VolDown,
    RKEY_Forward, RKEY_Rewind, RKEY_Up, RKEY_Down,     RKEY_Right,  RKEY_Left,  0x10001u};

// The three feeds of the feed-list page tests.
// The second feed is switched on and unreachable: a search runs wget for it
// and stores nothing.
const std::string kThreeFeeds =
    "http://127.0.0.1:9/one.xml;0\nhttp://127.0.0.1:9/two.xml;1\nhttp://127.0.0.1:9/three.xml;0";

class MenuKeysTest : public screens::ScreenTest {
 protected:
  // The menu opened from the ticker with the menu key (the ticker shows
  // n items in action mode).
  void OpenFromTicker(int n = 3) {
    Store(Items(n));
    StartAction();
    ShowTicker(0);
    ASSERT_FALSE(Press(RKEY_Menu));
    ASSERT_EQ(menuisActive, 1);
  }
  // The highlighted row as drawn: the row of the highlight bar.
  int HighlightedRow() {
    int row = -1;
    for (const std::string &r : Since("putgd " + std::to_string(listregion) + " 60,")) {
      int y = std::stoi(r.substr(r.find(',') + 1));
      row = (y - 96) / 37;
    }
    return row;
  }
  std::string Value(int row) { return TextAt(listregion, 390, 101 + 37 * row).text; }
  // The options' values in file order, as the option table reaches them.
  static std::vector<int32_t> Options() {
    std::vector<int32_t> values;
    for (const OptionEntry &option : optiontable) values.push_back(*option.value);
    return values;
  }
};

// [SECTION] Rows

struct RowCase {
  const char *name;
  int page;  // menulevel
  int from;
  uint32_t key;
  int to;
};

class RowKeysTest : public MenuKeysTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowKeysTest, MoveTheHighlight) {
  const RowCase &c = GetParam();
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  ShowMenu(0);
  if (c.page == 1) {
    selecteditem = MENU_FEEDLIST;
    ASSERT_FALSE(Press(RKEY_Ok));
    ASSERT_EQ(activeoptions, 3);
  }
  selecteditem = c.from;
  Mark();
  EXPECT_FALSE(Press(c.key));
  EXPECT_EQ(selecteditem, c.to);
  EXPECT_EQ(HighlightedRow(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RowKeysTest,
    ::testing::Values(RowCase{"UpFromTheFirstRowWraps", 0, 0, RKEY_PageUp, MENUROWS - 1},
                      RowCase{"UpWithTheArrowKey", 0, 4, RKEY_Up, 3},
                      RowCase{"DownFromTheLastRowWraps", 0, MENUROWS - 1, RKEY_Down, 0},
                      RowCase{"DownWithThePageKey", 0, 4, RKEY_PageDown, 5},
                      RowCase{"FeedPageUpWraps", 1, 0, RKEY_Up, 2},
                      RowCase{"FeedPageDownWraps", 1, 2, RKEY_PageDown, 0}),
    novti_test::CaseName());

TEST_F(MenuKeysTest, RowUpOnAPageWithoutRowsStaysAtRowZero) {
  Boot();
  menulevel = 1;
  activeoptions = 0;
  ShowMenu(0);
  EXPECT_FALSE(Press(RKEY_Up));
  EXPECT_EQ(selecteditem, 0);
  EXPECT_FALSE(Press(RKEY_Down));
  EXPECT_EQ(selecteditem, 0);
}

// [SECTION] Values

struct ValueCase {
  const char *name;
  int row;
  int32_t *option;
  int32_t before;
  uint32_t key;
  int32_t after;
  const char *shown;  // the value text after the key
};

class ValueKeysTest : public MenuKeysTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueKeysTest, ChangeTheHighlightedOption) {
  const ValueCase &c = GetParam();
  Boot();
  *c.option = c.before;
  selecteditem = c.row;
  ShowMenu(c.row);
  EXPECT_FALSE(Press(c.key));
  EXPECT_EQ(*c.option, c.after);
  EXPECT_EQ(Value(c.row), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ValueKeysTest,
    ::testing::Values(
        ValueCase{"ScrollspeedUp", MENU_SCROLLSPEED, &scrollspeed, 4, RKEY_Right, 5, "6 Seconds"},
        ValueCase{"ScrollspeedUpWithTheItemKey", MENU_SCROLLSPEED, &scrollspeed, 4, RKEY_VolUp, 5,
                  "6 Seconds"},
        ValueCase{"ScrollspeedDown", MENU_SCROLLSPEED, &scrollspeed, 4, RKEY_VolDown, 3,
                  "4 Seconds"},
        ValueCase{"ScrollspeedStopsAtNine", MENU_SCROLLSPEED, &scrollspeed, 9, RKEY_Right, 9,
                  "10 Seconds"},
        ValueCase{"TimeoutStopsAtTwo", MENU_TIMEOUT, &timeout, 2, RKEY_Left, 2, "3 Sec."},
        ValueCase{"TimeoutUp", MENU_TIMEOUT, &timeout, 8, RKEY_Right, 9, "10 Sec."},
        ValueCase{"DoupdateStopsAtZero", MENU_DOUPDATE, &doupdate, 0, RKEY_Left, 0, "Disabled"},
        ValueCase{"DoupdateUp", MENU_DOUPDATE, &doupdate, 1, RKEY_Right, 2, "Display"},
        ValueCase{"IntervalStopsAtAutomatic", MENU_UPDATEDURATION, &updateduration, 7, RKEY_VolUp,
                  7, "Automatic (60 Min.)"},
        ValueCase{"IntervalDownFromAutomatic", MENU_UPDATEDURATION, &updateduration, 7, RKEY_Left,
                  6, "60 Min."},
        ValueCase{"DecreaseTurnsAutostartOn", MENU_AUTOSTART, &autostart, 0, RKEY_Left, 1,
                  "Enabled"},
        ValueCase{"IncreaseTurnsModeOff", MENU_ACTIVEMODE, &activemode, 1, RKEY_Right, 0,
                  "Passive"},
        ValueCase{"ScrollmodeToggles", MENU_SCROLLMODE, &scrollmode, 1, RKEY_VolDown, 0, "Onetime"},
        ValueCase{"SearchsymbolToggles", MENU_SEARCHSYMBOL, &searchsymbol, 0, RKEY_VolUp, 1,
                  "Enabled"},
        // Stored values outside the range come back to the nearer end.
        ValueCase{"StoredToggleValueGoesToZero", MENU_AUTOSTART, &autostart, 5, RKEY_Right, 0,
                  "Disabled"},
        ValueCase{"StoredSpeedAboveRange", MENU_SCROLLSPEED, &scrollspeed, 20, RKEY_Left, 9,
                  "10 Seconds"},
        ValueCase{"StoredSpeedBelowRange", MENU_SCROLLSPEED, &scrollspeed, -5, RKEY_Right, 0,
                  "1 Second"}),
    novti_test::CaseName());

TEST_F(MenuKeysTest, KeysWithoutAUseOnlyRedraw) {
  Boot();
  struct Case {
    int row;
    uint32_t key;
  };
  // Value keys on the action rows, confirm on a value row, keys of no use.
  for (Case c : {Case{MENU_RELOAD, RKEY_Right}, Case{MENU_FEEDLIST, RKEY_VolDown},
                 Case{MENU_SCROLLSPEED, RKEY_Ok}, Case{MENU_SCROLLMODE, RKEY_Info},
                 Case{MENU_UPDATEDURATION, RKEY_Ticker}, Case{MENU_AUTOSTART, RKEY_Forward}}) {
    SCOPED_TRACE(c.row);
    selecteditem = c.row;
    ShowMenu(c.row);
    const std::vector<int32_t> before = Options();
    Mark();
    EXPECT_FALSE(Press(c.key));
    EXPECT_EQ(Options(), before);
    EXPECT_EQ(CountSince("sync"), 1u);
    EXPECT_EQ(HighlightedRow(), c.row);
    EXPECT_EQ(menuisActive, 1);
    EXPECT_EQ(menulevel, 0);
  }
}

TEST_F(MenuKeysTest, NoKeyReachesTheFirmwareWhileTheMenuIsShown) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  ShowMenu(0);
  for (uint32_t key : kAllKeys) EXPECT_FALSE(Press(key)) << key;
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  ASSERT_EQ(menulevel, 1);
  for (uint32_t key : kAllKeys) EXPECT_FALSE(Press(key)) << key;
}

// [SECTION] Feed-list page

TEST_F(MenuKeysTest, ShowFeedlistReloadsTheListAndOpensItsPage) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  ShowMenu(0);
  WriteFile(kFeedList, "http://127.0.0.1:9/four.xml;1\nhttp://127.0.0.1:9/five.xml;0");
  selecteditem = MENU_FEEDLIST;
  Mark();
  EXPECT_FALSE(Press(RKEY_Ok));
  EXPECT_EQ(menulevel, 1);
  EXPECT_EQ(selecteditem, 0);
  EXPECT_EQ(availablelists, 2);
  EXPECT_EQ(activeoptions, 2);
  EXPECT_EQ(TextAt(listregion, 66, 101).text, "http://127.0.0.1:9/four.xml");
  EXPECT_EQ(TextAt(listregion, 66, 138).color, 0xFF808080u);
  EXPECT_EQ(HighlightedRow(), 0);
}

TEST_F(MenuKeysTest, ConfirmSwitchesAFeedAndSavesTheListBeforeTheRedraw) {
  WriteFile(kFeedList,
            "http://127.0.0.1:9/one.xml;1\nhttp://127.0.0.1:9/two.xml;0\n"
            "http://127.0.0.1:9/three.xml;x");
  Boot();
  ShowMenu(0);
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  struct Case {
    int row;
    const char *flag;  // after the key
  };
  for (Case c : {Case{0, "0"}, Case{1, "1"}, Case{2, "0"}}) {
    SCOPED_TRACE(c.row);
    selecteditem = c.row;
    Mark();
    EXPECT_FALSE(Press(RKEY_Ok));
    EXPECT_STREQ(feedlist[c.row].enabled, c.flag);
    EXPECT_EQ(reloadfeeds, 1);
    // The list file was written before the page was drawn again.
    std::vector<std::string> records = Since();
    size_t written = records.size(), drawn = records.size();
    for (size_t i = 0; i < records.size(); ++i) {
      if (written == records.size() && records[i].find("feed.lst") != std::string::npos)
        written = i;
      if (records[i].rfind("sync", 0) == 0) drawn = i;
    }
    EXPECT_LT(written, drawn);
  }
  EXPECT_EQ(ReadFile(kFeedList),
            "http://127.0.0.1:9/one.xml;0\nhttp://127.0.0.1:9/two.xml;1\n"
            "http://127.0.0.1:9/three.xml;0");
  EXPECT_EQ(TextAt(listregion, 66, 101).color, 0xFF808080u);
  EXPECT_EQ(TextAt(listregion, 66, 138).color, 0xFFE6E6FAu);
}

// A feed switched on starts with the failure count 0: one left at 3 to 5
// would never reach 3 again, and fail in every search without a word.
TEST_F(MenuKeysTest, AFeedSwitchedOnStartsAfresh) {
  WriteFile(kFeedList, "http://127.0.0.1:9/one.xml;0\nhttp://127.0.0.1:9/two.xml;1");
  Boot();
  ShowMenu(0);
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  feedlist[0].failures = 4;
  feedlist[1].failures = 2;
  for (int row : {0, 1}) {
    selecteditem = row;
    EXPECT_FALSE(Press(RKEY_Ok));
  }
  EXPECT_STREQ(feedlist[0].enabled, "1");
  EXPECT_EQ(feedlist[0].failures, 0);
  EXPECT_STREQ(feedlist[1].enabled, "0");
  EXPECT_EQ(feedlist[1].failures, 2) << "switching off leaves the count";

  // Its next failure is the first after a success: it shows its notice, and
  // the third switches it off again.
  LogBuffer[0] = 0;
  ReceiveRSS(0);
  EXPECT_EQ(std::string(LogBuffer).rfind("Could not load Feed 1 (", 0), 0u) << LogBuffer;
  ReceiveRSS(0);
  ReceiveRSS(0);
  EXPECT_STREQ(feedlist[0].enabled, "0");
  EXPECT_EQ(feedlist[0].failures, 3);
}

TEST_F(MenuKeysTest, BackKeysReturnToRowZeroOfTheOptionsPage) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  for (uint32_t key : {RKEY_Menu, RKEY_Exit}) {
    SCOPED_TRACE(key);
    selecteditem = MENU_FEEDLIST;
    ShowMenu(MENU_FEEDLIST);
    Press(RKEY_Ok);
    selecteditem = 2;
    Mark();
    EXPECT_FALSE(Press(key));
    EXPECT_EQ(menulevel, 0);
    EXPECT_EQ(selecteditem, 0);
    EXPECT_EQ(activeoptions, 10);
    EXPECT_EQ(menuisActive, 1);
    EXPECT_EQ(HighlightedRow(), 0);
    EXPECT_EQ(TextAt(listregion, 66, 101).text, "Autostart");
  }
}

// [SECTION] Closing the menu

TEST_F(MenuKeysTest, ClosingAHostMenuLeavesTheTickerOffAndEndsActionMode) {
  Boot();
  for (uint32_t key : {RKEY_Exit, RKEY_Menu}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(rx::Launcher(2), 1u);
    ASSERT_EQ(tmscmenu, 1);
    StartAction();
    scrollspeed = 2;
    WriteFile(kOptions, "");
    Mark();
    EXPECT_FALSE(Press(key));
    EXPECT_EQ(menuisActive, 0);
    EXPECT_EQ(tmscmenu, 0);
    EXPECT_EQ(titleinfo, 0);
    EXPECT_NEAR(static_cast<double>(actiontick), rx::Now(), 1.0);
    EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 1, 1, 2, 1, 7, 1, 9}));
    rx::AdvanceTicks(1);
    EXPECT_EQ(actionmode, 0);
  }
}

TEST_F(MenuKeysTest, ClosingFromTheTickerRestartsItAtItsFirstItem) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  OpenFromTicker();
  currenttitle = 2;
  Mark();
  EXPECT_FALSE(Press(RKEY_Exit));
  EXPECT_EQ(menuisActive, 0);
  EXPECT_EQ(currenttitle, 0);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "Title 0");
  EXPECT_FALSE(SearchRan());
  EXPECT_EQ(actionmode, 1);
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord(screens::kQuietOptions));
}

TEST_F(MenuKeysTest, SwitchedFeedsAreSearchedWhenTheTickerMenuCloses) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  OpenFromTicker();
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  Press(RKEY_Ok);  // the first feed on
  Press(RKEY_Ok);  // and off again: the list changed all the same
  Press(RKEY_Exit);
  ASSERT_EQ(menulevel, 0);
  Mark();
  EXPECT_FALSE(Press(RKEY_Menu));
  EXPECT_TRUE(SearchRan());
  EXPECT_EQ(reloadfeeds, 0);
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "No News found!");
}

TEST_F(MenuKeysTest, SwitchedFeedsWaitForAMenuOpenedFromTheTicker) {
  WriteFile(kFeedList, kThreeFeeds);
  Boot();
  rx::Launcher(2);
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  Press(RKEY_Ok);
  Press(RKEY_Ok);
  Press(RKEY_Exit);  // back to the options page
  Mark();
  Press(RKEY_Exit);  // close: the host-menu way
  EXPECT_FALSE(SearchRan());
  EXPECT_EQ(titleinfo, 0);
  EXPECT_EQ(reloadfeeds, 1);
  // A menu opened from the ticker and closed runs the search.
  OpenFromTicker();
  Mark();
  Press(RKEY_Exit);
  EXPECT_TRUE(SearchRan());
  EXPECT_EQ(reloadfeeds, 0);
}

TEST_F(MenuKeysTest, ReloadFeedlistClosesTheMenuAndSearches) {
  Boot();
  OpenFromTicker();
  WriteFile(kFeedList, "http://127.0.0.1:9/other.xml;0\nhttp://127.0.0.1:9/more.xml;1");
  selecteditem = MENU_RELOAD;
  Mark();
  EXPECT_FALSE(Press(RKEY_Ok));
  EXPECT_EQ(menuisActive, 0);
  EXPECT_TRUE(SearchRan());
  EXPECT_EQ(availablelists, 2);
  EXPECT_STREQ(feedlist[0].url, "http://127.0.0.1:9/other.xml");
  EXPECT_EQ(CountContaining("\"Read RSS-Feeds - please wait!\""), 2u);  // text and shadow
  EXPECT_EQ(TextAt(tickerregion, 100, 26).text, "No News found!");
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord(screens::kQuietOptions));
}

TEST_F(MenuKeysTest, AFeedRemovedFromTheFileStaysRemovedAfterReloadAndSwitch) {
  WriteFile(kFeedList,
            "http://127.0.0.1:9/one.xml;1\nhttp://127.0.0.1:9/two.xml;1\n"
            "http://127.0.0.1:9/three.xml;1");
  Boot();
  ASSERT_EQ(availablelists, 3);
  // The user deletes the second line in an editor, then reloads the list.
  WriteFile(kFeedList, "http://127.0.0.1:9/one.xml;1\nhttp://127.0.0.1:9/three.xml;1");
  ShowMenu(0);
  selecteditem = MENU_RELOAD;
  Press(RKEY_Ok);
  ASSERT_EQ(menuisActive, 0);
  EXPECT_EQ(availablelists, 2);
  // Then switches the first feed off on the feed-list page.
  ShowMenu(0);
  selecteditem = MENU_FEEDLIST;
  Press(RKEY_Ok);
  ASSERT_EQ(activeoptions, 2);
  selecteditem = 0;
  Press(RKEY_Ok);
  EXPECT_EQ(ReadFile(kFeedList), "http://127.0.0.1:9/one.xml;0\nhttp://127.0.0.1:9/three.xml;1");
}

TEST_F(MenuKeysTest, ReloadFromAHostMenuEndsTheHostMenusWayOfClosing) {
  Boot();
  activemode = 0;  // Passive, so that action mode could end under the ticker
  rx::Launcher(2);
  ASSERT_EQ(tmscmenu, 1);
  selecteditem = MENU_RELOAD;
  EXPECT_FALSE(Press(RKEY_Ok));
  EXPECT_EQ(titleinfo, 1);  // the ticker started (with the no-news notice)
  EXPECT_EQ(tmscmenu, 0);
  // Shown with items and opened with the menu key, the menu closes the
  // ticker's way: the first item rolls in and action mode goes on.
  Store(Items(3));
  StartAction();
  currenttitle = 2;
  ShowTicker(2);
  Press(RKEY_Menu);
  ASSERT_EQ(menuisActive, 1);
  Mark();
  Press(RKEY_Exit);
  EXPECT_EQ(menuisActive, 0);
  EXPECT_EQ(currenttitle, 0);
  EXPECT_GT(CountContaining("\"Title 0\""), 0u);
  rx::AdvanceTicks(1);
  EXPECT_EQ(actionmode, 1);
}

}  // namespace
