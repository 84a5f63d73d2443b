// feeds_convert_test.cpp - the conversion into ISO 8859-1 of every title,
// text and feed name (FeedToISO) and of the characters references give
// (CodeToISO, through cleanXML): each rule with its exact outputs, what
// must stay as it was for ASCII and ISO 8859-1, the cut, and the test
// vectors that tools/chartables/vectors.py wrote with Python's own NFC.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "tests/feeds_support.h"

namespace {

// The UTF-8 text in ISO 8859-1, as FeedToISO writes it into a field of size
// bytes; the byte-wise twin must write the same.
std::string ToIso(const std::string &utf8, uint32_t size = 10240) {
  std::string out(size, 'X'), twin(size, 'Y');
  FeedToISO(utf8.c_str(), out.data(), size);
  FeedToISOPlain(utf8.c_str(), twin.data(), size);
  EXPECT_STREQ(out.c_str(), twin.c_str()) << "FeedToISO and its twin differ for " << utf8;
  return out.c_str();
}

struct Case {
  const char *name;
  std::string in, out;
};

void ExpectAll(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToIso(c.in), c.out);
  }
}

TEST(Conversion, ControlsSoftHyphensAndLineEnds) {
  ExpectAll({
      {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
      {"CR LF stays for the line break", "a\r\nb", "a\r\nb"},
      {"a carriage return without a line feed is a blank", "a\rb\r", "a b "},
      {"control characters go",
       "a\x01"
       "b\x1F"
       "c\x7F"
       "d",
       "abcd"},
      {"soft hyphens go", "Bundes\xC2\xADtags\xC2\xADwahl", "Bundestagswahl"},
      {"C1 code points are read as Windows-1252",
       "\xC2\x80 \xC2\x92 \xC2\x8A \xC2\x93x\xC2\x94 \xC2\x96 \xC2\x9C", "EUR ' S \"x\" - oe"},
      {"the five unassigned ones go",
       "a\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"
       "b",
       "ab"},
      {"bytes that are not UTF-8 go",
       "a\xFF"
       "b\xC3"
       "c\xED\xA0\x80"
       "d\xE2\x82",
       "abcd"},
  });
}

TEST(Conversion, LatinLetters) {
  ExpectAll({
      {"the letters without decomposition",
       "\xC4\x90\xC4\x91\xC4\xA6\xC4\xA7\xC4\xB1\xC4\xB8\xC5\x81\xC5\x82\xC5\x8A\xC5\x8B",
       "DdHhikLlNn"},
      {"ligatures, T with stroke, long s, f with hook, schwa, capital sharp s",
       "\xC5\x92\xC5\x93\xC5\xA6\xC5\xA7\xC5\xBF\xC6\x92\xC6\x8F\xC9\x99\xE1\xBA\x9E",
       "OEoeTtsfEeSS"},
      {"the base letter alone", "\xC5\x91 \xC5\x9E \xC4\x85 \xC5\xBC \xC8\x9B", "o S a z t"},
      {"with the first mark that makes a letter of ISO 8859-1",
       "\xC7\x98 \xE1\xBA\xBF \xE1\xBB\x87 \xC7\xBA", "\xFC \xEA \xEA \xC5"},
      {"compatibility pieces", "\xC4\xB3 \xC7\x84 \xC7\x85 \xC5\x89 \xC4\xBF", "ij DZ Dz 'n L\xB7"},
      {"a letter with neither goes",
       "a\xC6\x80"
       "b\xC8\xB8"
       "c",
       "abc"},
      {"names in the news",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA, Kaczy\xC5\x84ski, \xC5\xA0koda, Erdo\xC4\x9F"
       "an, "
       "Dvo\xC5\x99\xC3\xA1k, Nguy\xE1\xBB\x85n, Vi\xE1\xBB\x87t",
       "L\xF3"
       "dz, Kaczynski, Skoda, Erdogan, Dvor\xE1k, Nguy\xEAn, Vi\xEAt"},
      {"fullwidth forms are ASCII", "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x91\xEF\xBC\x81", "Ab1!"},
      {"but for the markup",
       "\xEF\xBC\x9C"
       "b\xEF\xBC\x9E\xEF\xBC\x86\xEF\xBC\x9D",
       "b"},
  });
}

TEST(Conversion, Greek) {
  ExpectAll({
      {"every capital",
       "\xCE\x91\xCE\x92\xCE\x93\xCE\x94\xCE\x95\xCE\x96\xCE\x97\xCE\x98\xCE\x99\xCE\x9A\xCE\x9B"
       "\xCE\x9C\xCE\x9D\xCE\x9E\xCE\x9F\xCE\xA0\xCE\xA1\xCE\xA3\xCE\xA4\xCE\xA5\xCE\xA6\xCE\xA7"
       "\xCE\xA8\xCE\xA9",
       "AVGDEZITHIKLMNXOPRSTYFCHPSO"},
      {"every small letter and final sigma",
       "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA\xCE\xBB"
       "\xCE\xBC\xCE\xBD\xCE\xBE\xCE\xBF\xCF\x80\xCF\x81\xCF\x83\xCF\x82\xCF\x84\xCF\x85\xCF\x86"
       "\xCF\x87\xCF\x88\xCF\x89",
       "avgdezithiklmnxoprsstyfchpso"},
      {"places",
       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1, "
       "\xCE\x98\xCE\xB5\xCF\x83\xCF\x83\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBD\xCE\xAF\xCE\xBA\xCE\xB7",
       "Ellada, Thessaloniki"},
      {"ou in any case",
       "\xCE\xBF\xCF\x85 \xCE\x9F\xCF\x85 \xCE\x9F\xCE\xA5 \xCE\xBF\xCF\x8D \xE1\xBD\x80\xCF\x85",
       "ou Ou OU ou ou"},
      {"an upsilon with diaeresis stays y",
       "\xCF\x80\xCF\x81\xCE\xBF\xCF\x8B\xCF\x80\xCE\xBF\xCE\xBB\xCE\xBF\xCE\xB3\xCE\xB9\xCF\x83"
       "\xCE\xBC\xCF\x8C\xCF\x82",
       "proypologismos"},
      {"accents and breathings go", "\xE1\xBC\x84\xE1\xBE\xBF\xE1\xBF\xB3 \xCE\x90", "ao i"},
      {"question mark and ano teleia", "\xCD\xBE\xCE\x87", ";\xB7"},
      {"Greek signs the fonts cannot draw go",
       "a\xCD\xB5"
       "b\xCF\xA2"
       "c",
       "abc"},
  });
}

TEST(Conversion, Cyrillic) {
  ExpectAll({
      {"every letter of the table",
       "\xD0\x90\xD0\x91\xD0\x92\xD0\x93\xD2\x90\xD0\x94\xD0\x82\xD0\x83\xD0\x95\xD0\x81\xD0\x84"
       "\xD0\x96\xD0\x97\xD0\x85\xD0\x98\xD0\x86\xD0\x87\xD0\x99\xD0\x88\xD0\x9A\xD0\x9B\xD0\x89"
       "\xD0\x9C\xD0\x9D\xD0\x8A\xD0\x9E\xD0\x9F\xD0\xA0\xD0\xA1\xD0\xA2\xD0\x8B\xD0\x8C\xD0\xA3"
       "\xD0\x8E\xD0\xA4\xD0\xA5\xD0\xA6\xD0\xA7\xD0\x8F\xD0\xA8\xD0\xA9\xD0\xAA\xD0\xAB\xD0\xAC"
       "\xD0\xAD\xD0\xAE\xD0\xAF",
       "ABVGGDDGEEIEZHZDZIIIIJKLLJMNNJOPRSTCKUUFKHTSCHDZSHSHCHIEYEIUIA"},
      {"lower case the same", "\xD1\x89\xD1\x8A\xD1\x8B\xD1\x8C\xD1\x8D\xD1\x8E\xD1\x8F\xD1\x9E",
       "shchieyeiuiau"},
      {"places and names",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0, \xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2, "
       "\xD0\xA8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x87",
       "Moskva, Kiiv, Shostakovich"},
      {"letters with a decomposition go by their base", "\xD3\x81\xD3\x92\xD3\xA6\xD3\xB4",
       "ZHAOCH"},
      {"letters not in the table go",
       "a\xD1\xA3"
       "b\xD3\x98"
       "c\xD2\x82"
       "d",
       "abcd"},
  });
}

TEST(Conversion, CaseOfLetterPairs) {
  ExpectAll({
      {"before a lower-case letter", "\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2", "Zhukov"},
      {"before a capital", "\xD0\x96\xD0\x9A\xD0\xA5", "ZHKKH"},
      {"at the end and before a blank", "\xD0\xA9 \xD0\xA9", "SHCH SHCH"},
      {"before a lower-case Latin or Greek letter",
       "\xD0\xA7"
       "a \xCE\x98\xCE\xB1",
       "Cha Tha"},
      {"before a digit or punctuation",
       "\xD0\xAE"
       "1 \xD0\xAF.",
       "IU1 IA."},
      {"a composed letter counts as its whole", "\xD0\x96\xCC\x86\xD1\x83 \xD0\x96\xCC\x80\xD1\x83",
       "Zhu ZHu"},
  });
}

TEST(Conversion, PunctuationAndSpaces) {
  ExpectAll({
      {"typographic characters as the cleaning maps them",
       "\xE2\x80\x98q\xE2\x80\x99 \xE2\x80\x9A \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x9Eq "
       "\xE2\x80\x90\xE2\x80\x91\xE2\x80\x93\xE2\x80\x94\xE2\x88\x92 \xE2\x80\xA6 \xE2\x82\xAC "
       "\xE2\x80\xA2",
       "'q' , \"q\" \"q ----- ... EUR \xB7"},
      {"every space is a blank",
       "a\xE2\x80\x80"
       "b\xE2\x80\x82"
       "c\xE2\x80\x8A"
       "d\xE2\x80\xAF"
       "e\xE2\x81\x9F"
       "f\xE3\x80\x80"
       "g",
       "a b c d e f g"},
      {"zero widths go",
       "a\xE2\x80\x8B"
       "b\xE2\x80\x8D"
       "c\xE2\x81\xA0"
       "d\xEF\xBB\xBF"
       "e",
       "abcde"},
      {"angle quotes and primes", "\xE2\x80\xB9q\xE2\x80\xBA 5\xE2\x80\xB2 7\xE2\x80\xB3",
       "'q' 5' 7\""},
      {"trade mark and numero", "X\xE2\x84\xA2 \xE2\x84\x96 5", "XTM No 5"},
      {"modifier letters", "\xCA\xBC \xCB\x86 \xCB\x9C", "' ^ ~"},
      {"a dagger before a no-break space",
       "\xE2\x80\xA0\xC2\xA0"
       "1947 \xE2\x80\xA0 x",
       "+1947  x"},
      {"other symbols go",
       "a\xE2\x80\xB0"
       "b\xE2\x86\x92"
       "c\xE2\x98\x85"
       "d",
       "abcd"},
  });
}

TEST(Conversion, RemovedCharactersTakeTheBlankBeforePunctuation) {
  ExpectAll({
      {"before a full stop", "emoji \xF0\x9F\x9A\xA2.", "emoji."},
      {"several removed, other punctuation",
       "a \xF0\x9F\x9A\xA2\xF0\x9F\x9A\xA2, b \xE4\xB8\xAD! c \xE2\x80\x8B? (d \xF0\x9F\x9A\xA2)",
       "a, b! c? (d)"},
      {"not before a letter or another blank",
       "a \xF0\x9F\x9A\xA2"
       "b a \xF0\x9F\x9A\xA2 .",
       "a b a  ."},
      {"not when the blank came after it", "a\xF0\x9F\x9A\xA2 .", "a ."},
      {"not when a reference would be made", "&amp \xF0\x9F\x9A\xA2; x \xF0\x9F\x9A\xA2;",
       "&amp ; x;"},
      {"a text of Chinese only is empty", "\xE4\xB8\xAD\xE6\x96\x87", ""},
  });
}

TEST(Conversion, ComposedFirst) {
  ExpectAll({
      {"e and a combining acute", "e\xCC\x81 E\xCC\x81", "\xE9 \xC9"},
      {"A and a ring, the angstrom sign", "A\xCC\x8A \xE2\x84\xAB", "\xC5 \xC5"},
      {"the ohm and kelvin signs", "\xE2\x84\xA6 \xE2\x84\xAA", "O K"},
      {"marks in any order compose as NFC orders them", "e\xCC\x82\xCC\xA3 e\xCC\xA3\xCC\x82",
       "\xEA \xEA"},
      {"\xC3\xA9 and a dot below is not the precomposed e with circumflex and dot",
       "\xC3\xA9\xCC\xA3 \xE1\xBB\x87", "e \xEA"},
      {"a mark that composes with nothing goes", "x\xCC\x81 \xCC\x81", "x "},
      {"the not sign composed from its pieces goes",
       "a<\xCC\xB8"
       "b=\xCC\xB8"
       "c",
       "abc"},
      {"Greek with a decomposed diaeresis", "\xCE\xBF\xCF\x85\xCC\x88 \xCE\xBF\xCF\x85\xCC\x81",
       "oy ou"},
  });
}

// ASCII and ISO 8859-1 come out as the toolkit's StrToISO gives them, but
// for soft hyphens and control characters.
TEST(Conversion, AsciiAndIso8859OneAsBefore) {
  std::string every;
  for (int c = 0x20; c < 0x7F; c++) every += static_cast<char>(c);
  for (int c = 0xA0; c <= 0xFF; c++) {
    if (c == 0xAD) continue;
    every += static_cast<char>(0xC0 | (c >> 6));
    every += static_cast<char>(0x80 | (c & 0x3F));
  }
  every += "\t\n\r\n";
  std::string before(4 * every.size(), '\0');
  StrToISO(every.c_str(), before.data(), static_cast<uint32_t>(before.size()));
  EXPECT_EQ(ToIso(every), before.c_str());
  // Random texts of these characters, cut at random sizes.
  std::vector<std::string> units = {"\t", "\n", "\r\n"};
  for (size_t i = 0; i < every.size() - 4;) {
    size_t len = static_cast<unsigned char>(every[i]) >= 0xC0 ? 2 : 1;
    units.push_back(every.substr(i, len));
    i += len;
  }
  std::mt19937 r(5);
  for (int t = 0; t < 2000; t++) {
    std::string text;
    for (int n = r() % 300; n > 0; n--) text += units[r() % units.size()];
    uint32_t size = 1 + r() % 400;
    std::string want(size, '\0');
    StrToISO(text.c_str(), want.data(), size);
    ASSERT_EQ(ToIso(text, size), want.c_str()) << text;
  }
}

TEST(Conversion, CutAfterTheConversion) {
  // "SHCH" is four bytes of two: the cut comes where the output is full.
  EXPECT_EQ(ToIso(std::string(20, 'a') + "\xD0\xA9\xD0\xA9", 23), std::string(20, 'a') + "SH");
  std::string title = ToIso(std::string(200, 'x') + std::string(60, 'y') + "\xD0\xA9", 256);
  EXPECT_EQ(title.size(), 255u);
  EXPECT_EQ(title.substr(250), "yyyyy");
  EXPECT_EQ(ToIso("\xD0\xA9", 1), "");
  EXPECT_EQ(ToIso("abc", 0), "") << "no field, nothing written";
  // A blank at the very end still gives way to punctuation after a removed
  // character: the cut is of the converted text.
  EXPECT_EQ(ToIso("abc \xF0\x9F\x9A\xA2.", 5), "abc.");
  EXPECT_EQ(ToIso("abc \xF0\x9F\x9A\xA2x", 5), "abc ");
}

// No character outside ASCII becomes markup or a control byte, and none a
// reference gives is longer than four bytes (no reference is shorter).
TEST(Conversion, NoCharacterBecomesMarkupOrAControl) {
  for (uint32_t code = 0x80; code <= 0x10FFFF; code++) {
    char out[5];
    for (int lower = 0; lower < 2; lower++) {
      uint32_t n = CodeToISO(code, lower, out);
      ASSERT_LE(n, 4u) << code;
      ASSERT_EQ(strlen(out), n) << code;
      for (uint32_t k = 0; k < n; k++) {
        unsigned char c = static_cast<unsigned char>(out[k]);
        ASSERT_TRUE(c != '<' && c != '>' && c != '&' && c != '=') << code;
        ASSERT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) << code;
      }
    }
  }
}

// The runs of FeedToISO give what its byte-wise twin gives for every
// character of the BMP in the places where the runs decide something: after
// a letter (a mark there joins it), before a letter, after a blank before a
// full stop, after a capital that becomes two letters, twice in a row, and
// in a text that holds a mark elsewhere.
TEST(Conversion, RunsMatchTheByteWiseTwinForEveryCharacter) {
  auto utf8 = [](uint32_t c) {
    std::string s;
    if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
    } else {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
  };
  int checked = 0;
  for (uint32_t c = 0x80; c <= 0xFFFF; c++) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string ch = utf8(c);
    for (const std::string &text : {"a" + ch + "b", "\xD0\x96" + ch + "\xD1\x83", "x " + ch + ".",
                                    ch + ch + ch, "e\xCC\x81 " + ch + "\xD0\xB0\xD0\xB0"}) {
      char fast[64], plain[64];
      FeedToISO(text.c_str(), fast, sizeof fast);
      FeedToISOPlain(text.c_str(), plain, sizeof plain);
      ASSERT_STREQ(fast, plain) << "U+" << std::hex << c;
      checked++;
    }
  }
  EXPECT_GT(checked, 300000);
}

// FeedToISO and its byte-wise twin on one text, into fields of the given
// sizes; the first size where they differ, or 0.
uint32_t TwinsDiffer(const std::string &utf8, const std::vector<uint32_t> &sizes) {
  for (uint32_t size : sizes) {
    std::string fast(size + 1, 'X'), plain(size + 1, 'Y');
    FeedToISO(utf8.c_str(), fast.data(), size);
    FeedToISOPlain(utf8.c_str(), plain.data(), size);
    if (strcmp(fast.c_str(), plain.c_str()) != 0) return size;
  }
  return 0;
}

// The runs give what the twin gives on every feed fixture, decoded as the
// parser decodes it (windows-1251, KOI8-R, ISO-8859-2 and -7, Atom, CDATA,
// emoji), in a field of every size up to past its end: the cut comes at
// each place, also inside a run and in the last bytes before the end of
// the field, which the runs leave to the long way.
TEST(Conversion, RunsMatchTheByteWiseTwinOnTheFixtures) {
  int fixtures = 0;
  for (const auto &entry : std::filesystem::directory_iterator(feeds_test::FixturePath(""))) {
    if (entry.path().extension() != ".xml") continue;
    std::string text = feeds_test::Fixture(entry.path().filename().string());
    std::vector<char> buffer(3 * text.size() + 3);
    memcpy(buffer.data(), text.data(), text.size());
    FeedEncoding read;
    const std::string decoded(buffer.data(),
                              DecodeFeed(buffer.data(), static_cast<uint32_t>(text.size()), &read));
    std::vector<uint32_t> sizes;
    for (uint32_t size = 1; size <= decoded.size() + 8; size++) sizes.push_back(size);
    EXPECT_EQ(TwinsDiffer(decoded, sizes), 0u) << entry.path().filename();
    fixtures++;
  }
  EXPECT_GE(fixtures, 30) << "the fixtures are there";
}

// The same on generated texts of the pieces where the runs decide
// something: capitals that become two letters before small letters,
// capitals, blanks and marks; letters the runs take back for a mark after
// them; removed characters after a blank and before punctuation; omicron
// and upsilon; the dagger; controls, line ends and bytes that are no
// UTF-8; all in fields short and long.
TEST(Conversion, RunsMatchTheByteWiseTwinOnGeneratedTexts) {
  const std::vector<std::vector<std::string>> groups = {
      // ASCII, line ends and controls
      {"a", "Zx", " ", "  ", ".", ",", "!", ")", ";", "&amp", "abcdefghijk", "\t", "\n", "\r",
       "\r\n", "\x01", "\x7F"},
      // é ß, no-break space, soft hyphen, C1 quote, ł ő ǘ
      {"\xC3\xA9", "\xC3\x9F", "\xC2\xA0", "\xC2\xAD", "\xC2\x92", "\xC5\x82", "\xC5\x91",
       "\xC7\x98"},
      // а ж щ ь ё Ж Щ М Ь Џ ї ґ Ґ Ә
      {"\xD0\xB0", "\xD0\xB6", "\xD1\x89", "\xD1\x8C", "\xD1\x91", "\xD0\x96", "\xD0\xA9",
       "\xD0\x9C", "\xD0\xAC", "\xD0\x8F", "\xD1\x97", "\xD2\x91", "\xD2\x90", "\xD3\x98"},
      // ο υ ϋ Θ Ο Υ ά
      {"\xCE\xBF", "\xCF\x85", "\xCF\x8B", "\xCE\x98", "\xCE\x9F", "\xCE\xA5", "\xCE\xAC"},
      // marks of each block the composition knows
      {"\xCC\x81", "\xCC\x88", "\xCC\xA3", "\xD2\x83", "\xE2\x83\x97", "\xEF\xB8\xA0",
       "\xE1\xB7\x80"},
      // – € † Ａ 中, a thin space, an emoji
      {"\xE2\x80\x93", "\xE2\x82\xAC", "\xE2\x80\xA0", "\xEF\xBC\xA1", "\xE4\xB8\xAD",
       "\xE2\x80\x89", "\xF0\x9F\x9A\xA2"},
      // no UTF-8: a stray byte, a lone lead, a sequence cut short, a
      // surrogate, an overlong form
      {"\xFF", "\x80", "\xD0", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"},
  };
  std::vector<std::string> pieces;
  for (const auto &group : groups) pieces.insert(pieces.end(), group.begin(), group.end());
  std::mt19937 r(20);
  for (int t = 0; t < 20000; t++) {
    std::string text;
    // Texts mostly of one script, as feeds are, and some of everything.
    size_t from = r() % pieces.size(), span = t % 2 ? pieces.size() : 12;
    for (int n = r() % 60; n > 0; n--) text += pieces[(from + r() % span) % pieces.size()];
    uint32_t size = 1 + r() % (text.size() + 8);
    ASSERT_EQ(TwinsDiffer(text, {size, 10240}), 0u) << testing::PrintToString(text);
  }
  // The texts that grow most, four letters of two bytes, in every field
  // up to past the end: the runs must not take the room for more.
  for (const char *letter : {"\xD1\x89", "\xD0\xB6", "\xD0\xA9"}) {  // щ ж Щ
    for (const char *between : {"", " ", "a"}) {
      std::string text;
      for (int n = 0; n < 40; n++) text += std::string(letter) + between;
      std::vector<uint32_t> sizes;
      for (uint32_t size = 1; size <= 4 * text.size(); size++) sizes.push_back(size);
      EXPECT_EQ(TwinsDiffer(text, sizes), 0u) << text;
    }
  }
}

// The vectors of tools/chartables/vectors.py: each text through FeedToISO
// into a title's field.
TEST(Conversion, VectorsOfTheReferenceScript) {
  std::ifstream in(feeds_test::FixturePath("conversion_vectors.txt"));
  auto unhex = [](const std::string &h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
      s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
  };
  int lines = 0, wrong = 0;
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string text = unhex(line.substr(0, tab)), want = unhex(line.substr(tab + 1));
    std::string got = ToIso(text, 256);
    if (got != want && ++wrong <= 20)
      ADD_FAILURE() << line << ": got " << testing::PrintToString(got);
    lines++;
  }
  EXPECT_GT(lines, 10000) << "the vectors file is there";
  EXPECT_EQ(wrong, 0);
}

// References: every character they give goes through the conversion, and
// the case of a pair follows the character after the reference.
class ReferenceConversion : public feeds_test::FeedsTest {};

TEST_F(ReferenceConversion, ThroughTheCleaning) {
  struct {
    const char *name;
    std::string title;  // inside a CDATA section: the cleaning decodes it
    std::string out;
  } cases[] = {
      {"Latin, Greek and Cyrillic", "&#321;&oacute;d&#378; &#x398;&#949;&#x3C3; &#1052;&#1086;",
       "L\xF3"
       "dz THes Mo"},
      {"a following reference is not lower case", "&#1046;&#1091;\xD0\xBA\xD0\xBE\xD0\xB2",
       "ZHukov"},
      {"a following raw letter counts by its case", "&#1046;\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2",
       "Zhukov"},
      {"and so does an ISO 8859-1 letter", "&#1046;\xC3\xBC &#1046;\xC3\x9C", "Zh\xFC ZH\xDC"},
      {"soft hyphens and controls go", "a&shy;b&#173;c&#1;d&#x7F;e", "abcde"},
      {"C1 as Windows-1252", "don&#146;t &#147;x&#148; &#150;", "don't \"x\" -"},
      {"a removed one takes the blank before punctuation", "Yum &#x1F60B;!", "Yum!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    ASSERT_EQ(Parse("<rss><channel><title>N</title><description>c</description><item><title>"
                    "<![CDATA[" +
                    c.title +
                    "]]></title><description>d</description></item>"
                    "</channel></rss>"),
              1);
    ASSERT_EQ(availablefeeds, 1);
    EXPECT_EQ(std::string(Feed[0].title), c.out);
  }
}

}  // namespace
