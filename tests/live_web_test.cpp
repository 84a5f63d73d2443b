// live_web_test.cpp - the live receiver's web server: the requests of the
// page's buttons take only their known values, the server serves nothing
// but its page, the screen and its event stream, pages that come and go (or
// too many at once) do not stop it, and the screen and journal reach the
// page as published.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/tap.h"
#include "receiver/frontend.h"
#include "receiver/image_formats.h"
#include "receiver/receiver.h"
#include "receiver/web_page.h"
#include "receiver/web_server.h"
#include "tests/web_support.h"

namespace {

using novti_test::Eventually;
using rx::web::WebServer;
using Strings = std::vector<std::string>;

std::string Hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::vector<uint32_t> Pattern(uint32_t seed) {
  std::vector<uint32_t> px(720 * 576);
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 720; ++x)
      px[y * 720 + x] = 0xFF000000u | ((x * 7 + y * 13 + seed) & 0xFFFFFF);
  return px;
}

class Web : public novti_test::WebServerTest {
 protected:
  void SetUp() override { Serve(16); }

  // A server whose actions are recorded as calls, with `maxStreams` pages.
  void Serve(int maxStreams) {
    rx::web::Actions a;
    a.key = [this](uint32_t c) { Call("key " + Hex(c)); };
    a.launcher = [this](uint32_t n) { Call("launcher " + std::to_string(n)); };
    a.state = [this](uint32_t s, uint32_t sub) { Call("state " + Hex(s) + " " + Hex(sub)); };
    a.reload = [this](int lang) { Call("reload " + std::to_string(lang)); };
    WebServerTest::Serve(a, [maxStreams](WebServer &w) { w.SetMaxStreams(maxStreams); });
  }
  void Call(const std::string &what) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(what);
  }
  Strings Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    Strings out;
    out.swap(calls);
    return out;
  }
  int Post(const std::string &path, bool withHeader = true) {
    httplib::Headers h;
    if (withHeader) h.emplace("X-NOVTI-Action", "1");
    auto res = Client().Post(path.c_str(), h, "", "application/x-www-form-urlencoded");
    return res ? res->status : -1;
  }

  std::mutex mutex;
  Strings calls;
};

TEST_F(Web, ButtonRequestsTakeOnlyTheirKnownValues) {
  struct Case {
    const char *path;
    int status;
    const char *call;  // what reaches the receiver; "" for nothing
  } cases[] = {
      {"/key?name=ok", 204, "key 0x1001E"},
      {"/key?name=ticker", 204, "key 0x10021"},
      {"/key?name=left", 204, "key 0x10048"},
      {"/key?name=OK", 400, ""},
      {"/key?name=0x1001E", 400, ""},
      {"/key?name=ok%20", 400, ""},
      {"/key?name=", 400, ""},
      {"/key", 400, ""},
      {"/key?name=ok&name=menu", 400, ""},
      {"/launcher?command=2", 204, "launcher 2"},
      {"/launcher?command=1", 204, "launcher 1"},
      {"/launcher?command=0", 204, "launcher 0"},
      {"/launcher?command=6", 204, "launcher 6"},
      {"/launcher?command=7", 400, ""},
      {"/launcher?command=-1", 400, ""},
      {"/launcher?command=02", 400, ""},
      {"/launcher?command=2x", 400, ""},
      {"/launcher", 400, ""},
      {"/state?name=tv", 204, "state 0x0 0x1F"},
      {"/state?name=menu", 204, "state 0x2 0x0"},
      {"/state?name=TV", 400, ""},
      {"/state?name=standby", 400, ""},
      {"/reload?lang=de", 204, "reload 2"},
      {"/reload?lang=en", 204, "reload 0"},
      {"/reload?lang=fr", 400, ""},
      {"/reload?lang=2", 400, ""},
      {"/reload", 400, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Post(c.path), c.status);
    Strings expected;
    if (*c.call) expected.push_back(c.call);
    EXPECT_EQ(Calls(), expected);
  }
}

TEST_F(Web, RequestsFromOtherSitesAreRefused) {
  // No action header: what a form on a foreign page would send.
  EXPECT_EQ(Post("/key?name=ok", false), 403);
  EXPECT_EQ(Post("/launcher?command=1", false), 403);
  // A foreign name pointed at 127.0.0.1.
  httplib::Client c = Client();
  auto res = c.Get("/", {{"Host", "news.invalid:80"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  res =
      c.Post("/key?name=ok", {{"Host", "news.invalid"}, {"X-NOVTI-Action", "1"}}, "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_EQ(Calls(), Strings());
  res = c.Get("/", {{"Host", "localhost:" + std::to_string(web->Port())}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// Only loopback names and addresses pass the Host check, with this port or
// none: a name that rebinds to 127.0.0.1 gets nothing, and cannot press keys.
TEST_F(Web, HostMustBeExactlyALoopbackNameOrAddress) {
  const std::string port = std::to_string(web->Port());
  struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1", 200},
      {"127.0.0.1:" + port, 200},
      {"127.1.2.3:" + port, 200},
      {"localhost", 200},
      {"localhost:" + port, 200},
      {"[::1]", 200},
      {"[::1]:" + port, 200},
      {"127.evil.com", 403},
      {"127.evil.com:" + port, 403},
      {"127.0.0.1.evil.com", 403},
      {"127.0.0.1.evil.com:" + port, 403},
      {"127.0.0.256", 403},
      {"127.0.1", 403},
      {"127.0.0.01x", 403},
      {"localhost.evil.com", 403},
      {"evil.com:" + port, 403},
      {"127.0.0.1:1" + port, 403},
      {"127.0.0.1:", 403},
      {"[::1", 403},
      {"[::1]x", 403},
      {"", 403},
  };
  httplib::Client c = Client();
  for (const auto &k : cases) {
    SCOPED_TRACE("Host: " + k.host);
    auto res = c.Get("/status", {{"Host", k.host}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status);
    res = c.Post("/key?name=ok", {{"Host", k.host}, {"X-NOVTI-Action", "1"}}, "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status == 200 ? 204 : 403);
    EXPECT_EQ(Calls(), k.status == 200 ? Strings{"key 0x1001E"} : Strings());
  }
}

// A button request whose Origin is another site is refused; the page's own
// origin and a request without one pass.
TEST_F(Web, ButtonRequestsFromAForeignOriginAreRefused) {
  const std::string port = std::to_string(web->Port());
  struct {
    std::string origin;  // "" for none
    int status;
  } cases[] = {
      {"", 204},
      {"http://127.0.0.1:" + port, 204},
      {"http://localhost:" + port, 204},
      {"http://evil.com", 403},
      {"http://127.0.0.1.evil.com:" + port, 403},
      {"https://127.0.0.1:" + port, 403},
      {"null", 403},
  };
  httplib::Client c = Client();
  for (const auto &k : cases) {
    SCOPED_TRACE("Origin: " + k.origin);
    httplib::Headers h{{"X-NOVTI-Action", "1"}};
    if (!k.origin.empty()) h.emplace("Origin", k.origin);
    auto res = c.Post("/key?name=ok", h, "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, k.status);
    EXPECT_EQ(Calls(), k.status == 204 ? Strings{"key 0x1001E"} : Strings());
  }
}

TEST_F(Web, ServesItsPageAndNothingElse) {
  httplib::Client c = Client();
  // Each is the file of receiver/web/ byte for byte, as it was at build time.
  struct Asset {
    const char *path, *file, *type, *part;
  } assets[] = {
      {"/", "index.html", "text/html", "<canvas id=\"screen\" width=\"720\" height=\"576\""},
      {"/style.css", "style.css", "text/css", "#screen"},
      {"/app.js", "app.js", "text/javascript", "EventSource"},
      {"/favicon.svg", "favicon.svg", "image/svg+xml", "<svg"},
  };
  for (const Asset &a : assets) {
    auto res = c.Get(a.path);
    ASSERT_TRUE(res) << a.path;
    EXPECT_EQ(res->status, 200) << a.path;
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(a.type, 0), 0u) << a.path;
    EXPECT_NE(res->body.find(a.part), std::string::npos) << a.path;
    std::ifstream in(std::string(NOVTI_SOURCE_DIR) + "/receiver/web/" + a.file, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(res->body, source) << a.path;
  }
  for (const char *path : {"/../../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd",
                           "/ProgramFiles/Settings/NOVTI/feed.lst", "/receiver/web/app.js",
                           "/index.html", "/screen.png/..%2f..%2fetc%2fpasswd"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    EXPECT_EQ(res->body.find("root:"), std::string::npos) << path;
  }
  // The buttons are POST only: a link or an image cannot press a key.
  auto res = c.Get("/key?name=ok");
  ASSERT_TRUE(res);
  EXPECT_NE(res->status, 204);
  EXPECT_EQ(Calls(), Strings());
}

TEST_F(Web, TheRemoteHasAButtonForEveryKeyOfTheReceiver) {
  // The page names its buttons' keys; the codes come from /status alone.
  std::set<std::string> buttons;
  std::string html(rx::web::PageFileAt("/"));
  const std::string attribute = "data-key=\"";
  for (size_t at = html.find(attribute); at != std::string::npos;
       at = html.find(attribute, at + 1)) {
    size_t from = at + attribute.size();
    buttons.insert(html.substr(from, html.find('"', from) - from));
  }
  EXPECT_EQ(html.find("data-code"), std::string::npos);
  EXPECT_EQ(html.find("0x100"), std::string::npos);

  auto res = Client().Get("/status");
  ASSERT_TRUE(res);
  nlohmann::json status = nlohmann::json::parse(res->body);
  std::set<std::string> names;
  std::set<std::pair<std::string, uint32_t>> fromStatus, receiver;
  for (const auto &k : status["keys"]) {
    names.insert(k["name"].get<std::string>());
    fromStatus.insert({k["name"].get<std::string>(), k["code"].get<uint32_t>()});
  }
  for (const auto &[name, value] : rx::KeyNames()) receiver.insert({name, value});
  EXPECT_EQ(buttons, names);
  EXPECT_EQ(fromStatus, receiver);
  EXPECT_EQ(receiver.size(), 15u);
  EXPECT_EQ(status["tap"], "loading");
  EXPECT_EQ(status["lang"], "en");
  EXPECT_EQ(status["state"], "tv");
}

TEST_F(Web, ScreenIsTheLastPublishedFrame) {
  httplib::Client c = Client();
  auto res = c.Get("/screen.png");
  ASSERT_TRUE(res);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(rx::DecodePng(res->body, &px, &w, &h));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 576);
  EXPECT_EQ(px[0], 0xFF000000u);  // black until the first frame

  std::vector<uint32_t> frame = Pattern(5);
  web->PublishFrame(9, frame);
  res = c.Get("/screen.png?n=9");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("X-Frame-Number"), "9");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
  ASSERT_TRUE(rx::DecodePng(res->body, &px, &w, &h));
  ASSERT_EQ(px.size(), frame.size());
  for (size_t i : {size_t(0), size_t(719), size_t(720 * 520 + 100), frame.size() - 1})
    EXPECT_EQ(px[i], frame[i]) << "pixel " << i;
  EXPECT_EQ(px, frame);
}

// The data of every event named `name` in a stream's text.
std::vector<nlohmann::json> EventData(const std::string &stream, const std::string &name) {
  std::vector<nlohmann::json> out;
  const std::string head = "event: " + name + "\ndata: ";
  for (size_t at = stream.find(head); at != std::string::npos; at = stream.find(head, at + 1)) {
    size_t from = at + head.size();
    out.push_back(nlohmann::json::parse(stream.substr(from, stream.find('\n', from) - from)));
  }
  if (out.empty()) out.push_back(nullptr);
  return out;
}

// Each feed report reaches the open pages as it comes, as a "feed" event
// of records; a page that connects later has them from the feed list.
TEST_F(Web, FeedRecordsReachOpenPagesAsFeedEvents) {
  const std::string one = R"({"n":1,"address":"http://a/x","ok":true,"result":"3 items"})";
  const std::string two = R"({"n":2,"address":"http://b/y","ok":false,"result":"host not found"})";
  std::string events = ReadEvents("host not found", [&] {
    web->PublishFeedRecord("http://a/x", one);
    web->PublishFeedRecord("http://b/y", two);
  });
  std::vector<nlohmann::json> records;
  for (const nlohmann::json &batch : EventData(events, "feed"))
    for (const nlohmann::json &record : batch) records.push_back(record);
  EXPECT_EQ(records,
            (std::vector<nlohmann::json>{nlohmann::json::parse(one), nlohmann::json::parse(two)}))
      << events;
  web->PublishJournal({rx::LogKind::kPrint, "a line for the late page", {}});
  std::string later = ReadEvents("a line for the late page");
  EXPECT_EQ(later.find("event: feed"), std::string::npos) << later;
}

// Each journal record reaches the page with its line ("s"), its kind
// ("k") and its fields ("f", none when it has none), all in UTF-8.
TEST_F(Web, TheStreamCarriesFramesJournalAndStatus) {
  std::string events = ReadEvents("event: frame\ndata: 12\n", [&] {
    web->PublishTap("ended", LAN_German);
    web->PublishJournal({rx::LogKind::kNotice,
                         "notice Datei k\xF6nnte \"x\" nicht lesen",  // ISO 8859-1 byte
                         {{"text", "Datei k\xF6nnte \"x\" nicht lesen"}}});
    web->PublishJournal(
        {rx::LogKind::kKeyToFirmware, "key to firmware 0x10021", {{"code", "0x10021"}}});
    web->PublishJournal({rx::LogKind::kTapEnded, "TAP ended", {}});
    web->PublishFrame(12, Pattern(1));
  });
  const nlohmann::json ended = {{"tap", "ended"}, {"lang", "de"}, {"state", "tv"}};
  EXPECT_EQ(EventData(events, "status").back(), ended) << events;
  std::vector<nlohmann::json> records;
  for (const nlohmann::json &batch : EventData(events, "journal"))
    for (nlohmann::json record : batch) {
      EXPECT_TRUE(record["t"].is_string()) << record;
      record.erase("t");
      records.push_back(record);
    }
  EXPECT_EQ(records, (std::vector<nlohmann::json>{
                         {{"s", "notice Datei k\xC3\xB6nnte \"x\" nicht lesen"},
                          {"k", "notice"},
                          {"f", {{"text", "Datei k\xC3\xB6nnte \"x\" nicht lesen"}}}},
                         {{"s", "key to firmware 0x10021"},
                          {"k", "key-to-firmware"},
                          {"f", {{"code", "0x10021"}}}},
                         {{"s", "TAP ended"}, {"k", "tap-ended"}},
                     }))
      << events;
  EXPECT_NE(events.find("event: frame\ndata: 12\n"), std::string::npos) << events;

  // A page that connects later still gets the recent journal.
  std::string later = ReadEvents("key to firmware");
  EXPECT_NE(later.find("notice Datei"), std::string::npos) << later;
}

TEST_F(Web, TooManyPagesGetBusyAndPagesThatLeaveFreeTheirPlace) {
  Halt();
  Serve(2);
  std::atomic<bool> leave{false};
  auto watch = [&] {
    httplib::Client c = Client();
    c.Get("/events", [&](const char *, size_t) { return !leave.load(); });
  };
  std::thread a(watch), b(watch);
  ASSERT_TRUE(Eventually([&] { return web->OpenStreams() == 2; }));
  auto busy = Client().Get("/events");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  // The page and the buttons still work.
  EXPECT_EQ(Post("/key?name=menu"), 204);
  auto status = Client().Get("/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);

  // Both pages go away; the next writes to them fail without harm.
  leave = true;
  web->PublishFrame(1, Pattern(2));
  a.join();
  b.join();
  for (uint64_t n = 2; n < 6 && web->OpenStreams() > 0; ++n) {
    web->PublishFrame(n, Pattern(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(Eventually([&] { return web->OpenStreams() == 0; }));
  std::string events = ReadEvents("event: frame");
  EXPECT_NE(events.find("event: frame"), std::string::npos);
  EXPECT_EQ(Calls(), Strings{"key 0x1001C"});
}

TEST_F(Web, ASecondReceiverCannotShareThePort) {
  WebServer second(rx::web::Actions{}, rx::KeyNames());
  std::string error;
  EXPECT_FALSE(second.Bind("127.0.0.1", web->Port(), &error));
  EXPECT_NE(error.find(std::to_string(web->Port())), std::string::npos) << error;
}

TEST(WebText, TextsAreValidUtf8WhateverTheBytes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain \"quoted\"", "plain \"quoted\""},
      {"gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x93\xB0",
       "gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x93\xB0"},  // UTF-8 stays
      {"gr\xFC\xDF"
       "e",
       "gr\xC3\xBC\xC3\x9F"
       "e"},                                           // ISO 8859-1 becomes UTF-8
      {"cut \xE2\x82", "cut \xC3\xA2\xC2\x82"},        // a broken sequence too
      {"\xC0\xAF \xFF", "\xC3\x80\xC2\xAF \xC3\xBF"},  // bytes that never start one
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rx::web::Utf8Text(c.in), c.out) << c.in;
    // What the stream sends of it reads back as the same text.
    nlohmann::json line = {{"s", rx::web::Utf8Text(c.in)}};
    EXPECT_EQ(nlohmann::json::parse(line.dump())["s"], c.out) << c.in;
  }
}

}  // namespace
