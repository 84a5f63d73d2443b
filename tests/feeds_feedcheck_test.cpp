// feeds_feedcheck_test.cpp - the built novti-feedcheck tool on fixture
// files and on addresses served by the test's HTTP server, and the check
// receiver it shares with novti-feeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/feeds_support.h"
#include "tests/http_server.h"
#include "tests/tool_support.h"
#include "tests/whole_items.h"

namespace {

using Result = novti_test::ToolResult;

// The tests rely on three exit statuses: 0 when every feed was usable, 1 when at least one was
// not, and 2 for a wrong command line.
Result RunFeedcheck(const std::vector<std::string> &args) {
  return novti_test::RunTool("novti-feedcheck", args);
}

// The unusable page stands between two good feeds on purpose. It must not end the run, and the
// item numbers go on across it: 0 to 2 from the first feed, 3 and 4 from the last.
TEST(Feedcheck, FixtureFiles) {
  const std::string rss2 = feeds_test::FixturePath("feed_rss2.xml");
  const std::string latin1 = feeds_test::FixturePath("feed_latin1.xml");
  const std::string html = feeds_test::FixturePath("feed_html_page.html");
  Result r = RunFeedcheck({rss2, html, latin1});
  EXPECT_EQ(r.status, 1) << "one of the feeds is not usable";
  // The output is compared whole, so an extra line fails too. The declared label is added in
  // brackets where it differs from the encoding's name, as with ISO-8859-1 read as windows-1252.
  // Item texts are printed in UTF-8, whatever encoding the feed had.
  EXPECT_EQ(
      r.out,
      "feed " + rss2 +
          ": 1 (parsed as RSS, UTF-8 as declared, 3 items)\n"
          "{\"index\":0,\"source\":\"Example News\",\"title\":\"First headline\","
          "\"text\":\"The first text.\"}\n"
          "{\"index\":1,\"source\":\"Example News\",\"title\":\"Second bold & more\","
          "\"text\":\"Second text\\n with a break\"}\n"
          "{\"index\":2,\"source\":\"Example News\",\"title\":\"Third & last - done\","
          "\"text\":\"shown \\\"quoted\\\" \\\"low\\\"\"}\n"
          "feed " +
          html +
          ": 0 (not well-formed XML (read as UTF-8, no encoding declared): Mismatched close tag "
          "</head> under "
          "parent <meta> on line 2.)\n"
          "feed " +
          latin1 +
          ": 1 (parsed as RSS, windows-1252 as declared (ISO-8859-1), 2 items)\n"
          "{\"index\":3,\"source\":\"Nachrichten f\xC3\xBCr alle\",\"title\":\"Gr\xC3\xBC\xC3\x9F"
          "e aus K\xC3\xB6ln\",\"text\":\"\xC3\x84rger \xC3\xBC"
          "ber \xC3\x96l\"}\n"
          "{\"index\":4,\"source\":\"Nachrichten f\xC3\xBCr alle\",\"title\":\"Zweite\","
          "\"text\":\"Stra\xC3\x9F"
          "e\"}\n");
}

TEST(Feedcheck, ShowsTheCleanedNamesAndTexts) {
  const std::string blog = feeds_test::FixturePath("feed_wordpress_content.xml");
  const std::string podcast = feeds_test::FixturePath("feed_podcast_emoji.xml");
  Result r = RunFeedcheck({blog, podcast});
  EXPECT_EQ(r.status, 0);
  // Line breaks inside a text are printed as the two characters \n, so each item stays on one line
  // of output. The numbering runs on into the second feed.
  EXPECT_EQ(r.out,
            "feed " + blog +
                ": 1 (parsed as RSS, UTF-8 as declared, 2 items)\n"
                "{\"index\":0,\"source\":\"Caf\xC3\xA9 & Co\",\"title\":\"It's Rhubarb Season "
                "- Here's My \\\"Lazy\\\" Crumble\",\"text\":\"It's here at last.\\n You'll "
                "need:\\n 500 g rhubarb\\n 100 g sugar\\n \\n The oven does the rest.\\n Out "
                "of the oven it goes - enjoy!\"}\n"
                "{\"index\":1,\"source\":\"Caf\xC3\xA9 & Co\",\"title\":\"Five tips for "
                "'proper' custard\",\"text\":\"Tip one\\n Don't rush it ... really.\"}\n"
                "feed " +
                podcast +
                ": 1 (parsed as RSS, UTF-8 as declared, 2 items)\n"
                "{\"index\":2,\"source\":\"Kitchen Talk\",\"title\":\"LIVE: Ask us "
                "anything\",\"text\":\"Questions from you and answers from us\"}\n"
                "{\"index\":3,\"source\":\"Kitchen Talk\",\"title\":\"Episode 12 - "
                "Bread\",\"text\":\"Flour, water, time.\\n That's all\"}\n");
}

TEST(Feedcheck, EachResultSaysWhatWasReadOrWhy) {
  // The other formats and encodings, and the texts that give 0.
  novti_test::TempDir dir;
  const std::string notFeed = dir.path() + "/page.xml", broken = dir.path() + "/broken.xml";
  {
    // Each stream is a temporary that is closed at the end of its statement, so the files are
    // complete before the tool starts.
    std::ofstream(notFeed) << "<html><body><p>Not news</p></body></html>";
    // The lone byte FC makes this text invalid as UTF-8, and the missing </feed> makes it invalid
    // as XML. The line therefore has to name both the fallback encoding and the XML error.
    std::ofstream(broken) << "<feed><entry><title>Gr\xFCn</title></entry>";
  }
  const std::string atom = feeds_test::FixturePath("feed_atom.xml");
  const std::string cp1252 = feeds_test::FixturePath("feed_cp1252.xml");
  Result r = RunFeedcheck({atom, cp1252, notFeed, broken});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  // With position 0, rfind can match only at the start of the line, so this keeps the result lines
  // and skips the item lines.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("feed ", 0) == 0) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "feed " + atom + ": 1 (parsed as Atom, UTF-8 as declared, 10 items)",
                "feed " + cp1252 + ": 1 (parsed as RSS, windows-1252 as declared, 2 items)",
                "feed " + notFeed + ": 0 (not RSS, RDF or Atom)",
                "feed " + broken +
                    ": 0 (not well-formed XML (read as windows-1252, not valid UTF-8): Missing "
                    "close tag </feed> under parent <novti top> on line 1.)",
            }));
  // The Atom feed has ten items, so one telling item is looked up in the output rather than all of
  // them listed.
  EXPECT_NE(r.out.find("{\"index\":3,\"source\":\"Code & Clips\",\"title\":\"XHTML entry\","
                       "\"text\":\"Markup kept & cleaned\\n second line\"}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"source\":\"Stra\xC3\x9F"
                       "e\",\"title\":\"Gr\xC3\xBC\xC3\x9F"
                       "e\""),
            std::string::npos)
      << r.out;
}

// The line of a parsed feed names the encoding it was read in and why, and
// its item's title reads as written; a feed in an encoding that is not read
// says so.
TEST(Feedcheck, NamesTheEncodingAndWhy) {
  novti_test::TempDir dir;
  auto feed = [](const std::string &title) {
    return "<rss><channel><title>N</title><description>c</description><item><title>" + title +
           "</title><description>d</description></item></channel></rss>";
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=";
  // Each case becomes a file of its own, and all go to the tool in one run. The results are
  // matched to the cases by position, so the order must stay the same throughout.
  struct {
    const char *file;
    std::string text;
    std::string line;   // after "feed FILE: "
    std::string title;  // the stored title, in UTF-8; "" for no item
  } cases[] = {
      {"bom.xml", "\xEF\xBB\xBF" + feed("\xC3\xBC"),
       "1 (parsed as RSS, UTF-8 by its byte-order mark, 1 item)", "\xC3\xBC"},
      {"declared.xml", declaration + "\"KOI8-R\"?>" + feed("\xC1\xC2"),
       "1 (parsed as RSS, KOI8-R as declared, 1 item)", "ab"},
      {"alias.xml", declaration + "\"latin1\"?>\n" + feed("\xFC"),
       "1 (parsed as RSS, windows-1252 as declared (latin1), 1 item)", "\xC3\xBC"},
      {"utf8.xml", declaration + "\"windows-1251\"?>" + feed("\xC3\xBC"),
       "1 (parsed as RSS, UTF-8, declared windows-1251 but written in UTF-8, 1 item)", "\xC3\xBC"},
      {"fallback.xml", feed("\xFC\x80"), "1 (parsed as RSS, windows-1252, not valid UTF-8, 1 item)",
       std::string("\xC3\xBC") + "EUR"},
      {"utf16.xml", declaration + "\"UTF-16\"?>" + feed("\xC3\xBC"),
       "1 (parsed as RSS, UTF-8, UTF-16 declared without a byte-order mark, 1 item)", "\xC3\xBC"},
      {"default.xml", feed("\xC3\xBC"), "1 (parsed as RSS, UTF-8, no encoding declared, 1 item)",
       "\xC3\xBC"},
      {"sjis.xml", declaration + "\"Shift_JIS\"?>" + feed("\x82\xA0"),
       "0 (encoding Shift_JIS is not read)", ""},
  };
  std::vector<std::string> files;
  for (const auto &c : cases) {
    files.push_back(dir.path() + "/" + c.file);
    // Binary mode keeps the bytes as given, including the byte-order mark and those that are not
    // UTF-8.
    std::ofstream(files.back(), std::ios::binary) << c.text;
  }
  Result r = RunFeedcheck(files);
  EXPECT_EQ(r.status, 1) << "the last one is not read";
  std::vector<std::string> lines, titles;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("feed ", 0) == 0) {
      lines.push_back(line);
      // Every result line opens an empty title, which the item line after it fills in. `lines` and
      // `titles` thus stay in step, and a feed without items keeps "". With more than one item in
      // a feed, the last title would win.
      titles.emplace_back();
    } else if (line.rfind("{", 0) == 0 && !titles.empty()) {
      titles.back() = nlohmann::json::parse(line)["title"];
    }
  }
  // Both lists are indexed by file below, so the test stops here if a result line is missing.
  ASSERT_EQ(lines.size(), files.size()) << r.out;
  for (size_t i = 0; i < files.size(); i++) {
    EXPECT_EQ(lines[i], "feed " + files[i] + ": " + cases[i].line);
    EXPECT_EQ(titles[i], cases[i].title) << cases[i].file;
  }
}

// The feeds whose items the old walk broke: the tool lists each item with
// its own title and text, as the info window shows them.
TEST(Feedcheck, ShowsEveryItemWhole) {
  std::vector<std::string> paths;
  // The order of the names matters: the items are compared by position with WholeItems, which must
  // list them in the order of these fixtures.
  for (const std::string &name : novti_test::WholeItemFixtures())
    paths.push_back(feeds_test::FixturePath(name));
  Result r = RunFeedcheck(paths);
  EXPECT_EQ(r.status, 0);
  // The items of all feeds go into one list; the result lines between them are skipped, as the
  // exit status already covers those.
  std::vector<nlohmann::json> items;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("{", 0) == 0) items.push_back(nlohmann::json::parse(line));
  const auto &want = novti_test::WholeItems();
  ASSERT_EQ(items.size(), want.size()) << r.out;
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(want[i].fixture + ", item " + std::to_string(i));
    // The index counts through the whole run and does not start again with each feed, so it equals
    // the position in the expected list.
    EXPECT_EQ(items[i]["index"], i);
    EXPECT_EQ(items[i]["source"], want[i].source);
    EXPECT_EQ(items[i]["title"], want[i].title);
    EXPECT_EQ(items[i]["text"], want[i].text);
  }
}

// A text that the cost check refuses says why on its line.
TEST(Feedcheck, ATextRefusedBeforeParsingSaysWhy) {
  const std::string many = feeds_test::FixturePath("feed_many_attributes.xml");
  Result r = RunFeedcheck({many});
  EXPECT_EQ(r.status, 1);
  // The refusal is the only output. No item line appears, not even for items that stand before the
  // offending tag.
  EXPECT_EQ(r.out,
            "feed " + many + ": 0 (refused before parsing: a tag with more than 64 attributes)\n");
}

// With --update the list is gone through twice in one run. In the second pass the items of the
// first are already known, so the feed still counts as parsed but shows 0 new items and no item
// lines. The unreadable file is reported in both passes and does not stop either.
TEST(Feedcheck, UpdatePassListsOnlyNewItems) {
  const std::string rdf = feeds_test::FixturePath("feed_rdf.xml");
  Result r = RunFeedcheck({"--update", rdf, "/no/such/feed.xml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.out,
      "feed " + rdf +
          ": 1 (parsed as RDF, UTF-8 as declared, 2 items)\n"
          "{\"index\":0,\"source\":\"RDF News\",\"title\":\"RDF one\",\"text\":\"Text one\"}\n"
          "{\"index\":1,\"source\":\"RDF News\",\"title\":\"RDF two\",\"text\":\"Text two\"}\n"
          "feed /no/such/feed.xml: 0 (cannot read the file)\n"
          "update feed " +
          rdf +
          ": 1 (parsed as RDF, UTF-8 as declared, 0 new items)\n"
          "update feed /no/such/feed.xml: 0 (cannot read the file)\n");
}

TEST(Feedcheck, AddressesAreDownloaded) {
  novti_test::HttpServer server;
  server.Route("/ok.xml", feeds_test::Rss("Served", 1));
  // The body "gone" must not show up in the output; the reason printed is the status line of the
  // answer.
  server.Route("/missing.xml", "gone", "text/plain", 404);
  // A feed:// address is fetched over http://, and only the documented
  // lines reach the standard output.
  const std::string feedScheme = "feed://" + server.Url("/ok.xml").substr(strlen("http://"));
  Result r = RunFeedcheck({server.Url("/ok.xml"), server.Url("/missing.xml"), feedScheme});
  EXPECT_EQ(r.status, 1);
  // The same feed is fetched under two addresses, and its item is listed for both, with index 0
  // and then 1. The text after the index is therefore shared.
  const std::string item =
      "\"source\":\"Served\",\"title\":\"Item 1\",\"text\":\"Text of Item 1\"}\n";
  EXPECT_EQ(r.out, "feed " + server.Url("/ok.xml") +
                       ": 1 (parsed as RSS, UTF-8 as declared, 1 item)\n" + "{\"index\":0," + item +
                       "feed " + server.Url("/missing.xml") + ": 0 (404 Not Found)\n" + "feed " +
                       feedScheme +
                       ": 1 (parsed as RSS, UTF-8 as declared, 1 item)\n{\"index\":1," + item);
  // One request for each address, so a 404 is not tried again. The count is asserted first because
  // the third request is read by index below.
  ASSERT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(server.Requests()[0].path, "/ok.xml");
  EXPECT_EQ(server.Requests()[2].path, "/ok.xml");
}

// A download that fails says why as a person would: the server's answer,
// or what became of the connection.
TEST(Feedcheck, DownloadFailuresAreSaidInPlainWords) {
  novti_test::HttpServer server;
  server.Route("/missing.xml", "gone", "text/plain", 404);
  server.Route("/broken.xml", "oops", "text/plain", 500);
  std::string refused;
  {
    // Only the address outlives this block. The server ends with it, so by the time the tool
    // connects nobody listens there and the connection is refused.
    novti_test::HttpServer gone;
    refused = gone.Url("/feed.xml");
  }
  // The name under .invalid is reserved and never resolves, so the last case needs no network to
  // fail.
  struct Case {
    std::string url, reason;
  } cases[] = {
      {server.Url("/missing.xml"), "404 Not Found"},
      {server.Url("/broken.xml"), "500 Internal Server Error"},
      {refused, "connection refused"},
      {"http://feeds.novti.invalid/news.xml", "host not found"},
  };
  std::vector<std::string> args;
  std::string expected;
  for (const Case &c : cases) {
    args.push_back(c.url);
    // Arguments and expected lines grow in the same loop, so their order agrees and a new case
    // needs only its row in the table.
    expected += "feed " + c.url + ": 0 (" + c.reason + ")\n";
  }
  Result r = RunFeedcheck(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
}

// A file without an end (here a pipe that is fed as long as it is read) is
// read up to one byte past the cap and then refused, never read whole.
TEST(Feedcheck, EndlessFileIsReadOnlyUpToTheCap) {
  novti_test::TempDir dir;
  const std::string fifo = dir.path() + "/endless.xml";
  // A pipe has no size to ask for beforehand, so the tool can notice the excess only by counting
  // what it reads.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const size_t enough = 64u << 20;  // far more than the cap: the reader never stopped
  // Shared with the feeder thread without a lock. The main thread may read it only after the join.
  size_t written = 0;
  // The feeder needs a thread of its own, because opening and writing a pipe wait for the reader,
  // and RunFeedcheck does not return before the tool has ended.
  std::thread feeder([&] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Once the tool closes its end, a write would raise SIGPIPE and kill the whole test program.
    // Blocked in this thread, the signal does no harm and write returns an error instead, which
    // ends the loop.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // This waits until the tool has opened the pipe for reading.
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::string block(65536, '<');
    while (written < enough) {
      ssize_t n = write(fd, block.data(), block.size());
      if (n <= 0) break;  // the reader closed it
      written += static_cast<size_t>(n);
    }
    close(fd);
  });
  Result r = RunFeedcheck({fifo});
  feeder.join();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "feed " + fifo + ": 0 (larger than 4 MiB, a download of it is not parsed)\n");
  // The bound is twice the 4 MiB cap. More may be written than the tool has read, as the pipe
  // itself holds some data, so an exact figure cannot be demanded.
  EXPECT_LT(written, 8u << 20) << "the tool read on past the cap";
}

TEST(Feedcheck, CommandLine) {
  EXPECT_EQ(RunFeedcheck({}).status, 2);
  // A feed argument follows the unknown option, so the refusal is for the option and not for a
  // missing feed.
  EXPECT_EQ(RunFeedcheck({"--bogus", "x"}).status, 2);
  // Every entry is the same good fixture, which the last check of this test runs alone with status
  // 0. Only the number of feeds can be the reason for the 2.
  std::vector<std::string> eleven(11, feeds_test::FixturePath("feed_rdf.xml"));
  EXPECT_EQ(RunFeedcheck(eleven).status, 2) << "more feeds than a feed list holds";
  Result ok = RunFeedcheck({feeds_test::FixturePath("feed_rdf.xml")});
  EXPECT_EQ(ok.status, 0);
}

}  // namespace

// Both feed tools check on a receiver booted on a temporary disk of its
// own under TMPDIR: the disk goes when the tool ends, and a TMPDIR where no
// folder can be made is named in the refusal.
TEST(FeedsToolAndFeedcheck, TheCheckDiskIsMadeUnderTmpdirAndRemoved) {
  novti_test::HttpServer server;
  server.Route("/ok.xml", feeds_test::Rss("Served", 1));
  server.Route("/missing.xml", "gone", "text/plain", 404);
  // This disk lies outside the TMPDIR of the cases, which are created later in the loop. Whatever
  // the list tool writes to it cannot disturb the check for an empty folder.
  novti_test::TempDir disk;  // the list tool's disk, outside TMPDIR
  struct Case {
    const char *tool;
    std::vector<std::string> args;
    int status;
    std::string says;    // on standard output, with a usable TMPDIR
    const char *folder;  // the temporary disk's name
    // The two tools report the refusal on different streams: novti-feeds on standard output,
    // novti-feedcheck on standard error.
    bool refusalOnOut;   // the refusal on standard output (else error)
  };
  // Each tool is run with a feed that works and one that answers 404, so the removal of the disk
  // is checked after failures as well.
  const Case cases[] = {
      {"novti-feedcheck",
       {server.Url("/ok.xml"), server.Url("/missing.xml")},
       1,
       "feed " + server.Url("/ok.xml") + ": 1 (parsed as RSS",
       "novti-feedcheck",
       false},
      {"novti-feeds",
       {"--disk", disk.path(), "check", server.Url("/ok.xml")},
       0,
       "would add " + server.Url("/ok.xml") + ": 1 item",
       "novti-feeds",
       true},
      {"novti-feeds",
       {"--disk", disk.path(), "check", server.Url("/missing.xml")},
       1,
       "refused " + server.Url("/missing.xml") + ": 404 Not Found",
       "novti-feeds",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.says);
    // Every case has a fresh folder, so anything found in it was left by this run.
    novti_test::TempDir tmp;
    // The tool inherits the environment of the test, so the variable has to be set before it is
    // started.
    setenv("TMPDIR", tmp.path().c_str(), 1);
    Result r = novti_test::RunTool(c.tool, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << "the check's disk is left";

    // Nothing creates this folder, so no temporary folder can be made below it.
    const std::string missing = tmp.path() + "/missing";
    setenv("TMPDIR", missing.c_str(), 1);
    r = novti_test::RunTool(c.tool, c.args);
    // Unset right after the run, before any check, so that the next case does not start with a
    // TMPDIR that does not exist.
    unsetenv("TMPDIR");
    // The status is 1 even where the same arguments gave 0 above: without a disk there is no
    // check.
    EXPECT_EQ(r.status, 1);
    // The expected text stops after the tool's own folder name. Whatever follows it in the message
    // is left open, since the search asks only for this part.
    const std::string refusal = "cannot make a temporary folder from " + missing + "/" + c.folder;
    EXPECT_NE((c.refusalOnOut ? r.out : r.err).find(refusal), std::string::npos) << r.out << r.err;
  }
}
