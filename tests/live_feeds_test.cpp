// live_feeds_test.cpp - the page's Feeds routes: they take only known values
// and bounded bodies, run the built novti-feeds on a disk folder without
// making a request wait for a check, tell the receiver of a change only
// when the tool saved the list, name a list that cannot be read, and tell
// the screen's texts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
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

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using rx::web::WebServer;

const std::string kList = "/ProgramFiles/Settings/NOVTI/feed.lst";

class FeedsRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(disk.path() + "/ProgramFiles/Settings/NOVTI");
    rx::web::Actions a;
    a.listChanged = [this] {
      std::lock_guard<std::mutex> lock(mutex);
      changes++;
    };
    a.texts = [] {
      return std::vector<std::string>{R"({"x":100,"y":26,"text":"Gr\u00fc\u00dfe","font":"13"})"};
    };
    web = std::make_unique<WebServer>(a, rx::KeyNames());
    web->SetFeeds(std::string(NOVTI_BINARY_DIR) + "/novti-feeds", disk.path());
    std::string error;
    ASSERT_TRUE(web->Bind("127.0.0.1", 0, &error)) << error;
    serving = std::thread([this] { web->Run(); });
  }
  void TearDown() override {
    web->Stop();
    serving.join();
    web.reset();
  }
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", web->Port());
    c.set_read_timeout(10, 0);
    return c;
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
  std::string List() { return novti_test::ReadDiskFile(disk.path(), kList); }

  novti_test::TempDir disk;
  std::unique_ptr<WebServer> web;
  std::thread serving;
  std::mutex mutex;
  int changes = 0;
};

TEST_F(FeedsRoutes, TakeOnlyKnownValues) {
  const std::string list = "http://127.0.0.1:9/a.xml;1\nhttp://127.0.0.1:9/b.xml;1";
  novti_test::WriteDiskFile(disk.path(), kList, list);
  for (const char *path :
       {"/feeds/on?n=0", "/feeds/on?n=11", "/feeds/on?n=01", "/feeds/off?n=x", "/feeds/off?n=-1",
        "/feeds/remove", "/feeds/remove?n=1&n=2", "/feeds/add",
        "/feeds/add?address=", "/feeds/add?address=http://127.0.0.1/a%20b.xml",
        "/feeds/check?address=http://127.0.0.1/%0a", "/feeds/import"}) {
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
  EXPECT_EQ(Changes(), 0);
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
}

TEST_F(FeedsRoutes, RunTheToolAndReloadTheTapAfterAChange) {
  novti_test::HttpServer server;
  server.Route("/rss.xml", feeds_test::Fixture("feed_rss2.xml"));
  server.Route("/site/index.html", feeds_test::Fixture("site_announces_rss.html"), "text/html");
  server.Route("/site/news/feed.rss", feeds_test::Fixture("feed_rdf.xml"));

  // A check while another run is going on is refused; the stalled one ends
  // when its server goes.
  auto stalled = std::make_unique<novti_test::HttpServer>();
  stalled->Stall("/stall.xml");
  uint64_t slow = Start("/feeds/check?address=" + stalled->Url("/stall.xml"));
  ASSERT_NE(slow, 0u);
  auto busy = Post("/feeds/check?address=" + server.Url("/rss.xml"));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 409);
  auto listed = Client().Get("/feeds");  // the list answers meanwhile
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(json::parse(listed->body)["feeds"], json::array());
  stalled.reset();
  json run = Finish(slow);
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0]["result"], "refused");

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

  run = Finish(Start("/feeds/off?n=1"));
  ASSERT_TRUE(run.is_object());
  EXPECT_EQ(run["lines"][0],
            json({{"result", "off"}, {"n", 1}, {"address", server.Url("/site/news/feed.rss")}}));
  EXPECT_EQ(List(), server.Url("/site/news/feed.rss") + ";0\n" + server.Url("/rss.xml") + ";1");
  EXPECT_EQ(Changes(), 3);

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

}  // namespace
