// e2e_ticker_test.cpp - a whole run as a person sees it: the receiver
// starts with two feeds on a local web server, the ticker shows and steps
// through their news, the info window pages through a long text, and the
// menu changes the scroll speed, which lands in NOVTI.ini.
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"

namespace {

class EndToEndTest : public novti_test::ReceiverTest {
 protected:
  // The text on screen drawn at (x, y) of its region in the font.
  std::string TextAt(int x, int y, const std::string &font) {
    for (const rx::TextItem &t : rx::Texts())
      if (t.x == x && t.y == y && t.font == font) return t.text;
    return "";
  }
  std::string Counter() { return TextAt(620, 26, "13"); }
  std::string Title() { return TextAt(100, 26, "13"); }
  std::string InfoTitle() { return TextAt(25, 24, "14"); }
  std::string Page() { return TextAt(25, 332, "13"); }

  // Advances the clock tick by tick until the counter reads `counter`;
  // the tick at which it did, or 0 after `limit` ticks.
  uint32_t UntilCounter(const std::string &counter, uint32_t limit) {
    for (uint32_t i = 0; i < limit; ++i) {
      if (Counter() == counter) return rx::Now();
      rx::AdvanceTicks(1);
    }
    return 0;
  }
};

TEST_F(EndToEndTest, TickerInfoWindowAndMenuOverRealFeeds) {
  std::string story;
  for (int k = 0; k < 60; ++k) story += "The council met again today and talked about the roads. ";
  novti_test::HttpServer server;
  server.Route("/alpha.xml",
               screens::Rss("Alpha News", {"Alpha one", "Alpha two", "Alpha three"}, story));
  server.Route("/beta.xml", screens::Rss("Beta Times", {"Beta one", "Beta two"}));
  WriteFile(screens::kFeedList, server.Url("/alpha.xml") + ";1\n" + server.Url("/beta.xml") + ";1");
  // No NOVTI.ini: the first start writes the defaults, autostart on, and
  // the receiver has been up for a minute, so the ticker starts at once.
  Start();
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(Title(), "Alpha one");
  EXPECT_EQ(Counter(), "1/5");
  bool feedName = false;
  for (const rx::TextItem &t : rx::Texts())
    feedName = feedName || (t.y == 2 && t.text == "Alpha News" && t.color == 0xFFE89211u);
  EXPECT_TRUE(feedName);

  // Each item stays scrollspeed + 1 = 5 seconds, counted from the end of
  // its roll-in; the new item shows with the first step of its roll-in.
  const uint32_t second = UntilCounter("2/5", 800);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(Title(), "Alpha two");
  const uint32_t third = UntilCounter("3/5", 800);
  ASSERT_NE(third, 0u);
  EXPECT_GE(third - second, 501u);
  EXPECT_LE(third - second, 530u);
  const uint32_t fourth = UntilCounter("4/5", 800);
  EXPECT_EQ(Title(), "Beta one");
  EXPECT_GE(fourth - third, 501u);
  EXPECT_LE(fourth - third, 530u);

  // Back to the long story: on the first item of the second feed the
  // previous-feed key goes to the first item of the first; then the info
  // window.
  rx::Key(RKEY_Rewind);
  EXPECT_EQ(Counter(), "1/5");
  rx::Key(RKEY_Info);
  EXPECT_EQ(InfoTitle(), "Alpha one");
  const std::string firstPage = Page();
  ASSERT_EQ(firstPage.substr(0, 2), "1/");
  const std::string pages = firstPage.substr(2);
  ASSERT_NE(pages, "1");
  rx::Key(RKEY_Ok);
  EXPECT_EQ(Page(), "2/" + pages);
  rx::Key(RKEY_PageUp);
  EXPECT_EQ(Page(), "1/" + pages);
  // The ticker holds still while the window is open.
  rx::Wait(8);
  EXPECT_EQ(Counter(), "1/5");
  rx::Key(RKEY_Exit);
  EXPECT_EQ(InfoTitle(), "");

  // The menu: row 3 (Scrollspeed) one up, then close.
  rx::Key(RKEY_Menu);
  for (int k = 0; k < 3; ++k) rx::Key(RKEY_Down);
  rx::Key(RKEY_Right);
  EXPECT_EQ(TextAt(390, 212, "14"), "6 Seconds");
  rx::Key(RKEY_Exit);
  EXPECT_EQ(TextAt(390, 212, "14"), "");
  EXPECT_EQ(ReadFile(screens::kOptions), screens::OptionsRecord({1, 1, 1, 5, 1, 7, 1, 9}));

  // The ticker starts again at its first item, now six seconds an item.
  EXPECT_EQ(Counter(), "1/5");
  const uint32_t restart = rx::Now();
  const uint32_t next = UntilCounter("2/5", 900);
  ASSERT_NE(next, 0u);
  EXPECT_GE(next - restart, 601u);
  EXPECT_LE(next - restart, 630u);
  EXPECT_EQ(server.Requests().size(), 2u);  // no search since the start
}

}  // namespace
