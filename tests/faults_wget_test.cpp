// faults_wget_test.cpp - downloads that go wrong outside the application:
// the disk's wget gone after start-up or ended by a signal, and servers
// that break off the body or never end it. Each must count as a failed feed
// with its notice, leave no download file behind, and leave the
// application running and able to search again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using faults::kDownload;
using faults::kFeedList;
using faults::kOptions;
using faults::kWget;
using faults::Rss;
using novti_test::PrintTo;

class WgetFaults : public novti_test::ReceiverTest {
 protected:
  // Writes the feed list and the options, then loads the TAP.
  void StartWith(const std::vector<std::string> &urls, bool autostart) {
    std::string list;
    for (size_t i = 0; i < urls.size(); i++) list += (i ? "\n" : "") + urls[i] + ";1";
    WriteFile(kFeedList, list);
    WriteFile(kOptions, faults::Options(autostart));
    Start();
    ASSERT_TRUE(rx::TapLoaded());
    ASSERT_FALSE(rx::TapEnded());
  }
  std::string Host(const std::string &diskPath) { return disk.path() + diskPath; }

  novti_test::HttpServer server;
};

TEST_F(WgetFaults, WgetRemovedAfterStartUp) {
  server.Route("/feed.xml", Rss("Remote", {"First news", "Second news"}));
  StartWith({server.Url("/feed.xml")}, false);
  std::string wget = ReadFile(kWget);
  ASSERT_FALSE(wget.empty());
  ASSERT_EQ(remove(Host(kWget).c_str()), 0);

  rx::Key(RKEY_Ticker);  // a full search
  EXPECT_TRUE(LogHas("process wget")) << "the search did not try to run wget";
  EXPECT_TRUE(LogHas("not started"));
  EXPECT_TRUE(LogHas("notice Could not load Feed 1 (-1)"));
  EXPECT_TRUE(HasText("No News found!"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(FileExists(kDownload));
  EXPECT_FALSE(rx::TapEnded());

  // With wget back, the next search works.
  rx::Wait(4);  // the notice and the no-news notice time out
  WriteFile(kWget, wget);
  ASSERT_EQ(chmod(Host(kWget).c_str(), 0555), 0);
  rx::Key(RKEY_Ticker);
  EXPECT_TRUE(HasText("First news"));
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A wget that ends badly: by a signal, or with an error after writing
// its whole file. Each is its own run of the TAP with its own script.
struct WgetEnding {
  const char *name;
  std::string script;
  const char *status;  // the journal's word for the end
  const char *notice;
};

// Each script finds its output file after -O, as wget would.
const std::string kFindOutput =
    "#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -O ] && out=$2; shift; done\n";

class WgetEndingTest : public WgetFaults, public ::testing::WithParamInterface<WgetEnding> {};

TEST_P(WgetEndingTest, CountsAsAFailedFeed) {
  const WgetEnding &c = GetParam();
  server.Route("/feed.xml", Rss("Remote", {"First news"}));
  WriteFile(kWget, c.script);
  StartWith({server.Url("/feed.xml")}, true);  // the first search runs in TAP_Main
  EXPECT_TRUE(LogHas(std::string("-> ") + c.status));
  EXPECT_TRUE(LogHas(std::string("notice ") + c.notice));
  EXPECT_TRUE(HasText("No News found!"));
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_FALSE(FileExists(kDownload)) << "a partial download was left on the disk";
  EXPECT_FALSE(rx::TapEnded());
  rx::Shutdown();
  EXPECT_FALSE(LogHas("leak:"));
}

INSTANTIATE_TEST_SUITE_P(
    WgetFaults, WgetEndingTest,
    ::testing::Values(
        WgetEnding{"Killed", "#!/bin/sh\nkill -KILL $$\n", "signal 9",
                   "Could not load Feed 1 (137)"},
        WgetEnding{"TerminatedAfterHalfAFile",
                   kFindOutput + "printf '<rss><channel><title>Half' > \"$out\"\nkill -TERM $$\n",
                   "signal 15", "Could not load Feed 1 (143)"},
        WgetEnding{
            "ErrorAfterAWholeFile",
            kFindOutput + "cat > \"$out\" <<'E'\n" + Rss("Whole", {"Never shown"}) + "E\nexit 3\n",
            "exit 3", "Could not load Feed 1 (3)"}),
    novti_test::CaseName());

TEST_F(WgetFaults, BrokenServersInOneSearch) {
  // Feed 2 breaks off in the body; feed 3 never ends its body, which the
  // download's size cap stops. The good feeds around them are stored.
  faults::EndlessServer endless;
  server.Route("/a.xml", Rss("Alpha", {"A one", "A two"}));
  server.CloseMidBody("/cut.xml", Rss("Cut", {"C one", "C two"}).substr(0, 90), 4000);
  server.Route("/b.xml", Rss("Beta", {"B one", "B two", "B three"}));
  StartWith({server.Url("/a.xml"), server.Url("/cut.xml"), endless.Url("/endless.xml"),
             server.Url("/b.xml")},
            true);

  EXPECT_EQ(availablefeeds, 5);
  EXPECT_STREQ(Feed[0].title, "A one");
  EXPECT_STREQ(Feed[2].title, "B one");
  EXPECT_EQ(feedlist[0].failures, 0);
  EXPECT_EQ(feedlist[1].failures, 1);
  EXPECT_EQ(feedlist[2].failures, 1);
  EXPECT_EQ(feedlist[3].failures, 0);
  EXPECT_TRUE(LogHas("notice Could not load Feed 2 (4)"));
  EXPECT_TRUE(LogHas("notice Could not read File endless.xml"));
  EXPECT_TRUE(HasText("A one"));
  EXPECT_FALSE(FileExists(kDownload));
  // The endless body was cut at the cap (4 MiB and a byte), not read into
  // memory, and did not hold the search up.
  EXPECT_EQ(endless.Connections(), 1);
  EXPECT_GE(endless.BytesSent(), 4u * 1024 * 1024);
  EXPECT_LT(rx::HeapPeak(), 1u * 1024 * 1024);
  // The size cap ended that wget, not the wall limit.
  EXPECT_TRUE(LogHas("(file size limit)"));
  EXPECT_FALSE(LogHas("(time limit)"));
  EXPECT_FALSE(rx::TapEnded());
}

}  // namespace
