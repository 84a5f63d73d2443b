// live_feeds_test.cpp - the page's Feeds routes: they take only known values
// and bounded bodies, run the built novti-feeds on a disk folder without
// making a request wait for a check, tell the receiver of a change only
// when the tool saved the list, name a list that cannot be read, and tell
// the screen's texts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "receiver/web_server.h"
#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/web_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rx::web::WebServer;

const std::string kList = "/ProgramFiles/Settings/NOVTI/feed.lst";

class FeedsRoutes : public novti_test::WebServerTest {
 protected:
  void SetUp() override {
    fs::create_directories(disk.path() + "/ProgramFiles/Settings/NOVTI");
    // A run of the tool takes its seconds.
    clientSeconds = 10;
    rx::web::Actions a;
    a.listChanged = [this](const std::vector<std::string> &feeds) {
      std::lock_guard<std::mutex> lock(mutex);
      changes++;
      added.push_back(feeds);
    };
    a.texts = [] {
      return std::vector<std::string>{R"({"x":100,"y":26,"text":"Gr\u00fc\u00dfe","font":"13"})"};
    };
    Serve(a, [this](WebServer &w) {
      w.SetFeeds(std::string(NOVTI_BINARY_DIR) + "/novti-feeds", disk.path());
    });
  }
  httplib::Result Post(const std::string &path, const std::string &body = "",
                       const std::string &type = "application/x-www-form-urlencoded") {
    return Client().Post(path.c_str(), {{"X-NOVTI-Action", "1"}}, body, type.c_str());
  }
  // Starts a run; its id, or 0 when the server did not start one.
  uint64_t Start(const std::string &path, const std::string &body = "") {
    auto res = Post(path, body, "application/xml");
    if (!res || res->status != 202) return 0;
    return json::parse(res->body)["id"].get<uint64_t>();
  }
  // The run's result once it is done (null after 60 s).
  json Finish(uint64_t id) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      auto res = Client().Get(("/feeds/run?id=" + std::to_string(id)).c_str());
      if (!res || res->status != 200) return nullptr;
      json run = json::parse(res->body);
      if (run["done"]) return run;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }
  // How often the server told that the list was saved.
  int Changes() {
    std::lock_guard<std::mutex> lock(mutex);
    return changes;
  }
  std::vector<std::vector<std::string>> Added() {
    std::lock_guard<std::mutex> lock(mutex);
    return added;
  }
  // Reads the event stream until `until` has been seen (or 15 s passed),
  // doing `meanwhile` once it is open.
  std::string ReadEvents(const std::string &until, const std::function<void()> &meanwhile) {
    return WebServerTest::ReadEvents(until, meanwhile, 15);
  }
  std::string List() { return novti_test::ReadDiskFile(disk.path(), kList); }

  novti_test::TempDir disk;
  std::mutex mutex;
  int changes = 0;
  std::vector<std::vector<std::string>> added;  // the feeds each change added
};

TEST_F(FeedsRoutes, TakeOnlyKnownValues) {
  const std::string list = "http://127.0.0.1:9/a.xml;1\nhttp://127.0.0.1:9/b.xml;1";
  novti_test::WriteDiskFile(disk.path(), kList, list);
  for (const char *path :
       {"/feeds/on?n=0", "/feeds/on?n=11", "/feeds/on?n=01", "/feeds/off?n=x", "/feeds/off?n=-1",
        "/feeds/remove", "/feeds/remove?n=1&n=2", "/feeds/add",
        "/feeds/add?address=", "/feeds/add?address=http://127.0.0.1/a%20b.xml",
        "/feeds/check?address=http://127.0.0.1/%0a", "/feeds/import",
        "/feeds/off?n=1&address=a%20b", "/feeds/remove?n=1&address=x&address=y", "/feeds/restore",
        "/feeds/restore?address=http://127.0.0.1:9/a.xml",
        "/feeds/restore?address=http://127.0.0.1:9/a.xml&on=2",
        "/feeds/restore?address=http://127.0.0.1:9/a.xml&on=1&after=a%0ab",
        "/feeds/restore?address=http://127.0.0.1:9/c.xml&on=1&first=1&after=http://a/b.xml"}) {
    auto res = Post(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 400) << path;
  }
  for (const char *path : {"/feeds/list", "/feeds/reboot", "/feeds/on/1"}) {
    auto res = Post(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  // Without the action header nothing runs.
  auto res = Client().Post("/feeds/off?n=1", "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  auto run = Client().Get("/feeds/run?id=1");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->status, 404) << "no run was started";
  EXPECT_EQ(List(), list);
  EXPECT_EQ(Changes(), 0);
}

TEST_F(FeedsRoutes, BodiesAreBoundedAndAnUploadMayBeLarger) {
  auto big = Post("/key?name=ok", std::string(5000, 'x'), "text/plain");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  auto huge = Post("/feeds/import", std::string(300 * 1024, 'x'), "application/xml");
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->status, 413);
  // An upload within its limit reaches the tool, which finds no OPML in it.
  std::string notOpml(100 * 1024, 'x');
  uint64_t id = Start("/feeds/import", notOpml);
  ASSERT_NE(id, 0u);
  json run = Finish(id);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 2);
  EXPECT_NE(run["error"].get<std::string>().find("not an OPML file"), std::string::npos) << run;
  // With the name of the user's file, the message names it, never the file
  // the upload was kept in.
  run = Finish(Start("/feeds/import?check=1&name=my%20feeds.opml", notOpml));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 2);
  std::string error = run["error"];
  EXPECT_EQ(error.rfind("novti-feeds: my feeds.opml: not an OPML file (", 0), 0u) << error;
  EXPECT_EQ(error.find("novti-import"), std::string::npos) << error;
  for (const char *path : {"/feeds/import?name=", "/feeds/import?name=a%0Ab.opml",
                           "/feeds/import?name=a.opml&name=b.opml"}) {
    auto res = Post(path, notOpml, "application/xml");
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 400) << path;
  }
  EXPECT_EQ(Changes(), 0);
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
}

TEST_F(FeedsRoutes, RunTheToolAndReloadTheTapAfterAChange) {
  novti_test::HttpServer server;
  server.Route("/rss.xml", feeds_test::Fixture("feed_rss2.xml"));
  server.Route("/site/index.html", feeds_test::Fixture("site_announces_rss.html"), "text/html");
  server.Route("/site/news/feed.rss", feeds_test::Fixture("feed_rdf.xml"));

  // A run asked for while another goes on waits for its turn, and so do as
  // many as the runner lets wait; one more is "busy, try again". The
  // stalled one ends when its server goes, and each run keeps its answer
  // for the page that asked, also after later runs have ended.
  auto stalled = std::make_unique<novti_test::HttpServer>();
  stalled->Stall("/stall.xml");
  uint64_t slow = Start("/feeds/check?address=" + stalled->Url("/stall.xml"));
  ASSERT_NE(slow, 0u);
  uint64_t queued = Start("/feeds/check?address=" + server.Url("/rss.xml"));
  ASSERT_NE(queued, 0u);
  auto waiting = Client().Get(("/feeds/run?id=" + std::to_string(queued)).c_str());
  ASSERT_TRUE(waiting);
  EXPECT_EQ(json::parse(waiting->body),
            json({{"id", queued}, {"command", "check"}, {"done", false}, {"waiting", true}}));
  std::vector<uint64_t> exports;
  for (size_t i = 1; i < rx::web::FeedListRunner::kWaiting; i++)
    exports.push_back(Start("/feeds/export"));
  EXPECT_EQ(std::count(exports.begin(), exports.end(), 0u), 0);
  auto busy = Post("/feeds/export");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 409);
  EXPECT_EQ(busy->body.rfind("busy, try again", 0), 0u) << busy->body;
  auto listed = Client().Get("/feeds");  // the list answers meanwhile
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(json::parse(listed->body)["feeds"], json::array());
  stalled.reset();
  json run = Finish(slow);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "refused");
  run = Finish(queued);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "would add");
  for (uint64_t id : exports) {
    run = Finish(id);
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["status"], 0);
  }
  run = Finish(slow);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "refused") << "the first answer is kept";

  // A check saves nothing and reloads nothing.
  run = Finish(Start("/feeds/check?address=" + server.Url("/site/index.html")));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 0);
  EXPECT_EQ(run["lines"][0]["result"], "would add");
  EXPECT_EQ(run["lines"][0]["feed"], server.Url("/site/news/feed.rss"));
  EXPECT_EQ(run["lines"][0]["headline"], "RDF one");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
  EXPECT_EQ(Changes(), 0);

  run = Finish(Start("/feeds/add?address=" + server.Url("/site/news/feed.rss")));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "added");
  EXPECT_EQ(run["list"], "saved");
  EXPECT_EQ(List(), server.Url("/site/news/feed.rss") + ";1");
  EXPECT_EQ(Changes(), 1);
  EXPECT_EQ(Added().back(), std::vector<std::string>{server.Url("/site/news/feed.rss")});

  // An import by upload; its file is gone afterwards.
  std::string opml = "<opml version=\"2.0\"><body><outline xmlUrl=\"" + server.Url("/rss.xml") +
                     "\"/><outline xmlUrl=\"" + server.Url("/site/news/feed.rss") +
                     "\"/></body></opml>";
  novti_test::TempDir uploads;
  const char *tmp = getenv("TMPDIR");
  std::string oldTmp = tmp ? tmp : "";
  setenv("TMPDIR", uploads.path().c_str(), 1);
  run = Finish(Start("/feeds/import?check=1", opml));
  ASSERT_TRUE(run.is_object());
  ASSERT_EQ(run["lines"].size(), 2u);
  EXPECT_EQ(run["lines"][0]["result"], "would add");
  EXPECT_EQ(run["lines"][1]["result"], "already there");
  EXPECT_EQ(Changes(), 1) << "a trial changes nothing";
  auto bad = Post("/feeds/import?check=yes", opml, "application/xml");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  run = Finish(Start("/feeds/import", opml));
  if (oldTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", oldTmp.c_str(), 1);
  EXPECT_TRUE(fs::is_empty(uploads.path()));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 1);
  ASSERT_EQ(run["lines"].size(), 2u);
  EXPECT_EQ(run["lines"][0]["result"], "added");
  EXPECT_EQ(run["lines"][1]["result"], "already there");
  EXPECT_EQ(Changes(), 2);
  EXPECT_EQ(Added().back(), std::vector<std::string>{server.Url("/rss.xml")});

  run = Finish(Start("/feeds/off?n=1"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0],
            json({{"result", "off"}, {"n", 1}, {"address", server.Url("/site/news/feed.rss")}}));
  EXPECT_EQ(List(), server.Url("/site/news/feed.rss") + ";0\n" + server.Url("/rss.xml") + ";1");
  EXPECT_EQ(Changes(), 3);
  EXPECT_EQ(Added().back(), std::vector<std::string>{}) << "a switch adds no feed";

  auto res = Client().Get("/feeds");
  ASSERT_TRUE(res);
  EXPECT_EQ(
      json::parse(res->body)["feeds"],
      json::parse("[{\"n\":1,\"on\":false,\"address\":\"" + server.Url("/site/news/feed.rss") +
                  "\"},{\"n\":2,\"on\":true,\"address\":\"" + server.Url("/rss.xml") + "\"}]"));

  run = Finish(Start("/feeds/export"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 0);
  EXPECT_NE(run["opml"].get<std::string>().find("xmlUrl=\"" + server.Url("/rss.xml") + "\""),
            std::string::npos)
      << run;
  EXPECT_EQ(Changes(), 3) << "an export changes nothing";

  run = Finish(Start("/feeds/remove?n=2"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(List(), server.Url("/site/news/feed.rss") + ";0");
  EXPECT_EQ(Changes(), 4);
}

// The page goes by the tool's outcome line, not by its result lines: a
// change whose list could not be saved is not one, and the TAP stays.
TEST_F(FeedsRoutes, AChangeThatWasNotSavedChangesNothing) {
  const std::string list = "http://127.0.0.1:9/a.xml;1\nhttp://127.0.0.1:9/b.xml;1";
  novti_test::WriteDiskFile(disk.path(), kList, list);
  chmod((disk.path() + kList).c_str(), 0444);
  for (const char *path : {"/feeds/off?n=1", "/feeds/add?address=http://127.0.0.1:9/c.xml"}) {
    SCOPED_TRACE(path);
    json run = Finish(Start(path));
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["status"], 2);
    EXPECT_EQ(run["list"], "not saved");
    EXPECT_EQ(run["lines"], json::array());
    EXPECT_NE(run["error"].get<std::string>().find("may not be written"), std::string::npos) << run;
  }
  EXPECT_EQ(Changes(), 0);
  EXPECT_EQ(List(), list);
  chmod((disk.path() + kList).c_str(), 0644);
  json run = Finish(Start("/feeds/off?n=1"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["list"], "saved");
  EXPECT_EQ(Changes(), 1);
}

// A list that is there but cannot be read is an error that says why, not
// an empty list.
TEST_F(FeedsRoutes, AListThatCannotBeReadIsNamed) {
  fs::create_directories(disk.path() + kList + "/inside");
  auto res = Client().Get("/feeds");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  json body = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << res->body;
  EXPECT_FALSE(body.contains("feeds"));
  EXPECT_NE(body["error"].get<std::string>().find("feed.lst: not a plain file"), std::string::npos)
      << res->body;
}

// The list the page reads carries each feed's health: the TAP's last
// report of its address.
TEST_F(FeedsRoutes, EachFeedOfTheListCarriesItsLastReport) {
  novti_test::WriteDiskFile(disk.path(), kList,
                            "http://127.0.0.1:9/a.xml;1\nhttp://127.0.0.1:9/b.xml;0");
  web->PublishFeedRecord("http://127.0.0.1:9/a.xml",
                         R"({"n":1,"address":"http://127.0.0.1:9/a.xml","ok":true})");
  const json last = {{"n", 1},
                     {"address", "http://127.0.0.1:9/a.xml"},
                     {"ok", false},
                     {"result", "connection refused"}};
  web->PublishFeedRecord("http://127.0.0.1:9/a.xml", last.dump());
  web->PublishFeedRecord("http://127.0.0.1:9/gone.xml", R"({"n":3,"ok":true})");
  auto res = Client().Get("/feeds");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_EQ(
      json::parse(res->body)["feeds"],
      json::parse(R"([{"n":1,"on":true,"address":"http://127.0.0.1:9/a.xml","health":)" +
                  last.dump() + R"(},{"n":2,"on":false,"address":"http://127.0.0.1:9/b.xml"}])"));
}

TEST_F(FeedsRoutes, TextsTellWhatIsOnScreen) {
  auto res = Client().Get("/texts");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  json texts = json::parse(res->body);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]["text"],
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(texts[0]["y"], 26);
}

// The list is read by one run of the tool for each change, however many
// pages ask: a run that changed it, or a change of feed.lst on the disk,
// makes the next request read it again; requests that come while it is
// read wait for that one run. A request from another site's script gets
// no list.
TEST_F(FeedsRoutes, TheListIsReadOncePerChangeAndNotByOtherSites) {
  novti_test::TempDir bin;
  const std::string runs = bin.path() + "/runs";
  const std::string counting = bin.path() + "/novti-feeds";
  std::ofstream(counting) << "#!/bin/sh\necho run >> " << runs << "\nexec " << NOVTI_BINARY_DIR
                          << "/novti-feeds \"$@\"\n";
  fs::permissions(counting, fs::perms::owner_all);
  web->SetFeeds(counting, disk.path());
  auto Runs = [&] {
    std::ifstream in(runs);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n++;
    return n;
  };
  auto Feeds = [&] {
    auto res = Client().Get("/feeds");
    return res && res->status == 200 ? json::parse(res->body)["feeds"] : json();
  };
  novti_test::WriteDiskFile(disk.path(), kList, "http://127.0.0.1:9/a.xml;1");
  std::vector<std::thread> pages;
  std::atomic<int> same{0};
  const json one = json::parse(R"([{"n":1,"on":true,"address":"http://127.0.0.1:9/a.xml"}])");
  for (int i = 0; i < 24; i++)
    pages.emplace_back([&] {
      for (int k = 0; k < 4; k++) same += Feeds() == one;
    });
  for (std::thread &t : pages) t.join();
  EXPECT_EQ(same, 96);
  EXPECT_EQ(Runs(), 1u) << "one run for 96 requests";

  // The list changed on the disk: read again, once.
  novti_test::WriteDiskFile(disk.path(), kList, "http://127.0.0.1:9/b.xml;0");
  EXPECT_EQ(Feeds(), json::parse(R"([{"n":1,"on":false,"address":"http://127.0.0.1:9/b.xml"}])"));
  EXPECT_EQ(Feeds().size(), 1u);
  EXPECT_EQ(Runs(), 2u);
  // A change through the page: its run, and one more to read the list.
  json run = Finish(Start("/feeds/on?n=1"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(Feeds()[0]["on"], true);
  EXPECT_EQ(Runs(), 4u);

  for (const char *origin : {"http://evil.example", "null", "http://127.0.0.1.evil.example"}) {
    auto res = Client().Get("/feeds", {{"Origin", origin}});
    ASSERT_TRUE(res) << origin;
    EXPECT_EQ(res->status, 403) << origin;
  }
  std::string own = "http://127.0.0.1:" + std::to_string(web->Port());
  auto res = Client().Get("/feeds", {{"Origin", own}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// The tool that the page runs starts with descriptors 0, 1 and 2 only:
// not the page's connection that asked for it, nor the server's own.
TEST_F(FeedsRoutes, TheToolStartsWithOnlyTheStandardDescriptors) {
  web->SetFeeds(std::string(NOVTI_BINARY_DIR) + "/novti-test-fds", disk.path());
  httplib::Client page = Client();
  page.set_keep_alive(true);
  auto res = page.Get("/feeds");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  EXPECT_EQ(json::parse(res->body)["feeds"], json::parse(R"([{"fds":[0,1,2]}])"));
}

// A remove says where the feed stood, and a restore with that puts it back
// there, once; a switch or a remove that names the address it expects
// leaves a feed alone that another change put in that place.
TEST_F(FeedsRoutes, RemoveUndoAndSwitchesGoByTheAddress) {
  const std::string a = "http://127.0.0.1:9/a.xml", b = "http://127.0.0.1:9/b.xml",
                    c = "http://127.0.0.1:9/c.xml";
  const std::string list = a + ";1\n" + b + ";0\n" + c + ";1";
  novti_test::WriteDiskFile(disk.path(), kList, list);
  json run = Finish(Start("/feeds/remove?n=2&address=" + b));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["list"], "saved");
  EXPECT_EQ(run["lines"][0], json({{"result", "removed"},
                                   {"n", 2},
                                   {"address", b},
                                   {"on", false},
                                   {"after", a},
                                   {"before", c}}));
  EXPECT_EQ(List(), a + ";1\n" + c + ";1");
  const std::string undo = "/feeds/restore?address=" + b + "&on=0&after=" + a + "&before=" + c;
  run = Finish(Start(undo));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0],
            json({{"result", "restored"}, {"n", 2}, {"address", b}, {"on", false}}));
  EXPECT_EQ(List(), list);
  EXPECT_EQ(Changes(), 2);
  EXPECT_EQ(Added().back(), std::vector<std::string>{}) << "a feed put back is no new one";
  // A second undo finds it there.
  run = Finish(Start(undo));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], 1);
  EXPECT_EQ(run["lines"][0]["result"], "already there");
  EXPECT_EQ(run["list"], "unchanged");
  EXPECT_EQ(List(), list);
  // The first feed is restored in front.
  novti_test::WriteDiskFile(disk.path(), kList, b + ";1");
  run = Finish(Start("/feeds/restore?address=" + a + "&on=1&first=1&before=" + b));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(List(), a + ";1\n" + b + ";1");
  // A page that still shows b as feed 2 does not switch off what is there now.
  novti_test::WriteDiskFile(disk.path(), kList, a + ";1\n" + c + ";1");
  for (const std::string &path :
       {"/feeds/off?n=2&address=" + b, "/feeds/remove?n=2&address=" + b}) {
    SCOPED_TRACE(path);
    run = Finish(Start(path));
    ASSERT_TRUE(run.is_object());
    EXPECT_EQ(run["status"], 1);
    EXPECT_NE(run["error"].get<std::string>().find("the list has changed"), std::string::npos)
        << run;
    EXPECT_EQ(List(), a + ";1\n" + c + ";1");
  }
  EXPECT_EQ(Changes(), 3);
}

// Every open page hears of a change of the list: one that a run saved, and
// one made on the disk by another program (within a second or two).
TEST_F(FeedsRoutes, OpenPagesHearOfEveryChangeOfTheList) {
  const std::string a = "http://127.0.0.1:9/a.xml";
  std::string events = ReadEvents("event: list", [&] {
    json run = Finish(Start("/feeds/restore?address=" + a + "&on=1"));
    EXPECT_EQ(run["list"], "saved") << run;
  });
  EXPECT_NE(events.find("event: list\ndata: "), std::string::npos) << events;
  events =
      ReadEvents("event: list", [&] { novti_test::WriteDiskFile(disk.path(), kList, a + ";0"); });
  EXPECT_NE(events.find("event: list\ndata: "), std::string::npos) << events;
  // A check reads; the list stays as it is, and no page is told otherwise.
  events = ReadEvents("the check has ended", [&] {
    Finish(Start("/feeds/check?address=http://127.0.0.1:9/b.xml"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    web->PublishJournal({rx::LogKind::kPrint, "the check has ended", {}});
  });
  EXPECT_NE(events.find("the check has ended"), std::string::npos) << events;
  EXPECT_EQ(events.find("event: list"), std::string::npos) << events;
}

// The presses of the next-feed key that take the ticker, from its first
// item after a full search, to the first item of the wanted feed: one for
// each feed with items before it in that search. The wish may also come
// just after that search has reported the feed.
TEST(NewFeedKeys, OnePressForEachFeedWithItemsBeforeTheWantedOne) {
  struct Report {
    int n;
    const char *address;
    int items;
    bool update;
  };
  struct Case {
    const char *name;
    std::vector<Report> reports;  // after Loaded()
    size_t wantAt;                // Want("w") before this report (or after all)
    int wanted;                   // what Want gives
    std::vector<int> presses;     // the answer to each report
  } cases[] = {
      {"the fifth of five",
       {{1, "a", 8, false},
        {2, "b", 8, false},
        {3, "c", 7, false},
        {4, "d", 7, false},
        {5, "w", 4, false}},
       0,
       0,
       {0, 0, 0, 0, 4}},
      {"the first", {{1, "w", 3, false}, {2, "a", 3, false}}, 0, 0, {0, 0}},
      {"feeds without items pass",
       {{1, "a", 0, false}, {2, "b", 5, false}, {3, "c", 0, false}, {4, "w", 2, false}},
       0,
       0,
       {0, 0, 0, 1}},
      {"feed 1 switched off, so not reported",
       {{2, "b", 5, false}, {3, "w", 2, false}},
       0,
       0,
       {0, 1}},
      {"an update search is not the one",
       {{1, "a", 1, true}, {2, "w", 1, true}, {1, "a", 9, false}, {2, "w", 3, false}},
       0,
       0,
       {0, 0, 0, 1}},
      {"a search that the reload cut short before",
       {{3, "c", 4, false}, {1, "a", 4, false}, {2, "w", 4, false}},
       0,
       0,
       {0, 0, 1}},
      {"the wanted feed gave nothing",
       {{1, "a", 4, false}, {2, "w", 0, false}, {1, "a", 4, false}, {2, "w", 3, false}},
       0,
       0,
       {0, 0, 0, 0}},
      {"once only",
       {{1, "a", 4, false}, {2, "w", 3, false}, {1, "a", 4, false}, {2, "w", 3, false}},
       0,
       0,
       {0, 1, 0, 0}},
      {"the search reported it before the wish came",
       {{1, "a", 4, false}, {2, "b", 4, false}, {3, "w", 3, false}, {4, "c", 3, false}},
       3,
       2,
       {0, 0, 0, 0}},
      {"the wish came in the middle of the search",
       {{1, "a", 4, false}, {2, "b", 4, false}, {3, "w", 3, false}},
       1,
       0,
       {0, 0, 2}},
      {"a feed the search has not reported",
       {{1, "a", 4, false}, {2, "b", 4, false}},
       2,
       0,
       {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rx::web::NewFeedKeys keys;
    keys.Loaded();
    std::vector<int> presses;
    int wanted = -1;
    for (size_t i = 0; i <= c.reports.size(); i++) {
      if (i == c.wantAt) wanted = keys.Want("w");
      if (i == c.reports.size()) break;
      const Report &r = c.reports[i];
      presses.push_back(keys.Report(r.n, r.address, r.items, r.update));
    }
    EXPECT_EQ(wanted, c.wanted);
    EXPECT_EQ(presses, c.presses);
  }
  rx::web::NewFeedKeys none;  // nothing wanted: no key
  EXPECT_EQ(none.Report(1, "a", 3, false) + none.Report(2, "w", 3, false), 0);
}

// Cancel ends a run that goes on: an import whose servers never answer
// ends at once, saves nothing and leaves no temporary disk.
TEST_F(FeedsRoutes, CancelEndsAnImportAndSavesNothing) {
  novti_test::HttpServer stalled;
  std::string opml = "<opml version=\"2.0\"><body>";
  for (const char *path : {"/s1.xml", "/s2.xml", "/s3.xml", "/s4.xml", "/s5.xml"}) {
    stalled.Stall(path);
    opml += "<outline xmlUrl=\"" + stalled.Url(path) + "\"/>";
  }
  opml += "</body></opml>";
  novti_test::TempDir tmp;
  const char *old = getenv("TMPDIR");
  std::string oldTmp = old ? old : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  uint64_t id = Start("/feeds/import", opml);
  // Four checks at a time: four requests arrive, and no fifth while none
  // of them has ended.
  bool four = false;
  for (int i = 0; i < 400 && !four; i++) {
    four = stalled.Requests().size() >= 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  size_t asked = stalled.Requests().size();
  auto bad = Post("/feeds/cancel?id=x");
  auto other = Post("/feeds/cancel?id=" + std::to_string(id + 1));
  auto cancel = Post("/feeds/cancel?id=" + std::to_string(id));
  json run = Finish(id);
  if (oldTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", oldTmp.c_str(), 1);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(four) << "the checks did not run at once";
  EXPECT_EQ(asked, 4u);
  ASSERT_TRUE(bad && other && cancel);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(other->status, 409);
  EXPECT_EQ(cancel->status, 202);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["status"], -1);
  EXPECT_NE(run["error"].get<std::string>().find("cancelled"), std::string::npos) << run;
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "a temporary disk is left";
  EXPECT_EQ(Changes(), 0);
}

// An upload is the file: the body as it came, whatever its type says, or
// the one part of a multipart form. Its options come from the query alone,
// so a form body is never read as parameters.
TEST_F(FeedsRoutes, AnUploadIsTheBodyOrOnePartAndItsOptionsTheQuerys) {
  novti_test::HttpServer server;
  server.Route("/rss.xml", feeds_test::Fixture("feed_rss2.xml"));
  // A form would read "check" from the comment, and a trial would save
  // nothing.
  const std::string opml = "<opml version=\"2.0\"><!-- &check=1 --><body><outline xmlUrl=\"" +
                           server.Url("/rss.xml") + "\"/></body></opml>";
  auto form = Post("/feeds/import", opml, "application/x-www-form-urlencoded");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->status, 202) << form->body;
  json run = Finish(json::parse(form->body)["id"].get<uint64_t>());
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "added") << run;
  EXPECT_EQ(List(), server.Url("/rss.xml") + ";1");

  httplib::MultipartFormDataItems one = {{"file", opml, "feeds.opml", "text/x-opml"}};
  auto part = Client().Post("/feeds/import?check=1", {{"X-NOVTI-Action", "1"}}, one);
  ASSERT_TRUE(part);
  ASSERT_EQ(part->status, 202) << part->body;
  run = Finish(json::parse(part->body)["id"].get<uint64_t>());
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "already there") << run;

  httplib::MultipartFormDataItems two = {{"file", opml, "a.opml", "text/x-opml"},
                                         {"more", opml, "b.opml", "text/x-opml"}};
  auto parts = Client().Post("/feeds/import", {{"X-NOVTI-Action", "1"}}, two);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->status, 400);
}

}  // namespace
