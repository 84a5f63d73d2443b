// feeds_support.h - what the feed tests share: a booted receiver on a
// temporary disk without a loaded TAP (the tests call the feed functions
// directly), fixture files, a feed builder and the parse call as the
// download makes it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/builders.h"
#include "tests/harness.h"

namespace feeds_test {

// The bytes of tests/fixtures/<name>.
inline std::string Fixture(const std::string &name) {
  std::ifstream in(std::string(NOVTI_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  EXPECT_TRUE(in.good() || in.eof()) << "fixture " << name;
  return out.str();
}

inline std::string FixturePath(const std::string &name) {
  return std::string(NOVTI_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// An RSS 2.0 feed with `items` items "<prefix> i" / "Text of <prefix> i",
// counted from `first`; `extra` goes into the channel before the items.
inline std::string Rss(const std::string &channel, int items, const std::string &prefix = "Item",
                       int first = 1, const std::string &extra = "") {
  return novti_test::Rss(channel, novti_test::NumberedItems(items, prefix, first),
                         "<description>Channel</description>" + extra);
}

// An Atom 1.0 feed with `entries` entries "<prefix> i" / "Text of <prefix> i"
// (text content), counted from `first`.
inline std::string Atom(const std::string &name, int entries, const std::string &prefix = "Entry",
                        int first = 1) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  xml += "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>" + name + "</title>\n";
  for (int i = first; i < first + entries; i++) {
    std::string n = std::to_string(i);
    xml += "<entry><title>" + prefix + " " + n + "</title><id>urn:e:" + n +
           "</id><content>Text of " + prefix + " " + n + "</content></entry>\n";
  }
  return xml + "</feed>\n";
}

// The texts of the stored items, for comparisons.
inline std::vector<std::string> Titles() {
  std::vector<std::string> out;
  for (int i = 0; i < availablefeeds && i < MAXFEEDS; i++) out.push_back(Feed[i].title);
  return out;
}

// A receiver on a temporary disk with wget installed (and made executable,
// as the start-up does) and no TAP loaded; the application's state is at
// its start values.
class FeedsTest : public novti_test::BootedReceiverTest {
 protected:
  void SetUp() override {
    ResetState();
    EXPECT_TRUE(rx::BootWithWget(disk.path()));
    heapBefore = rx::HeapInUse();
  }
  void TearDown() override {
    EXPECT_EQ(rx::HeapInUse(), heapBefore) << "memory of the feed code not freed";
    BootedReceiverTest::TearDown();
  }

  // ParseFeed on a copy of `text` in a buffer as the download makes it
  // (three times the length plus three bytes). The spare bytes after the
  // zero hold garbage, as fresh heap memory may, so that nothing relies on
  // them being zero.
  int Parse(const std::string &text, int mode = 0, const char *url = "http://feeds.test/f.xml") {
    const uint32_t n = static_cast<uint32_t>(text.size());
    char *buf = FeedBuffer(text.data(), n);
    memset(buf + n + 1, 'A', 2 * n + 2);
    return ParseFeed(buf, n, url, mode);
  }

  uint64_t heapBefore = 0;
};

}  // namespace feeds_test
