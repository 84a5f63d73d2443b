// faults_memory_test.cpp - TAP_MemAlloc failing at each allocation site in
// turn: the n-th allocation of a start-up with a full search and the info
// window fails, for n = 1, 2, ... until a run passes without reaching the
// failing allocation. No run may crash, leak, change the files on the disk
// or leave the screen without a clear result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using faults::kFeedList;
using faults::kOptions;
using faults::Rss;

class MemoryFaults : public novti_test::ReceiverTest {
 protected:
  novti_test::HttpServer server;
};

TEST_F(MemoryFaults, EachAllocationFailingInTurn) {
  const std::vector<std::string> titles = {"Alpha one", "Alpha two", "Beta one"};
  server.Route("/a.xml", Rss("Alpha", {titles[0], titles[1]}));
  server.Route("/b.xml", Rss("Beta", {titles[2]}));
  const std::string list = server.Url("/a.xml") + ";1\n" + server.Url("/b.xml") + ";1";
  const std::string options = faults::Options(true);

  int failedSites = 0;
  bool reachedTheEnd = false;
  for (int n = 1; n <= 100 && !reachedTheEnd; n++) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    ResetState();
    log.clear();
    WriteFile(kFeedList, list);
    WriteFile(kOptions, options);
    rx::Boot(config);
    rx::FailAllocations(n);
    ASSERT_TRUE(rx::LoadTapLinked(novti_test::LinkedTap()));  // list, options, first search
    rx::Key(RKEY_Info);
    rx::Wait(1);

    bool failed = !faults::JournalWith("failed (test fault)").empty();
    reachedTheEnd = !failed;
    failedSites += failed;
    // A clear result: an item of the feeds or the no-news notice.
    bool item = false;
    for (const auto &t : titles) item = item || HasText(t);
    EXPECT_TRUE(item || HasText("No News found!")) << "the screen shows neither news nor notice";
    EXPECT_FALSE(rx::TapEnded());
    EXPECT_EQ(ReadFile(kFeedList), list) << "the feed list on the disk was replaced";
    EXPECT_EQ(ReadFile(kOptions), options) << "the options on the disk were replaced";
    rx::Shutdown();
    EXPECT_FALSE(LogHas("leak:"));
  }
  EXPECT_TRUE(reachedTheEnd) << "allocations never ran out";
  // The feed list's text, and per feed the download buffer and the
  // parser's working texts.
  EXPECT_GE(failedSites, 5);
}

}  // namespace
