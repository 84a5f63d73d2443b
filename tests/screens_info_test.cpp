// screens_info_test.cpp - the info window: the word wrap into `lines`, the
// pages with their paging values and indicator, and the window's region.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/state.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "tests/screens_support.h"

namespace {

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
void PrintTo(const WrapCase &c, std::ostream *os) {
  *os << c.name;
}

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
    [](const auto &info) { return std::string(info.param.name); });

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
  // Text lines drawn on the page, top to bottom.
  std::vector<rx::TextItem> PageLines() {
    std::vector<rx::TextItem> out;
    for (const rx::TextItem &t : RegionTexts(inforegion))
      if (t.y >= 56 && t.y < 332 && t.font == "14") out.push_back(t);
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

TEST_F(InfoTest, LongTitleEndsInDots) {
  Boot();
  std::string title;
  while (Width(title, kFont14) < 600) title += "Headline ";
  Store({{"Feed", title, "text"}});
  ShowInfo(0, 0);
  rx::TextItem drawn = TextAt(inforegion, 25, 24);
  ASSERT_GE(drawn.text.size(), 3u);
  EXPECT_EQ(drawn.text.substr(drawn.text.size() - 3), "...");
  EXPECT_LE(drawn.left + drawn.width, 515);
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
