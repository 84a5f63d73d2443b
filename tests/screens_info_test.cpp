// screens_info_test.cpp - the info window: the word wrap into `lines`, the
// pages with their paging values and indicator, the title on up to three
// lines and the shorter pages under it, and the window's region.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/screen_compare.h"
#include "tests/screens_support.h"

namespace {

using novti_test::PrintTo;

using novti_test::WriteScreenshot;
using screens::Item;
using screens::Lines;
using screens::Store;
using screens::Width;
using screens::WordOfWidth;

const FM_Font &kFont14 = Franklin_Gothic_Medium_14_FontData;

// Wraps a text and returns the lines 0..L.
std::vector<std::string> Wrap(const std::string &text, int *last) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  *last = texttolines(buffer.data());
  std::vector<std::string> out;
  for (int i = 0; i <= *last; ++i) out.emplace_back(lines[i]);
  return out;
}

struct WrapCase {
  const char *name;
  std::function<std::string()> text;
  std::function<std::vector<std::string>()> lines;
};
class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, WrapsWordsIntoLines) {
  const WrapCase &c = GetParam();
  // Leftovers of an earlier wrap must not survive behind the last line.
  for (int i = 0; i < MAXLINES; ++i) std::strcpy(lines[i], "stale");
  int last = -1;
  std::vector<std::string> got = Wrap(c.text(), &last);
  std::vector<std::string> want = c.lines();
  EXPECT_EQ(got, want);
  EXPECT_EQ(last, static_cast<int>(want.size()) - 1);
  for (int i = last + 1; i < MAXLINES; ++i) ASSERT_STREQ(lines[i], "") << i;
}

// Words of exact widths for the 485-pixel rule.
std::string W(int pixels) {
  return WordOfWidth(pixels, kFont14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"EmptyText", [] { return ""; }, [] { return std::vector<std::string>{""}; }},
        WrapCase{"OnlyBlanks", [] { return "    "; }, [] { return std::vector<std::string>{""}; }},
        WrapCase{"SeveralBlanksCountAsOne", [] { return "  one   two    three  "; },
                 [] { return std::vector<std::string>{"one two three"}; }},
        WrapCase{"WordEndingInLineFeedEndsTheLine", [] { return "one\n two"; },
                 [] {
                   return std::vector<std::string>{"one\n", "two"};
                 }},
        WrapCase{"LineFeedInsideAWordEndsNoLine", [] { return "one\ntwo three"; },
                 [] { return std::vector<std::string>{"one\ntwo three"}; }},
        WrapCase{"TwoMarkersGiveOneEmptyLine", [] { return "first\n \n second"; },
                 [] {
                   return std::vector<std::string>{"first\n", "\n", "second"};
                 }},
        WrapCase{"LastWordEndingInLineFeedLeavesAnEmptyLastLine", [] { return "end\n"; },
                 [] {
                   return std::vector<std::string>{"end\n", ""};
                 }},
        // The joining blank is not counted: 240 + 245 fits, the line is 490 wide.
        WrapCase{"WordsOf485PixelsShareALine", [] { return W(240) + " " + W(245); },
                 [] { return std::vector<std::string>{W(240) + " " + W(245)}; }},
        WrapCase{"WordsOf486PixelsTakeTwoLines", [] { return W(240) + " " + W(246); },
                 [] {
                   return std::vector<std::string>{W(240), W(246)};
                 }},
        WrapCase{"WordThatBeganANewLineEndsItWithALineFeed",
                 [] { return W(400) + " " + W(100) + "\n " + W(50); },
                 [] {
                   return std::vector<std::string>{W(400), W(100) + "\n", W(50)};
                 }},
        WrapCase{"WordWiderThan485FirstLeavesLineZeroEmpty", [] { return W(488) + " next"; },
                 [] {
                   return std::vector<std::string>{"", W(488), "next"};
                 }},
        WrapCase{"WordWiderThan490StandsAlone", [] { return "a " + W(520) + " b"; },
                 [] {
                   return std::vector<std::string>{"a", W(520), "b"};
                 }}),
    novti_test::CaseName());

TEST(WrapLimits, MoreThan220LinesStopAtLine219) {
  int last = -1;
  std::vector<std::string> got = Wrap(Lines(230), &last);
  EXPECT_EQ(last, 219);
  // The word on line 219 ends in a line feed; no line follows it.
  EXPECT_EQ(got[219], "Line219\n");
  EXPECT_EQ(got[218], "Line218\n");
}

TEST(WrapLimits, LongWordIsCutAt99Characters) {
  // 150 narrow letters fit the width rule but not the 100-byte line.
  std::string word(150, 'i');
  int last = -1;
  std::vector<std::string> got = Wrap("a " + word + "\n b", &last);
  ASSERT_EQ(last, 2);
  EXPECT_EQ(got[0], "a");
  EXPECT_EQ(got[1], std::string(99, 'i'));
  EXPECT_EQ(got[2], "b");  // the line feed of the cut word still ended its line
}

TEST(WrapLimits, LinesOfNarrowWordsStayWithin99Characters) {
  // Each "i " is 9 pixels: 54 words fit 485 pixels but need 107 characters.
  std::string text;
  for (int k = 0; k < 120; ++k) text += "i ";
  int last = -1;
  std::vector<std::string> got = Wrap(text, &last);
  int words = 0;
  for (const std::string &line : got) {
    EXPECT_LE(line.size(), 99u);
    EXPECT_TRUE(line.empty() || line.front() != ' ');
    for (char ch : line) words += ch == 'i';
  }
  EXPECT_EQ(words, 120);  // no word lost at the end of a full line
  EXPECT_EQ(last, 2);
}

class InfoTest : public screens::ScreenTest {
 protected:
  // Text lines drawn on the page, top to bottom (not the title's lines).
  std::vector<rx::TextItem> PageLines() {
    std::vector<rx::TextItem> out;
    for (const rx::TextItem &t : RegionTexts(inforegion))
      if (t.y >= 56 && t.y < 332 && t.font == "14" && t.color == 0xFFFFFFE0u) out.push_back(t);
    return out;
  }
  rx::TextItem Indicator() { return TextAt(inforegion, 25, 332); }
  rx::TextItem Shadow() { return TextAt(inforegion, 26, 333); }
};

TEST_F(InfoTest, DrawsTitleLinesAndIndicator) {
  Boot();
  Store({{"Feed", "Headline", "first line\n second line"}});
  Mark();
  EXPECT_EQ(ShowInfo(0, 0), 0);
  EXPECT_EQ(fullinfo, 1);
  EXPECT_EQ(
      CountSince("region " + std::to_string(inforegion) + " create 90,70 540x360 flag 0x2000"), 1u);
  EXPECT_TRUE(HasRecord("putgd " + std::to_string(inforegion) + " 0,0 540x360 format 1 sprite 0"));

  rx::TextItem title = TextAt(inforegion, 25, 24);
  EXPECT_EQ(title.text, "Headline");
  EXPECT_EQ(title.right, 515);
  EXPECT_EQ(title.color, 0xFFE89211u);
  EXPECT_EQ(title.font, "14");

  std::vector<rx::TextItem> page = PageLines();
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].text, "first line");  // the line feed is not drawn
  EXPECT_EQ(page[0].y, 56);
  EXPECT_EQ(page[1].text, "second line");
  EXPECT_EQ(page[1].y, 78);
  EXPECT_EQ(page[1].x, 25);
  EXPECT_EQ(page[1].right, 515);
  EXPECT_EQ(page[1].color, 0xFFFFFFE0u);

  // The shadow lies one pixel below the indicator; both end at 515.
  EXPECT_EQ(Indicator().text, "1/1");
  EXPECT_EQ(Indicator().color, 0xFFFFFFE0u);
  EXPECT_EQ(Indicator().font, "13");
  EXPECT_EQ(Indicator().left + Indicator().width, 515);
  EXPECT_EQ(Shadow().text, "1/1");
  EXPECT_EQ(Shadow().color, 0xFF181818u);
  EXPECT_EQ(Shadow().left + Shadow().width, 515);
}

struct PageCase {
  int lines;      // lines of the text
  int firstLine;  // page asked for
  int result;
  const char *indicator;
  const char *firstDrawn;  // "" when no line is drawn
  size_t drawn;
};
void PrintTo(const PageCase &c, std::ostream *os) {
  *os << c.lines << " lines from line " << c.firstLine;
}

class InfoPageTest : public InfoTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(InfoPageTest, ReturnsThePagingValue) {
  const PageCase &c = GetParam();
  Boot();
  Store({{"Feed", "Title", Lines(c.lines)}});
  EXPECT_EQ(ShowInfo(0, c.firstLine), c.result);
  EXPECT_EQ(Indicator().text, c.indicator);
  std::vector<rx::TextItem> page = PageLines();
  ASSERT_EQ(page.size(), c.drawn);
  if (c.drawn > 0) {
    EXPECT_EQ(page[0].text, c.firstDrawn);
    EXPECT_EQ(page.back().y, 56 + 22 * static_cast<int>(c.drawn - 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, InfoPageTest,
    ::testing::Values(
        PageCase{0, 0, 0, "1/1", "", 0}, PageCase{12, 0, 0, "1/1", "Line0", 12},
        PageCase{13, 0, 12, "1/2", "Line0", 12}, PageCase{13, 12, 1012, "2/2", "Line12", 1},
        PageCase{30, 0, 12, "1/3", "Line0", 12}, PageCase{30, 12, 24, "2/3", "Line12", 12},
        PageCase{30, 24, 1024, "3/3", "Line24", 6}, PageCase{230, 0, 12, "1/19", "Line0", 12},
        PageCase{230, 216, 1216, "19/19", "Line216", 4},
        // Past the last line: no lines; one-page texts still say 0.
        PageCase{30, 48, 1048, "5/3", "", 0}, PageCase{5, 24, 0, "3/1", "", 0}));

TEST_F(InfoTest, WideWordIsCutAtTheRightEdgeWithoutDots) {
  Boot();
  const std::string word = WordOfWidth(520, Franklin_Gothic_Medium_14_FontData);
  Store({{"Feed", "Title", word}});
  ShowInfo(0, 0);
  std::vector<rx::TextItem> page = PageLines();
  ASSERT_EQ(page.size(), 1u);  // line 0 is empty and draws nothing
  EXPECT_EQ(page[0].y, 78);
  EXPECT_LE(page[0].left + page[0].width, 515);
  EXPECT_LT(page[0].text.size(), word.size());
  EXPECT_EQ(word.compare(0, page[0].text.size(), page[0].text), 0);
}

// [SECTION] Titles wider than one line

// The longest start of `text` that one title line of 490 pixels holds.
std::string Fitting(const std::string &text) {
  size_t n = 0;
  while (n < text.size() && Width(text.substr(0, n + 1), kFont14) <= 490) ++n;
  return text.substr(0, n);
}

struct TitleCase {
  const char *name;
  std::function<std::string()> title;
  // The lines drawn; with `dots`, the last is the start of a line that is
  // cut with "..." after it.
  std::function<std::vector<std::string>()> lines;
  bool dots;
};
class InfoTitleTest : public InfoTest, public ::testing::WithParamInterface<TitleCase> {
 protected:
  std::vector<rx::TextItem> TitleLines() {
    std::vector<rx::TextItem> out;
    for (int k = 0; k < 3; ++k) {
      rx::TextItem t = TextAt(inforegion, 25, 24 + 22 * k);
      if (t.color == 0xFFE89211u) out.push_back(t);
    }
    return out;
  }
};

TEST_P(InfoTitleTest, WrapsOntoAtMostThreeLinesAndTheTextFollows) {
  const TitleCase &c = GetParam();
  Boot();
  Store({{"Feed", c.title(), Lines(3)}});
  ShowInfo(0, 0);
  std::vector<std::string> want = c.lines();
  std::vector<rx::TextItem> got = TitleLines();
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k].right, 515);
    EXPECT_LE(got[k].left + got[k].width, 515);
    if (c.dots && k + 1 == got.size()) {
      ASSERT_GT(got[k].text.size(), want[k].size() + 3);
      EXPECT_EQ(got[k].text.substr(0, want[k].size()), want[k]);
      EXPECT_EQ(got[k].text.substr(got[k].text.size() - 3), "...");
    } else {
      EXPECT_EQ(got[k].text, want[k]);
    }
  }
  // The text starts one line step below the title's last line.
  std::vector<rx::TextItem> page = PageLines();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page[0].text, "Line0");
  EXPECT_EQ(page[0].y, 56 + 22 * static_cast<int>(want.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, InfoTitleTest,
    ::testing::Values(
        // The blank between words counts here: the line as drawn must fit.
        TitleCase{"FillsTheLineExactly", [] { return W(240) + " " + W(245); },
                  [] { return std::vector<std::string>{W(240) + " " + W(245)}; }, false},
        TitleCase{"OnePixelMoreTakesTwoLines", [] { return W(240) + " " + W(246); },
                  [] {
                    return std::vector<std::string>{W(240), W(246)};
                  },
                  false},
        TitleCase{"NoLineStartsWithABlank", [] { return W(300) + "    " + W(300); },
                  [] {
                    return std::vector<std::string>{W(300), W(300)};
                  },
                  false},
        TitleCase{"ThreeLinesWithoutDots",
                  [] { return W(300) + " " + W(100) + " " + W(300) + " " + W(300); },
                  [] {
                    return std::vector<std::string>{W(300) + " " + W(100), W(300), W(300)};
                  },
                  false},
        TitleCase{"MoreThanThreeLinesEndInDots",
                  [] { return W(300) + " " + W(300) + " " + W(300) + " " + W(300); },
                  [] {
                    return std::vector<std::string>{W(300), W(300), W(300) + " "};
                  },
                  true},
        // A word wider than a line begins its own line and goes on on the next.
        TitleCase{"WideWordAfterAShortOne", [] { return "Flash " + W(700); },
                  [] {
                    const std::string word = W(700), first = Fitting(word);
                    return std::vector<std::string>{"Flash", first, word.substr(first.size())};
                  },
                  false},
        TitleCase{"WordWiderThanThreeLines", [] { return W(1600); },
                  [] {
                    const std::string word = W(1600), first = Fitting(word),
                                      second = Fitting(word.substr(first.size()));
                    const std::string rest = word.substr(first.size() + second.size());
                    return std::vector<std::string>{first, second, rest.substr(0, 5)};
                  },
                  true}),
    novti_test::CaseName());

TEST_F(InfoTest, WideWordIsSplitWithoutLosingACharacter) {
  Boot();
  const std::string word = W(900);
  Store({{"Feed", word, ""}});
  ShowInfo(0, 0);
  const std::string first = TextAt(inforegion, 25, 24).text,
                    second = TextAt(inforegion, 25, 46).text;
  EXPECT_EQ(first + second, word);
  // The first line holds as much as fits: one more letter would not.
  EXPECT_GT(Width(word.substr(0, first.size() + 1), kFont14), 490);
}

TEST_F(InfoTest, BlanksWiderThanTheLineTakeNoLineOfTheirOwn) {
  Boot();
  struct Case {
    std::string title, shown;
  };
  for (const Case &c :
       {Case{std::string(200, ' '), ""}, Case{"Headline" + std::string(150, ' '), "Headline"}}) {
    SCOPED_TRACE(c.shown);
    Store({{"Feed", c.title, Lines(13)}});
    EXPECT_EQ(InfoPageLines(0), 12);
    EXPECT_EQ(ShowInfo(0, 0), 12);
    EXPECT_EQ(TextAt(inforegion, 25, 24).text, c.shown);  // no "..." after the blanks
    EXPECT_TRUE(TextAt(inforegion, 25, 46).text.empty());
    EXPECT_EQ(PageLines().front().y, 56);
  }
}

struct TitlePageCase {
  int titleLines;
  int lines;      // lines of the text
  int firstLine;  // page asked for
  int result;
  const char *indicator;
  const char *firstDrawn;
  size_t drawn;
};
void PrintTo(const TitlePageCase &c, std::ostream *os) {
  *os << c.titleLines << "-line title, " << c.lines << " lines from line " << c.firstLine;
}

// A title of 1, 2 or 3 lines of 300-pixel words.
std::string TitleOfLines(int n) {
  std::string title = W(300);
  for (int k = 1; k < n; ++k) title += " " + W(300);
  return title;
}

class InfoTitlePageTest : public InfoTest, public ::testing::WithParamInterface<TitlePageCase> {};

TEST_P(InfoTitlePageTest, PagesHoldTwelveLinesLessTheTitlesExtraLines) {
  const TitlePageCase &c = GetParam();
  Boot();
  Store({{"Feed", TitleOfLines(c.titleLines), Lines(c.lines)}});
  EXPECT_EQ(InfoPageLines(0), 13 - c.titleLines);
  EXPECT_EQ(ShowInfo(0, c.firstLine), c.result);
  EXPECT_EQ(Indicator().text, c.indicator);
  std::vector<rx::TextItem> text = PageLines();
  ASSERT_EQ(text.size(), c.drawn);
  if (c.drawn > 0) {
    EXPECT_EQ(text[0].text, c.firstDrawn);
    EXPECT_EQ(text.back().y, 56 + 22 * (c.titleLines - 1 + static_cast<int>(c.drawn) - 1));
    EXPECT_LE(text.back().y, 56 + 22 * 11);  // never lower than the twelfth line of today
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, InfoTitlePageTest,
                         ::testing::Values(TitlePageCase{2, 11, 0, 0, "1/1", "Line0", 11},
                                           TitlePageCase{2, 12, 0, 11, "1/2", "Line0", 11},
                                           TitlePageCase{2, 12, 11, 1011, "2/2", "Line11", 1},
                                           TitlePageCase{2, 30, 22, 1022, "3/3", "Line22", 8},
                                           TitlePageCase{3, 10, 0, 0, "1/1", "Line0", 10},
                                           TitlePageCase{3, 11, 0, 10, "1/2", "Line0", 10},
                                           TitlePageCase{3, 30, 10, 20, "2/3", "Line10", 10},
                                           TitlePageCase{3, 30, 20, 1020, "3/3", "Line20", 10},
                                           TitlePageCase{3, 230, 210, 1210, "22/22", "Line210",
                                                         10}));

// The pixels of the window's region in rows y .. y + rows - 1, x 25 to 514.
std::vector<uint32_t> RegionRows(uint16_t region, int y, int rows) {
  std::vector<uint32_t> out(static_cast<size_t>(490) * rows);
  TAP_Osd_GetBox(region, 25, static_cast<uint32_t>(y), 490, static_cast<uint32_t>(rows),
                 out.data());
  return out;
}

class InfoRuleTest : public InfoTest, public ::testing::WithParamInterface<int> {};

TEST_P(InfoRuleTest, AccentRuleLiesUnderTheTitlesLastLine) {
  const int titleLines = GetParam();
  Boot();
  // The image's own rule (rows 50 and 51) and the plain rows under it.
  Store({{"Feed", "", ""}});
  ShowInfo(0, 0);
  const std::vector<uint32_t> rule = RegionRows(inforegion, 50, 2),
                              plain = RegionRows(inforegion, 52, 2);
  ASSERT_NE(rule, plain);

  // The second title line is one short word, so the rows of the old rule
  // show beside it what lies there.
  const std::vector<std::string> titles = {"Go", W(480) + " Go", W(480) + " Go " + W(480)};
  Store({{"Feed", titles[titleLines - 1], Lines(3)}});
  ShowInfo(0, 0);
  EXPECT_EQ(RegionRows(inforegion, 50 + 22 * (titleLines - 1), 2), rule);
  if (titleLines > 1) {
    ASSERT_EQ(TextAt(inforegion, 25, 46).text, "Go");
    const int besideGo = Width("Go", kFont14) + 2;
    std::vector<uint32_t> old = RegionRows(inforegion, 50, 2);
    for (int row = 0; row < 2; ++row) {
      for (int x = besideGo; x < 490; ++x) {
        const size_t at = static_cast<size_t>(row) * 490 + x;
        ASSERT_EQ(old[at], plain[at]) << "row " << 50 + row << " x " << 25 + x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TitleLines, InfoRuleTest, ::testing::Values(1, 2, 3));

// The window as it was drawn while every title had one line: the title cut
// with "...", twelve text lines from y 56. It stands for the window before
// titles wrapped, both as the measure of a title that fits (which must look
// exactly as it did) and as the "before" picture of a long one.
uint16_t DrawOneLineTitleWindow(int item, int firstLine) {
  const FM_Font &f13 = Franklin_Gothic_Medium_13_FontData;
  uint16_t region = TAP_Osd_Create(90, 70, 540, 360, 0, OSD_Flag_Plane);
  TAP_Osd_PutGd(region, 0, 0, &_info_bg_Gd, 0);
  FM_PutString(region, 25, 24, 515, Feed[item].title, 0xFFE89211, 0, &kFont14, 1, 0);
  std::vector<char> copy(Feed[item].text, Feed[item].text + std::strlen(Feed[item].text) + 1);
  const int last = texttolines(copy.data());
  for (int i = 0; i < 12 && firstLine + i <= last; ++i)
    FM_PutString(region, 25, 56 + 22 * i, 515, lines[firstLine + i], 0xFFFFFFE0, 0, &kFont14, 0, 0);
  const std::string page = std::to_string(firstLine / 12 + 1) + "/" + std::to_string(last / 12 + 1);
  FM_PutString(region, 26, 333, 515, page.c_str(), 0xFF181818, 0, &f13, 0, 2);
  FM_PutString(region, 25, 332, 515, page.c_str(), 0xFFFFFFE0, 0, &f13, 0, 2);
  TAP_Osd_Sync();
  return region;
}

struct OneLineCase {
  const char *name;
  std::function<std::string()> title;
  int lines, firstLine;
};
class InfoOneLineTest : public InfoTest, public ::testing::WithParamInterface<OneLineCase> {};

TEST_P(InfoOneLineTest, TitleThatFitsLeavesTheWindowAsItWas) {
  const OneLineCase &c = GetParam();
  Boot();
  Store({{"Feed", c.title(), Lines(c.lines)}});
  ShowInfo(0, c.firstLine);
  const std::vector<uint32_t> now = rx::Frame();
  HideInfo();
  DrawOneLineTitleWindow(0, c.firstLine);
  const std::vector<uint32_t> before = rx::Frame();
  ASSERT_EQ(now.size(), before.size());
  size_t differ = 0;
  for (size_t i = 0; i < now.size(); ++i) differ += now[i] != before[i];
  EXPECT_EQ(differ, 0u) << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(
    Titles, InfoOneLineTest,
    ::testing::Values(OneLineCase{"Short", [] { return std::string("Headline"); }, 5, 0},
                      OneLineCase{"Empty", [] { return std::string(); }, 5, 0},
                      OneLineCase{"FillsTheLine", [] { return W(240) + " " + W(245); }, 30, 0},
                      OneLineCase{"MiddlePage", [] { return std::string("Headline"); }, 30, 12},
                      OneLineCase{"LastPage", [] { return std::string("Headline"); }, 30, 24}),
    novti_test::CaseName());

TEST_F(InfoTest, LongHeadlineCanBeReadWhole) {
  Boot();
  const std::string title =
      "Storm warning for the north coast: ferries to the islands stay in port until Friday "
      "noon as gusts of up to 120 km/h reach the harbours";
  const std::string text =
      "The weather service warns of gusts of up to 120 km/h along the whole coast from this "
      "evening on. Ferries to the islands have cancelled their crossings.\n \n Residents are "
      "asked to stay indoors and to secure loose objects on balconies and in gardens.";
  Store({{"Coast Radio", title, text}});

  // Before: the one-line title cuts the headline.
  const uint16_t before = DrawOneLineTitleWindow(0, 0);
  const std::string cut = TextAt(before, 25, 24).text;
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_TRUE(WriteScreenshot("info-long-title-before"));
  TAP_Osd_Delete(before);

  ShowInfo(0, 0);
  std::string joined;
  for (int k = 0; k < 3; ++k) {
    const std::string line = TextAt(inforegion, 25, 24 + 22 * k).text;
    if (line.empty()) break;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, title);
  EXPECT_TRUE(WriteScreenshot("info-long-title-after"));
}

TEST_F(InfoTest, RegionIsCreatedOnceAndDeletedByHideInfo) {
  Boot();
  Store({{"Feed", "Title", Lines(30)}});
  ShowInfo(0, 0);
  ShowInfo(0, 12);
  EXPECT_EQ(rx::RegionCount(), 1);
  EXPECT_EQ(Indicator().text, "2/3");  // the new page replaced the old one
  EXPECT_EQ(PageLines().front().text, "Line12");
  HideInfo();
  EXPECT_EQ(fullinfo, 0);
  EXPECT_EQ(rx::RegionCount(), 0);
  EXPECT_EQ(CountSince("region " + std::to_string(inforegion) + " delete"), 1u);
}

TEST_F(InfoTest, IndexOutsideTheStoreShowsAnEmptyWindow) {
  Boot();
  Store({{"Feed", "Only item", "Some text"}});
  for (int item : {-1, 1, MAXFEEDS, MAXFEEDS + 100}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(ShowInfo(item, 0), 0);
    EXPECT_EQ(TextAt(inforegion, 25, 24).text, "");
    EXPECT_TRUE(PageLines().empty());
    EXPECT_EQ(Indicator().text, "1/1");
  }
  EXPECT_EQ(ShowInfo(0, -5), 0);  // a negative first line counts as 0
  EXPECT_EQ(PageLines().front().text, "Some text");
}

TEST_F(InfoTest, WrapWorksOnACopyAndFreesIt) {
  Boot();
  Store({{"Feed", "Title", "alpha beta\n gamma"}});
  const uint64_t heap = rx::HeapInUse();
  ShowInfo(0, 0);
  EXPECT_STREQ(Feed[0].text, "alpha beta\n gamma");
  EXPECT_EQ(rx::HeapInUse(), heap);
}

}  // namespace
