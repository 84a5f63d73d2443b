// feeds_encoding_test.cpp - how a download is read: the encoding decided
// from the text (byte-order marks, the labels of the declaration, UTF-8
// under a single-byte declaration, the fallback to windows-1252, the
// encodings that are not read), every single-byte table against Python's
// codecs, the bytes the decoding drops, its room, the cost check's
// allowance, and its runs of eight bytes against the byte-wise twin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/feeds_support.h"

namespace {

using feeds_test::Fixture;
using Strings = std::vector<std::string>;

// The helpers build small feeds around raw bytes. A test passes one to Parse, then asks Read which
// encoding was chosen and for what reason.
class Encoding : public feeds_test::FeedsTest {
 protected:
  // An RSS feed after `start` (a declaration, a byte-order mark) whose one
  // item's title is `title`, in whatever bytes the case gives.
  static std::string Rss1(const std::string &start, const std::string &title) {
    // Apart from the two arguments the text is plain ASCII, so only `start` and `title` can sway
    // the choice of encoding. Neither is escaped: markup in a title would become markup of the
    // feed.
    return start + "<rss><channel><title>N</title><description>c</description><item><title>" +
           title + "</title><description>d</description></item></channel></rss>";
  }
  // The label goes between the quotes as given, so a case can try capitals, surrounding white
  // space or control bytes in it.
  static std::string Declared(const std::string &label, const std::string &title) {
    return Rss1("<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n", title);
  }
  // The record describes the latest parse, so call this after the Parse of the case and before the
  // next one.
  FeedEncoding Read() {
    FeedEncoding read;
    LastEncoding(&read);
    return read;
  }
};

// UTF-8 text as UTF-16 (little- or big-endian), the BMP only.
std::string Utf16(const std::string &utf8, bool big) {
  std::string out;
  // The loop has no step of its own; the body advances by the length of the character read. The
  // input must be well-formed UTF-8, since the bytes after a lead byte are fetched unchecked.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t code = c;
    // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, otherwise three. A
    // four-byte character would be misread as three, hence the limit to the BMP.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    // For example D0 9C gives 0x10 << 6 | 0x1C, which is 0x41C. The masks also clear the sign bits
    // that a negative char brings along.
    if (n == 2) code = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
    // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is 0x20AC, the euro sign.
    if (n == 3) code = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
    i += n;
    char hi = static_cast<char>(code >> 8), lo = static_cast<char>(code & 0xFF);
    // The braces make a string of exactly two characters, even if one is zero, as the high byte of
    // ASCII is. 0x41C is appended as 1C 04 in little-endian order and as 04 1C in big-endian.
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Together the cases fix the order of precedence. A byte-order mark beats the declaration, valid
// UTF-8 with bytes above ASCII beats a single-byte label, and text that is not UTF-8 falls back to
// windows-1252 unless a single-byte label applies. Pure ASCII proves nothing, so there the
// declared label stands.
TEST_F(Encoding, TheDecision) {
  // Six Cyrillic letters in twelve bytes. The stored title has no room for them in ISO 8859-1, so
  // the cases expect the Latin spelling "Moskva".
  const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // UTF-8
  struct {
    const char *name;
    std::string text;
    std::string title;  // as stored, ISO 8859-1
    const char *encoding;
    int why;
  } cases[] = {
      {"no declaration: UTF-8", Rss1("", "Gr\xC3\xBCn"), "Gr\xFCn", "UTF-8", READ_DEFAULT},
      {"a declaration without an encoding", Rss1("<?xml version=\"1.0\"?>", "Gr\xC3\xBCn"),
       "Gr\xFCn", "UTF-8", READ_DEFAULT},
      {"UTF-8 declared", Declared("UTF-8", "Gr\xC3\xBCn"), "Gr\xFCn", "UTF-8", READ_DECLARED},
      {"a UTF-8 mark over a windows-1251 declaration",
       Rss1("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>", moskva), "Moskva",
       "UTF-8", READ_BOM},
      {"the UTF-16LE mark", "\xFF\xFE" + Utf16(Declared("UTF-8", moskva), false), "Moskva",
       "UTF-16LE", READ_BOM},
      {"the UTF-16BE mark",
       "\xFE\xFF" + Utf16(Rss1("", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"), true),
       "Ellada", "UTF-16BE", READ_BOM},
      {"a UTF-16 label without a mark is UTF-8", Declared("utf-16", "Gr\xC3\xBCn"), "Gr\xFCn",
       "UTF-8", READ_DEFAULT},
      {"ISO-8859-1 is windows-1252", Declared("ISO-8859-1", "don\x92t \x93q\x94 \xE9t\xE9"),
       "don't \"q\" \xE9t\xE9", "windows-1252", READ_DECLARED},
      {"latin1 too", Declared("latin1", "\x80"), "EUR", "windows-1252", READ_DECLARED},
      {"us-ascii too", Declared("us-ascii", "\x85"), "...", "windows-1252", READ_DECLARED},
      {"iso-8859-9 is windows-1254", Declared("iso-8859-9", "\x80 \xD0\xFD"), "EUR Gi",
       "windows-1254", READ_DECLARED},
      {"iso-8859-11 is windows-874", Declared("iso-8859-11", "\x80\xA1"), "EUR", "windows-874",
       READ_DECLARED},
      {"ISO-8859-8-I is read as ISO-8859-8",
       Declared("ISO-8859-8-I",
                "a\xE0"
                "b"),
       "ab", "ISO-8859-8", READ_DECLARED},
      {"any case, white space around",
       Declared(" Windows-1251\t", "\xCC\xEE\xF1\xEA\xE2\xE0: \xEF\xEE\xE3\xEE\xE4\xE0"),
       "Moskva: pogoda", "windows-1251", READ_DECLARED},
      {"single quotes", Rss1("<?xml version='1.0' encoding='koi8-r'?>", "\xED\xCF\xD3\xCB\xD7\xC1"),
       "Moskva", "KOI8-R", READ_DECLARED},
      {"ISO-8859-2",
       Declared("iso-8859-2",
                "\xA3\xF3"
                "d\xBC i Gda\xF1sk"),
       "L\xF3"
       "dz i Gdansk",
       "ISO-8859-2", READ_DECLARED},
      {"ISO-8859-15", Declared("ISO-8859-15", "5 \xA4"), "5 EUR", "ISO-8859-15", READ_DECLARED},
      {"a single-byte declaration over UTF-8", Declared("windows-1252", "Gr\xC3\xBCn"), "Gr\xFCn",
       "UTF-8", READ_UTF8},
      {"a single-byte declaration over ASCII", Declared("ISO-8859-2", "Grun"), "Grun", "ISO-8859-2",
       READ_DECLARED},
      {"UTF-8 declared, but not UTF-8", Declared("UTF-8", "Gr\xFCn"), "Gr\xFCn", "windows-1252",
       READ_FALLBACK},
      {"undeclared, not UTF-8", Rss1("", "Gr\xFCn \x84q\x93"), "Gr\xFCn \"q\"", "windows-1252",
       READ_FALLBACK},
      {"an encoded surrogate, which Mini-XML would take", Declared("UTF-8", "a\xED\xA0\x80"),
       "a\xED\xA0"
       "EUR",
       "windows-1252", READ_FALLBACK},
      {"an overlong form", Rss1("", "a\xC0\xAF"), "a\xC0\xAF", "windows-1252", READ_FALLBACK},
      {"a declaration after a comment is none",
       Rss1("<!-- x --><?xml encoding=\"koi8-r\"?>", "\xC1"), "\xC1", "windows-1252",
       READ_FALLBACK},
      {"white space before the declaration", Rss1(" \r\n<?xml encoding=\"koi8-r\"?>", "\xC1"), "a",
       "KOI8-R", READ_DECLARED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The checks below want a count of one and look at Feed[0], so every case has to start from an
    // empty list.
    ResetState();
    // ASSERT leaves the whole test here, because without a parsed item Feed[0] would not belong to
    // this case.
    ASSERT_EQ(Parse(c.text), 1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].title), c.title);
    FeedEncoding read = Read();
    EXPECT_STREQ(EncodingName(read.encoding), c.encoding);
    // The reason is checked apart from the name, as windows-1252 can be the result of a
    // declaration or of the fallback.
    EXPECT_EQ(read.why, c.why);
  }
}

// Different labels may lead to one encoding, and the names on the right are those EncodingName
// gives. The labels of UTF-8 have an expectation of their own in the loop below.
TEST_F(Encoding, EveryEncodingByAFewOfItsLabels) {
  struct {
    const char *label;
    const char *encoding;
  } cases[] = {
      {"UTF8", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"IBM866", "IBM866"},
      {"cp866", "IBM866"},
      {"ISO_8859-2:1987", "ISO-8859-2"},
      {"l3", "ISO-8859-3"},
      {"latin4", "ISO-8859-4"},
      {"cyrillic", "ISO-8859-5"},
      {"arabic", "ISO-8859-6"},
      {"ELOT_928", "ISO-8859-7"},
      {"greek", "ISO-8859-7"},
      {"hebrew", "ISO-8859-8"},
      {"logical", "ISO-8859-8"},
      {"latin6", "ISO-8859-10"},
      {"iso885913", "ISO-8859-13"},
      {"iso8859-14", "ISO-8859-14"},
      {"l9", "ISO-8859-15"},
      {"iso-8859-16", "ISO-8859-16"},
      {"koi", "KOI8-R"},
      {"koi8-ru", "KOI8-U"},
      {"mac", "macintosh"},
      {"x-mac-roman", "macintosh"},
      {"tis-620", "windows-874"},
      {"x-cp1250", "windows-1250"},
      {"cp1251", "windows-1251"},
      {"ansi_x3.4-1968", "windows-1252"},
      {"ascii", "windows-1252"},
      {"cp1253", "windows-1253"},
      {"latin5", "windows-1254"},
      {"windows-1255", "windows-1255"},
      {"x-cp1256", "windows-1256"},
      {"cp1257", "windows-1257"},
      {"WINDOWS-1258", "windows-1258"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    ResetState();
    // A byte above ASCII, so that no text is read as UTF-8 by its bytes.
    std::string text = Declared(c.label, "x\xE9");
    EXPECT_EQ(Parse(text), 1);
    FeedEncoding read = Read();
    // The title ends in a lone E9 followed by "<", which is not valid UTF-8. A label for UTF-8
    // therefore cannot hold and the text is read as windows-1252, while a single-byte label is
    // taken at its word.
    EXPECT_STREQ(EncodingName(read.encoding),
                 std::string(c.encoding) == "UTF-8" ? "windows-1252" : c.encoding);
    EXPECT_EQ(read.why, std::string(c.encoding) == "UTF-8" ? READ_FALLBACK : READ_DECLARED);
    // The record keeps the label as the feed wrote it, not the name it led to: "WINDOWS-1258"
    // stays in capitals.
    EXPECT_STREQ(read.declared, c.label);
  }
}

// The feeds here are pure ASCII and would parse under any guess, so the refusal comes from the
// label alone. Nothing is stored, and the result is PARSE_ENCODING instead of an XML error.
TEST_F(Encoding, EncodingsNotReadStopTheFeed) {
  // An unknown name such as "bogus" is refused like a known multi-byte encoding; it does not fall
  // back to windows-1252. Labels must match a known one exactly: "l9" is accepted in the test
  // above, "latin9" is not.
  const char *const labels[] = {"Shift_JIS",      "EUC-JP", "iso-2022-jp", "GBK",
                                "gb18030",        "Big5",   "EUC-KR",      "iso-2022-kr",
                                "x-user-defined", "utf-32", "latin9",      "bogus"};
  for (const char *label : labels) {
    SCOPED_TRACE(label);
    ResetState();
    // Called only to empty the log, so that the lines gathered after the parse belong to this
    // label.
    rx::TakeLog();
    EXPECT_EQ(Parse(Declared(label, "Item")), 0);
    EXPECT_EQ(availablefeeds, 0);
    EXPECT_EQ(LastParse(nullptr), PARSE_ENCODING);
    Strings lines;
    for (const auto &line : rx::TakeLog())
      if (line.find("feed parser:") != std::string::npos) lines.push_back(line);
    // Comparing the whole list also demands that the refusal is logged exactly once.
    EXPECT_EQ(lines,
              Strings{std::string("print: feed parser: encoding ") + label + " is not read"});
  }
  // A name the journal cannot show is shown with "?" in place of its bytes.
  EXPECT_EQ(Parse(Declared("x\x01y\xC3\xA9", "Item")), 0);
  FeedEncoding read = Read();
  // The replacement goes byte by byte: 01 becomes one question mark, and the two bytes C3 A9 of a
  // single letter become two.
  EXPECT_STREQ(read.declared, "x?y??");
}

TEST_F(Encoding, FixturesAsBefore) {
  // An ISO 8859-1 feed keeps its letters byte for byte.
  ASSERT_EQ(Parse(Fixture("feed_latin1.xml")), 1);
  ASSERT_EQ(availablefeeds, 2);
  EXPECT_STREQ(Feed[0].title,
               "Gr\xFC\xDF"
               "e aus K\xF6ln");
  EXPECT_STREQ(Feed[0].text,
               "\xC4rger \xFC"
               "ber \xD6l");
  EXPECT_STREQ(Feed[0].source, "Nachrichten f\xFCr alle");
  // A UTF-8 feed that mentions "-8859-" only in its text is UTF-8.
  availablefeeds = 0;
  // The count was set back to 0 just before, so this parse fills the list from Feed[0] again and
  // the indexes below mean this fixture's items.
  ASSERT_EQ(Parse(Fixture("feed_utf8_mentions_8859.xml")), 1);
  EXPECT_STREQ(Feed[0].title,
               "\xFC"
               "ber ISO-8859-1");
  EXPECT_STREQ(Feed[1].text, "M\xFCller");
  // The typographic bytes of a windows-1252 feed come out as the same
  // characters from a UTF-8 feed do.
  availablefeeds = 0;
  ASSERT_EQ(Parse(Fixture("feed_cp1252.xml")), 1);
  ASSERT_EQ(availablefeeds, 2);
  EXPECT_STREQ(Feed[0].source,
               "Stra\xDF"
               "e");
  EXPECT_STREQ(Feed[0].title,
               "Gr\xFC\xDF"
               "e");
  // The list stores ISO 8859-1, which has no euro sign, typographic quotes or dashes, so these
  // come out in ASCII spelling.
  EXPECT_STREQ(Feed[0].text, "Preis: EUR 5 \"unten\" - Strich");
  EXPECT_STREQ(Feed[1].text, "\"oben\" 'einfach' Ende");
}

// The XML is broken because </channel> arrives while <item> is still open. No other encoding could
// mend that, so a second attempt would only repeat the complaint.
TEST_F(Encoding, BrokenXmlIsReadOnceInTheEncodingDecided) {
  const std::string broken =
      "<rss><channel><title>T</title><description>a</description><description>b"
      "</description><item><title>Gr\xC3\xBCn</title></channel></rss>";
  std::string notUtf8 = broken;
  // Two bytes become the single byte FC. Both cases thus have the same XML error and differ only
  // in the encoding decided.
  notUtf8.replace(notUtf8.find("\xC3\xBC"), 2, "\xFC");
  struct {
    const char *name;
    std::string text;
    const char *encoding;
  } cases[] = {{"valid UTF-8", broken, "UTF-8"}, {"not UTF-8", notUtf8, "windows-1252"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rx::TakeLog();
    EXPECT_EQ(Parse(c.text), 0);
    EXPECT_EQ(LastParse(nullptr), PARSE_BADXML);
    // The encoding is on record even though the parse failed, so a message about the failure can
    // name it.
    EXPECT_STREQ(EncodingName(Read().encoding), c.encoding);
    Strings complaints;
    for (const auto &line : rx::TakeLog())
      if (line.find("feed parser:") != std::string::npos) complaints.push_back(line);
    // Exactly one complaint shows that the parser ran once. It has to be an ASSERT, since
    // complaints[0] is read next.
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_NE(complaints[0].find("Mismatched close tag </channel>"), std::string::npos);
  }
}

// The cases sit on both sides of the limits. F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be U+110000. C0 AF spells "/" in two bytes where one is enough, and ED A0 80 is
// the surrogate U+D800.
TEST_F(Encoding, WhatCountsAsUtf8) {
  struct {
    const char *name;
    std::string text;
    int utf8;
  } cases[] = {
      {"ASCII", "plain", 1},
      {"two, three and four bytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", 1},
      {"highest code point", "\xF4\x8F\xBF\xBF", 1},
      {"a lone Latin-1 byte", "Gr\xFCn", 0},
      {"a stray continuation byte", "\x80", 0},
      {"cut short at the end", "ab\xE2\x82", 0},
      {"overlong two bytes", "\xC0\xAF", 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(IsUTF8(c.text.c_str()), c.utf8) << c.name;
}

// DecodeFeed on a copy of text in a buffer as the download makes it; the
// byte-wise twin must give the same bytes, encoding and reason.
std::string Decoded(const std::string &text, FeedEncoding *read = nullptr) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  // Decoding happens in place and can turn one byte into three, with three end bytes after that:
  // 10 bytes of text need 33. An empty text still gets its three. The different fillings make a
  // read past the text likely to show as a difference between the two results.
  std::vector<char> a(3 * n + 3, 'A'), b(3 * n + 3, 'B');
  memcpy(a.data(), text.data(), n);
  memcpy(b.data(), text.data(), n);
  FeedEncoding ra, rb;
  uint32_t la = DecodeFeed(a.data(), n, &ra);
  uint32_t lb = DecodeFeedPlain(b.data(), n, &rb);
  // These checks are EXPECT because an ASSERT returns without a value, which a function giving a
  // string cannot do.
  EXPECT_EQ(std::string(a.data(), la), std::string(b.data(), lb)) << "DecodeFeed and its twin";
  EXPECT_EQ(ra.encoding, rb.encoding);
  EXPECT_EQ(ra.why, rb.why);
  EXPECT_LE(la, 3 * n);
  // The text must be followed by three zero bytes. The reads stay inside the buffer as long as la
  // is at most 3 * n, which the line above checks.
  for (int k = 0; k < 3; k++) EXPECT_EQ(a[la + k], 0) << "the end bytes";
  if (read != nullptr) *read = ra;
  return std::string(a.data(), la);
}

// Every byte of every single-byte encoding, against the table
// tools/chartables/vectors.py wrote from Python's codecs.
TEST(Decoding, EverySingleByteTableAsPythonsCodecs) {
  std::ifstream in(feeds_test::FixturePath("bytetables.txt"));
  int tables = 0;
  // Each line holds a name and then 128 cells, one for each byte from 80 to FF.
  for (std::string line; std::getline(in, line);) {
    std::istringstream cells(line);
    std::string name;
    cells >> name;
    SCOPED_TRACE(name);
    const std::string head = "<?xml version=\"1.0\" encoding=\"" + name + "\"?>";
    for (int b = 0x80; b <= 0xFF; b++) {
      std::string cell, want;
      cells >> cell;
      // A cell is the expected UTF-8 in hex digits, so "e282ac" becomes E2 82 AC. A "-" leaves
      // `want` empty: the encoding does not define the byte, and it must vanish from the output.
      for (size_t i = 0; cell != "-" && i + 1 < cell.size(); i += 2)
        want += static_cast<char>(std::stoi(cell.substr(i, 2), nullptr, 16));
      FeedEncoding read;
      // Between "<" and ">" a lone byte above ASCII is never valid UTF-8, so the declared table is
      // used and not the UTF-8 reading.
      ASSERT_EQ(Decoded(head + "<" + static_cast<char>(b) + ">", &read), head + "<" + want + ">")
          << "byte " << b;
      ASSERT_STREQ(EncodingName(read.encoding), name.c_str());
    }
    tables++;
  }
  // This also catches a table file that could not be opened, since the loop would then run zero
  // times and pass.
  EXPECT_EQ(tables, 27);
}

TEST(Decoding, DropsWhatMiniXmlWouldRefuse) {
  struct {
    const char *name;
    // Texts with a zero byte need the explicit length, or the string would end there. Some
    // literals are split because a hex escape swallows all hex digits after it: "\x7Fb" would be
    // one escape.
    std::string text, out;
  } cases[] = {
      {"C0 bytes but tab, line feed and carriage return", std::string("a\x01\tb\x1B\n\x00\rc", 10),
       "a\tb\n\rc"},
      {"delete stays",
       "a\x7F"
       "b",
       "a\x7F"
       "b"},
      {"a zero byte does not end the text", std::string("<a>x\0y</a>", 10), "<a>xy</a>"},
      {"in a single-byte text, with a byte it leaves undefined",
       std::string("<?xml version=\"1.0\" encoding=\"cp1252\"?>") + "\x02\xE9\x81",
       "<?xml version=\"1.0\" encoding=\"cp1252\"?>\xC3\xA9"},
      {"in UTF-16, with a lone surrogate and an odd byte",
       std::string("\xFF\xFEx\x00\x01\x00\x00\xD8y\x00\x3D\xD8\x00\xDE"
                   "z",
                   15),
       "xy\xF0\x9F\x98\x80"},
      {"the UTF-8 mark goes", "\xEF\xBB\xBF<a/>", "<a/>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // In the UTF-16 case the control unit 0001, the unpaired D800 and the odd last byte disappear,
    // while the pair D83D DE00 becomes the four bytes of U+1F600.
    EXPECT_EQ(Decoded(c.text), c.out);
  }
}

TEST(Decoding, AtMostThreeTimesLonger) {
  // Every byte of a windows-1252 text as three bytes of UTF-8: exactly the
  // room of the buffer, and its three end bytes.
  const std::string head = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  std::string euros = std::string(4000, '\x80');
  // The declaration is ASCII and keeps its length, while 4000 euro signs become 12000 bytes.
  EXPECT_EQ(Decoded(head + euros).size(), head.size() + 3 * euros.size());
  // This time the buffer comes from FeedBuffer itself and not from the helper above, so its own
  // room is put to the test. The caller has to free it.
  char *buffer = FeedBuffer(euros.data(), static_cast<uint32_t>(euros.size()));
  FeedEncoding read;
  uint32_t n = DecodeFeed(buffer, static_cast<uint32_t>(euros.size()), &read);
  EXPECT_EQ(n, 3 * euros.size());
  // Without a declaration, bytes of 80 alone are not UTF-8, so the euro signs come from the
  // windows-1252 fallback.
  EXPECT_EQ(read.why, READ_FALLBACK);
  TAP_MemFree(buffer);
}

TEST(Decoding, RunsMatchTheByteWiseTwin) {
  // Texts of every kind, cut at every length around the eight-byte runs.
  const std::vector<std::string> heads = {"",
                                          "\xEF\xBB\xBF",
                                          "<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
                                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                          "\xFF\xFE",
                                          "\xFE\xFF"};
  // The first piece is as long as one run; the shorter ones shift what follows, so special bytes
  // land at different places within a run.
  const std::string pieces[] = {
      "abcdefgh",         "\n",   "\x01", "\xC3\xBC",     "\xD0\x96", "\xE2\x82\xAC",
      "\xF0\x9F\x9A\xA2", "\xFC", "\x80", "\xED\xA0\x80", "\t",       "\x7F"};
  // The fixed seed gives the same 3000 texts every time, so a failure can be repeated.
  std::mt19937 r(3);
  for (int t = 0; t < 3000; t++) {
    std::string text = heads[r() % heads.size()];
    for (int n = r() % 40; n > 0; n--) text += pieces[r() % (sizeof pieces / sizeof pieces[0])];
    // The cut may fall inside a mark, a declaration or a character, and may leave nothing at all.
    // The result is not needed, as the comparison happens inside Decoded.
    Decoded(text.substr(0, r() % (text.size() + 1)));
  }
}

// The same on every feed fixture, written in its own encoding, cut at every
// length: the runs of eight bytes meet each end and each kind of byte.
TEST(Decoding, RunsMatchTheByteWiseTwinOnTheFixtures) {
  int fixtures = 0;
  for (const auto &entry : std::filesystem::directory_iterator(feeds_test::FixturePath(""))) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename());
    const std::string text = feeds_test::Fixture(entry.path().filename().string());
    // The full length is included. The work grows with the square of a fixture's size, so a large
    // new fixture slows this test noticeably.
    for (size_t n = 0; n <= text.size(); n++) Decoded(text.substr(0, n));
    fixtures++;
  }
  // Without a minimum, an empty folder would pass with nothing compared.
  EXPECT_GE(fixtures, 30) << "the fixtures are there";
}

// The cost check's allowance is the download's: a windows-1251 text that
// decoding makes much longer gets the nodes of its own length.
TEST_F(Encoding, TheNodeLimitIsTheDownloads) {
  // C6 is one byte in windows-1251 and two in UTF-8, so decoding adds 40000 bytes. The 12500 empty
  // tags make the node count lie between what the two lengths allow.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss><channel><title>N</title>"
      "<description>c</description><item><title>T</title><description>d</description></item><p>" +
      std::string(40000, '\xC6') + "</p>";
  for (int i = 0; i < 12500; i++) text += "<b/>";
  text += "</channel></rss>";
  const uint32_t download = static_cast<uint32_t>(text.size());
  const std::string decoded = Decoded(text);
  const uint32_t length = static_cast<uint32_t>(decoded.size());
  char why[160];
  // The two direct calls differ only in the length that sets the allowance. They prove that the
  // text can tell the lengths apart; if the limits change, they fail first and show that the
  // numbers above need adjusting.
  ASSERT_TRUE(CheckFeedCostOf(decoded.c_str(), length, length, why, sizeof why))
      << "the decoded length would allow the nodes";
  ASSERT_FALSE(CheckFeedCostOf(decoded.c_str(), length, download, why, sizeof why));
  rx::TakeLog();
  EXPECT_EQ(Parse(text), 0);
  EXPECT_EQ(LastParse(nullptr), PARSE_TOOCOSTLY);
  bool named = false;
  // The flag gathers over all lines, so the message may stand anywhere in the log.
  for (const auto &line : rx::TakeLog())
    named |= line.find(std::to_string(download) + " bytes allow") != std::string::npos;
  EXPECT_TRUE(named) << "the message names the download's length";
}

}  // namespace
