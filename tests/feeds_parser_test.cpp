// feeds_parser_test.cpp - the parse half of RSStoArray on small feeds: the
// feed formats, CDATA, the channel name, the time-to-live, the item walk
// and its limits, and bad input (the encodings: feeds_encoding_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "feeds/feeds.h"
#include "receiver/receiver.h"
#include "tests/feeds_support.h"

namespace {

using feeds_test::Fixture;
using feeds_test::Rss;
using feeds_test::Titles;
using Strings = std::vector<std::string>;

class Parser : public feeds_test::FeedsTest {};

TEST_F(Parser, Rss2WithIndentedLinesCdataAndEntities) {
  // CR LF line ends and four blanks of indentation after each tag: the
  // CDATA sections follow their tags directly once these are taken out.
  ASSERT_EQ(Parse(Fixture("feed_rss2.xml")), 1);
  ASSERT_EQ(availablefeeds, 3);
  EXPECT_EQ(Titles(), (Strings{"First headline", "Second bold & more", "Third & last - done"}));
  EXPECT_STREQ(Feed[0].text, "The first text.");
  EXPECT_STREQ(Feed[1].text, "Second text\n with a break");
  // Mini-XML decodes the references, so the tags they spelled are tags by
  // the time cleanXML sees them; the typographic marks become '"'.
  EXPECT_STREQ(Feed[2].text, "shown \"quoted\" \"low\"");
  for (int i = 0; i < 3; i++) EXPECT_STREQ(Feed[i].source, "Example News");
  EXPECT_EQ(defaultttl, 30);
  EXPECT_EQ(updatedurationtime, 30);
}

TEST_F(Parser, RdfItemsBesideTheChannel) {
  ASSERT_EQ(Parse(Fixture("feed_rdf.xml")), 1);
  EXPECT_EQ(Titles(), (Strings{"RDF one", "RDF two"}));
  EXPECT_STREQ(Feed[1].text, "Text two");
  EXPECT_STREQ(Feed[0].source, "RDF News");
  EXPECT_EQ(LastParse(nullptr), PARSE_RDF);
}

// [SECTION] Atom

TEST_F(Parser, AtomEntries) {
  ASSERT_EQ(Parse(Fixture("feed_atom.xml")), 1);
  EXPECT_EQ(LastParse(nullptr), PARSE_ATOM);
  EXPECT_EQ(Titles(), (Strings{"Plain text entry", "Escaped html", "CDATA html", "XHTML entry",
                               "Summary only", "Video", "Last one"}));
  const char *texts[] = {"Tom & Jerry",        "First bold words",
                         "In a CDATA section", "Markup kept & cleaned\n second line",
                         "Just the summary",   "Summary instead of the video",
                         "Last text"};
  for (int i = 0; i < 7; i++) EXPECT_STREQ(Feed[i].text, texts[i]) << i;
  // The name is cleaned like a title: "&amp;amp;" is "&amp;" once Mini-XML
  // has read it, and "&" once cleaned.
  for (int i = 0; i < 7; i++) EXPECT_STREQ(Feed[i].source, "Code & Clips");
  EXPECT_EQ(count, 7) << "the entries without a title or a text are not counted";
}

TEST_F(Parser, AtomFeedName) {
  struct {
    const char *name;
    std::string head;  // between <feed> and the entry
    std::string entryExtra;
    std::string source;
  } cases[] = {
      {"the first title before the entries", "<title>First</title><title>Second</title>", "",
       "First"},
      {"an empty title gives the address", "<title></title>", "", "http://feeds.test/f.xml"},
      {"a title of blanks and tags gives the address",
       "<title type=\"html\">&lt;b&gt; &lt;/b&gt;"
       "</title>",
       "", "http://feeds.test/f.xml"},
      {"a title after the first entry is not the feed's", "", "", "http://feeds.test/f.xml"},
      {"xhtml title",
       "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<b>Bold</b> name</div></title>",
       "", "Bold name"},
      {"a CDATA title", "<title type=\"html\"><![CDATA[A <i>B</i>]]></title>", "", "A B"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ASSERT_EQ(Parse("<feed xmlns=\"http://www.w3.org/2005/Atom\">" + c.head +
                    "<entry><title>T</title><summary>s</summary></entry>"
                    "<title>After</title><entry><title>U</title><summary>t</summary></entry>"
                    "</feed>"),
              1);
    ASSERT_EQ(availablefeeds, 2);
    EXPECT_EQ(std::string(Feed[0].source), c.source);
    EXPECT_EQ(std::string(Feed[1].source), c.source);
  }
}

TEST_F(Parser, AtomLimitsPerFeedAndStore) {
  // Forty entries: the first thirty in a full search.
  ASSERT_EQ(Parse(feeds_test::Atom("Forty", 40)), 1);
  ASSERT_EQ(availablefeeds, 30);
  EXPECT_STREQ(Feed[29].title, "Entry 30");
  EXPECT_STREQ(Feed[29].text, "Text of Entry 30");
  EXPECT_STREQ(Feed[29].source, "Forty");

  // An update search stores only the new ones among the first thirty.
  CopyNewsSignatures();
  availablefeeds = 0;
  ASSERT_EQ(Parse(feeds_test::Atom("Forty", 40), 1), 1);
  EXPECT_EQ(availablefeeds, 0);
  std::string mixed = feeds_test::Atom("Forty", 40);
  for (const char *n : {"10", "20", "30", "40"}) {
    size_t at = mixed.find(std::string("<title>Entry ") + n + "<");
    mixed.replace(at + 7, 5, "Fresh");
  }
  ASSERT_EQ(Parse(mixed, 1), 1);
  EXPECT_EQ(Titles(), (Strings{"Fresh 10", "Fresh 20", "Fresh 30"}));

  // A store filled to 290 takes ten more.
  availablefeeds = 290;
  ASSERT_EQ(Parse(feeds_test::Atom("Late", 40, "Late")), 1);
  EXPECT_EQ(availablefeeds, 300);
  EXPECT_STREQ(Feed[299].title, "Late 10");
  ASSERT_EQ(Parse(feeds_test::Atom("Full", 3)), 1);
  EXPECT_EQ(availablefeeds, 300);
}

TEST_F(Parser, CdataSections) {
  const std::string head = "<rss><channel><title>C</title><description>c</description><item>";
  struct {
    const char *name;
    std::string item;
    std::string title, text;
  } cases[] = {
      {"title and text as CDATA come out whole",
       "<title><![CDATA[Rock & <Roll>]]></title><description><![CDATA[a <b>b</b> c]]>"
       "</description>",
       "Rock &", "a b c"},
      {"a CDATA text ending in brackets keeps them",
       "<title>T</title><description>"
       "<![CDATA[x]]]]></description>",
       "T", "x]]"},
      {"a CDATA section indented on a line of its own",
       "<title>T</title><description>\n  "
       "<![CDATA[shown]]></description>",
       "T", "shown"},
      {"after tabs, CR and LF",
       "<title>\r\n\t<![CDATA[Title]]>\n</title><description>\t \r\n "
       "<![CDATA[shown]]></description>",
       "Title", "shown"},
      {"text before the CDATA stays the text",
       "<title>T</title><description>x <![CDATA[hidden]]></description>", "T", "x"},
      {"white space before another element stays the text",
       "<title>T</title><description>\n  <b>bold</b></description>", "T", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    availablefeeds = 0;
    ASSERT_EQ(Parse(head + c.item + "</item></channel></rss>"), 1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].title), c.title);
    EXPECT_EQ(std::string(Feed[0].text), c.text);
  }
}

TEST_F(Parser, ContentEncodedAnywhereRulesEveryItem) {
  ASSERT_EQ(Parse(Fixture("feed_content_encoded.xml")), 1);
  EXPECT_EQ(Titles(), (Strings{"Full one", "Full two"}));
  EXPECT_STREQ(Feed[0].text, "Full text one");
  EXPECT_STREQ(Feed[1].text, "Full text two");

  // An item without content:encoded takes the next item's, and that item
  // is passed over: the walk goes on from the element found last.
  availablefeeds = 0;
  ASSERT_EQ(Parse("<rss><channel><title>W</title>"
                  "<item><title>A</title><description>dA</description>"
                  "<content:encoded>cA</content:encoded></item>"
                  "<item><title>B</title><description>dB</description></item>"
                  "<item><title>C</title><content:encoded>cC</content:encoded></item>"
                  "</channel></rss>"),
            1);
  EXPECT_EQ(Titles(), (Strings{"A", "B"}));
  EXPECT_STREQ(Feed[1].text, "cC");
}

TEST_F(Parser, ItemWalk) {
  const std::string head =
      "<rss><channel><title>W</title><description>c</description><description>c</description>";
  struct {
    const char *name;
    std::string items;
    Strings titles;
    int looked;  // items counted towards the 30
  } cases[] = {
      {"an item without title takes the next one's",
       "<item><description>d1</description></item>"
       "<item><title>T2</title><description>d2</description></item>",
       {"T2"},
       1},
      {"a title without text skips its item",
       "<item><title></title><description>d1</description></item>"
       "<item><title>T2</title><description>d2</description></item>",
       {"T2"},
       1},
      {"a text without text skips its item",
       "<item><title>T1</title><description/></item>"
       "<item><title>T2</title><description>d2</description></item>",
       {"T2"},
       1},
      {"no text after the last title ends the walk",
       "<item><title>T1</title><description>d1</description></item>"
       "<item><title>T2</title></item>",
       {"T1"},
       1},
      {"no items", "", {}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    availablefeeds = 0;
    ResetState();
    ASSERT_EQ(Parse(head + c.items + "</channel></rss>"), 1);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(count, c.looked) << "isNew is asked once per complete item";
  }
}

TEST_F(Parser, ChannelName) {
  struct {
    const char *name;
    std::string channel;
    std::string source;
  } cases[] = {
      {"channel title", "<title>Daily</title>", "Daily"},
      {"empty channel title gives the address", "<title></title>", "http://feeds.test/f.xml"},
      {"CDATA channel title without its wrapper", "<title><![CDATA[Daily & Co]]></title>",
       "Daily & Co"},
      {"the name is cleaned like a title", "<title>Caf\xC3\xA9 &amp;amp; Co</title>",
       "Caf\xE9 & Co"},
      {"a dash in raw UTF-8", "<title>World News \xE2\x80\x93 The Daily Globe</title>",
       "World News - The Daily Globe"},
      {"markup in CDATA, indented", "<title>\n  <![CDATA[<b>Daily</b>\n Co]]></title>", "Daily Co"},
      {"nothing left gives the address", "<title> \xF0\x9F\x94\xB4 &amp;#1; </title>",
       "http://feeds.test/f.xml"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    availablefeeds = 0;
    ASSERT_EQ(Parse("<rss><channel>" + c.channel +
                    "<description>x</description><item><title>T</title>"
                    "<description>d</description></item></channel></rss>"),
              1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].source), c.source);
  }

  // Without any channel element the address names the items.
  availablefeeds = 0;
  ASSERT_EQ(Parse("<feed><item><title>T</title><description>a</description></item>"
                  "<item><title>U</title><description>b</description></item></feed>",
                  0, "http://x.test/n.xml"),
            1);
  ASSERT_EQ(availablefeeds, 2);
  EXPECT_STREQ(Feed[1].source, "http://x.test/n.xml");
}

TEST_F(Parser, TimeToLive) {
  struct {
    std::string ttl;
    int updateduration;
    int expectTtl, expectInterval;
  } cases[] = {
      {"<ttl>60</ttl>", 7, 60, 0},  // not below the default: nothing changes
      {"<ttl>5</ttl>", 7, 5, 5},        {"<ttl>1</ttl>", 7, 1, 1},
      {"<ttl>0</ttl>", 7, 60, 0},                                        // below 1: nothing changes
      {"<ttl>-5</ttl>", 7, 60, 0},      {"<ttl>0x1e</ttl>", 7, 30, 30},  // base 0: hexadecimal
      {"<ttl>010</ttl>", 7, 8, 8},       // a leading zero reads octal
      {"<ttl> 15min</ttl>", 7, 15, 15},  // blanks before, letters after
      {"<ttl>soon</ttl>", 7, 60, 0},     // no digits read as 0
      {"<ttl>5</ttl>", 3, 5, 77},        // a fixed interval stays
      {"<ttl></ttl>", 7, 60, 0},         // no text changes nothing
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ttl + " updateduration " + std::to_string(c.updateduration));
    ResetState();
    updateduration = c.updateduration;
    updatedurationtime = c.updateduration == 7 ? 0 : 77;
    ASSERT_EQ(Parse(Rss("T", 1, "Item", 1, c.ttl)), 1);
    EXPECT_EQ(defaultttl, c.expectTtl);
    EXPECT_EQ(updatedurationtime, c.expectInterval);
  }
}

TEST_F(Parser, LimitsPerFeedAndStore) {
  // Forty items: the first thirty in a full search.
  ASSERT_EQ(Parse(Rss("Forty", 40)), 1);
  ASSERT_EQ(availablefeeds, 30);
  EXPECT_STREQ(Feed[29].title, "Item 30");
  EXPECT_EQ(count, 30);

  // An update search stores only the new ones among those first thirty.
  CopyNewsSignatures();
  availablefeeds = 0;
  ASSERT_EQ(Parse(Rss("Forty", 5), 1), 1);
  EXPECT_EQ(availablefeeds, 0);
  std::string mixed = Rss("Mixed", 0);
  mixed.resize(mixed.find("</channel>"));
  for (int i = 1; i <= 40; i++) {
    std::string n = std::to_string(i);
    std::string title = i % 10 == 0 ? "Fresh " + n : "Item " + n;
    mixed +=
        "<item><title>" + title + "</title><description>Text of " + title + "</description></item>";
  }
  mixed += "</channel></rss>";
  ASSERT_EQ(Parse(mixed, 1), 1);
  EXPECT_EQ(Titles(), (Strings{"Fresh 10", "Fresh 20", "Fresh 30"}));

  // A store filled to 290 takes ten more.
  availablefeeds = 290;
  ASSERT_EQ(Parse(Rss("Late", 40, "Late")), 1);
  EXPECT_EQ(availablefeeds, 300);
  EXPECT_STREQ(Feed[290].title, "Late 1");
  EXPECT_STREQ(Feed[299].title, "Late 10");

  // A full store takes nothing, and the feed still counts as parsed.
  ASSERT_EQ(Parse(Rss("Full", 3, "More")), 1);
  EXPECT_EQ(availablefeeds, 300);
}

TEST_F(Parser, NotAFeed) {
  // Only the channel's <description> and no content:encoded.
  EXPECT_EQ(Parse("<rss><channel><title>T</title><description>only</description>"
                  "<item><title>A</title><summary>s</summary></item></channel></rss>"),
            0);
  EXPECT_EQ(Parse(Fixture("feed_html_page.html")), 0);
  EXPECT_EQ(Parse(""), 0);
  EXPECT_EQ(LastParse(nullptr), PARSE_NOTAFEED);
  // "<feed" without "<entry", and the words without an Atom feed element.
  EXPECT_EQ(Parse("<feed><title>F</title><item><title>A</title></item></feed>"), 0);
  EXPECT_EQ(LastParse(nullptr), PARSE_NOTAFEED);
  EXPECT_EQ(Parse("<feeds><entry><title>A</title><summary>s</summary></entry></feeds>"), 0);
  EXPECT_EQ(LastParse(nullptr), PARSE_NOTAFEED);
  EXPECT_EQ(Parse("<feed><entry><title>A</title><summary>s</summary></entry>"), 0);
  EXPECT_EQ(LastParse(nullptr), PARSE_BADXML);
  EXPECT_EQ(availablefeeds, 0);

  // An RSS feed that names an Atom feed is read as RSS.
  ASSERT_EQ(Parse(Rss("R", 2, "Item", 1, "<atom:link href=\"<feed\" rel=\"self\"/><entry/>")), 1);
  EXPECT_EQ(LastParse(nullptr), PARSE_RSS);
  EXPECT_EQ(availablefeeds, 2);
}

TEST_F(Parser, LeadingBlankLineAndComment) {
  ASSERT_EQ(Parse(Fixture("feed_leading_comment.xml")), 1);
  EXPECT_EQ(Titles(), (Strings{"After the comment", "Second"}));
  EXPECT_STREQ(Feed[0].source, "Leading");
  ASSERT_EQ(Parse("\n\t <rss><channel><title>B</title><item><title>x</title><description>a"
                  "</description><description>b</description></item></channel></rss>"),
            1);
  EXPECT_STREQ(Feed[2].title, "x");
}

TEST_F(Parser, ParserComplaintsGoToTheJournal) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Parse("<rss><channel><title>A & B</title><description>a</description>"
                  "<description>b</description></channel></rss>"),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  bool journaled = false;
  for (const auto &line : rx::Journal())
    journaled |= line.find("feed parser:") != std::string::npos;
  EXPECT_TRUE(journaled);
}

TEST_F(Parser, BadInput) {
  const std::string good = Rss("Good", 2);
  std::string deep = "<rss><channel><title>D</title><description>c</description>";
  for (int i = 0; i < 100000; i++) deep += "<ab>";
  std::string deepClosed = deep;
  for (int i = 0; i < 100000; i++) deepClosed += "</ab>";
  deepClosed += "<item><title>T</title><description>d</description></item></channel></rss>";
  struct {
    const char *name;
    std::string text;
    int result;
    int items;
  } cases[] = {
      {"cut off in a tag", good.substr(0, good.find("Item 2") + 3), 0, 0},
      {"cut off after the items, without the closing tags", good.substr(0, good.find("</channel>")),
       0, 0},
      {"only the root's closing tag missing, without a declaration",
       good.substr(good.find("<rss"), good.find("</rss>") - good.find("<rss")), 0, 0},
      {"the root's closing tag missing under a declaration", good.substr(0, good.find("</rss>")), 0,
       0},
      {"bytes that are not UTF-8 in broken XML",
       "<rss><channel><title>T\xFF</title><description>a</description><description>b"
       "</description></channel>",
       0, 0},
      {"an entity Mini-XML does not know",
       "<rss><channel><title>&bogus;</title><description>a</description><description>b"
       "</description></channel></rss>",
       0, 0},
      {"a bare ampersand",
       "<rss><channel><title>A & B</title><description>a</description><description>b"
       "</description></channel></rss>",
       0, 0},
      {"deep nesting left open", deep, 0, 0},
      {"deep nesting closed", deepClosed, 1, 1},
      {"a byte-order mark in the middle, at the very end",
       "<rss><channel><title>T</title><description>a</description><description>b"
       "</description>\xFF\xFE"
       "b",
       0, 0},
      {"the big-endian mark, at the very end",
       "<rss><channel><title>T</title><description>a</description><description>b"
       "</description>\xFE\xFF"
       "b",
       0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    EXPECT_EQ(Parse(c.text), c.result);
    EXPECT_EQ(availablefeeds, c.items);
  }
}

TEST_F(Parser, NoMemoryForTheWorkingTexts) {
  // The text is freed on every path, also when the working texts cannot be
  // had (the fixture's tear-down checks the heap).
  std::string text = Rss("T", 2);
  char *buf = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
  rx::FailAllocations(1);
  EXPECT_EQ(ParseFeed(buf, static_cast<uint32_t>(text.size()), "u", 0), 0);
  EXPECT_EQ(availablefeeds, 0);
}

}  // namespace
