// faults_parser_test.cpp - the parser over long runs of bad feeds: what the
// XML library takes from the C heap for a feed it cannot read must all be
// given back, or a receiver that meets one broken feed every few minutes
// runs out of memory within months.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "feeds/feeds.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/faults_support.h"
#include "tests/harness.h"

namespace {

std::string Fixture(const std::string &name) {
  std::ifstream in(std::string(NOVTI_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ParserFaults : public novti_test::BootedReceiverTest {
 protected:
  int Parse(const std::string &text) {
    char *buffer = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
    return ParseFeed(buffer, static_cast<uint32_t>(text.size()), "http://127.0.0.1:9/feed.xml", 0);
  }
};

TEST_F(ParserFaults, BadFeedsGiveBackTheLibrarysMemory) {
  // Bad feeds of the kinds that the library fails on in different places:
  // the root's start tag broken (a quote never closed), a tag cut off, a
  // mismatched close tag deep inside, bytes that are not UTF-8 (read a
  // second time as Windows-1252, which fails on a mismatched tag), a close
  // tag before the root.
  const std::string good =
      "<rss><channel><title>T</title><description>d</description>"
      "<item><title>I</title><description>x</description></item>";
  const std::string feeds[] = {
      Fixture("feed_broken_root_tag.xml"),    good.substr(0, good.size() - 20),
      good + "<a><b></a></channel></rss>",    good + "<title>\xFF\xFE</title><a></channel></rss>",
      "</novti>" + good + "</channel></rss>",  // closes a top node of that name
  };
  for (const std::string &feed : feeds) ASSERT_GT(feed.size(), 40u);
  uint64_t heap = rx::HeapInUse();
#ifndef NOVTI_ASAN
  // Warm up, then measure 1000 rounds of the four feeds, each time right
  // after a boot: the library's complaints go to the receiver's journal,
  // which a boot empties.
  for (const std::string &feed : feeds) Parse(feed);
  rx::Boot(config);
  size_t before = mallinfo2().uordblks;
#endif
  for (int round = 0; round < 1000; round++) {
    for (const std::string &feed : feeds) {
      EXPECT_EQ(Parse(feed), 0) << "a bad feed was read";
      EXPECT_EQ(availablefeeds, 0);
    }
  }
  EXPECT_EQ(rx::HeapInUse(), heap);
#ifndef NOVTI_ASAN
  rx::Boot(config);
  // A leak of one node a feed would be 128 kB a feed kind here; the heap's
  // own bookkeeping of the journal's lines takes a few kB a kind. (Under the
  // address sanitizer the leak check at the end of the run does this.)
  EXPECT_LT(mallinfo2().uordblks, before + std::size(feeds) * 6 * 1024) << "the C heap grew";
#endif
}

// A feed around `body`: a channel with its title and description, and one
// item after the body.
std::string Around(const std::string &body) {
  return "<rss><channel><title>T</title><description>c</description>" + body +
         "<item><title>I</title><description>d</description></item></channel></rss>";
}

// Texts that would cost Mini-XML more than a feed needs are refused before
// it sees them, with the reason in the journal; texts within the bounds,
// however their markup is spread, are parsed. (The 100,000 attributes took
// Mini-XML 30 s; here they are refused within moments.)
TEST_F(ParserFaults, TextsThatWouldCostTooMuchAreRefusedBeforeParsing) {
  auto tag = [](int attrs) {
    std::string t = "<x";
    for (int i = 0; i < attrs; i++) t += " a" + std::to_string(i) + "=\"v\"";
    return t + "/>";
  };
  auto repeat = [](const std::string &s, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; i++) out += s;
    return out;
  };
  const std::string attrsReason = "refused before parsing: a tag with more than 64 attributes";
  const std::string nodesReason = "refused before parsing: more than ";
  struct {
    const char *name;
    std::string text;
    int result;
    std::string reason;  // the journal's line after "print: feed parser: "; "" for none
  } cases[] = {
      {"64 attributes in one tag", Around(tag(64)), 1, ""},
      {"65 attributes in one tag", Around(tag(65)), 0, attrsReason},
      {"100,000 attributes in one tag", Around(tag(100000)), 0, attrsReason},
      {"attributes without values count", Around("<x " + repeat("a ", 65) + "/>"), 0, attrsReason},
      {"a '>' inside a quoted value is no end of the tag",
       Around("<x t=\">>>\" " + repeat("b=\"\" ", 64).substr(0, 64 * 6 - 1) + "/>"), 0,
       attrsReason},
      {"4 MiB of empty elements", Around(repeat("<a/>", 1 << 20)), 0, nodesReason},
      {"7 bytes per element", Around(repeat("<a></a>", 200000)), 0, nodesReason},
      {"9 bytes per element", Around(repeat("<ab></ab>", 200000)), 1, ""},
      {"markup inside CDATA and a comment is one node each",
       Around("<description><![CDATA[" + repeat("<a/>", 100000) + "]]></description><!--" +
              repeat("<a/>", 100000) + "-->"),
       1, ""},
      // Mini-XML ends the doctype at the first ">" and reads the <a/> of its
      // internal subset as the document's first element: not refused, but
      // not a feed.
      {"a declaration with markup inside", "<!DOCTYPE rss [<!ENTITY x \"<a/><a/>\">]>" + Around(""),
       0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rx::TakeLog();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Parse(c.text), c.result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string refusal;
    for (const std::string &line : rx::TakeLog())
      if (line.find("refused before parsing") != std::string::npos) refusal = line;
    if (c.reason.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.rfind("print: feed parser: " + c.reason, 0), 0u) << refusal;
    }
  }
}

// The node bound at its edge: a text of n empty elements ("<a/>", one node
// of 4 bytes each) may make 1024 + 4n / 8 nodes, so 2048 of them pass and
// 2049 do not.
TEST(FeedCost, TheNodeBoundAtItsEdge) {
  for (int n : {2048, 2049}) {
    SCOPED_TRACE(n);
    std::string text;
    for (int i = 0; i < n; i++) text += "<a/>";
    char why[128] = "";
    EXPECT_EQ(CheckFeedCost(text.c_str(), static_cast<uint32_t>(text.size()), why, sizeof why),
              n == 2048 ? 1 : 0);
    EXPECT_STREQ(why, n == 2048 ? ""
                                : "refused before parsing: more than 2048 nodes (8196 bytes allow "
                                  "1 per 8 bytes and 1024 more)");
  }
}

}  // namespace
