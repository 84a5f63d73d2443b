// feeds_clean_test.cpp - cleanXML over its replacement rows and the cases
// that go wrong easily, and the string operations it is built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/feeds_support.h"
#include "tests/harness.h"

namespace {

// Checks the text cleaning and its string operations in two ways: tables of inputs with the exact
// bytes expected, and seeded random texts on which a fast routine must agree with its plain twin.
// Clean gives cleanXML a buffer of the source's length and one byte for the NUL, so the cases also
// rely on a result never outgrowing its source. The buffer is filled with 0x7F, not zeros, so that
// a missing terminator is not hidden. CleanPlain does the same for cleanXMLPlain, and RowPieces
// turns the cleaner's own patterns into the material for comparing the two.
std::string Clean(const std::string &src) {
  std::vector<char> dst(src.size() + 1, '\x7F');
  cleanXML(dst.data(), src.c_str());
  return std::string(dst.data());
}

// The strings are made from plain literals, so a case cannot hold a NUL byte. `out` is in the
// cleaner's output encoding, ISO 8859-1, where one character is one byte.
struct CleanCase {
  const char *name;
  std::string in, out;
};

TEST(CleanXML, ReplacementRows) {
  // A line break comes out as a marker of two bytes, a line feed and a blank. Pairs of markers are
  // replaced by one marker from left to right without searching the result again: three markers
  // are a pair and a single one and leave two, four are two pairs and also leave two. The same
  // arithmetic is in the StrReplace table.
  const CleanCase cases[] = {
      {"CR LF is a line break", "a\r\nb", "a\n b"},
      {"<br>", "a<br>b", "a\n b"},
      {"<br />", "a<br />b", "a\n b"},
      {"&quot;", "&quot;x&quot;", "\"x\""},
      {"&#34;", "&#34;x", "\"x"},
      {"&#8220; and &#8221;", "&#8220;x&#8221;", "\"x\""},
      {"low double quotation mark", "\xE2\x80\x9Ex", "\"x"},
      {"left double quotation mark", "x\xE2\x80\x9C", "x\""},
      {"en dash", "a \xE2\x80\x93 b", "a - b"},
      {"&nbsp;", "a&nbsp;b", "a b"},
      {"&#38;", "a&#38;b", "a&b"},
      {"&#8230;", "wait&#8230;", "wait..."},
      {"&#8211;", "a&#8211;b", "a-b"},
      {"&#8217;", "it&#8217;s", "it's"},
      {"&amp;", "a &amp; b", "a & b"},
      {"&gt; and &lt;", "1 &lt; 2 &gt; 0", "1 < 2 > 0"},
      {"tabs go", "\ta\tb\t", "ab"},
      {"two markers become one", "a<br><br>b", "a\n b"},
      {"three markers become two", "a<br><br><br>b", "a\n \n b"},
      {"four markers become two", "a<br><br><br><br>b", "a\n \n b"},
  };
  for (const auto &c : cases) {
    // Puts the row's name into a failure message; EXPECT_EQ then lets the remaining rows run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, MarkupAndReferences) {
  // The order of the steps shows in these rows. Tags go before "&lt;" is decoded, or the escaped
  // <b> would vanish as markup. The byte 0xE2 is both a letter of ISO 8859-1 and the first byte of
  // three-byte UTF-8 sequences, so what follows decides: before two high bytes it is taken as a
  // sequence and goes with them, before "te" or at a cut end it stays.
  const CleanCase cases[] = {
      {"tags go", "<p class=\"x\">Text</p>", "Text"},
      {"an escaped tag stays visible", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"a reference escaped twice ends up as its character", "it&amp;#039;s", "it's"},
      {"leading zero reads as decimal", "&#039;", "'"},
      {"three digits give the ISO 8859-1 byte", "M&#252;ller", "M\xFCller"},
      {"a reference at the very end needs its ';' inside", "x&#039", "x&#039"},
      {"dagger and no-break space", "\xE2\x80\xA0\xA0x", "+x"},
      {"ISO 8859-1 \xE2 before two high bytes goes with them", "a\xE2\xA9\xB0z", "az"},
      {"\xE2 before ordinary letters stays", "\xE2te", "\xE2te"},
      {"\xE2 at the end stays", "x\xE2\x80", "x\xE2\x80"},
      {"a character without a stand-in goes", "Brand\xE2\x84\xA2", "Brand"},
      {"blanks and breaks only", " \r\n \n ", ""},
      {"empty", "", ""},
      {"trimmed at both ends", "\n  Text <br>", "Text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, CdataWrapperOnlyAtTheStart) {
  // The mark is written without the '<' and '>' around a CDATA section. In "![CDATA[x]]]]" the
  // mark and the last two brackets go, which leaves "x]]"; in "![CDATA[]" a single bracket follows
  // the mark, too few for a closing pair, so it is kept. The mark counts at the very first byte:
  // even one blank before it makes it text.
  const CleanCase cases[] = {
      {"the parser's CDATA section", "![CDATA[<b>Hello</b> world]]", "Hello world"},
      {"content ending in brackets keeps them", "![CDATA[x]]]]", "x]]"},
      {"without the closing brackets only the start goes", "![CDATA[no end", "no end"},
      {"a bare mark", "![CDATA[", ""},
      {"an empty section", "![CDATA[]]", ""},
      {"one bracket is content", "![CDATA[]", "]"},
      {"[CDATA[ in the middle is text", "Hello [CDATA[ world", "Hello [CDATA[ world"},
      {"short text with [CDATA[ stays", "x[CDATA[y", "x[CDATA[y"},
      {"the mark after a blank is text", " ![CDATA[x]]", "![CDATA[x]]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, BareLineFeedsAreBlanks) {
  // CR LF is a break, while a line feed alone is a mere wrap of the source and becomes a blank. In
  // "a\r\n\nb" the blank from the second line feed joins the one in the break's marker, so the
  // result has one break and one blank.
  const CleanCase cases[] = {
      {"a bare line feed", "does the rest.\nOut of the oven", "does the rest. Out of the oven"},
      {"two in a row", "a\n\nb", "a b"},
      {"CR LF is still the break", "a\r\nb", "a\n b"},
      {"mixed", "one\r\ntwo\nsame line", "one\n two same line"},
      {"a bare one after CR LF", "a\r\n\nb", "a\n b"},
      {"a carriage return alone stays", "a\rb", "a\rb"},
      {"at both ends", "\nText\n", "Text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, LineBreakTags) {
  // A closing block tag makes the break, and the one after the last block is trimmed from the end.
  // The name has to match in full, with '>' right behind it: "</p >", "</pa>" and "</h7>" are
  // removed like ordinary tags, without a break.
  const CleanCase cases[] = {
      {"<br/>", "a<br/>b", "a\n b"},
      {"capitals", "a<BR>b<Br />c<BR/>d", "a\n b\n c\n d"},
      {"paragraphs", "<p>One</p><p>Two</p>", "One\n Two"},
      {"a list after a paragraph",
       "<p>You'll need:</p><ul><li>500 g rhubarb</li><li>2 eggs</li></ul>",
       "You'll need:\n 500 g rhubarb\n 2 eggs"},
      {"a paragraph and a line feed", "<p>does the rest.</p>\n<p>Out of the oven</p>",
       "does the rest.\n Out of the oven"},
      {"a blank before the '>' of a closing tag stays a tag", "a</p >b", "ab"},
      {"a longer name is another tag", "a</pa>b</h7>c", "abc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
  for (const char *name :
       {"p",       "div",     "li",     "ul",     "ol",    "h1",         "h2",     "h3",
        "h4",      "h5",      "h6",     "tr",     "table", "blockquote", "figure", "figcaption",
        "section", "article", "header", "footer", "pre",   "dt",         "dd"}) {
    std::string upper(name);
    // toupper is defined for the values of unsigned char and EOF, hence the inner cast.
    for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    SCOPED_TRACE(name);
    // Text on both sides keeps the break from being trimmed away at an end.
    EXPECT_EQ(Clean(std::string("a</") + name + ">b"), "a\n b");
    EXPECT_EQ(Clean("a</" + upper + ">b"), "a\n b");
  }
}

// Line breaks and separators that markup makes beyond the closing tags:
// the line-break tag with attributes, the opening tag of a block after
// text on its line, definition lists and table cells.
TEST(CleanXML, BreaksAndSeparators) {
  // An opening block tag makes a break only when its line already has text, so "</p><p>" gives one
  // break, not two. Blanks and removed tags do not count as text, but a '>' does, bare or escaped.
  // A table cell is set off by a blank and a row by a break. In the case of the attribute value
  // the tag ends at its first '>', the one in "<p>", so that <p> makes no break and the rest of
  // the value is left as text.
  const CleanCase cases[] = {
      {"a line-break tag with attributes", "a<br class=\"x\">b", "a\n b"},
      {"a slash and a blank after it", "a<br/ >b", "a\n b"},
      {"in capitals, with a tab", "a<BR\tCLEAR=ALL>b", "a\n b"},
      {"another name that starts with br", "a<brand>b<bro/>c", "abc"},
      {"a line-break tag never closed takes the rest", "a<br class=\"x\" b", "a"},
      {"an opening paragraph after text", "text<p>para", "text\n para"},
      {"with attributes, in capitals", "text<P CLASS=\"lead\">para", "text\n para"},
      {"self-closing", "one<div/>two<hr/>three", "one\n twothree"},
      {"blocks in a row add no empty line", "<p>One</p><p>Two</p>", "One\n Two"},
      {"an empty element between them neither", "<p>One</p><span></span><p>Two</p>", "One\n Two"},
      {"blanks before a block are not text", "<p>One</p>  <p>Two</p>", "One\n Two"},
      {"a tag alone is not text", "<b></b><div>x", "x"},
      {"a block at the start", "<div><p>x</p></div>", "x"},
      {"an escaped '>' is text", "1 &gt; 0<p>yes", "1 > 0\n yes"},
      {"a bare '>' is text", "a > b<li>c", "a > b\n c"},
      {"a block tag inside another tag's value", "<a title=\"x <p> y\">z</a>", "y\">z"},
      {"a list item after text", "Menu:<ul><li>Soup</li><li>Bread</li></ul>",
       "Menu:\n Soup\n Bread"},
      {"a definition list", "<dl><dt>By Ann</dt><dd>The text</dd></dl>", "By Ann\n The text"},
      {"a definition without its closing tag", "<dl><dt>By Ann<dd>The text</dl>",
       "By Ann\n The text"},
      {"table cells", "<table><tr><td>Jan 2016</td><td>Sep 2015</td></tr></table>",
       "Jan 2016 Sep 2015"},
      {"rows and header cells",
       "<table><tr><th>When</th><th>What</th></tr><tr><td>Mon</td><td>Talks</td></tr></table>",
       "When What\n Mon Talks"},
      {"other names are ordinary tags", "a<pa>b<param>c<h7>d<span>e", "abcde"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
  // Every block element's opening tag, plain, with an attribute and
  // self-closing, after text.
  for (const char *name :
       {"p",  "div", "li", "tr", "h1", "h2",    "h3",      "h4",      "h5",     "h6", "blockquote",
        "ul", "ol",  "dl", "dt", "dd", "table", "section", "article", "figure", "pre"}) {
    SCOPED_TRACE(name);
    // This list and the one for closing tags in LineBreakTags differ: "dl" is only here, while
    // "figcaption", "header" and "footer" are only there.
    const std::string open = std::string("<") + name;
    EXPECT_EQ(Clean("a" + open + ">b"), "a\n b");
    EXPECT_EQ(Clean("a" + open + " id=\"x\">b"), "a\n b");
    EXPECT_EQ(Clean("a" + open + "/>b"), "a\n b");
  }
}

TEST(CleanXML, TypographicCharacters) {
  const CleanCase cases[] = {
      {"left and right single quotation marks", "\xE2\x80\x98Hi\xE2\x80\x99", "'Hi'"},
      {"apostrophe", "We won\xE2\x80\x99t back down", "We won't back down"},
      {"low single quotation mark", "\xE2\x80\x9AHi", ",Hi"},
      {"both double quotation marks", "\xE2\x80\x9CLazy\xE2\x80\x9D Crumble", "\"Lazy\" Crumble"},
      {"hyphen, non-breaking hyphen, em dash, minus",
       "a\xE2\x80\x90"
       "b\xE2\x80\x91"
       "c\xE2\x80\x94"
       "d\xE2\x88\x92"
       "1",
       "a-b-c-d-1"},
      {"ellipsis", "wait\xE2\x80\xA6", "wait..."},
      {"euro sign", "5 \xE2\x82\xAC", "5 EUR"},
      {"bullet", "\xE2\x80\xA2 item", "\xB7 item"},
      {"en, em, thin and narrow no-break spaces",
       "a\xE2\x80\x82"
       "b\xE2\x80\x83"
       "c\xE2\x80\x89"
       "d\xE2\x80\xAF"
       "e",
       "a b c d e"},
      {"the older rows stay", "\xE2\x80\x9Ex\xE2\x80\x9C \xE2\x80\x93", "\"x\" -"},
      {"a cut sequence stays", "x\xE2\x80", "x\xE2\x80"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, References) {
  // The last group needs decoding to look again at text it has just joined. In "&#3&#57;;" the
  // inner reference is a '9', which completes "&#39;" and so gives an apostrophe. In
  // "&#0&#&#129;X0;;" the reference to 129 goes first and leaves "&#0&#X0;;", then "&#X0;" goes
  // and leaves "&#0;", which goes as well, so nothing remains.
  const CleanCase cases[] = {
      // Numbers, decimal and hexadecimal.
      {"two digits", "&#39;x", "'x"},
      {"two digits and a second ';'", "&#39;;x", "';x"},
      {"longer numbers", "a&#8212;b&#8364;", "a-bEUR"},
      {"hexadecimal", "&#x41;&#X42;&#x2026;", "AB..."},
      {"leading zeros, also past seven digits", "&#0000039;&#00000000039;&#x00000041;", "''A"},
      {"ISO 8859-1 letters", "&#160;&#233;&#255;", "\xA0\xE9\xFF"},
      {"tab and line ends are blanks", "a&#9;b&#10;c&#13;d", "a b c d"},
      {"control characters go", "a&#1;b&#31;c&#127;d&#0;e", "abcde"},
      {"128 to 159 are read as Windows-1252", "&#128;&#x92;&#150;&#159;&#129;&#x9D;", "EUR'-Y"},
      {"code points without a stand-in go", "a&#x4E2D;b&#x1F60B;c&#1114111;d&#99999999;e", "abcde"},
      {"and take the blank before punctuation", "Yum &#x1F60B;! x &#x1F60B;y", "Yum! x y"},
      {"but not the blank of a line break", "a\r\n&#x1F60B;.", "a\n ."},
      // Names.
      {"the names of ISO 8859-1", "&eacute;&Eacute;&szlig;&yuml;&nbsp;&copy;",
       "\xE9\xC9\xDF\xFF \xA9"},
      {"quotation and dashes", "It&rsquo;s &ldquo;x&rdquo; &mdash; &bdquo;y&ldquo; &ndash; z",
       "It's \"x\" - \"y\" - z"},
      {"the other names", "&lsquo;a&sbquo;&hellip;&euro;&bull;&minus;&apos;", "'a,...EUR\xB7-'"},
      {"named spaces", "a&ensp;b&emsp;c&thinsp;d", "a b c d"},
      {"named brackets after the tags are gone stay text", "&#60;b&#62; &amp;lt;i&amp;gt;",
       "<b> <i>"},
      // What stays text.
      {"a bare ampersand", "AT&T", "AT&T"},
      {"an unknown name", "&foo; &EACUTE;", "&foo; &EACUTE;"},
      {"without ';'", "&rsquo &#39", "&rsquo &#39"},
      {"without digits", "&#; &#x; &#abc;", "&#; &#x; &#abc;"},
      {"a blank inside", "& amp;", "& amp;"},
      // References that decoding completes.
      {"escaped twice", "&amp;#8217;&amp;rsquo;&amp;amp;", "''&"},
      {"an ampersand by number before a number", "&#x26;#39;&#38;#x41;", "'A"},
      {"digits completed by a decoded one", "&#3&#57;;", "'"},
      {"pieces joined twice", "&#0&#&#129;X0;;", ""},
      {"a removed character between the pieces",
       "&#3\xF0\x9F\x98\x8B"
       "9;",
       "'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, EveryNameOfIsoLatin1) {
  // The HTML names of 160 to 255 in code order; each gives its byte but the
  // soft hyphen.
  const char *const names[96] = {
      "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
      "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
      "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
      "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
      "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
      "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
      "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
      "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
      "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
      "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
      "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // The position in the array is the code less 160, so a name added, dropped or moved shifts all
  // that follow. Index 13, "shy", is 173 or 0xAD, the one expected to give nothing.
  for (int i = 0; i < 96; i++) {
    SCOPED_TRACE(names[i]);
    // Escaped twice, so that the row for "&nbsp;" does not take it first.
    // The soft hyphen is the one that is not drawn: it goes.
    std::string want = std::string("x") + (160 + i == 0xAD ? "" : std::string(1, char(160 + i)));
    // Written once as "&nbsp;", the first name would become an ordinary blank and be trimmed from
    // the end, instead of giving the byte 0xA0.
    EXPECT_EQ(Clean(std::string("x&amp;") + names[i] + ";"), want);
  }
}

TEST(CleanXML, LeftoverUtf8Goes) {
  // A sequence goes when its lead byte has its full number of continuation bytes, 0x80 to 0xBF,
  // behind it. The run of a-umlaut, o-umlaut and u-umlaut stays because 0xF6 and 0xFC lie above
  // that range; the emoji with three of its four bytes stays because it is incomplete.
  const CleanCase cases[] = {
      {"emoji", "\xF0\x9F\x94\xB4 LIVE: Yum \xF0\x9F\x98\x8B", "LIVE: Yum"},
      {"a character of another script",
       "a\xE4\xB8\xAD"
       "b",
       "ab"},
      {"the byte-order mark", "\xEF\xBB\xBFText", "Text"},
      // ISO 8859-1 letters stay: no three high bytes after an a-grave or
      // an a-umlaut, no eth before three.
      {"accented letters", "caf\xE9 \xE0 la \xE4\xF6\xFC", "caf\xE9 \xE0 la \xE4\xF6\xFC"},
      {"a cut sequence", "x\xF0\x9F\x98", "x\xF0\x9F\x98"},
      {"no UTF-8 lead byte", "\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, ContinuationScanMatchesItsByteWiseTwin) {
  // ISO 8859-1 letters (0xC0 and above), continuation bytes and ASCII in
  // runs of every length around the eight-byte steps, from every start.
  novti_test::SeededNumbers numbers(11);
  for (int round = 0; round < 2000; round++) {
    std::string text;
    size_t length = numbers.Below(60);
    while (text.size() < length) {
      switch (numbers.Below(4)) {
        case 0:
          // 0x80 to 0xBF, the whole range of continuation bytes; the next case covers 0xC0 to
          // 0xFF.
          text += static_cast<char>(0x80 + numbers.Below(64));
          break;
        case 1:
          text += static_cast<char>(0xC0 + numbers.Below(64));
          break;
        default:
          // Two of the four draws land here, with a run of 0 to 11 equal letters. An empty run
          // adds nothing and the loop draws again; a long one can carry the text past `length`.
          text.append(numbers.Below(12), static_cast<char>('a' + numbers.Below(26)));
      }
    }
    // Goes one past the end on purpose: at size() the range is empty, at size() + 1 the start lies
    // behind the end, and the twins must agree on both.
    for (size_t from = 0; from <= text.size() + 1; from++) {
      ASSERT_EQ(ContinuationWords(text.c_str(), from, text.size()),
                ContinuationPlain(text.c_str(), from, text.size()))
          << "round " << round << " from " << from;
    }
  }
}

TEST(CleanXML, FindTextAndCopyRunMatchTheirByteWiseTwins) {
  // Texts of a few bytes, so that patterns and marks are met often, at
  // every start, for patterns of one to four bytes; FindTextBySecond for
  // those of two or more. The line feed among them makes patterns that
  // strReplace looks for by their second byte (a letter, then a control
  // byte) and patterns that begin with it.
  novti_test::SeededNumbers numbers(13);
  const char bytes[] = "abc\n";
  for (int round = 0; round < 4000; round++) {
    std::string text;
    size_t length = numbers.Below(40);
    // Below(4) leaves out the literal's own NUL, so a text has no early end.
    for (size_t i = 0; i < length; i++) text += bytes[numbers.Below(4)];
    std::string pattern;
    size_t plen = 1 + numbers.Below(4);
    for (size_t i = 0; i < plen; i++) pattern += bytes[numbers.Below(4)];
    // The last start is the terminator itself, where the search gets an empty string.
    for (size_t from = 0; from <= text.size(); from++) {
      char *start = text.data() + from;
      ASSERT_EQ(FindText(start, pattern.c_str(), plen), FindTextPlain(start, pattern.c_str(), plen))
          << "round " << round << " from " << from;
      // The search by the second byte needs a pattern that has one.
      if (plen > 1) {
        ASSERT_EQ(FindTextBySecond(start, pattern.c_str(), plen),
                  FindTextPlain(start, pattern.c_str(), plen))
            << "round " << round << " from " << from;
      }
      // Large enough for the longest text, 39 bytes, behind the offset of 3.
      char fast[64], plain[64];
      // Writing starts at 3, not 0, to show that both routines append at the given index and move
      // it on. The first three bytes are never set, so the comparison below starts behind them.
      size_t wrFast = 3, wrPlain = 3;
      size_t atFast = CopyRun(text.c_str(), from, text.size(), pattern[0], fast, &wrFast);
      size_t atPlain = CopyRunPlain(text.c_str(), from, text.size(), pattern[0], plain, &wrPlain);
      // The place where reading stopped, the new write index and the copied bytes must all agree;
      // the pattern's first byte serves as the mark.
      ASSERT_EQ(atFast, atPlain);
      ASSERT_EQ(wrFast, wrPlain);
      ASSERT_EQ(std::string(fast + 3, wrFast - 3), std::string(plain + 3, wrPlain - 3));
    }
  }
}

// cleanXML skips a replacement row that cannot change the text; its twin
// cleanXMLPlain runs every row. Both must give the same bytes.
std::string CleanPlain(const std::string &src) {
  // The same tight buffer as in Clean, so both run under the same limit.
  std::vector<char> dst(src.size() + 1, '\x7F');
  cleanXMLPlain(dst.data(), src.c_str());
  return std::string(dst.data());
}

// Every pattern of every replacement row, as the cleaning holds them, its
// pieces (so that an earlier row's replacement can complete a later row's
// pattern, as "&#38;" before "amp;" does) and bytes around them.
std::vector<std::string> RowPieces() {
  const char *patterns[64];
  const size_t n = CleanRowPatterns(patterns, 64);
  EXPECT_LE(n, 64u);
  std::vector<std::string> pieces;
  auto add = [&pieces](const std::string &piece) {
    // A piece shared by several patterns is kept once, so it is not drawn more often than the
    // others.
    if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) pieces.push_back(piece);
  };
  // The second bound keeps the loop inside the array even when the count is larger than 64, which
  // the check above reports without stopping.
  for (size_t i = 0; i < n && i < 64; i++) {
    const std::string pattern = patterns[i];
    add(pattern);
    // Cuts the pattern at each inner place and keeps both halves: "amp;" gives "a" and "mp;", "am"
    // and "p;", "amp" and ";".
    for (size_t k = 1; k < pattern.size(); k++) {
      add(pattern.substr(0, k));
      add(pattern.substr(k));
    }
  }
  for (const char *other : {"br", "a", "b", "Z", "\xE4", "<p>", "</p>", "&#039;", "\xE2\x82\xAC"})
    add(other);
  return pieces;
}

TEST(CleanXML, RowSkippingGivesThePlainRowsBytes) {
  // Cases where a row's pattern appears only through an earlier step: a
  // replacement that completes it, or a removed tab that joins its pieces;
  // and rows of one first byte that go in one walk: next to each other,
  // after a lone "&", at the end.
  const char *const made[] = {"&#38;amp;",
                              "&#38;#8230;",
                              "&#38;quot; &#38;#8217;",
                              "a\r\n\t\r\nb",
                              "a<br>\t<br>b",
                              "x\n \t\n \t\n y",
                              "&amp;lt;b&amp;gt;",
                              "&#38;lt;i&#38;gt;",
                              "&#38;nbsp;&amp;#",
                              "\xE2\x80\x93\t",
                              "&#38;#8220;&amp;#8221;",
                              "<br />\r\n\t<br>",
                              "&#38;#38;amp;",
                              "",
                              "&",
                              "\t\t\t",
                              "&&quot;&amp;&nbsp;&",
                              "x&gt;&lt;&gt;",
                              "&#8220;&#8221;&amp;quot;&quot"};
  for (const char *text : made) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    EXPECT_EQ(Clean(text), CleanPlain(text));
  }
  // The twins could agree on a wrong result, so a few outputs are also fixed byte by byte. In the
  // first, removing the tab brings two break markers together, and the pair becomes one. In the
  // second, "&#38;" turns into "&", which completes "&#8230;" and so gives three dots.
  EXPECT_EQ(Clean("a\r\n\t\r\nb"), "a\n b");
  EXPECT_EQ(Clean("&#38;#8230;"), "...");
  EXPECT_EQ(Clean("&&quot;&amp;&nbsp;&"), "&\"& &");
  EXPECT_EQ(Clean("x&gt;&lt;&gt;"), "x><>");

  // Seeded texts of those pieces, short (titles) and long (texts).
  novti_test::SeededNumbers numbers(17);
  const std::vector<std::string> pieces = RowPieces();
  // Makes sure that the patterns arrived: the nine extra pieces alone would leave the random texts
  // almost without rows to replace.
  ASSERT_GT(pieces.size(), 40u);
  for (int round = 0; round < 20000; round++) {
    std::string text;
    // One round in a hundred, 200 in all, has the full 10239 bytes; the others have 0 to 119.
    size_t length = round % 100 == 0 ? 10239 : numbers.Below(120);
    while (text.size() < length) text += pieces[numbers.Below((uint32_t)pieces.size())];
    // Cuts the last piece to the exact length, so texts also end in the middle of a pattern.
    text.resize(length);
    ASSERT_EQ(Clean(text), CleanPlain(text))
        << "round " << round << ": " << testing::PrintToString(text);
  }

  // The fixture feeds as texts, whole pieces of a text field's size.
  for (const char *name :
       {"feed_rss2.xml", "feed_news_cdata_utf8.xml", "feed_content_encoded.xml",
        "feed_wordpress_content.xml", "feed_static_double_escaped.xml", "feed_latin1.xml",
        "feed_cp1252.xml", "feed_podcast_emoji.xml", "feed_atom.xml", "feed_html_page.html"}) {
    std::string feed = feeds_test::Fixture(name);
    // An empty fixture would pass unnoticed, since the loop below would not run at all.
    ASSERT_FALSE(feed.empty()) << name;
    for (size_t at = 0; at < feed.size(); at += 10239) {
      std::string text = feed.substr(at, 10239);
      // Cuts the piece at a NUL, if it holds one, so that the buffers in Clean and CleanPlain are
      // sized for the bytes actually read.
      text.resize(strlen(text.c_str()));
      ASSERT_EQ(Clean(text), CleanPlain(text)) << name << " from " << at;
    }
  }
}

TEST(CleanXML, Blanks) {
  // What stands between two breaks matters. "<br><br>" puts two markers side by side and they
  // become one, but in "a\r\n \r\n b" a blank parts them, so an empty line remains; longer runs
  // shrink to one empty line too. The byte 0xA0 is not a blank here, while "&nbsp;" is turned into
  // an ordinary one and joins the run.
  const CleanCase cases[] = {
      {"a run inside a line", "a  b   c", "a b c"},
      {"at the end of a line", "one  \r\ntwo", "one\n two"},
      {"at the start of a line", "a<br>   b", "a\n b"},
      {"empty paragraphs", "a<p>  </p><p> </p>b", "a\n \n b"},
      {"at most one empty line", "a<br><br><br><br><br><br><br><br>b", "a\n \n b"},
      {"lines of blanks are empty lines", "a \r\n \r\n \r\n b", "a\n \n b"},
      {"one empty line stays", "a\r\n \r\n b", "a\n \n b"},
      {"blanks and four breaks", "a  b \r\n\r\n\r\n\r\nc", "a b\n \n c"},
      {"no-break spaces are not blanks", "a\xA0\xA0 b", "a\xA0\xA0 b"},
      {"from references", "a&nbsp;&nbsp;&#32;b", "a b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, LongestTextFitsItsField) {
  // A text field's worth of patterns: the result fits and the source is
  // not changed.
  std::string src;
  while (src.size() + 7 <= 10239) src += "&amp;<br>";
  src.resize(10239, 'x');
  const std::string copy = src;
  // One byte more than the text, for the terminator.
  std::vector<char> dst(10240, '\x7F');
  cleanXML(dst.data(), src.c_str());
  EXPECT_EQ(src, copy);
  std::string out(dst.data());
  EXPECT_LT(out.size(), 10240u);
  EXPECT_EQ(out.substr(0, 4), "&\n &");
}

TEST(StrReplace, Table) {
  // `result` tells whether anything was replaced, not how often: "a-b-c" has two occurrences and
  // gives 1. The search goes from left to right and continues behind each occurrence, so "aaa"
  // with "aa" gives "ba". In the row with indents the pattern takes four blanks after the line
  // end, and the fifth one before the 'c' stays.
  struct {
    const char *name;
    std::string str, pattern, replacement, out;
    int result;
  } cases[] = {
      {"every occurrence", "a-b-c", "-", "+", "a+b+c", 1},
      {"shorter replacement", "x<br>y<br>", "<br>", "\n", "x\ny\n", 1},
      {"empty replacement", "a\tb\t", "\t", "", "ab", 1},
      {"occurrences do not overlap", "aaa", "aa", "b", "ba", 1},
      {"inserted text is not searched again", "aaaa", "aa", "a", "aa", 1},
      {"two markers become one", "\n \n ", "\n \n ", "\n ", "\n ", 1},
      {"three markers become two", "\n \n \n ", "\n \n ", "\n ", "\n \n ", 1},
      {"four markers become two", "\n \n \n \n ", "\n \n ", "\n ", "\n \n ", 1},
      {"longer replacement", "a-b-c-", "-", "--", "a--b--c--", 1},
      {"no occurrence", "abc", "x", "y", "abc", 0},
      {"empty text", "", "x", "y", "", 0},
      {"empty pattern", "abc", "", "y", "abc", 0},
      // A printable byte before a line end: found by the line end.
      {"indents after tags", "<a>\r\n    <b>\r\n    >\r\n     c", ">\r\n    ", ">", "<a><b>> c", 1},
      {"line ends not after a tag", "\r\n    a\r\n    >\r\n   ", ">\r\n    ", ">",
       "\r\n    a\r\n    >\r\n   ", 0},
      {"a line end at the start", "\na\nb\n", "b\n", "-", "\na\n-", 1},
      {"growing, found by the line end", "x\ny\nx\n", "x\n", "[x]", "[x]y\n[x]", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // strReplace works in place, so the caller provides the room to grow. Twice the length is
    // enough for these rows, whose replacements at most double an occurrence, and the zeros behind
    // the text terminate it.
    std::vector<char> buf(c.str.size() * 2 + 8, 0);
    std::copy(c.str.begin(), c.str.end(), buf.begin());
    EXPECT_EQ(strReplace(buf.data(), c.pattern.c_str(), c.replacement.c_str()), c.result);
    EXPECT_EQ(std::string(buf.data()), c.out);
  }
  char text[] = "abc";
  // A null pointer in any place means nothing to do; the text passed along must come back
  // unchanged.
  EXPECT_EQ(strReplace(nullptr, "a", "b"), 0);
  EXPECT_EQ(strReplace(text, nullptr, "b"), 0);
  EXPECT_EQ(strReplace(text, "a", nullptr), 0);
  EXPECT_STREQ(text, "abc");
}

using StrReplaceHeap = feeds_test::FeedsTest;

TEST_F(StrReplaceHeap, GrowingReplacementFreesItsBlockAndSurvivesNoMemory) {
  char text[32] = "a;b;c";
  // Two bytes for one: the text grows from 5 to 7 characters, well within the array. The heap must
  // then be back at the level from before the call.
  EXPECT_EQ(strReplace(text, ";", ", "), 1);
  EXPECT_STREQ(text, "a, b, c");
  EXPECT_EQ(rx::HeapInUse(), heapBefore);

  // Without memory the text stays as it was.
  rx::FailAllocations(1);
  // Three bytes for two, so the text has to grow again. The 0 is the same answer as for no
  // occurrence, so a caller cannot tell the two apart by it.
  EXPECT_EQ(strReplace(text, ", ", " ; "), 0);
  EXPECT_STREQ(text, "a, b, c");
}

TEST(StrReplace, DenseTextCostsLinearTime) {
  // The parser runs this over whole downloads of up to 4 MiB. Moving the
  // rest of the text once per occurrence would take hours here, past the
  // test's time-out; bench/run measures the cost against the text's size.
  std::string text;
  // Eight bytes a time make 3.2 million in all, of which ">x" is left per round, 800000 together.
  for (int i = 0; i < 400000; i++) text += ">\r\n    x";
  EXPECT_EQ(strReplace(text.data(), ">\r\n    ", ">"), 1);
  // The string object keeps its old size, since strReplace just moves the terminator; the new
  // length has to be read through c_str().
  EXPECT_EQ(std::string(text.c_str()).size(), 800000u);
  EXPECT_EQ(std::string(text.c_str()).substr(0, 6), ">x>x>x");
}

TEST(StripTags, Table) {
  // No quoting is considered: in "<a title='x>y'>t</a>" the tag ends behind the x, and the second
  // '>' then lies outside a tag and stays. Blanks are left alone here too.
  const CleanCase cases[] = {
      {"tags go, text stays", "a<b>c</b>d", "acd"},
      {"a '>' outside a tag stays", "a > b", "a > b"},
      {"the first '>' ends the tag, also in quotes", "<a title='x>y'>t</a>", "y'>t"},
      {"an open tag drops the rest", "text<unfinished", "text"},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because stripTags changes the text in place and the table is const.
    std::string buf = c.in;
    stripTags(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), c.out);
  }
}

TEST(Trim, Table) {
  // Line feeds, carriage returns and blanks count, tabs do not; cleanXML removes tabs in a
  // replacement row of its own.
  const CleanCase cases[] = {
      {"line feeds, returns and blanks at both ends", "\n\r  a b \r\n", "a b"},
      {"tabs stay", "\ta\t", "\ta\t"},
      {"inside stays", "a \n b", "a \n b"},
      {"only such characters", " \n\r ", ""},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string buf = c.in;
    trim(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), c.out);
  }
}

}  // namespace
