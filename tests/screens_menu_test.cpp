// screens_menu_test.cpp - the settings menu: the options page's labels and
// values in both languages, the highlight, the feed-list page with its
// switched-off feeds readable on the highlight, the page furniture, and
// what opening and closing do to the firmware and the options file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/screen_compare.h"
#include "tests/screens_support.h"

namespace {

using novti_test::PrintTo;

using screens::kOptions;
using screens::OptionsRecord;

// Indexed by row number, so the order is the order on the page: rows 0 to 7 carry an option with a
// value, rows 8 and 9 are the two actions whose value column just reads OK.
const std::vector<std::string> kLabelsEn = {"Autostart",
                                            "Operation mode",
                                            "Scrollmode",
                                            "Scrollspeed",
                                            "Search for updated News",
                                            "Interval for search",
                                            "Display Searchsymbol",
                                            "Timeout for Feed-Download",
                                            "Reload Feedlist",
                                            "Show Feedlist"};
// Same row order as the English list. The umlauts are spelled as UTF-8 bytes; the escape ends
// before the "r" only because "r" is no hex digit, so a following letter from a to f would need
// the literal split.
const std::vector<std::string> kLabelsDe = {"Autostart",
                                            "Betriebsart",
                                            "Durchlauf",
                                            "Durchlaufgeschwindigkeit",
                                            "Neue Nachrichten suchen",
                                            "Intervall f\xC3\xBCr Suche",
                                            "Suchsymbol einblenden",
                                            "Timeout f\xC3\xBCr Feed-Download",
                                            "Feedliste aktualisieren",
                                            "Feedliste anzeigen"};

// Reads the page back by position: a text is found by the place where it was drawn. Rows are 37
// pixels apart from y 101, so row 9 is looked up at y 434; a change of the layout has to be
// followed here and in the tests that spell out coordinates.
class MenuTest : public screens::ScreenTest {
 protected:
  // The region's number as the draw records spell it. Ask for it while the menu is open, as it
  // follows listregion.
  std::string L() { return std::to_string(listregion); }
  rx::TextItem Label(int row) { return TextAt(listregion, 66, 101 + 37 * row); }
  rx::TextItem Value(int row) { return TextAt(listregion, 390, 101 + 37 * row); }
  // Feed-list page rows share the label's place.
  rx::TextItem FeedRow(int row) { return Label(row); }
  // The flag is text, not a number: "0" switches the feed off, while "1" and an empty string leave
  // it on. The feed only shows up once the test has also set availablelists, menulevel and
  // activeoptions.
  void SetFeed(int k, const std::string &url, const std::string &flag) {
    std::snprintf(feedlist[k].url, sizeof(feedlist[k].url), "%s", url.c_str());
    std::snprintf(feedlist[k].enabled, sizeof(feedlist[k].enabled), "%s", flag.c_str());
  }
};

// One page of settings and the texts it must give: eight raw option values go in, ten row texts
// come out, the last two belonging to the action rows.
struct ValuesCase {
  const char *name;
  int language;
  std::vector<int32_t> options;  // autostart .. timeout, in row order
  // Shows only in the text of the automatic interval: 60 gives "Automatic (60 Min.)", whereas a
  // fixed interval ignores it.
  int32_t ttl;
  std::vector<std::string> values;
};
class MenuValuesTest : public MenuTest, public ::testing::WithParamInterface<ValuesCase> {};

// Puts raw numbers into the options, draws the page once and compares each row's two texts, then
// the title, with what the chosen language should show.
TEST_P(MenuValuesTest, RowsShowLabelAndValue) {
  const ValuesCase &c = GetParam();
  config.lang = c.language;
  Boot();
  // Stops the test before the loop below could read past the end of a case that lists too few
  // values.
  ASSERT_EQ(c.options.size(), static_cast<size_t>(OPTIONCOUNT));
  // The table points at the option variables themselves, so this sets the state the menu draws
  // from, and entry i of the case lands in row i.
  for (int i = 0; i < OPTIONCOUNT; ++i) *optiontable[i].value = c.options[i];
  defaultttl = c.ttl;
  // Level 0 is the options page, level 1 the feed list; activeoptions is the number of rows that
  // get drawn.
  menulevel = 0;
  activeoptions = MENUROWS;
  ShowMenu(0);
  const std::vector<std::string> &labels = c.language == LAN_German ? kLabelsDe : kLabelsEn;
  ASSERT_EQ(labels.size(), static_cast<size_t>(MENUROWS));
  for (int row = 0; row < MENUROWS; ++row) {
    SCOPED_TRACE(row);
    rx::TextItem label = Label(row), value = Value(row);
    EXPECT_EQ(label.text, labels[row]);
    // Labels must end at x 370, where the left arrow of a highlighted row begins; the values have
    // their own column from 390 to 654.
    EXPECT_EQ(label.right, 370);
    EXPECT_EQ(label.color, 0xFFE6E6FAu);
    EXPECT_EQ(label.font, "14");
    EXPECT_EQ(label.bg, 0u);
    EXPECT_EQ(value.text, c.values[row]);
    EXPECT_EQ(value.right, 654);
    EXPECT_EQ(value.color, 0xFFE6E6FAu);
    EXPECT_EQ(value.font, "14");
  }
  rx::TextItem title = TextAt(listregion, 53, 45);
  EXPECT_EQ(title.text, c.language == LAN_German ? "NOVTI Einstellungen" : "NOVTI Settings");
  EXPECT_EQ(title.right, 300);
  EXPECT_EQ(title.font, "19");
  EXPECT_EQ(title.color, 0xFFE6E6FAu);
}

// The seconds rows show the stored number plus one: 4 reads "5 Seconds", and an invalid -3 still
// reads "-2 Sec.". Switches count as on only at 1, so 5, -1, 2 and 7 all show the off text. The
// interval is an index: 3 gives "10 Min.", 6 gives "60 Min.", and 7 as well as the invalid -1 and
// 100 give the automatic text. In the news search row, 3 falls back to "Disabled".
INSTANTIATE_TEST_SUITE_P(
    Options, MenuValuesTest,
    ::testing::Values(ValuesCase{"DefaultsEnglish",
                                 LAN_English,
                                 {1, 1, 1, 4, 1, 7, 1, 9},
                                 60,
                                 {"Enabled", "Active", "Endless", "5 Seconds", "Notice",
                                  "Automatic (60 Min.)", "Enabled", "10 Sec.", "OK", "OK"}},
                      ValuesCase{"DefaultsGerman",
                                 LAN_German,
                                 {1, 1, 1, 4, 1, 7, 1, 9},
                                 60,
                                 {"Eingeschaltet", "Aktiv", "Endlos", "5 Sekunden", "Hinweis",
                                  "Optimal (60 Min.)", "Eingeschaltet", "10 Sek.", "OK", "OK"}},
                      ValuesCase{"OtherValuesEnglish",
                                 LAN_English,
                                 {0, 0, 0, 0, 2, 3, 0, 2},
                                 60,
                                 {"Disabled", "Passive", "Onetime", "1 Second", "Display",
                                  "10 Min.", "Disabled", "3 Sec.", "OK", "OK"}},
                      ValuesCase{
                          "OtherValuesGerman",
                          LAN_German,
                          {0, 0, 0, 9, 0, 0, 0, 5},
                          60,
                          {"Ausgeschaltet", "Passiv", "Einmal", "10 Sekunden", "Ausgeschaltet",
                           "1 Min.", "Ausgeschaltet", "6 Sek.", "OK", "OK"}},
                      // One second is singular; the abbreviation stays as it is.
                      ValuesCase{"OneSecondGerman",
                                 LAN_German,
                                 {1, 1, 1, 0, 1, 7, 1, 0},
                                 60,
                                 {"Eingeschaltet", "Aktiv", "Endlos", "1 Sekunde", "Hinweis",
                                  "Optimal (60 Min.)", "Eingeschaltet", "1 Sek.", "OK", "OK"}},
                      ValuesCase{"OneSecondEnglish",
                                 LAN_English,
                                 {1, 1, 1, 0, 1, 7, 1, 0},
                                 60,
                                 {"Enabled", "Active", "Endless", "1 Second", "Notice",
                                  "Automatic (60 Min.)", "Enabled", "1 Sec.", "OK", "OK"}},
                      ValuesCase{"LongestFixedIntervalAndLoweredTtl",
                                 LAN_English,
                                 {1, 1, 1, 4, 2, 6, 1, 9},
                                 5,
                                 {"Enabled", "Active", "Endless", "5 Seconds", "Display", "60 Min.",
                                  "Enabled", "10 Sec.", "OK", "OK"}},
                      // Values as NOVTI.ini may hold them: every look-up falls back.
                      ValuesCase{"StoredValuesOutOfRange",
                                 LAN_English,
                                 {5, -1, 2, 20, 3, -1, 7, -3},
                                 15,
                                 {"Disabled", "Passive", "Onetime", "21 Seconds", "Disabled",
                                  "Automatic (15 Min.)", "Disabled", "-2 Sec.", "OK", "OK"}},
                      ValuesCase{"IntervalAboveAutomatic",
                                 LAN_German,
                                 {1, 1, 1, 4, 1, 100, 1, 9},
                                 60,
                                 {"Eingeschaltet", "Aktiv", "Endlos", "5 Sekunden", "Hinweis",
                                  "Optimal (60 Min.)", "Eingeschaltet", "10 Sek.", "OK", "OK"}}),
    novti_test::CaseName());

TEST_F(MenuTest, PageFurniture) {
  Boot();
  ShowMenu(0);
  const std::string l = L();
  EXPECT_TRUE(HasRecord("region " + l + " create 0,0 720x576 flag 0x2000"));
  EXPECT_TRUE(HasRecord("3dbox " + l + " 0,0 720x576 frame 0xFF101010 0xFF101010 fill 0xFF101010"));
  EXPECT_TRUE(
      HasRecord("3dbox " + l + " 60,96 600x367 frame 0xFF1E1E1E 0xFF1E1E1E fill 0xFF1E1E1E"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(HasRecord("rectangle " + l + " 60," + std::to_string(131 + 37 * i) +
                          " 600x2 thickness 1 0xFF101010"))
        << i;
  }
  EXPECT_TRUE(HasRecord("rectangle " + l + " 51,480 613x2 thickness 1 0xFF808080"));
  EXPECT_TRUE(HasRecord("putgd " + l + " 570,486 90x43 format 1 sprite 0"));
  // The English key help, drawn with each row.
  EXPECT_EQ(CountSince("putgd " + l + " 55,486 141x22 format 0 sprite 0"), 10u);
}

TEST_F(MenuTest, HighlightHasArrowsOnlyOnChangeableRows) {
  Boot();
  // Rows 7 and 8 are the two sides of the border between options and actions; 0 and 9 are the ends
  // of the page.
  for (int row : {0, 5, 7, 8, 9}) {
    SCOPED_TRACE(row);
    // Starts the records afresh for each row; otherwise the bars and arrows of the earlier passes
    // would be counted too.
    Mark();
    ShowMenu(row);
    const std::string l = L();
    // The highlight is the only image expected at x 60, so a second hit would mean that another
    // row was highlighted as well.
    std::vector<std::string> bars = Since("putgd " + l + " 60,");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0],
              "putgd " + l + " 60," + std::to_string(96 + 37 * row) + " 600x35 format 0 sprite 0");
    std::vector<std::string> arrows;
    // The arrows lie at two different x positions and are therefore picked by size; the blanks
    // around it keep a size such as 19x15 from matching.
    for (const std::string &r : Since("putgd " + l))
      if (r.find(" 9x15 ") != std::string::npos) arrows.push_back(r);
    if (row < 8) {
      // Centres the 15-pixel arrow in the 35-pixel bar, 10 pixels below its top: row 5 has its bar
      // at y 281 and its arrows at 291.
      const std::string y = std::to_string(106 + 37 * row);
      ASSERT_EQ(arrows.size(), 2u);
      EXPECT_EQ(arrows[0], "putgd " + l + " 370," + y + " 9x15 format 0 sprite 0");
      EXPECT_EQ(arrows[1], "putgd " + l + " 640," + y + " 9x15 format 0 sprite 0");
    } else {
      EXPECT_TRUE(arrows.empty());
    }
  }
  EXPECT_EQ(rx::RegionCount(), 1);  // drawn over, never created again
}

class FeedPageTest : public MenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(FeedPageTest, ListsTheFeedsGreyWhenOff) {
  config.lang = GetParam();
  Boot();
  // An address has 654 - 66 = 588 pixels of room, so one of at least 700 is certain to be cut.
  std::string longUrl = "http://news.example.org/";
  while (screens::Width(longUrl, Franklin_Gothic_Medium_14_FontData) < 700) longUrl += "section/";
  SetFeed(0, "http://one.example.org/feed.xml", "1");
  SetFeed(1, "http://two.example.org/feed.xml", "0");
  SetFeed(2, longUrl, "");
  // Three feeds need all three settings before drawing: the count of feeds, the feed-list level
  // and the number of rows. The highlight then goes on row 1, the feed that is off.
  availablelists = 3;
  menulevel = 1;
  activeoptions = 3;
  ShowMenu(1);

  EXPECT_EQ(FeedRow(0).text, "http://one.example.org/feed.xml");
  EXPECT_EQ(FeedRow(0).color, 0xFFE6E6FAu);
  // Addresses run on to 654 across the value column, which is why no separate value text may
  // appear in row 0 below.
  EXPECT_EQ(FeedRow(0).right, 654);
  EXPECT_EQ(FeedRow(1).color, 0xFFD8D8D8u);  // switched off, on the highlight
  const std::string cut = FeedRow(2).text;
  // With fewer than three characters the unsigned subtraction in the next check would wrap around
  // and substr would throw.
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(FeedRow(2).left + FeedRow(2).width, 654);
  EXPECT_EQ(FeedRow(2).color, 0xFFE6E6FAu);  // an empty flag counts as on
  EXPECT_TRUE(FeedRow(3).text.empty());
  EXPECT_TRUE(Value(0).text.empty());

  const std::string l = L();
  EXPECT_TRUE(HasRecord("putgd " + l + " 60,133 600x35 format 0 sprite 0"));
  EXPECT_EQ(CountSince("putgd " + l + " 370,"), 0u);  // no arrows on this page
  const std::string help = GetParam() == LAN_German ? "302x22" : "232x22";
  // The key help is drawn once with each row, hence three times for three feeds, while the ten
  // separator lines come whatever the number of feeds.
  EXPECT_EQ(CountSince("putgd " + l + " 55,486 " + help), 3u);
  EXPECT_EQ(CountSince("rectangle " + l + " 60,"), 10u);
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedPageTest, ::testing::Values(LAN_English, LAN_German));

// [SECTION] Switched-off feeds on the highlight

// WCAG 2 relative luminance of an ARGB colour's red, green and blue.
double Luminance(uint32_t argb) {
  // Turns an 8-bit sRGB value into linear light, on a straight line near black and on a power
  // curve above it: 0xFF gives 1.0 and 0x1E about 0.013.
  auto channel = [](uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The shift binds tighter than the mask, so each term takes one colour byte and alpha is
  // ignored. The weights add up to 1: a grey has the luminance of its single channel value.
  return 0.2126 * channel(argb >> 16 & 0xFF) + 0.7152 * channel(argb >> 8 & 0xFF) +
         0.0722 * channel(argb & 0xFF);
}
// Runs from 1 for equal colours to 21 for black and white, in either argument order. The grey
// 0xD8D8D8 on the panel's 0x1E1E1E gives about 0.737 / 0.063, or 11.7.
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class FeedOffTest : public MenuTest, public ::testing::WithParamInterface<int> {
 protected:
  const char *kUrls[3] = {"http://news.example.org/world.rss",
                          "http://weather.example.net/feed.xml",
                          "http://sport.example.com/rss/latest"};
  // Feed 0 on, feeds 1 and 2 off, row 1 highlighted; the switched-off
  // feeds' rows blank unless `offAddresses`.
  void ShowFeeds(bool offAddresses) {
    // Only the addresses depend on the argument; flags, row count and highlight stay the same, so
    // two calls give pages that differ just in the texts of rows 1 and 2.
    for (int k = 0; k < 3; ++k)
      SetFeed(k, k == 0 || offAddresses ? kUrls[k] : "", k == 0 ? "1" : "0");
    availablelists = 3;
    menulevel = 1;
    activeoptions = 3;
    ShowMenu(1);
  }
};

// Checks the mark and the colour of switched-off feeds, with the contrast computed from real
// pixels: those of the decoded highlight image and those of the frame on screen.
TEST_P(FeedOffTest, SwitchedOffFeedIsMarkedAndReadsOnTheHighlightAndThePanel) {
  config.lang = GetParam();
  Boot();
  ShowFeeds(true);
  const std::string mark = GetParam() == LAN_German ? "(aus) " : "(off) ";
  const rx::TextItem on = FeedRow(0), highlighted = FeedRow(1), plain = FeedRow(2);
  EXPECT_EQ(on.text, kUrls[0]);
  EXPECT_EQ(highlighted.text, mark + kUrls[1]);
  EXPECT_EQ(plain.text, mark + kUrls[2]);
  EXPECT_EQ(on.color, 0xFFE6E6FAu);

  // The bar drawn is the image measured: its middle row (17 of 35) shows
  // on screen right of the text.
  const std::vector<uint32_t> bar = novti_test::DecodeGd(_bluebarGd);
  // Decoding yields an empty vector for malformed data, and the pixel look-ups below index the
  // image without a check of their own.
  ASSERT_EQ(bar.size(), 600u * 35u);
  const std::vector<uint32_t> frame = rx::Frame();
  // Comes to y 150, in the bar of row 1. The columns compared, x 620 to 659, are the bar's last
  // 40, and no arrows cover them on this page.
  const int middle = 96 + 37 * 1 + 17;
  for (int x = 620; x < 660; ++x)
    ASSERT_EQ(frame[static_cast<size_t>(middle) * 720 + x], bar[17 * 600 + (x - 60)]) << x;
  // Starts above 21, the highest ratio possible, so the first pixel already replaces it. The whole
  // row is searched because the weakest spot decides whether the text can be read.
  double lowest = 100;
  for (int x = 0; x < 600; ++x)
    lowest = std::min(lowest, Contrast(highlighted.color, bar[17 * 600 + x]));
  EXPECT_GE(lowest, 3.0) << "against the highlight's middle row";

  // Samples row 2 at y 172 and x 650, above the text line at y 175 and far to the right, so that
  // the bare panel is measured and not a letter.
  const uint32_t panel = frame[static_cast<size_t>(96 + 37 * 2 + 2) * 720 + 650];
  EXPECT_EQ(panel, 0xFF1E1E1Eu);
  EXPECT_GE(Contrast(plain.color, panel), 3.0) << "against the panel";
  EXPECT_GE(Contrast(highlighted.color, panel), 3.0);
  // A grey that reads on the bar is all but the switched-on colour: the
  // mark above tells the two apart.
  EXPECT_NE(highlighted.color, on.color);

  // The picture names carry no language, so a second run in German would overwrite the English
  // pictures.
  if (GetParam() == LAN_English) {
    EXPECT_TRUE(novti_test::WriteScreenshot("menu-feed-off-after"));
    // Before: the address alone in the mid grey, as every switched-off
    // feed was drawn, over the same page with those two rows blank.
    ShowFeeds(false);
    for (int k = 1; k < 3; ++k)
      FM_PutString(listregion, 66, 101 + 37 * k, 654, kUrls[k], 0xFF808080u, 0,
                   &Franklin_Gothic_Medium_14_FontData, 1, 0);
    // The screenshot takes the last synced frame; without this the addresses just painted would be
    // missing from it.
    TAP_Osd_Sync();
    EXPECT_EQ(FeedRow(1).text, kUrls[1]);
    EXPECT_TRUE(novti_test::WriteScreenshot("menu-feed-off-before"));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedOffTest, ::testing::Values(LAN_English, LAN_German));

// A missing address alone blanks the row, even though its flag says on and the row is counted in
// activeoptions.
TEST_F(MenuTest, FeedWithoutAddressLeavesItsRowBlank) {
  Boot();
  SetFeed(0, "http://one.example.org/feed.xml", "1");
  SetFeed(1, "", "1");
  availablelists = 2;
  menulevel = 1;
  activeoptions = 2;
  ShowMenu(0);
  EXPECT_FALSE(FeedRow(0).text.empty());
  EXPECT_TRUE(FeedRow(1).text.empty());
}

TEST_F(MenuTest, NoRowsWithoutHelpBar) {
  Boot();
  struct Case {
    int row, rows;
  };
  // Two ways to have nothing to draw: no highlighted row although ten rows are set, and a
  // highlighted row although none are.
  for (Case c : {Case{-1, 10}, Case{0, 0}}) {
    SCOPED_TRACE(c.row);
    Mark();
    activeoptions = c.rows;
    ShowMenu(c.row);
    EXPECT_EQ(RegionTexts(listregion).size(), 1u);  // the title alone
    EXPECT_EQ(CountSince("putgd " + L() + " 55,486"), 0u);
    EXPECT_EQ(CountSince("putgd " + L() + " 60,"), 0u);
    EXPECT_TRUE(HasRecord("putgd " + L() + " 570,486 90x43 format 1 sprite 0"));
    // The ten separator lines and the rule at y 480, which belong to the page and not to its rows.
    EXPECT_EQ(CountSince("rectangle " + L()), 11u);
  }
}

TEST_F(MenuTest, GermanOptionsPageUsesTheGermanKeyHelp) {
  config.lang = LAN_German;
  Boot();
  ShowMenu(3);
  EXPECT_EQ(CountSince("putgd " + L() + " 55,486 205x22 format 0 sprite 0"), 10u);
}

// The records of the firmware's screen elements and key handling, in order.
std::vector<std::string> FirmwareRecords(const std::vector<std::string> &records) {
  std::vector<std::string> out;
  for (const std::string &r : records) {
    // A rfind that may only match at position 0 is a test for a prefix. Region records count only
    // when they delete, so creating the menu's region leaves no entry, and sync records are cut to
    // the bare word so that whatever follows it cannot upset the comparison.
    if (r.rfind("firmware", 0) == 0 || r.rfind("sync", 0) == 0 ||
        (r.rfind("region", 0) == 0 && r.find("delete") != std::string::npos))
      out.push_back(r.rfind("sync", 0) == 0 ? "sync" : r);
  }
  return out;
}

// In both directions the elements switch first, then the sync, then the key handling. Closing
// deletes the region before anything else and brings the elements back as 1, 2, 0, which is not
// the opening order reversed.
TEST_F(MenuTest, OpeningAndClosingSwitchTheFirmwareInOrder) {
  Boot();
  ShowMenu(0);
  EXPECT_EQ(
      FirmwareRecords(Since()),
      (std::vector<std::string>{"firmware element 2 off", "firmware element 1 off",
                                "firmware element 0 off", "sync", "firmware key handling off"}));
  EXPECT_EQ(menuisActive, 1);
  // Taken while the menu is still open, because the delete record is expected to name this region.
  const std::string l = L();
  Mark();
  HideMenu();
  EXPECT_EQ(FirmwareRecords(Since()),
            (std::vector<std::string>{"region " + l + " delete", "firmware element 1 on",
                                      "firmware element 2 on", "firmware element 0 on", "sync",
                                      "firmware key handling on"}));
  EXPECT_EQ(menuisActive, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
}

// The screen only closes; the save is the close path's, the keys' of the
// menu (here a menu opened from the host menu, whose close starts nothing).
TEST_F(MenuTest, EveryCloseWritesTheOptionsFile) {
  Boot();
  ShowMenu(0);
  scrollspeed = 7;
  timeout = 3;
  HideMenu();
  // The changed scrollspeed and timeout are not in the file yet, which shows that HideMenu by
  // itself saves nothing.
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}));
  tmscmenu = 1;
  ShowMenu(0);
  MenuKeys(RKEY_Exit);
  EXPECT_EQ(menuisActive, 0);
  // Now the fourth value has gone from 4 to 7 and the last from 9 to 3: the changes made before
  // the first close are still in memory, and the Exit key writes them.
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 1, 1, 7, 1, 7, 1, 3}));
  // Also without a change, and also when the file has gone meanwhile.
  WriteFile(kOptions, "");
  // Set again so that the second close takes the same path as the first, this time through the
  // Menu key and with no option changed.
  tmscmenu = 1;
  ShowMenu(0);
  MenuKeys(RKEY_Menu);
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 1, 1, 7, 1, 7, 1, 3}));
}

}  // namespace
