// e2e_readable_test.cpp - feeds shaped as news sites, blogs and podcasts
// publish them today (CDATA with raw UTF-8, WordPress HTML with numeric
// references, a podcast with emoji, a static-site feed escaped twice;
// inline XHTML, items in any order or missing a part, a video channel's
// Atom feed, tables), served over HTTP and read the way a viewer reads
// them: the ticker's feed name and the info window of each item.
#include <string>
#include <vector>

#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"
#include "tests/viewer_support.h"
#include "tests/whole_items.h"

namespace {

using novti_test::Shown;

class ReadableFeeds : public novti_test::ViewerTest {};

// What a viewer would call junk: a reference left as text, a C1 control
// character, or the first letter of UTF-8 read as ISO 8859-1.
void ExpectReadable(const std::string &utf8) {
  SCOPED_TRACE(utf8);
  EXPECT_EQ(utf8.find("&#"), std::string::npos);
  for (const char *name : {"&amp;", "&rsquo;", "&mdash;", "&hellip;", "&eacute;", "&nbsp;"})
    EXPECT_EQ(utf8.find(name), std::string::npos) << name;
  for (size_t i = 0; i + 1 < utf8.size(); i++) {
    unsigned char a = utf8[i], b = utf8[i + 1];
    EXPECT_FALSE(a == 0xC2 && b >= 0x80 && b <= 0x9F) << "C1 control at " << i;
    EXPECT_FALSE(a == 0xC3 && (b == 0xA2 || b == 0xB0)) << "\xC3\xA2 or \xC3\xB0 at " << i;
  }
}

TEST_F(ReadableFeeds, InfoWindowShowsCleanTextOfTodaysFeeds) {
  novti_test::HttpServer server;
  ServeAndStart(server, {"feed_news_cdata_utf8.xml", "feed_wordpress_content.xml",
                         "feed_podcast_emoji.xml", "feed_static_double_escaped.xml"});
  ASSERT_EQ(server.Requests().size(), 4u);
  ASSERT_EQ(availablefeeds, 8);

  const Shown want[] = {
      {"World News - The Daily Globe",
       "\"We won't back down,\" strikers say",
       {"The union's leader spoke for an hour.", "Talks resume on Monday - or not at all..."}},
      {"World News - The Daily Globe",
       "Germany's DAX closes at a record",
       {"Shares rose 1.2 % to 19,500 points. Analysts expect more."}},
      {"Caf\xC3\xA9 & Co",
       "It's Rhubarb Season - Here's My \"Lazy\" Crumble",
       {"It's here at last.", "You'll need:", "500 g rhubarb", "100 g sugar",
        "The oven does the rest.", "Out of the oven it goes - enjoy!"}},
      {"Caf\xC3\xA9 & Co",
       "Five tips for 'proper' custard",
       {"Tip one", "Don't rush it ... really."}},
      {"Kitchen Talk", "LIVE: Ask us anything", {"Questions from you and answers from us"}},
      {"Kitchen Talk", "Episode 12 - Bread", {"Flour, water, time.", "That's all"}},
      {"Notes & Numbers",
       "Germany's DAX & the euro",
       {"Markets - up again...", "\"A good week,\" said one trader."}},
      {"Notes & Numbers", "Caf\xC3\xA9 prices rise by 5 EUR", {"Coffee & cake - dearer."}},
  };
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE("item " + std::to_string(i));
    ASSERT_EQ(TextAt(620, 26, "13"), std::to_string(i + 1) + "/8");
    Shown got = Current();
    EXPECT_EQ(got.source, want[i].source);
    EXPECT_EQ(got.title, want[i].title);
    EXPECT_EQ(got.lines, want[i].lines);
    ExpectReadable(got.source);
    ExpectReadable(got.title);
    for (const std::string &line : got.lines) ExpectReadable(line);
    rx::Key(RKEY_VolUp);
  }
}

// Every item of the feeds that the old walk broke shows its own title and
// its own whole text, and the feed's own name.
TEST_F(ReadableFeeds, EveryItemShowsItsOwnTitleAndText) {
  novti_test::HttpServer server;
  ServeAndStart(server, novti_test::WholeItemFixtures());
  const auto &want = novti_test::WholeItems();
  ASSERT_EQ(server.Requests().size(), novti_test::WholeItemFixtures().size());
  ASSERT_EQ(availablefeeds, static_cast<int32_t>(want.size()));
  const std::string total = "/" + std::to_string(want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(want[i].fixture + ", item " + std::to_string(i));
    ASSERT_EQ(TextAt(620, 26, "13"), std::to_string(i + 1) + total);
    Shown got = Current();
    EXPECT_EQ(got.source, want[i].source);
    EXPECT_EQ(got.title, want[i].title);
    EXPECT_EQ(got.lines, novti_test::TextLines(want[i].text));
    rx::Key(RKEY_VolUp);
  }
}

}  // namespace
