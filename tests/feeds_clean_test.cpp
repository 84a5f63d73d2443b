// feeds_clean_test.cpp - cleanXML over its replacement rows and the cases
// that go wrong easily, and the string operations it is built from.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/state.h"
#include "feeds/feeds.h"
#include "receiver/receiver.h"
#include "tests/feeds_support.h"

namespace {

std::string Clean(const std::string &src) {
  std::vector<char> dst(src.size() + 1, '\x7F');
  cleanXML(dst.data(), src.c_str());
  return std::string(dst.data());
}

struct CleanCase {
  const char *name;
  std::string in, out;
};

TEST(CleanXML, ReplacementRows) {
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
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.in), c.out);
  }
}

TEST(CleanXML, MarkupAndReferences) {
  const CleanCase cases[] = {
      {"CDATA wrapper of the parser", "![CDATA[<b>Hello</b> world]]", "Hello world"},
      {"[CDATA[ in the middle still cuts 8 and 2", "ab[CDATA[cdefgh", "[cdef"},
      {"short text with [CDATA[ becomes empty", "x[CDATA[y", ""},
      {"bare CDATA mark", "![CDATA[", ""},
      {"other forms of the break tag leave no break", "a<br/>b<BR>c", "abc"},
      {"a bare line feed stays without a blank", "a\nb", "a\nb"},
      {"tags go", "<p class=\"x\">Text</p>", "Text"},
      {"an escaped tag stays visible", "&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"a reference escaped twice ends up as its character", "it&amp;#039;s", "it's"},
      {"leading zero reads as decimal", "&#039;", "'"},
      {"three digits give the ISO 8859-1 byte", "M&#252;ller", "M\xFCller"},
      {"two digits stay as text", "&#39;x", "&#39;x"},
      {"two digits and a second ';' are decoded", "&#39;;x", "'x"},
      {"longer references outside the table stay", "5&#8364;", "5&#8364;"},
      {"a reference at the very end needs its ';' inside", "x&#039", "x&#039"},
      {"a value above 255 is dropped", "a&#999;b", "ab"},
      {"no digits are dropped", "a&#abc;b", "ab"},
      {"zero is dropped, not written", "a&#000;b", "ab"},
      {"dagger and no-break space", "\xE2\x80\xA0\xA0x", "+x"},
      {"right quotation mark goes", "\xE2\x80\x9Cx\xE2\x80\x9D", "\"x"},
      {"euro sign and em dash go", "5\xE2\x82\xAC \xE2\x80\x94 x", "5  x"},
      {"ISO 8859-1 \xE2 before two high bytes goes with them", "a\xE2\xA9\xB0z", "az"},
      {"\xE2 before ordinary letters stays", "\xE2te", "\xE2te"},
      {"\xE2 at the end stays", "x\xE2\x80", "x\xE2\x80"},
      {"blanks and breaks only", " \r\n \n ", ""},
      {"empty", "", ""},
      {"trimmed at both ends", "\n  Text <br>", "Text"},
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
  std::vector<char> dst(10240, '\x7F');
  cleanXML(dst.data(), src.c_str());
  EXPECT_EQ(src, copy);
  std::string out(dst.data());
  EXPECT_LT(out.size(), 10240u);
  EXPECT_EQ(out.substr(0, 4), "&\n &");
}

TEST(StrReplace, Table) {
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
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buf(c.str.size() * 2 + 8, 0);
    std::copy(c.str.begin(), c.str.end(), buf.begin());
    EXPECT_EQ(strReplace(buf.data(), c.pattern.c_str(), c.replacement.c_str()), c.result);
    EXPECT_EQ(std::string(buf.data()), c.out);
  }
  char text[] = "abc";
  EXPECT_EQ(strReplace(nullptr, "a", "b"), 0);
  EXPECT_EQ(strReplace(text, nullptr, "b"), 0);
  EXPECT_EQ(strReplace(text, "a", nullptr), 0);
  EXPECT_STREQ(text, "abc");
}

using StrReplaceHeap = feeds_test::FeedsTest;

TEST_F(StrReplaceHeap, GrowingReplacementFreesItsBlockAndSurvivesNoMemory) {
  char text[32] = "a;b;c";
  EXPECT_EQ(strReplace(text, ";", ", "), 1);
  EXPECT_STREQ(text, "a, b, c");
  EXPECT_EQ(rx::HeapInUse(), heapBefore);

  // Without memory the text stays as it was.
  rx::FailAllocations(1);
  EXPECT_EQ(strReplace(text, ", ", " ; "), 0);
  EXPECT_STREQ(text, "a, b, c");
}

TEST(StrReplace, DenseTextCostsLinearTime) {
  // The parser runs this over whole downloads of up to 4 MiB. Moving the
  // rest of the text once per occurrence would take hours here.
  std::string text;
  for (int i = 0; i < 400000; i++) text += ">\r\n    x";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(strReplace(text.data(), ">\r\n    ", ">"), 1);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(std::string(text.c_str()).size(), 800000u);
  EXPECT_EQ(std::string(text.c_str()).substr(0, 6), ">x>x>x");
  EXPECT_LT(seconds, 2.0);
}

TEST(StripTags, Table) {
  const CleanCase cases[] = {
      {"tags go, text stays", "a<b>c</b>d", "acd"},
      {"a '>' outside a tag stays", "a > b", "a > b"},
      {"the first '>' ends the tag, also in quotes", "<a title='x>y'>t</a>", "y'>t"},
      {"an open tag drops the rest", "text<unfinished", "text"},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string buf = c.in;
    stripTags(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), c.out);
  }
}

TEST(Trim, Table) {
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
