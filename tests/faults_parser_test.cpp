// faults_parser_test.cpp - the parser over long runs of bad feeds: what the
// XML library takes from the C heap for a feed it cannot read must all be
// given back, or a receiver that meets one broken feed every few minutes
// runs out of memory within months.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/state.h"
#include "feeds/feeds.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "tests/faults_support.h"
#include "tests/harness.h"

namespace {

std::string Fixture(const std::string &name) {
  std::ifstream in(std::string(NOVTI_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ParserFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    config.disk = disk.path();
    config.installTap = false;
    config.installWget = false;
    rx::Boot(config);
  }
  void TearDown() override { rx::Shutdown(); }
  int Parse(const std::string &text) {
    char *buffer = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
    return ParseFeed(buffer, "http://127.0.0.1:9/feed.xml", 0);
  }
  novti_test::TempDir disk;
  rx::Config config;
};

TEST_F(ParserFaults, BadFeedsGiveBackTheLibrarysMemory) {
  // Bad feeds of the kinds that the library fails on in different places:
  // the root's start tag broken (a quote never closed), a tag cut off, a
  // mismatched close tag deep inside, bytes that are not UTF-8 (read a
  // second time as Windows-1252, which fails on a mismatched tag).
  const std::string good =
      "<rss><channel><title>T</title><description>d</description>"
      "<item><title>I</title><description>x</description></item>";
  const std::string feeds[] = {
      Fixture("feed_broken_root_tag.xml"),
      good.substr(0, good.size() - 20),
      good + "<a><b></a></channel></rss>",
      good + "<title>\xFF\xFE</title><a></channel></rss>",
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
  // A leak of one node a feed would be hundreds of kB here. (Under the
  // address sanitizer the leak check at the end of the run does this.)
  EXPECT_LT(mallinfo2().uordblks, before + 16 * 1024) << "the C heap grew";
#endif
}

}  // namespace
