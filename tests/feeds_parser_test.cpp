// feeds_parser_test.cpp - the parse half of RSStoArray on small feeds: the
// feed formats, CDATA, the channel name, the time-to-live, the item walk
// and its limits, and bad input (the encodings: feeds_encoding_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/feeds_support.h"

namespace {

using feeds_test::Fixture;
using feeds_test::Rss;
using feeds_test::Titles;
using Strings = std::vector<std::string>;

// Adds nothing to FeedsTest; the name only groups these tests. Parse appends to the global store:
// new items go to Feed from availablefeeds on, and count, newslist, defaultttl and
// updatedurationtime carry over to the next call. A test that parses more than once must therefore
// call ResetState, set availablefeeds back, or reckon with the items already there.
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
  // Both values change together only while updateduration is 7; TimeToLive below shows that with 3
  // the interval stays as it was while defaultttl still moves.
  EXPECT_EQ(defaultttl, 30);
  EXPECT_EQ(updatedurationtime, 30);
}

// In RDF the items are siblings of the channel, not its children. The item walk must not stop at
// the channel's end, and the channel's title still has to reach items that stand outside it.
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
  // An entry without a title takes its text's first line; one with a title
  // and no text is stored with an empty text; nothing comes from another
  // entry (the title inside the seventh entry's source is not its own).
  EXPECT_EQ(Titles(), (Strings{"Plain text entry", "Escaped html", "CDATA html", "XHTML entry",
                               "Summary only", "Video", "An entry without a title of its own",
                               "No text at all", "Not for the entry before", "Last one"}));
  const char *texts[] = {"Tom & Jerry",
                         "First bold words",
                         "In a CDATA section",
                         "Markup kept & cleaned\n second line",
                         "Just the summary",
                         "Summary instead of the video",
                         "An entry without a title of its own",
                         "",
                         "Not for the entry before",
                         "Last text"};
  for (int i = 0; i < 10; i++) EXPECT_STREQ(Feed[i].text, texts[i]) << i;
  // The name is cleaned like a title: "&amp;amp;" is "&amp;" once Mini-XML
  // has read it, and "&" once cleaned.
  for (int i = 0; i < 10; i++) EXPECT_STREQ(Feed[i].source, "Code & Clips");
  // isNew raises count once for an item whose signature is not in the copy, so after a single
  // parse count tells how many entries were looked at. The title-only entry and the one with only
  // a text are among the ten.
  EXPECT_EQ(count, 10);
}

// The name is the first title that is a direct child of the feed, and that title decides even when
// it cleans to nothing: with an empty first title the address is used, although "After" follows
// later in the same document.
TEST_F(Parser, AtomFeedName) {
  struct {
    const char *name;
    std::string head;  // between <feed> and the entry
    std::string source;
  } cases[] = {
      {"the first title of the feed", "<title>First</title><title>Second</title>", "First"},
      {"an empty title gives the address", "<title></title>", "http://feeds.test/f.xml"},
      {"a title of blanks and tags gives the address",
       "<title type=\"html\">&lt;b&gt; &lt;/b&gt;"
       "</title>",
       "http://feeds.test/f.xml"},
      {"a title of the feed after its first entry is its name", "", "After"},
      {"a title deeper inside the feed is not", "<author><title>Deep</title></author>", "After"},
      {"xhtml title",
       "<title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "<b>Bold</b> name</div></title>",
       "Bold name"},
      {"a CDATA title", "<title type=\"html\"><![CDATA[A <i>B</i>]]></title>", "A B"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    // "After" stands between the two entries on purpose. In the cases without an earlier title of
    // the feed's own, the first entry must carry it too, so the name cannot simply be picked up as
    // the walk passes: it has to hold for entries that come before it in the text.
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

// Atom's text constructs of every type and Atom 0.3's modes, and the
// order in which an entry's text is chosen.
TEST_F(Parser, AtomTextsAndModes) {
  const std::string xhtml = "<div xmlns=\"http://www.w3.org/1999/xhtml\">";
  struct {
    const char *name;
    std::string entry;  // inside <entry>
    std::string title, text;
  } cases[] = {
      {"Atom 0.3 xhtml in xml mode",
       "<title>X</title><content type=\"application/xhtml+xml\" mode=\"xml\">" + xhtml +
           "<p>One <b>two</b></p><p>Three</p></div></content>",
       "X", "One two\n Three"},
      {"Atom 0.3 html in escaped mode",
       "<title>E</title><content type=\"text/html\" mode=\"escaped\">&lt;p&gt;Esc&lt;i&gt;aped"
       "&lt;/i&gt;&lt;/p&gt;</content>",
       "E", "Escaped"},
      {"base64 counts as no text",
       "<title>B</title><content type=\"text/html\" mode=\"base64\">PGI+SGk8L2I+</content>"
       "<summary>Plain</summary>",
       "B", "Plain"},
      {"a base64 title counts as none", "<title mode=\"base64\">SGk=</title><summary>S</summary>",
       "S", "S"},
      {"a video's media group",
       "<title>Clip</title><media:group><media:title>x</media:title>"
       "<media:description>Watch this.</media:description></media:group>",
       "Clip", "Watch this."},
      {"a media description of its own",
       "<title>Clip</title><media:description>Or this.</media:description>", "Clip", "Or this."},
      {"content that cleans to nothing gives the summary",
       "<title>I</title><content type=\"html\">&lt;img src=\"x.jpg\"/&gt;</content>"
       "<summary>Sum</summary>",
       "I", "Sum"},
      {"content before summary wherever they stand",
       "<summary>S</summary><title>O</title><content>C</content>", "O", "C"},
      {"summary before the media descriptions",
       "<media:description>M</media:description><media:group><media:description>G"
       "</media:description></media:group><summary>S</summary><title>O</title>",
       "O", "S"},
      {"the media group before a media description",
       "<media:description>M</media:description><media:group><media:description>G"
       "</media:description></media:group><title>O</title>",
       "O", "G"},
      {"a CDATA section inside xhtml is its text, without a stray end",
       "<title>C</title><content type=\"xhtml\">" + xhtml +
           "<p><![CDATA[a <b> & c]]></p><p>next</p></div></content>",
       "C", "a <b> & c\n next"},
      {"a title alone", "<title>Only a title</title><link href=\"x\"/>", "Only a title", ""},
      {"a text alone gives the title its first line",
       "<content type=\"html\">&lt;p&gt;First&lt;/p&gt;&lt;p&gt;Second&lt;/p&gt;</content>",
       "First", "First\n Second"},
  };
  // Together the cases fix the order of the sources for a text: content, then summary, then the
  // description in media:group, then a media:description of the entry itself. A source in base64
  // mode, or one that cleans to nothing, is passed over and the next is tried, so the image-only
  // content yields "Sum".
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ASSERT_EQ(Parse("<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                    "xmlns:media=\"http://search.yahoo.com/mrss/\"><title>F</title><entry>" +
                    c.entry + "</entry></feed>"),
              1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].title), c.title);
    EXPECT_EQ(std::string(Feed[0].text), c.text);
  }

  // An entry inside another is not one of the feed's; one without title
  // and text is passed without counting.
  ResetState();
  ASSERT_EQ(Parse("<feed><entry><title>Outer</title><summary>o</summary><entry><title>Inner"
                  "</title><summary>i</summary></entry></entry><entry><id>1</id></entry>"
                  "<entry><title>Next</title></entry></feed>"),
            1);
  EXPECT_EQ(Titles(), (Strings{"Outer", "Next"}));
  EXPECT_STREQ(Feed[0].text, "o");
  // Of the four entries in the text, Inner is left out because it is nested and the one with only
  // an id because it has nothing to show. Outer and Next remain, and only these two are recorded
  // by isNew.
  EXPECT_EQ(count, 2);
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
  // Only the thirty entries looked at were recorded, so numbers 31 to 40 are still unknown after
  // the copy. That the update search stores nothing shows that the limit counts the entries looked
  // at, not those stored; otherwise ten would turn up here.
  availablefeeds = 0;
  ASSERT_EQ(Parse(feeds_test::Atom("Forty", 40), 1), 1);
  EXPECT_EQ(availablefeeds, 0);
  std::string mixed = feeds_test::Atom("Forty", 40);
  for (const char *n : {"10", "20", "30", "40"}) {
    // The "<" after the number makes the match end with the title. at + 7 steps over "<title>" and
    // the 5 covers "Entry", which "Fresh" replaces at equal length. The letters' sum drops from
    // 530 to 504, so the title signature differs although the entry's text is untouched.
    size_t at = mixed.find(std::string("<title>Entry ") + n + "<");
    mixed.replace(at + 7, 5, "Fresh");
  }
  ASSERT_EQ(Parse(mixed, 1), 1);
  EXPECT_EQ(Titles(), (Strings{"Fresh 10", "Fresh 20", "Fresh 30"}));

  // A store filled to 290 takes ten more.
  availablefeeds = 290;
  // Here the store's end is reached before the thirty of a feed: 300 - 290 leaves room for ten of
  // the forty entries. Only availablefeeds was moved, which is enough, since new items are placed
  // by that number alone.
  ASSERT_EQ(Parse(feeds_test::Atom("Late", 40, "Late")), 1);
  EXPECT_EQ(availablefeeds, 300);
  EXPECT_STREQ(Feed[299].title, "Late 10");
  ASSERT_EQ(Parse(feeds_test::Atom("Full", 3)), 1);
  EXPECT_EQ(availablefeeds, 300);
}

// The text of an element is its whole content in document order: text
// runs, CDATA sections without their wrapper, child elements as markup;
// then it is cleaned as HTML.
TEST_F(Parser, TheWholeOfAnElement) {
  // Forty words make 10 * 6 + 30 * 7 = 270 characters on one line. Mini-XML's own save functions
  // wrap long lines by default, and a break added that way would show up in the cleaned text. The
  // expected text only loses the last blank.
  std::string words;
  for (int i = 0; i < 40; i++) words += "word" + std::to_string(i) + " ";
  // "deep" inside n elements.
  auto nested = [](int n) {
    std::string opens, closes;
    for (int i = 0; i < n; i++) opens += "<ab>", closes += "</ab>";
    return opens + "deep" + closes;
  };
  const std::string deep = nested(2000);
  struct {
    const char *name;
    std::string content;  // of the description
    std::string text;
  } cases[] = {
      {"markup as the first child", "<p>Hello <b>world</b></p>", "Hello world"},
      {"text around a CDATA section", "Breaking: <![CDATA[<b>Big News</b>]]> today",
       "Breaking: Big News today"},
      {"two CDATA sections", "<![CDATA[One]]> and <![CDATA[<i>two</i>]]>", "One and two"},
      {"a CDATA section inside a child element is text", "<p><![CDATA[a <b> & c]]></p><p>next</p>",
       "a <b> & c\n next"},
      {"text that inline markup escaped stays visible", "<p>x &lt;b&gt; y &amp; z</p>",
       "x <b> y & z"},
      {"escaped markup of the element itself is markup", "&lt;p&gt;x&lt;/p&gt;&lt;p&gt;y&lt;/p&gt;",
       "x\n y"},
      {"comments go", "One <!-- not shown --> two <b>three<!-- nor this --></b>", "One two three"},
      {"a processing instruction goes", "a<?php echo 1; ?>b", "ab"},
      {"attribute values cannot end their tag",
       "<a title=\"a &gt; b &quot;q&quot; &lt;c\" href=\"x\">link</a> text", "link text"},
      {"siblings and their ends in order", "<div><p>a</p><p>b</p></div><p>c</p>", "a\n b\n c"},
      {"a prefixed element is a tag", "<xhtml:p>x</xhtml:p>", "x"},
      {"long markup gets no line break of its own", "<p>" + words + "</p>",
       words.substr(0, words.size() - 1)},
      {"deep nesting", deep, "deep"},
  };
  // The place of a reference or CDATA section decides what it means. Directly in the description,
  // "&lt;p&gt;" is a tag once decoded and is cleaned away. Inside a child element, "&lt;b&gt;" is
  // that element's text, so it must reach cleanXML still escaped and comes out as a visible "<b>".
  // A change to the join has to keep these two apart.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ASSERT_EQ(Parse("<rss><channel><title>W</title><item><title>T</title><description>" +
                    c.content + "</description></item></channel></rss>"),
              1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].text), c.text);
  }

  // Titles and the channel's name are read whole too.
  ResetState();
  ASSERT_EQ(Parse("<rss><channel><title>Daily <b>News</b><![CDATA[ & more]]></title><item><title>"
                  "A <i>big</i> day</title></item></channel></rss>"),
            1);
  ASSERT_EQ(availablefeeds, 1);
  EXPECT_STREQ(Feed[0].title, "A big day");
  EXPECT_STREQ(Feed[0].source, "Daily News & more");

  // The joined markup is converted and cut to the store's size before it
  // is cleaned, as a text of one part is.
  std::string many;
  // The thousand pieces take 29 bytes each plus the digits of the number, 31890 bytes in all, so
  // about a third gets through the cut at 10239. All of it is ASCII, so the conversion does not
  // move the place of the cut.
  for (int i = 0; i < 1000; i++) many += "<b>word number " + std::to_string(i) + "</b> and more ";
  ResetState();
  ASSERT_EQ(Parse("<rss><channel><title>W</title><item><title>T</title><description>" + many +
                  "</description></item></channel></rss>"),
            1);
  ASSERT_EQ(availablefeeds, 1);
  std::vector<char> want(10240);
  // The expected text is built by the same cleanXML from the first 10239 bytes; the buffer has one
  // byte more for the ending NUL. Cleaning first and cutting afterwards would keep more words,
  // because the tags would no longer use up room.
  cleanXML(want.data(), many.substr(0, 10239).c_str());
  EXPECT_STREQ(Feed[0].text, want.data());
  // Without this the comparison above would also pass if both texts came out empty.
  EXPECT_GT(strlen(Feed[0].text), 3000u);

  // Nesting far deeper than the join holds is written without recursion
  // and cut like any long text: nothing of it is left to show.
  ResetState();
  ASSERT_EQ(Parse("<rss><channel><title>W</title><item><title>T</title><description>" +
                  nested(100000) + "</description></item></channel></rss>"),
            1);
  ASSERT_EQ(availablefeeds, 1);
  // The item is stored although its text is gone, because its title "T" alone is enough to keep
  // it.
  EXPECT_STREQ(Feed[0].text, "");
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
      {"text before a CDATA section joins it",
       "<title>T</title><description>x <![CDATA[shown]]></description>", "T", "x shown"},
      {"white space before another element joins it",
       "<title>T</title><description>\n  <b>bold</b></description>", "T", "bold"},
  };
  // A section directly in the title or description is HTML once its wrapper is off, so "<Roll>"
  // goes as a tag and "Rock &" is left, without the blank before it. For "x]]]]>" the section ends
  // at the first "]]>", which leaves "x]]" as its content.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting this number alone puts the item of each case into Feed[0]; the signatures and
    // count of the earlier cases stay, which does no harm as they are not checked here.
    availablefeeds = 0;
    ASSERT_EQ(Parse(head + c.item + "</item></channel></rss>"), 1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].title), c.title);
    EXPECT_EQ(std::string(Feed[0].text), c.text);
  }
}

// Each item reads its own direct children, in any order, the first of
// each name; an item takes nothing from another.
TEST_F(Parser, EachItemReadsItsOwnChildren) {
  const std::string head = "<rss><channel><title>W</title>";
  // Longer than the 255 characters of a title but far below the limit of a text, so one
  // description gives both a cut title and a whole text.
  const std::string x300(300, 'x');
  struct {
    const char *name;
    std::string items;
    Strings titles, texts;
    int looked;  // items counted towards the 30, each tested with isNew
  } cases[] = {
      {"an item without a description is stored with an empty text",
       "<item><title>Head A</title></item>"
       "<item><title>Head B</title><description>Text B</description></item>",
       {"Head A", "Head B"},
       {"", "Text B"},
       2},
      {"the description before the title",
       "<item><description>Text</description><title>Head</title></item>",
       {"Head"},
       {"Text"},
       1},
      {"an item without a title takes its text's first line",
       "<item><description>First line&lt;br&gt;Second line</description></item>"
       "<item><title>After</title><description>a</description></item>",
       {"First line", "After"},
       {"First line\n Second line", "a"},
       2},
      {"a title that cleans to nothing counts as none",
       "<item><title>&lt;img src=\"x.jpg\"/&gt;</title><description>Pic text</description></item>",
       {"Pic text"},
       {"Pic text"},
       1},
      {"an item with neither is passed and not counted",
       "<item><link>x</link></item><item><title> </title><description>&lt;img src=\"x\"/&gt;"
       "</description></item><item><title>T</title><description>d</description></item>",
       {"T"},
       {"d"},
       1},
      {"an item whose letters the screen cannot show is passed and not counted",
       "<item><title>\u5317\u4eac\u65b0\u95fb</title><description>\u4eca\u5929 \U0001F6A2"
       "</description></item><item><title>T</title><description>d</description></item>",
       {"T"},
       {"d"},
       1},
      {"content:encoded is each item's own",
       "<item><title>A</title><description>dA</description>"
       "<content:encoded>cA</content:encoded></item>"
       "<item><title>B</title><description>dB</description></item>"
       "<item><title>C</title><content:encoded>cC</content:encoded></item>",
       {"A", "B", "C"},
       {"cA", "dB", "cC"},
       3},
      {"content:encoded without text after cleaning gives the description",
       "<item><title>D</title><content:encoded><![CDATA[<img src=\"x.jpg\"/>]]>"
       "</content:encoded><description>dD</description></item>",
       {"D"},
       {"dD"},
       1},
      {"the first of each name",
       "<item><title>One</title><title>Two</title><description>d1</description>"
       "<description>d2</description></item>",
       {"One"},
       {"d1"},
       1},
      {"an item inside another is not one of the feed's",
       "<item><title>Outer</title><description>o</description>"
       "<item><title>Inner</title><description>i</description></item></item>",
       {"Outer"},
       {"o"},
       1},
      {"items anywhere in the document, in order",
       "<group><item><title>G</title><description>g</description></item></group>"
       "<item><title>H</title><description>h</description></item>",
       {"G", "H"},
       {"g", "h"},
       2},
      {"a title from the text is cut to 255 characters",
       "<item><description>" + x300 + "</description></item>",
       {x300.substr(0, 255)},
       {x300},
       1},
      {"no items", "", {}, {}, 0},
  };
  // content:encoded goes before the description wherever it has something left after cleaning:
  // item A shows "cA", not "dA". With only an image in it, the item falls back to "dD". Comparing
  // the whole lists of titles and texts also catches an item too many or one that took its
  // neighbour's text.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A full reset is needed in this loop, not just an empty store, because count is compared with
    // looked and must start from 0 for each case.
    ResetState();
    ASSERT_EQ(Parse(head + c.items + "</channel></rss>"), 1);
    EXPECT_EQ(Titles(), c.titles);
    Strings texts;
    for (int i = 0; i < availablefeeds; i++) texts.push_back(Feed[i].text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(count, c.looked);
  }
}

// Items left out for having neither title nor text do not count towards
// the 30 of a feed.
TEST_F(Parser, OnlyItemsWithATitleOrTextCountTowardsTheThirty) {
  std::string text = "<rss><channel><title>W</title>";
  // A link-only item goes before each titled one. If those counted as well, the limit of thirty
  // would be used up at I15 and only fifteen items would be stored.
  for (int i = 1; i <= 40; i++) {
    text += "<item><link>l</link></item><item><title>I" + std::to_string(i) + "</title></item>";
  }
  ASSERT_EQ(Parse(text + "</channel></rss>"), 1);
  ASSERT_EQ(availablefeeds, 30);
  EXPECT_STREQ(Feed[29].title, "I30");
}

// isNew sums the title and the text as they are before cleaning: the joined
// text converted and cut; an item whose title comes from its text sums an
// empty title, which counts as 1.
TEST_F(Parser, SignaturesAreTheTextsBeforeCleaning) {
  // The expected sums come from the byte-wise twin with a limit no text here reaches. The texts
  // are also far shorter than the 10239 bytes isNew counts, so both sides sum the whole string.
  auto sum = [](const std::string &s) { return ByteSumPlain(s.c_str(), 0x7FFFFFFF); };
  ASSERT_EQ(Parse(Rss("Simple", 1)), 1);
  EXPECT_EQ(newslist[0].titleSum, sum("Item 1"));
  EXPECT_EQ(newslist[0].textSum, sum("Text of Item 1"));
  ASSERT_EQ(Parse("<rss><channel><title>W</title><item><title>A <b>b</b></title><description>"
                  "x <![CDATA[<i>y</i>]]></description></item><item><description>Only text"
                  "</description></item></channel></rss>"),
            1);
  // There was no reset after the first parse: its item holds record 0 and the two of the second
  // parse follow as records 1 and 2, in newslist as in Feed.
  ASSERT_EQ(count, 3);
  // The child element is part of the sum with its tags. A change in how the markup is joined or
  // converted thus changes the signatures, and known items would be taken for new ones; a change
  // in cleanXML alone would not.
  EXPECT_EQ(newslist[1].titleSum, sum("A <b>b</b>"));
  EXPECT_EQ(newslist[1].textSum, sum("x <i>y</i>"));
  EXPECT_EQ(newslist[2].titleSum, 1);
  EXPECT_EQ(newslist[2].textSum, sum("Only text"));
  EXPECT_STREQ(Feed[2].title, "Only text");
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
      {"the image's title before the channel's",
       "<image><title>Logo</title><url>http://x.test/l.png</url></image><title>Daily</title>",
       "Daily"},
      {"without a title of its own the address, not a headline", "<link>http://x.test/</link>",
       "http://feeds.test/f.xml"},
      {"the first title of the channel", "<title>One</title><title>Two</title>", "One"},
  };
  // Two decodings happen one after the other. Mini-XML turns "&amp;amp;" into "&amp;" and the
  // cleaning turns that into "&"; the bytes C3 A9 become the single byte E9 and the dash E2 80 93
  // becomes "-". In the case with nothing left, the four-byte picture sign and the control
  // character both vanish, so the blanks around them are no name.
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

  // An RDF feed's channel names its items beside it; without a channel the
  // address does.
  for (const auto &[channel, source] : std::vector<std::pair<std::string, std::string>>{
           {"<channel><title>RDF name</title></channel>", "RDF name"},
           {"", "http://x.test/n.xml"}}) {
    SCOPED_TRACE(source);
    ResetState();
    ASSERT_EQ(
        Parse("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" + channel +
                  "<item><title>T</title><description>a</description></item></rdf:RDF>",
              0, "http://x.test/n.xml"),
        1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].source), source);
  }

  // An address that names its feed goes through the feed path's conversion
  // as any name does: UTF-8 written into feed.lst gives ISO 8859-1 letters,
  // as long as the name's field.
  ResetState();
  // The address has 9 + 2 + 7 + 300 = 318 bytes, and 317 once the two bytes of the umlaut are one.
  // The expected name is 17 characters and 238 times 'n', 255 in all. Cutting before converting
  // would leave it one short, so the order of the two steps matters.
  const std::string long255 = "http://gr\xC3\xBCn.test/" + std::string(300, 'n');
  ASSERT_EQ(Parse("<rss><channel><title></title><item><title>T</title></item></channel></rss>", 0,
                  long255.c_str()),
            1);
  ASSERT_EQ(availablefeeds, 1);
  EXPECT_EQ(std::string(Feed[0].source),
            ("http://gr\xFCn.test/" + std::string(300, 'n')).substr(0, 255));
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
  // A value takes effect from 1 up to just below the 60 that defaultttl has after a reset. It is
  // read with the number prefixes of C: 0x1e is 16 + 14 = 30 and 010 is 8. Reading stops at the
  // first character that is no digit, so " 15min" gives 15 and "soon" gives 0, which is below 1
  // and ignored.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ttl + " updateduration " + std::to_string(c.updateduration));
    ResetState();
    updateduration = c.updateduration;
    // 77 is no ttl of the table, so with updateduration 3 an interval that wrongly followed the
    // feed would show as 5. ResetState has to come before these two assignments, or it would undo
    // them.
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
  // The store must be emptied by hand, as the thirty items of the full search would otherwise
  // still be counted in the check below. The five items parsed next repeat the first five of those
  // thirty in title and text, so all of them are known.
  availablefeeds = 0;
  ASSERT_EQ(Parse(Rss("Forty", 5), 1), 1);
  EXPECT_EQ(availablefeeds, 0);
  std::string mixed = Rss("Mixed", 0);
  // A feed without items is cut before its closing tags so that items can be added behind the
  // channel's head; the tags are put back after the loop. Without them the text would be refused
  // as broken XML.
  mixed.resize(mixed.find("</channel>"));
  for (int i = 1; i <= 40; i++) {
    std::string n = std::to_string(i);
    // The plain items must match those of Rss in title and in text, since both sums have to agree
    // for an item to be known. Every tenth gets another title, which also goes into its text.
    // Number 40 is new as well but lies behind the thirty looked at.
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

// What a feed is: the document's first element, after any declaration,
// processing instruction, comment and doctype, is rss with a channel,
// rdf:RDF, or Atom's feed. No marks in the text count.
TEST_F(Parser, TheFirstElementSaysWhatAFeedIs) {
  const std::string channel = "<channel><title>C</title><item><title>A</title></item></channel>";
  struct {
    const char *name;
    std::string text;
    int result;
    int kind;  // LastParse
    int items;
  } cases[] = {
      {"one item, no description anywhere", "<rss>" + channel + "</rss>", 1, PARSE_RSS, 1},
      {"items with titles only",
       "<rss><channel><title>C</title><item><title>A</title></item><item><title>B</title></item>"
       "</channel></rss>",
       1, PARSE_RSS, 2},
      {"a channel without items", "<rss><channel><title>C</title></channel></rss>", 1, PARSE_RSS,
       0},
      {"after a declaration, instruction, comment and doctype",
       "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?><!-- c -->"
       "<!DOCTYPE rss PUBLIC \"-//x//DTD RSS 0.91//EN\" \"rss.dtd\"><rss>" +
           channel + "</rss>",
       1, PARSE_RSS, 1},
      {"rdf:RDF", "<rdf:RDF><item><title>A</title></item></rdf:RDF>", 1, PARSE_RDF, 1},
      {"Atom's feed, also without entries", "<feed><title>F</title></feed>", 1, PARSE_ATOM, 0},
      {"rss without a channel", "<rss><item><title>A</title></item></rss>", 0, PARSE_NOTAFEED, 0},
      {"rss further down", "<html><body><rss>" + channel + "</rss></body></html>", 0,
       PARSE_NOTAFEED, 0},
      {"a web page that names a feed's marks",
       "<html><body><p>content:encoded &lt;description&gt; &lt;description&gt; &lt;feed&gt; "
       "&lt;entry&gt;</p></body></html>",
       0, PARSE_NOTAFEED, 0},
      {"a document of entries without a feed", "<feeds><entry><title>A</title></entry></feeds>", 0,
       PARSE_NOTAFEED, 0},
      {"an empty text", "", 0, PARSE_NOTAFEED, 0},
      {"text without any tag", "just words", 0, PARSE_NOTAFEED, 0},
      {"a feed cut short", "<feed><entry><title>A</title></entry>", 0, PARSE_BADXML, 0},
      {"a raw control byte is removed before Mini-XML reads the text",
       "<rss><channel><title>C</title><item><title>A\x01"
       "B</title></item></channel></rss>",
       1, PARSE_RSS, 1},
      {"a reference to a control character, which Mini-XML refuses",
       "<rss><channel><title>C</title><item><title>A&#1;B</title></item></channel></rss>", 0,
       PARSE_BADXML, 0},
      {"an RSS feed that names an Atom feed",
       "<rss><channel><title>R</title><atom:link href=\"&lt;feed\" rel=\"self\"/><entry/>"
       "<item><title>A</title></item></channel></rss>",
       1, PARSE_RSS, 1},
  };
  // The literal with the raw control byte is split after \x01 because a hexadecimal escape takes
  // all hex digits that follow: with the B joined on, it would be read as one number. In that case
  // the byte disappears and the feed parses, while the reference &#1; to the same character makes
  // the whole document fail.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    EXPECT_EQ(Parse(c.text), c.result);
    // The result alone does not say why a text was refused; the kind does. PARSE_BADXML means that
    // Mini-XML could not read it, PARSE_NOTAFEED that no feed was found in it, which covers empty
    // text and words without tags too. A feed without items is no failure: the result is 1 with
    // nothing stored.
    EXPECT_EQ(LastParse(nullptr), c.kind);
    EXPECT_EQ(availablefeeds, c.items);
  }
  ResetState();
  EXPECT_EQ(Parse(Fixture("feed_html_page.html")), 0);
  EXPECT_EQ(availablefeeds, 0);
}

TEST_F(Parser, LeadingBlankLineAndComment) {
  ASSERT_EQ(Parse(Fixture("feed_leading_comment.xml")), 1);
  EXPECT_EQ(Titles(), (Strings{"After the comment", "Second"}));
  EXPECT_STREQ(Feed[0].source, "Leading");
  // This second text is parsed on top of the first, whose two items stay in the store, so its only
  // item is Feed[2]. Blank, tab and line break before the root element must not keep it from being
  // found.
  ASSERT_EQ(Parse("\n\t <rss><channel><title>B</title><item><title>x</title><description>a"
                  "</description><description>b</description></item></channel></rss>"),
            1);
  EXPECT_STREQ(Feed[2].title, "x");
}

TEST_F(Parser, ParserComplaintsGoToTheJournal) {
  // Mini-XML prints its errors to the standard error stream unless a callback is set, so both
  // streams are captured before the parse. The bare "&" in the title provokes such an error;
  // reading each capture back also ends it, before the journal is searched.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Parse("<rss><channel><title>A & B</title><description>a</description>"
                  "<description>b</description></channel></rss>"),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  bool journaled = false;
  // One line with this mark anywhere in the journal is enough; the wording and the number of
  // complaints are left open.
  for (const auto &line : rx::Journal())
    journaled |= line.find("feed parser:") != std::string::npos;
  EXPECT_TRUE(journaled);
}

TEST_F(Parser, BadInput) {
  // The cut-off cases are all made from this one feed by searching for a tag or title in it, so
  // they keep working when its layout changes, as long as these marks remain.
  const std::string good = Rss("Good", 2);
  std::string deep = "<rss><channel><title>D</title><description>c</description>";
  // These elements stand in the channel itself, not in an item's text. Loading, searching and
  // freeing such a tree must not use the call stack level by level, since a hundred thousand
  // nested calls could exhaust it.
  for (int i = 0; i < 100000; i++) deep += "<ab>";
  std::string deepClosed = deep;
  for (int i = 0; i < 100000; i++) deepClosed += "</ab>";
  // The item comes after the closed nesting, so the walk has to get out of all the levels again
  // and still find it as an item of the channel: one item is expected.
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
  // Nothing is stored from a document that cannot be read to its end. The text cut before
  // "</channel>" still holds both items complete, and yet no item is expected: the items are taken
  // only once the whole document has been loaded.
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
  // The buffer is made before the failure is armed, so that the refused allocation falls into
  // ParseFeed and not into the preparation. ParseFeed takes the buffer over, so the test must
  // neither use nor free it afterwards.
  char *buf = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
  rx::FailAllocations(1);
  EXPECT_EQ(ParseFeed(buf, static_cast<uint32_t>(text.size()), "u", 0), 0);
  EXPECT_EQ(availablefeeds, 0);
}

}  // namespace
