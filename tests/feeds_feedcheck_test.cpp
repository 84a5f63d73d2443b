// feeds_feedcheck_test.cpp - the built novti-feedcheck tool on fixture
// files and on addresses served by the test's HTTP server.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/feeds_support.h"
#include "tests/http_server.h"

namespace {

struct Result {
  std::string out;
  int status = -1;
};

// Runs the tool with the arguments (no shell) and collects its standard
// output; standard error goes to the test log.
Result RunFeedcheck(const std::vector<std::string> &args) {
  Result result;
  std::string tool = std::string(NOVTI_BINARY_DIR) + "/novti-feedcheck";
  if (access(tool.c_str(), X_OK) != 0) {
    ADD_FAILURE() << tool << " is not built";
    return result;
  }
  int pipefd[2];
  if (pipe(pipefd) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    close(pipefd[1]);
    std::vector<char *> argv;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (auto &a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) result.out.append(buf, n);
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(Feedcheck, FixtureFiles) {
  const std::string rss2 = feeds_test::FixturePath("feed_rss2.xml");
  const std::string latin1 = feeds_test::FixturePath("feed_latin1.xml");
  const std::string html = feeds_test::FixturePath("feed_html_page.html");
  Result r = RunFeedcheck({rss2, html, latin1});
  EXPECT_EQ(r.status, 1) << "one of the feeds is not usable";
  EXPECT_EQ(
      r.out,
      "feed " + rss2 +
          ": 1 (parsed, 3 items)\n"
          "{\"index\":0,\"source\":\"Example News\",\"title\":\"First headline\","
          "\"text\":\"The first text.\"}\n"
          "{\"index\":1,\"source\":\"Example News\",\"title\":\"Second bold & more\","
          "\"text\":\"Second text\\n with a break\"}\n"
          "{\"index\":2,\"source\":\"Example News\",\"title\":\"Third & last - done\","
          "\"text\":\"shown \\\"quoted\\\" \\\"low\\\"\"}\n"
          "feed " +
          html +
          ": 0 (not a usable feed: Mismatched close tag </head> under "
          "parent <meta> on line 2.)\n"
          "feed " +
          latin1 +
          ": 1 (parsed, 2 items)\n"
          "{\"index\":3,\"source\":\"Nachrichten f\xC3\xBCr alle\",\"title\":\"Gr\xC3\xBC\xC3\x9F"
          "e aus K\xC3\xB6ln\",\"text\":\"\xC3\x84rger \xC3\xBC"
          "ber \xC3\x96l\"}\n"
          "{\"index\":4,\"source\":\"Nachrichten f\xC3\xBCr alle\",\"title\":\"Zweite\","
          "\"text\":\"Stra\xC3\x9F"
          "e\"}\n");
}

TEST(Feedcheck, UpdatePassListsOnlyNewItems) {
  const std::string rdf = feeds_test::FixturePath("feed_rdf.xml");
  Result r = RunFeedcheck({"--update", rdf, "/no/such/feed.xml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "feed " + rdf +
          ": 1 (parsed, 2 items)\n"
          "{\"index\":0,\"source\":\"RDF News\",\"title\":\"RDF one\",\"text\":\"Text one\"}\n"
          "{\"index\":1,\"source\":\"RDF News\",\"title\":\"RDF two\",\"text\":\"Text two\"}\n"
          "feed /no/such/feed.xml: 0 (cannot read the file)\n"
          "update feed " +
          rdf +
          ": 1 (parsed, 0 new items)\n"
          "update feed /no/such/feed.xml: 0 (cannot read the file)\n");
}

TEST(Feedcheck, AddressesAreDownloaded) {
  novti_test::HttpServer server;
  server.Route("/ok.xml", feeds_test::Rss("Served", 1));
  server.Route("/missing.xml", "gone", "text/plain", 404);
  // A feed:// address is fetched over http://, and only the documented
  // lines reach the standard output.
  const std::string feedScheme = "feed://" + server.Url("/ok.xml").substr(strlen("http://"));
  Result r = RunFeedcheck({server.Url("/ok.xml"), server.Url("/missing.xml"), feedScheme});
  EXPECT_EQ(r.status, 1);
  const std::string item =
      "\"source\":\"Served\",\"title\":\"Item 1\",\"text\":\"Text of Item 1\"}\n";
  EXPECT_EQ(r.out, "feed " + server.Url("/ok.xml") + ": 1 (parsed, 1 item)\n{\"index\":0," + item +
                       "feed " + server.Url("/missing.xml") + ": 0 (download failed: exit 8)\n" +
                       "feed " + feedScheme + ": 1 (parsed, 1 item)\n{\"index\":1," + item);
  ASSERT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(server.Requests()[0].path, "/ok.xml");
  EXPECT_EQ(server.Requests()[2].path, "/ok.xml");
}

TEST(Feedcheck, CommandLine) {
  EXPECT_EQ(RunFeedcheck({}).status, 2);
  EXPECT_EQ(RunFeedcheck({"--bogus", "x"}).status, 2);
  std::vector<std::string> eleven(11, feeds_test::FixturePath("feed_rdf.xml"));
  EXPECT_EQ(RunFeedcheck(eleven).status, 2) << "more feeds than a feed list holds";
  Result ok = RunFeedcheck({feeds_test::FixturePath("feed_rdf.xml")});
  EXPECT_EQ(ok.status, 0);
}

}  // namespace
