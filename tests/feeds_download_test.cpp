// feeds_download_test.cpp - searches with the real wget against a server
// on 127.0.0.1: requests, failures and their notices, time limits, the
// failure counter over searches, the download file, what a search draws,
// and the report of each feed that the firmware gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/feeds_support.h"
#include "tests/http_server.h"

namespace {

using feeds_test::Fixture;
using feeds_test::Rss;
using feeds_test::Titles;
using novti_test::PrintTo;
using Strings = std::vector<std::string>;

const std::string kDownload = "/ProgramFiles/novti.dl";

class Download : public feeds_test::FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    timeout = 2;  // wget gets 3 s
  }
  void SetFeeds(const Strings &urls) {
    availablelists = static_cast<int32_t>(urls.size());
    for (size_t i = 0; i < urls.size(); i++) {
      snprintf(feedlist[i].url, sizeof feedlist[i].url, "%s", urls[i].c_str());
      strcpy(feedlist[i].enabled, "1");
    }
  }
  // An address where nothing listens.
  std::string RefusedUrl(const std::string &path) {
    novti_test::HttpServer gone;
    return gone.Url(path);
  }
  std::vector<std::string> JournalWith(const std::string &part) {
    std::vector<std::string> out;
    for (const auto &line : rx::Journal())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }

  novti_test::HttpServer server;
};

TEST_F(Download, GetStoresTheFeedAndLeavesNoFile) {
  server.Route("/news/feed.xml", Fixture("feed_rss2.xml"));
  SetFeeds({server.Url("/news/feed.xml")});
  ReceiveRSS(0);
  EXPECT_EQ(Titles(), (Strings{"First headline", "Second bold & more", "Third & last - done"}));
  EXPECT_EQ(feedlist[0].failures, 0);
  EXPECT_EQ(feedlist[0].firstItem, 0);
  EXPECT_STREQ(LogBuffer, "");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/news/feed.xml");
  // The words of the command, one argument each, no shell.
  auto runs = JournalWith("process wget");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].find("wget -t 1 --timeout=3 --server-response -O novti.dl -- " +
                         server.Url("/news/feed.xml") + " -> exit 0 (200 OK)"),
            std::string::npos)
      << runs[0];
}

TEST_F(Download, QueryGoesAsThePostBody) {
  server.Route("/cgi/search", Rss("Found", 2));
  SetFeeds({server.Url("/cgi/search?topic=news&n=5")});
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 2);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/cgi/search");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].body, "topic=news&n=5");
  EXPECT_EQ(JournalWith("process wget").size(), 1u) << "a server that takes the POST gets no GET";

  // A "/" in the query makes its last part the file name: a plain GET of
  // the whole address.
  availablefeeds = 0;
  server.Route("/cgi/list", Rss("Listed", 1));
  SetFeeds({server.Url("/cgi/list?path=a/b")});
  ReceiveRSS(0);
  requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].query, "path=a/b");
  EXPECT_EQ(availablefeeds, 1);
}

TEST_F(Download, RefusedPostIsFetchedOnceMoreWithGet) {
  // A server that serves its feed to GET only answers the POST with an
  // error (wget's exit 8); the whole address then goes once more as a GET.
  server.Route("/get-only", Rss("Get only", 2));
  server.RefusePost("/get-only");
  server.Route("/gone", "no", "text/plain", 404);
  server.Route("/cgi", Rss("Cgi", 1));
  server.RefusePost("/cgi", 501);
  struct {
    const char *name;
    std::string url;
    int items;
    int failures;
    const char *notice;
    Strings methods;  // of the requests, in order
    Strings exits;    // of the wget runs, in order
  } cases[] = {
      {"405 to the POST, the GET loads the items",
       server.Url("/get-only?format=rss"),
       2,
       0,
       "",
       {"POST", "GET"},
       {"exit 8 (405 Method Not Allowed)", "exit 0 (200 OK)"}},
      {"501 to the POST likewise",
       server.Url("/cgi?a=1&b=2"),
       1,
       0,
       "",
       {"POST", "GET"},
       {"exit 8 (501 Not Implemented)", "exit 0 (200 OK)"}},
      {"both fail: one failure, one notice",
       server.Url("/gone?x=1"),
       0,
       1,
       "Could not load Feed 1 (8)",
       {"POST", "GET"},
       {"exit 8 (404 Not Found)", "exit 8 (404 Not Found)"}},
      {"a POST that fails otherwise is not repeated",
       RefusedUrl("/feed?x=1"),
       0,
       1,
       "Could not load Feed 1 (4)",
       {},
       {"exit 4 (connection refused)"}},
  };
  size_t seen = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    timeout = 2;
    rx::TakeLog();
    SetFeeds({c.url});
    ReceiveRSS(0);
    EXPECT_EQ(availablefeeds, c.items);
    EXPECT_EQ(feedlist[0].failures, c.failures);
    EXPECT_STREQ(LogBuffer, c.notice);
    EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));

    auto requests = server.Requests();
    Strings methods;
    for (size_t i = seen; i < requests.size(); i++) methods.push_back(requests[i].method);
    EXPECT_EQ(methods, c.methods);
    if (c.methods.size() == 2) {
      const std::string query = c.url.substr(c.url.find('?') + 1);
      EXPECT_EQ(requests[seen].body, query);
      EXPECT_EQ(requests[seen + 1].query, query) << "the GET asks for the whole address";
      EXPECT_EQ(requests[seen + 1].body, "");
    }
    seen = requests.size();

    // Both runs are in the journal, the second with the same limits and
    // file as a plain download of the whole address.
    Strings exits;
    std::vector<std::string> runs;
    for (const auto &line : rx::TakeLog()) {
      if (line.find("process wget") == std::string::npos) continue;
      runs.push_back(line);
      exits.push_back(line.substr(line.rfind("exit ")));
    }
    EXPECT_EQ(exits, c.exits);
    if (runs.size() == 2) {
      EXPECT_NE(runs[1].find("wget -t 1 --timeout=3 --server-response -O novti.dl -- " + c.url +
                             " -> exit"),
                std::string::npos)
          << runs[1];
    }
  }
}

// Every feed of a search is reported to the firmware, which says its
// result in plain words: the server's answer or how the connection failed,
// as wget's output told it, where the exit status alone says 8 or 4.
TEST_F(Download, EachFeedsResultIsReportedInPlainWords) {
  server.Route("/ok.xml", Rss("Good News", 3));
  server.Route("/missing.xml", "gone", "text/plain", 404);
  server.Route("/broken.xml", "oops", "text/plain", 500);
  server.Route("/page.html", Fixture("feed_html_page.html"), "text/html");
  std::string sjis = Rss("Nihon", 3);  // its declaration names Shift_JIS
  sjis.replace(sjis.find("UTF-8"), 5, "Shift_JIS");
  server.Route("/sjis.xml", sjis);
  server.Stall("/stall.xml");
  struct Case {
    std::string url;
    bool ok;
    std::string result, http, name;
  } cases[] = {
      {server.Url("/ok.xml"), true, "3 items", "200 OK", "Good News"},
      {server.Url("/missing.xml"), false, "404 Not Found", "404 Not Found", ""},
      {server.Url("/broken.xml"), false, "500 Internal Server Error", "500 Internal Server Error",
       ""},
      {RefusedUrl("/feed.xml"), false, "connection refused", "", ""},
      {"http://feeds.novti.invalid/news.xml", false, "host not found", "", ""},
      {server.Url("/stall.xml"), false, "no answer in 3 s", "", ""},  // wget's --timeout=3
      {server.Url("/page.html"), false, "not a feed", "200 OK", ""},
      {server.Url("/sjis.xml"), false, "encoding Shift_JIS is not read", "200 OK", ""},
      {"https://" + server.Url("/ok.xml").substr(7), false, "secure connection failed", "", ""},
      {"no-slash-at-all", false, "address not usable", "", ""},
  };
  Strings urls;
  for (const Case &c : cases) urls.push_back(c.url);
  SetFeeds(urls);
  std::vector<rx::FeedRecord> records;
  rx::OnFeedRecord([&](const rx::FeedRecord &r) { records.push_back(r); });
  struct Unlisten {
    ~Unlisten() { rx::OnFeedRecord(nullptr); }
  } unlisten;
  ReceiveRSS(0);
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); i++) {
    const Case &c = cases[i];
    const rx::FeedRecord &r = records[i];
    SCOPED_TRACE(c.url);
    EXPECT_EQ(r.n, static_cast<int>(i) + 1);
    EXPECT_EQ(r.address, c.url);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.httpStatus, c.http);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.items, c.ok ? 3 : 0);
    EXPECT_FALSE(r.update);
    EXPECT_EQ(JournalWith("feed " + std::to_string(i + 1) + " " + c.url + ": " + c.result).size(),
              1u);
  }
  EXPECT_EQ(records[1].Json(),
            "{\"n\":2,\"address\":\"" + cases[1].url +
                "\",\"name\":\"\",\"search\":\"full\",\"items\":0,\"ok\":false,\"result\":"
                "\"404 Not Found\",\"http\":\"404 Not Found\"}");

  // An update search finds nothing new in the good feed.
  records.clear();
  SetFeeds({server.Url("/ok.xml")});
  CopyNewsSignatures();
  ReceiveRSS(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].ok);
  EXPECT_TRUE(records[0].update);
  EXPECT_EQ(records[0].items, 0);
  EXPECT_EQ(records[0].result, "no new items");
  EXPECT_EQ(records[0].name, "") << "no item told the name this time";
}

// A download that fails, and the notice it leaves: each case is its own
// failure of the server, the connection or the address.
enum class Where { Served, Refused, AsWritten };
struct FailureCase {
  const char *name;
  Where where;       // on the test's server, where nothing listens, or as written
  std::string path;  // the address's path there
  int lang;
  std::string notice;
  bool wget;  // whether the address got as far as a wget run
};

class DownloadFailure : public Download, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, CountsTheFailureAndLeavesItsNotice) {
  const FailureCase &c = GetParam();
  server.Route("/missing.xml", "gone", "text/plain", 404);
  server.CloseMidBody("/cut.xml", Rss("Cut", 3).substr(0, 100), 5000);
  server.Route("/page.html", Fixture("feed_html_page.html"), "text/html");
  ResetState();
  timeout = 2;
  lang = c.lang;
  SetFeeds({c.where == Where::Served    ? server.Url(c.path)
            : c.where == Where::Refused ? RefusedUrl(c.path)
                                        : c.path});
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_STREQ(LogBuffer, c.notice.c_str());
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));
  // An address that cannot be split runs no wget.
  EXPECT_EQ(JournalWith("process wget").size(), c.wget ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadFailure,
    ::testing::Values(FailureCase{"NotFound", Where::Served, "/missing.xml", 0,
                                  "Could not load Feed 1 (8)", true},
                      FailureCase{"NotFoundInGerman", Where::Served, "/missing.xml", 2,
                                  "Feed 1 konnte nicht geladen werden (8)", true},
                      FailureCase{"ConnectionRefused", Where::Refused, "/feed.xml", 0,
                                  "Could not load Feed 1 (4)", true},
                      FailureCase{"ConnectionClosedInTheBody", Where::Served, "/cut.xml", 0,
                                  "Could not load Feed 1 (4)", true},
                      // Not a feed: counted, but no notice.
                      FailureCase{"NotAFeed", Where::Served, "/page.html", 0, "", true},
                      FailureCase{"NoSlashInTheAddress", Where::AsWritten, "feeds.test", 0,
                                  "Could not load Feed 1 (-1)", false},
                      FailureCase{"FileNameTooLong", Where::Served, "/" + std::string(256, 'f'), 0,
                                  "Could not load Feed 1 (-1)", false},
                      FailureCase{"FolderPartTooLong", Where::Served,
                                  "/" + std::string(250, 'd') + "/f.xml", 0,
                                  "Could not load Feed 1 (-1)", false},
                      FailureCase{"QueryTooLong", Where::Served, "/q?" + std::string(512, 'q'), 0,
                                  "Could not load Feed 1 (-1)", false}),
    novti_test::CaseName());

TEST_F(Download, LongFileNameStaysInsideTheNotice) {
  // A 255-character file name fits the working text; its notice is cut to
  // the notice buffer instead of running past it.
  std::string name(255, 'n');
  server.Route("/" + name, std::string(5 * 1024 * 1024, ' '));
  SetFeeds({server.Url("/" + name)});
  ReceiveRSS(0);
  EXPECT_EQ(strlen(LogBuffer), sizeof LogBuffer - 1);
  EXPECT_EQ(std::string(LogBuffer).substr(0, 25), "Could not read File nnnnn");
}

// Both servers below take the request and then hold the download: which of
// the two limits ends it shows in the journal's wget line, wget's own
// time-out as its exit status 4 (a network failure), the receiver's wall
// limit as its kill "(time limit)".
TEST_F(Download, StalledServerEndsAfterTheTimeout) {
  server.Stall("/slow.xml");
  SetFeeds({server.Url("/slow.xml")});
  ReceiveRSS(0);
  auto runs = JournalWith("process wget");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].find(" --timeout=3 "), std::string::npos) << runs[0];
  EXPECT_EQ(runs[0].substr(runs[0].rfind(" -> ")), " -> exit 4 (no answer in 3 s)") << runs[0];
  ASSERT_EQ(server.Requests().size(), 1u) << "the server had the request";
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_STREQ(LogBuffer, "Could not load Feed 1 (4)");
}

TEST_F(Download, SlowDripEndsAtTheWallLimit) {
  // A byte every half second never lets wget's read time-out fire; the
  // wall limit of 3 * (timeout + 1) + 5 seconds ends it. 200 bytes take
  // 100 s, far past that limit, yet end a run without it before the test
  // is timed out.
  server.Drip("/drip.xml", 200, 500);
  SetFeeds({server.Url("/drip.xml")});
  ReceiveRSS(0);
  auto runs = JournalWith("process wget");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].substr(runs[0].rfind(" -> ")), " -> signal 9 (time limit)") << runs[0];
  ASSERT_EQ(server.Requests().size(), 1u) << "the server had the request";
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_STREQ(LogBuffer, "Could not load Feed 1 (137)");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));
}

TEST_F(Download, SizeLimit) {
  // Exactly 4 MiB is still read; one byte more is not, with the read
  // notice naming the address's file.
  std::string feed = Rss("Big", 2);
  std::string atLimit = feed + std::string(4 * 1024 * 1024 - feed.size(), '\n');
  server.Route("/limit.xml", atLimit);
  server.Route("/big.xml", atLimit + "\n");
  SetFeeds({server.Url("/limit.xml"), server.Url("/big.xml")});
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 2);
  EXPECT_EQ(feedlist[0].failures, 0);
  EXPECT_EQ(feedlist[1].failures, 1);
  EXPECT_STREQ(LogBuffer, "Could not read File big.xml");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));

  // Several megabytes more: the same, and wget is stopped at the limit.
  LogBuffer[0] = 0;
  server.Route("/huge.xml", atLimit + std::string(8 * 1024 * 1024, '\n'));
  SetFeeds({server.Url("/huge.xml")});
  feedlist[0].failures = 0;
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_STREQ(LogBuffer, "Could not read File huge.xml");
  // The largest block is the one of a 4 MiB download, with room for its
  // decoding: 3 * 4 MiB + 3.
  EXPECT_EQ(rx::HeapPeak(), 3u * 4 * 1024 * 1024 + 3) << "the large download was read into memory";
}

TEST_F(Download, FailureCounterOverConsecutiveSearches) {
  server.Route("/missing.xml", "gone", "text/plain", 404);
  SetFeeds({server.Url("/missing.xml")});
  struct {
    const char *enabled;
    int failures;
    bool downloaded;
    bool notice;
  } expected[] = {
      {"1", 1, true, true},   {"1", 2, true, false},  {"0", 3, true, false}, {"0", 4, false, false},
      {"0", 5, false, false}, {"1", 2, false, false}, {"0", 3, true, false},
  };
  size_t requests = 0;
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++) {
    SCOPED_TRACE("search " + std::to_string(i + 1));
    LogBuffer[0] = 0;
    ReceiveRSS(0);
    EXPECT_STREQ(feedlist[0].enabled, expected[i].enabled);
    EXPECT_EQ(feedlist[0].failures, expected[i].failures);
    if (expected[i].downloaded) requests++;
    EXPECT_EQ(server.Requests().size(), requests);
    EXPECT_EQ(LogBuffer[0] != 0, expected[i].notice) << LogBuffer;
  }
}

TEST_F(Download, FailureCounterTable) {
  // One feed for each row of the table, all in one search.
  server.Route("/ok.xml", Rss("Ok", 1));
  server.Route("/missing.xml", "gone", "text/plain", 404);
  const std::string ok = server.Url("/ok.xml"), bad = server.Url("/missing.xml");
  struct {
    const char *name;
    std::string url;
    const char *enabled;
    int failures;
    const char *enabledAfter;
    int failuresAfter;
    int firstItem;
  } rows[] = {
      {"success resets", ok, "1", 1, "1", 0, 0},
      {"failure counts", bad, "1", 0, "1", 1, -1},
      {"third failure switches off", bad, "1", 2, "0", 3, -1},
      {"switched off in the menu stays off", ok, "0", 2, "0", 2, -1},
      {"sits out: 3", ok, "0", 3, "0", 4, -1},
      {"sits out: 4", ok, "0", 4, "0", 5, -1},
      {"comes back with 2", ok, "0", 5, "1", 2, -1},
      {"on with a count of 4 passes 3 (switching on starts at 0)", bad, "1", 4, "1", 5, -1},
      {"an empty flag is enabled", ok, "", 0, "", 0, 1},
      {"any flag but \"0\" is enabled", bad, "x", 0, "x", 1, -1},
  };
  availablelists = 10;
  for (int i = 0; i < 10; i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "%s", rows[i].url.c_str());
    strcpy(feedlist[i].enabled, rows[i].enabled);
    feedlist[i].failures = rows[i].failures;
    feedlist[i].firstItem = 99;
  }
  ReceiveRSS(0);
  for (int i = 0; i < 10; i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(feedlist[i].enabled, rows[i].enabledAfter);
    EXPECT_EQ(feedlist[i].failures, rows[i].failuresAfter);
    EXPECT_EQ(feedlist[i].firstItem, rows[i].firstItem);
  }
  EXPECT_EQ(availablefeeds, 2);
  // Only the failures after a success showed a notice: feed 2 and feed 10.
  EXPECT_STREQ(LogBuffer, "Could not load Feed 10 (8)");
}

// Every feed that a search does not reach, or that gives nothing, has the
// first item -1, so that the feed keys pass it; the others their first
// item's index.
TEST_F(Download, FirstItemsOfFeedsThatGaveNothing) {
  server.Route("/two.xml", Rss("Two", 2));
  server.Route("/missing.xml", "gone", "text/plain", 404);
  server.Route("/empty.xml", Rss("Empty", 0));
  server.Route("/one.xml", Rss("One", 1, "Single"));
  server.Route("/junk.xml", "<html><body>no feed</body></html>");
  SetFeeds({server.Url("/two.xml"), server.Url("/missing.xml"), server.Url("/empty.xml"),
            server.Url("/one.xml"), server.Url("/junk.xml"), server.Url("/one.xml")});
  strcpy(feedlist[5].enabled, "0");
  for (int i = 0; i < MAXLISTS; i++) feedlist[i].firstItem = 7;
  ReceiveRSS(0);
  ASSERT_EQ(availablefeeds, 3);
  const int32_t want[] = {0, -1, -1, 2, -1, -1};
  for (int i = 0; i < 6; i++) EXPECT_EQ(feedlist[i].firstItem, want[i]) << "feed " << i;
  EXPECT_EQ(feedlist[6].firstItem, 7) << "an entry past the list is no feed";

  // An update search in which a feed has nothing new.
  CopyNewsSignatures();
  server.Route("/two.xml", Rss("Two", 3));
  ReceiveRSS(1);
  ASSERT_EQ(Titles(), (Strings{"Item 3"}));
  EXPECT_EQ(feedlist[0].firstItem, 0);
  EXPECT_EQ(feedlist[3].firstItem, -1);
}

TEST_F(Download, OnlyALeadingFeedSchemeBecomesHttp) {
  server.Route("/feed.xml", Rss("Scheme", 2));
  server.Route("/go", Rss("Go", 1));
  const std::string http = server.Url("/feed.xml");
  const std::string host = http.substr(7, http.find("/feed.xml") - 7);
  struct {
    const char *name;
    std::string url;
    std::string stored;   // the address in the feed list afterwards
    std::string printed;  // the journal line, empty when none
    int items;
  } cases[] = {
      {"a leading feed:// is rewritten", "feed://" + host + "/feed.xml", http,
       "print: feed address rewritten: " + http, 2},
      {"feed:// inside the address stays", "http://" + host + "/go?u=feed://x/y",
       "http://" + host + "/go?u=feed://x/y", "", 1},
      {"an address that is http:// already", http, http, "", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    rx::TakeLog();
    SetFeeds({c.url});
    testing::internal::CaptureStdout();
    ReceiveRSS(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing goes to standard output";
    EXPECT_EQ(feedlist[0].url, c.stored);
    EXPECT_EQ(availablefeeds, c.items);
    Strings printed;
    for (const auto &line : rx::TakeLog())
      if (line.rfind("print: feed address", 0) == 0) printed.push_back(line);
    EXPECT_EQ(printed, c.printed.empty() ? Strings{} : Strings{c.printed});
  }
  // The query that held "feed://" reached the server unchanged (its "/"
  // makes the download a GET of the whole address).
  bool asked = false;
  for (const auto &r : server.Requests()) asked |= r.path == "/go" && r.query == "u=feed://x/y";
  EXPECT_TRUE(asked);
}

TEST_F(Download, AddressNamingTheDisksWgetLeavesItAlone) {
  const std::string wget = "/ProgramFiles/wget";
  std::string before = novti_test::ReadDiskFile(disk.path(), wget);
  ASSERT_FALSE(before.empty());
  server.Route("/bin/wget", Rss("Named wget", 2));
  SetFeeds({server.Url("/bin/wget")});
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 2);
  EXPECT_STREQ(Feed[0].source, "Named wget");
  ASSERT_TRUE(novti_test::DiskFileExists(disk.path(), wget));
  EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), wget), before);
  // And the next search still has its wget.
  availablefeeds = 0;
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 2);
}

TEST_F(Download, FilesLeftFromEarlierRunsAreNotRead) {
  novti_test::WriteDiskFile(disk.path(), "/ProgramFiles/feed.xml", Rss("Old", 2, "Old"));
  novti_test::WriteDiskFile(disk.path(), kDownload, Rss("Stale", 2, "Stale"));
  server.Route("/feed.xml", Rss("New", 2, "New"));
  SetFeeds({server.Url("/feed.xml")});
  ReceiveRSS(0);
  EXPECT_EQ(Titles(), (Strings{"New 1", "New 2"}));

  // A failed download does not fall back on what lies on the disk.
  novti_test::WriteDiskFile(disk.path(), kDownload, Rss("Stale", 2, "Stale"));
  SetFeeds({RefusedUrl("/feed.xml")});
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, 0);
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));
}

// A stale download file that is a link off the disk is removed, the link
// itself, and the feed is written into a fresh file of the disk: the file
// the link led to is never written.
TEST_F(Download, AStaleDownloadLinkIsRemovedNotWrittenThrough) {
  novti_test::TempDir elsewhere;
  const std::string hostFile = elsewhere.path() + "/precious";
  { std::ofstream(hostFile) << "precious"; }
  ASSERT_EQ(0, symlink(hostFile.c_str(), (disk.path() + kDownload).c_str()));
  server.Route("/feed.xml", Rss("New", 2, "New"));
  SetFeeds({server.Url("/feed.xml")});
  ReceiveRSS(0);
  EXPECT_EQ(Titles(), (Strings{"New 1", "New 2"}));
  EXPECT_EQ(novti_test::ReadDiskFile(elsewhere.path(), "/precious"), "precious");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kDownload));
}

TEST_F(Download, TenFeedsFillTheStore) {
  Strings urls;
  for (int f = 0; f < MAXLISTS; f++) {
    std::string path = "/f" + std::to_string(f) + ".xml";
    server.Route(path, Rss("Feed " + std::to_string(f), 40, "F" + std::to_string(f)));
    urls.push_back(server.Url(path));
  }
  SetFeeds(urls);
  count = COUNTWRAP - 1;
  ReceiveRSS(0);
  EXPECT_EQ(availablefeeds, MAXFEEDS);
  for (int f = 0; f < MAXLISTS; f++) EXPECT_EQ(feedlist[f].firstItem, f * MAXPERFEED);
  EXPECT_STREQ(Feed[299].title, "F9 30");
  EXPECT_STREQ(Feed[299].source, "Feed 9");
  // 300 signatures from 2699 on: the last one at 2998, then the wrap.
  EXPECT_EQ(count, 0);
  EXPECT_NE(newslist[MAXSIGNATURES - 2].titleSum, 0);
  EXPECT_EQ(newslist[MAXSIGNATURES - 1].titleSum, 0);
}

TEST_F(Download, UpdateSearchStoresOnlyNewItems) {
  server.Route("/feed.xml", Rss("Upd", 3));
  SetFeeds({server.Url("/feed.xml")});
  ReceiveRSS(0);
  ASSERT_EQ(availablefeeds, 3);
  CopyNewsSignatures();  // the ticker's start at item 0
  server.Route("/feed.xml", Rss("Upd", 5));
  ReceiveRSS(1);
  EXPECT_EQ(Titles(), (Strings{"Item 4", "Item 5"}));
  EXPECT_EQ(feedlist[0].firstItem, 0);
}

// [SECTION] What a search draws (no downloads: the feeds are switched off)

class SearchDisplay : public Download {
 protected:
  void DisabledFeeds(int n) {
    availablelists = n;
    for (int i = 0; i < n; i++) {
      snprintf(feedlist[i].url, sizeof feedlist[i].url, "http://feeds.test/%d.xml", i);
      strcpy(feedlist[i].enabled, "0");
    }
  }
  // The number of progress images drawn before each sync of the region.
  std::vector<int> BarLengths(uint16_t region) {
    std::vector<int> out;
    int images = 0;
    std::string put = "putgd " + std::to_string(region) + " ";
    for (const auto &line : rx::Journal()) {
      if (line.rfind(put, 0) == 0) {
        images++;
      } else if (line.rfind("3dbox " + std::to_string(region) + " 258,30 204x14", 0) == 0) {
        images = 0;
      } else if (line.rfind("sync", 0) == 0) {
        out.push_back(images);
        images = 0;
      }
    }
    return out;
  }
};

TEST_F(SearchDisplay, ProgressBarBeforeEveryFeed) {
  uint16_t region = TAP_Osd_Create(0, 500, 720, 50, 0, OSD_Flag_Plane);
  tickerregion = region;
  titleinfo = 1;
  DisabledFeeds(3);
  ReceiveRSS(1);
  EXPECT_EQ(BarLengths(region), (std::vector<int>{33, 67, 100}));  // 66, 133, 200 pixels
  EXPECT_EQ(searchinfo, 0) << "with the ticker shown the search symbol is not";
  auto bars = JournalWith("3dbox " + std::to_string(region) + " 258,30 204x14");
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_NE(bars[0].find("frame 0xFF7F7F7F 0xFF7F7F7F fill 0xFF181818"), std::string::npos)
      << bars[0];
  auto images = JournalWith("putgd " + std::to_string(region) + " ");
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images.front().find("putgd " + std::to_string(region) + " 260,32 2x10"), 0u);
  EXPECT_EQ(images.back().find("putgd " + std::to_string(region) + " 458,32 2x10"), 0u);
}

TEST_F(SearchDisplay, OneFeedGoesStraightToTheFullBar) {
  uint16_t region = TAP_Osd_Create(0, 500, 720, 50, 0, OSD_Flag_Plane);
  tickerregion = region;
  titleinfo = 1;
  DisabledFeeds(1);
  ReceiveRSS(0);
  EXPECT_EQ(BarLengths(region), (std::vector<int>{100}));
}

TEST_F(SearchDisplay, SearchSymbolOnlyInUpdateSearches) {
  struct {
    const char *name;
    int mode, symbol;
    size_t symbolDraws;
  } cases[] = {
      {"update search with the symbol on", 1, 1, 4},
      {"update search with the symbol off", 1, 0, 0},
      {"full search with the ticker closed", 0, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    rx::TakeLog();
    size_t before = JournalWith("40,500 32x42").size() + JournalWith("putgd").size();
    searchsymbol = c.symbol;
    DisabledFeeds(4);
    ReceiveRSS(c.mode);
    size_t draws = JournalWith("putgd").size() + JournalWith("40,500 32x42").size() - before;
    EXPECT_EQ(draws, c.symbolDraws + (c.symbolDraws > 0 ? 1 : 0)) << "region create + frames";
    EXPECT_EQ(searchinfo, 0) << "hidden at the end";
  }

  // An empty list still hides a shown symbol.
  ResetState();
  ShowSearch(0);
  ASSERT_EQ(searchinfo, 1);
  availablelists = 0;
  ReceiveRSS(1);
  EXPECT_EQ(searchinfo, 0);
}

}  // namespace
