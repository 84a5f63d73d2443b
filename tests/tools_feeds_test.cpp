// tools_feeds_test.cpp - the built novti-feeds tool on a disk folder, with
// feeds, pages and dead addresses served by the test's HTTP server: import,
// list, export and their round trip, add with its refusals, on/off/remove,
// the announced feeds of a page, bad input that changes nothing, and a list
// written by the tool that the TAP loads and shows.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"
#include "tests/tool_support.h"

namespace {

namespace fs = std::filesystem;
using feeds_test::Fixture;
using novti_test::HttpServer;
using novti_test::ToolResult;

// Runs the novti-feeds program as a process of its own against a temporary disk folder and
// compares its exit status, its output and the bytes of feed.lst with fixed expectations. Nothing
// but the disk folder and the HTTP server's routes and request log carries over from one run to
// the next, so a test writes its list and sets its routes before it calls Feeds(). Across the
// cases status 0 means done, 1 means that a feed or number was turned down, and 2 means a wrong
// command line or an unusable input file. The request log shows what was downloaded and, as
// important, what was not. The ticker test at FeedsToolAndTap hands the tool's list to the TAP.
const std::string kList = "/ProgramFiles/Settings/NOVTI/feed.lst";

// Every file under a folder with its bytes: what "changes nothing" compares.
std::map<std::string, std::string> Snapshot(const std::string &folder) {
  // Keyed by relative path, so two snapshots compare with == whatever order the folder is walked
  // in. Modes and times are not part of it.
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    // A folder is entered as "/" instead of bytes, so an empty folder that appears or vanishes
    // also makes two snapshots differ.
    files[name] = entry.is_regular_file() ? novti_test::ReadDiskFile(folder, "/" + name) : "/";
  }
  return files;
}

// A disk folder as the receiver leaves it after its first start: the
// settings folder, and a feed list when one is given.
class FeedsTool : public ::testing::Test {
 protected:
  // The folder is made but no feed.lst, so a test can tell a list that was never saved from one
  // that was saved: after a refused add the file must still not exist.
  void SetUp() override { MakeDisk(disk.path()); }
  // Static and given its folder, so that the round-trip tests can prepare a second disk in the
  // same way and import there what the first one exported.
  static void MakeDisk(const std::string &folder) {
    fs::create_directories(folder + "/ProgramFiles/Settings/NOVTI");
  }
  // The arguments come by value because the disk option is put in front of them, and the const
  // case tables of the tests must stay as they are. An empty folder means the fixture's own disk:
  // Feeds({"list"}) runs "--disk <disk> list".
  ToolResult Feeds(std::vector<std::string> args, const std::string &folder = "") {
    args.insert(args.begin(), {"--disk", folder.empty() ? disk.path() : folder});
    return novti_test::RunTool("novti-feeds", args);
  }
  std::string List(const std::string &folder = "") {
    return novti_test::ReadDiskFile(folder.empty() ? disk.path() : folder, kList);
  }
  void WriteList(const std::string &text) { novti_test::WriteDiskFile(disk.path(), kList, text); }
  // The server's feeds and pages.
  void Serve() {
    // Paths without a route, such as /gone.xml, answer 404 Not Found, and the tests use them as
    // dead feeds. The item counts in the expected lines come from these fixtures: 3 for the RSS
    // feed, 2 for Atom and 2 for the RDF feed that the site page announces.
    server.Route("/rss.xml", Fixture("feed_rss2.xml"));
    server.Route("/atom.xml", Fixture("feed_atom_desk.xml"), "application/atom+xml");
    server.Route("/site/index.html", Fixture("site_announces_rss.html"), "text/html");
    server.Route("/site/news/feed.rss", Fixture("feed_rdf.xml"));
    server.Route("/plain.html", Fixture("site_announces_none.html"), "text/html");
  }
  std::string Url(const std::string &path) { return server.Url(path); }

  // googletest builds a new fixture object for each test, so no list, route or logged request
  // leaks from one test into the next. Within one test they do add up, which is why some loops
  // rewrite the list or count requests from a mark.
  novti_test::TempDir disk;
  HttpServer server;
};

TEST_F(FeedsTool, ImportAddsTheFeedsThatWorkAndExportGivesTheListBack) {
  Serve();
  // Nested outlines, and a folder outline without an address.
  std::string opml =
      "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head><title>Reader</title>"
      "</head><body>\n<outline text=\"News\">\n"
      "  <outline type=\"rss\" text=\"RSS\" xmlUrl=\"" +
      Url("/rss.xml") +
      "\"/>\n  <outline text=\"Tech\"><outline type=\"rss\" text=\"Atom\" "
      "xmlUrl=\"" +
      Url("/atom.xml") + "\"/></outline>\n</outline>\n<outline text=\"Site\" xmlUrl=\"" +
      Url("/site/index.html") + "\"/>\n<outline text=\"Plain\" xmlUrl=\"" + Url("/plain.html") +
      "\"/>\n<outline text=\"Gone\" xmlUrl=\"" + Url("/gone.xml") + "\"/>\n</body></opml>\n";
  novti_test::WriteDiskFile(disk.path(), "/subscriptions.opml", opml);
  // A trial says what an import would do and saves nothing.
  ToolResult r = Feeds({"import", "--check", disk.path() + "/subscriptions.opml"});
  EXPECT_EQ(r.status, 1);
  // "would add" does not contain "added", so this search finds only a line that claims a real
  // change.
  EXPECT_EQ(r.out.find("added"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("would add " + Url("/rss.xml") + ": 3 items"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("refused " + Url("/gone.xml")), std::string::npos) << r.out;
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));

  // The lines come in the order of the outlines in the file, also for the nested ones. One refused
  // outline does not stop those after it, but any refusal makes the status 1.
  r = Feeds({"import", disk.path() + "/subscriptions.opml"});
  EXPECT_EQ(r.status, 1) << "two outlines were not added";
  EXPECT_EQ(r.out, "added " + Url("/rss.xml") + ": 3 items, first headline: First headline\n" +
                       "added " + Url("/atom.xml") +
                       ": 2 items, first headline: Atom first headline\n" + "added " +
                       Url("/site/news/feed.rss") + " (announced by " + Url("/site/index.html") +
                       "): 2 items, first headline: RDF one\n" + "refused " + Url("/plain.html") +
                       ": not a feed, and no feed announced\n" + "refused " + Url("/gone.xml") +
                       ": 404 Not Found\n")
      << r.err;
  // The site's entry is the address of the feed it announced, not that of the page. Entries are
  // separated by a newline and the last one has none after it, so the text must match to the byte.
  const std::string three =
      Url("/rss.xml") + ";1\n" + Url("/atom.xml") + ";1\n" + Url("/site/news/feed.rss") + ";1";
  EXPECT_EQ(List(), three);

  r = Feeds({"list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1 on " + Url("/rss.xml") + "\n2 on " + Url("/atom.xml") + "\n3 on " +
                       Url("/site/news/feed.rss") + "\n");

  r = Feeds({"export"});
  EXPECT_EQ(r.status, 0);
  // Titles from the checks.
  for (const char *title : {"title=\"Example News\"", "title=\"Example Atom Desk\"",
                            "title=\"RDF News\"", "<opml version=\"2.0\""})
    EXPECT_NE(r.out.find(title), std::string::npos) << title << " in\n" << r.out;

  novti_test::TempDir other;
  MakeDisk(other.path());
  novti_test::WriteDiskFile(other.path(), "/exported.opml", r.out);
  // Status 0 here, unlike the first import: the export holds just the three feeds that were taken,
  // so nothing is left to refuse. The server must still be running, since the import checks each
  // feed again.
  ToolResult again = Feeds({"import", other.path() + "/exported.opml"}, other.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(List(other.path()), three);
}

TEST_F(FeedsTool, ImportReadsTheEncodingsOfOpmlFiles) {
  Serve();
  // The body is written in ISO 8859-1, where the byte E9 is an e with an acute accent. A hex
  // escape takes in all the hex digits that follow it, so it matters that the next characters here
  // are "<" and a space.
  const std::string body =
      "<opml version=\"1.0\"><head><title>Caf\xE9</title></head><body>"
      "<outline text=\"Caf\xE9 news\" xmlUrl=\"" +
      Url("/rss.xml") + "\"/></body></opml>\n";
  // Turns each E9 byte into its UTF-8 form C3 A9. The loop ends because the replacement holds no
  // E9 itself.
  auto utf8 = [](std::string s) {
    size_t at;
    while ((at = s.find('\xE9')) != std::string::npos) s.replace(at, 1, "\xC3\xA9");
    return s;
  };
  struct Case {
    const char *name;
    std::string text;
  } cases[] = {
      {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + utf8(body)},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n" + utf8(body)},
      {"ISO 8859-1 as declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    novti_test::WriteDiskFile(disk.path(), "/subscriptions.opml", c.text);
    // With --check nothing is saved, so the same address can be new in each round; a real import
    // would give "already there" from the second case on. The address is plain ASCII, so the
    // expected line is the same for the three encodings.
    ToolResult r = Feeds({"import", "--check", disk.path() + "/subscriptions.opml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "would add " + Url("/rss.xml") + ": 3 items, first headline: First headline\n");
  }
}

TEST_F(FeedsTool, ExportKeepsAFeedSwitchedOffThroughAnImport) {
  Serve();
  // One feed works but is off, the other is dead but on. That separates the two questions: whether
  // the flag survives the export, and whether an import takes a feed that fails its check.
  WriteList(Url("/rss.xml") + ";0\n" + Url("/gone.xml") + ";1");
  ToolResult r = Feeds({"export"});
  EXPECT_EQ(r.status, 0);
  // A feed that cannot be read is named by its address.
  EXPECT_NE(r.out.find("text=\"" + Url("/gone.xml") + "\""), std::string::npos) << r.out;
  novti_test::TempDir other;
  MakeDisk(other.path());
  novti_test::WriteDiskFile(other.path(), "/exported.opml", r.out);
  ToolResult again = Feeds({"import", other.path() + "/exported.opml"}, other.path());
  // The dead feed is refused by the second disk's import, which gives status 1. The working one
  // arrives with ";0", so the exported document carried the flag and the import did not simply
  // switch it on.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(List(other.path()), Url("/rss.xml") + ";0");
}

TEST_F(FeedsTool, ExportIsUtf8AlsoForAnAddressWrittenInIso8859) {
  // A line written by hand in ISO 8859-1: its byte goes out as wget sends
  // it, percent-encoded, so the document stays UTF-8 and imports again.
  const std::string latin1 = "http://127.0.0.1:9/gr\xFCn.xml";
  const std::string encoded = "http://127.0.0.1:9/gr%FCn.xml";
  const std::string utf8 = "http://127.0.0.1:9/gr\xC3\xBCn.xml";  // stays as it is
  WriteList(latin1 + ";1\n" + utf8 + ";0");
  ToolResult r = Feeds({"export"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(IsUTF8(r.out.c_str()), 1) << r.out;
  EXPECT_NE(r.out.find("xmlUrl=\"" + encoded + "\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("xmlUrl=\"" + utf8 + "\""), std::string::npos) << r.out;
  novti_test::TempDir other;
  MakeDisk(other.path());
  novti_test::WriteDiskFile(other.path(), "/exported.opml", r.out);
  ToolResult again = Feeds({"import", other.path() + "/exported.opml"}, other.path());
  // The refusal is expected: these addresses point to port 9 of this machine, where the test
  // relies on nothing listening. What counts is that the reason is a failed connection, which
  // shows that the encoded address was read from the file and tried.
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_NE(again.out.find("refused " + encoded + ": connection refused"), std::string::npos)
      << again.out << again.err;
}

TEST_F(FeedsTool, AddTakesAFeedOrASiteAndRefusesAnEleventhAndADuplicate) {
  Serve();
  ToolResult r = Feeds({"add", Url("/site/index.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "added " + Url("/site/news/feed.rss") + " (announced by " +
                       Url("/site/index.html") + "): 2 items, first headline: RDF one\n");
  std::string list = Url("/site/news/feed.rss") + ";1";
  for (int i = 2; i <= 9; i++) list += "\n" + Url("/more" + std::to_string(i) + ".xml") + ";1";
  WriteList(list);

  struct Case {
    std::string address, out;
  } duplicates[] = {
      {Url("/site/news/feed.rss"), "already there " + Url("/site/news/feed.rss") + "\n"},
      {"feed://" + Url("/more3.xml").substr(7), "already there " + Url("/more3.xml") + "\n"},
      {Url("/site/index.html"), "already there " + Url("/site/news/feed.rss") + " (announced by " +
                                    Url("/site/index.html") + ")\n"},
  };
  for (const Case &c : duplicates) {
    r = Feeds({"add", c.address});
    EXPECT_EQ(r.status, 1) << c.address;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(List(), list);
  }

  r = Feeds({"add", Url("/rss.xml")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "added " + Url("/rss.xml") + ": 3 items, first headline: First headline\n");
  list += "\n" + Url("/rss.xml") + ";1";
  EXPECT_EQ(List(), list);

  // The log already holds requests from the earlier adds, so the count is taken just before the
  // refused one and must be the same after it.
  size_t requests = server.Requests().size();
  r = Feeds({"add", Url("/atom.xml")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "no room for " + Url("/atom.xml") + ": the list holds 10 feeds\n");
  EXPECT_EQ(List(), list);
  EXPECT_EQ(server.Requests().size(), requests) << "a full list checks nothing";
}

TEST_F(FeedsTool, AddWithForceTakesAFeedThatDoesNotWork) {
  Serve();
  ToolResult r = Feeds({"add", Url("/gone.xml")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "refused " + Url("/gone.xml") + ": 404 Not Found\n");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
  // The same address as in the refused add, so only the option makes the difference. The check
  // still runs, as its reason is part of the output, and the feed goes onto the list switched on.
  r = Feeds({"add", "--force", Url("/gone.xml")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "added " + Url("/gone.xml") + " although its check failed: 404 Not Found\n");
  EXPECT_EQ(List(), Url("/gone.xml") + ";1");
}

TEST_F(FeedsTool, OnOffAndRemoveChangeOnlyTheirFeed) {
  // The third line's empty flag (enabled) stays as it is.
  const std::string a = "http://127.0.0.1:9/a.xml", b = "http://127.0.0.1:9/b.xml",
                    c = "http://127.0.0.1:9/c.xml";
  const std::string start = a + ";1\n" + b + ";1\n" + c + ";";
  // Feeds are numbered from 1. With three on the list, 4 and 0 are numbers without a feed and give
  // status 1; "x", "-1", a missing number and one too many are wrong usage and give 2. Removing
  // the last entry also removes the newline before it, so the list again ends without one.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, list;
  } cases[] = {
      {{"off", "2"}, 0, "off 2 " + b + "\n", a + ";1\n" + b + ";0\n" + c + ";"},
      {{"on", "1"}, 0, "on 1 " + a + "\n", start},
      {{"off", "3"}, 0, "off 3 " + c + "\n", a + ";1\n" + b + ";1\n" + c + ";0"},
      {{"remove", "1"}, 0, "removed 1 " + a + "\n", b + ";1\n" + c + ";"},
      {{"remove", "3"}, 0, "removed 3 " + c + "\n", a + ";1\n" + b + ";1"},
      {{"remove", "4"}, 1, "", start},
      {{"off", "0"}, 1, "", start},
      {{"off", "x"}, 2, "", start},
      {{"off", "-1"}, 2, "", start},
      {{"off"}, 2, "", start},
      {{"off", "1", "2"}, 2, "", start},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.args[0] + (k.args.size() > 1 ? " " + k.args[1] : ""));
    // Each case starts from the same three lines, so its expected list does not depend on the
    // cases before it.
    WriteList(start);
    ToolResult r = Feeds(k.args);
    EXPECT_EQ(r.status, k.status) << r.err;
    EXPECT_EQ(r.out, k.out);
    EXPECT_EQ(List(), k.list);
  }
  WriteList(start);
  ToolResult r = Feeds({"list"});
  EXPECT_EQ(r.out, "1 on " + a + "\n2 on " + b + "\n3 on " + c + "\n");
}

TEST_F(FeedsTool, ThePageAnnouncingAFeedDecidesWhichIsChecked) {
  server.Route("/feeds/f.rss", Fixture("feed_rss2.xml"));
  server.Route("/other/feed.rss", Fixture("feed_rdf.xml"));
  server.Route("/atom.xml", Fixture("feed_atom_desk.xml"), "application/atom+xml");
  // Only the head differs between the cases. The unclosed <br> makes the body ordinary HTML that a
  // strict XML reader would not accept.
  auto page = [](const std::string &head) {
    return "<!DOCTYPE html><html><head><title>t</title>" + head +
           "</head><body><p>text<br>more</body></html>";
  };
  // The page is /site/page.html, so "../feeds/f.rss" resolves to /feeds/f.rss. With the base
  // "/other/" the link "feed.rss" becomes /other/feed.rss instead of /site/feed.rss. A case fills
  // in either the feed or the reason; an empty feed means that the page must be refused.
  struct Case {
    const char *name;
    std::string head;
    std::string feed;    // the feed that is taken, a path on the server
    std::string reason;  // or why none is
  } cases[] = {
      {"up a folder",
       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"../feeds/f.rss\">",
       "/feeds/f.rss", ""},
      {"base",
       "<base href=\"/other/\"><link rel=\"alternate\" type=\"application/rss+xml\" "
       "href=\"feed.rss\">",
       "/other/feed.rss", ""},
      {"capitals, several rel words",
       "<LINK REL=\"Home Alternate\" TYPE=\"Application/RSS+XML\" HREF=\"/feeds/f.rss\">",
       "/feeds/f.rss", ""},
      {"atom", "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"/atom.xml\">",
       "/atom.xml", ""},
      {"first dead, second works",
       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/dead.rss\">"
       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feeds/f.rss\">",
       "/feeds/f.rss", ""},
      {"stylesheet and icon only",
       "<link rel=\"alternate stylesheet\" type=\"text/css\" "
       "href=\"/feeds/f.rss\"><link rel=\"icon\" href=\"/feeds/f.rss\">",
       "", "not a feed, and no feed announced"},
      {"only a dead one",
       "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/dead.rss\">", "",
       "not a feed, and the feeds it announces do not work (__/dead.rss: 404 Not Found)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.Route("/site/page.html", page(c.head), "text/html");
    ToolResult r = Feeds({"--json", "check", Url("/site/page.html")});
    // A check prints a single JSON line, so the whole output can be parsed at once; add and import
    // print the list's outcome on a further line. Bad JSON gives a discarded value here instead of
    // an exception, and the next line stops the test before it is indexed.
    nlohmann::json line = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(line.is_object()) << r.out << r.err;
    if (!c.feed.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(line["result"], "would add");
      EXPECT_EQ(line["feed"], Url(c.feed));
      EXPECT_EQ(line["page"], true);
    } else {
      std::string reason = c.reason;
      // The "__" in the expected reason marks where the server's address goes: "__/dead.rss"
      // becomes the full address that the tool names.
      size_t at = reason.find("__");
      if (at != std::string::npos) reason.replace(at, 2, Url(""));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(line["result"], "refused");
      EXPECT_EQ(line["reason"], reason);
    }
  }
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList)) << "check saves nothing";
}

// A tag of n attributes costs the HTML parser n * n / 2 comparisons, so a
// page with too many in one tag is refused before it is parsed, and the
// feed it announces is never fetched; code, comments and quoted values of
// a page are not taken for tags.
TEST_F(FeedsTool, APageWithATagOfTooManyAttributesIsRefusedUnparsed) {
  server.Route("/feeds/f.rss", Fixture("feed_rss2.xml"));
  const std::string link =
      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feeds/f.rss\">";
  // Gives n attributes with different names, as in a0="0" a1="1", so that the count is not lowered
  // by repeated names. For n = 100,000 the cost named above would be about five billion
  // comparisons.
  auto attrs = [](int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return out;
  };
  std::string longWord;  // one word that the parser reads as 300 names of 100 letters
  // Adding 1000 keeps the number at four digits for all 300 rounds. Each piece is then 1 + 95 + 4
  // = 100 characters long and differs from the others.
  for (int i = 0; i < 300; i++) longWord += "x" + std::string(95, 'a') + std::to_string(1000 + i);
  // Harmless script text that looks like a huge tag: an opening "<p" followed by 2000 statements
  // with four "=" each. A count that took it for markup would pass the limit many times over and
  // refuse a good page.
  std::string code = "var s = \"<p\";";
  for (int i = 0; i < 2000; i++) code += " v" + std::to_string(i) + " = (i < n) == (j <= m);";
  // The pair 256 and 257 pins the limit: the first is still accepted and the second is the
  // smallest count refused. All the pages announce the same working feed, so a refusal can come
  // only from the body.
  struct Case {
    const char *name;
    std::string body;
    bool refused;
  } cases[] = {
      {"100,000 attributes in one tag", "<div" + attrs(100000) + ">x</div>", true},
      {"257 attributes", "<p" + attrs(257) + ">x</p>", true},
      {"256 attributes", "<p" + attrs(256) + ">x</p>", false},
      {"one long word", "<p " + longWord + ">x</p>", true},
      // The text of a script starting with an end tag that closes no
      // element: the parser goes on reading it as text up to "</script",
      // and the tag after that is one.
      {"a tag behind a script's end tag", "<script></scriptx><!--</script><p" + attrs(300) + ">",
       true},
      {"scripts, styles, comments and values full of \"<\" and \"=\"",
       "<script>" + code + "</script><style>a<b" + attrs(300) + "{}</style><!-- <p" + attrs(300) +
           " --><p title='<p" + attrs(300) +
           ">'>x</p><script type=\"text/template\"><b class=\"t\">" + code + "</b></script>",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows through all the cases, and an accepted case leaves a request for /feeds/f.rss
    // in it. Only entries from this mark on belong to the current case.
    size_t asked = server.Requests().size();
    std::string page =
        "<!DOCTYPE html><html><head>" + link + "</head><body>" + c.body + "</body></html>";
    server.Route("/site/page.html", page, "text/html");
    auto before = Snapshot(disk.path());
    ToolResult r = Feeds({"add", Url("/site/page.html")});
    bool fetched = false;
    std::vector<novti_test::HttpServer::Request> requests = server.Requests();
    for (size_t i = asked; i < requests.size(); i++) fetched |= requests[i].path == "/feeds/f.rss";
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "refused " + Url("/site/page.html") +
                           ": not a feed; page refused: a tag with more than 256 attributes\n")
          << r.err;
      EXPECT_FALSE(fetched) << "the announced feed is not fetched";
      EXPECT_EQ(Snapshot(disk.path()), before) << "nothing changes";
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out.rfind("added " + Url("/feeds/f.rss") + " (announced by", 0), 0u) << r.out;
      EXPECT_TRUE(fetched);
      EXPECT_EQ(List(), Url("/feeds/f.rss") + ";1");
      // Without this the feed would still be on the list, and a later page that announces it would
      // be reported as already there instead of added.
      fs::remove(disk.path() + kList);
    }
  }
}

TEST_F(FeedsTool, APageGetsTenOfTheFeedsItAnnouncesChecked) {
  // Eleven dead feeds before a working one: a page cannot make the check
  // download feed after feed without end.
  server.Route("/feeds/f.rss", Fixture("feed_rss2.xml"));
  std::string head, tried;
  for (int i = 1; i <= 11; i++) {
    std::string dead = "/dead" + std::to_string(i) + ".rss";
    head += "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"" + dead + "\">";
    // Only the first ten dead links go into the expected reason. The eleventh is left out because
    // it must not be tried, and the working feed is the twelfth link, out of reach behind it.
    if (i <= 10) tried += (i > 1 ? "; " : "") + Url(dead) + ": 404 Not Found";
  }
  head += "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/feeds/f.rss\">";
  server.Route("/site/page.html", "<html><head>" + head + "</head><body>x</body></html>",
               "text/html");
  ToolResult r = Feeds({"check", Url("/site/page.html")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "refused " + Url("/site/page.html") +
                       ": not a feed, and the feeds it announces do not work (" + tried + ")\n")
      << r.err;
  // The output alone could hide a download that went unreported, so the server's log is searched
  // for both links beyond the tenth.
  for (const auto &request : server.Requests()) {
    EXPECT_NE(request.path, "/dead11.rss");
    EXPECT_NE(request.path, "/feeds/f.rss");
  }
}

TEST_F(FeedsTool, AFeedWithoutItemsIsCalledAFeed) {
  // Each parses as its format but gives no item; the page gives none for
  // want of being a feed at all.
  server.Route("/empty.rss",
               "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Quiet</title>"
               "<description>Nothing yet</description><description>x</description>"
               "</channel></rss>");
  server.Route("/untitled.atom",
               "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Quiet</title>"
               "<entry><id>urn:x:1</id><link href=\"http://x.test/1\"/></entry></feed>",
               "application/atom+xml");
  server.Route("/announces.rss",
               "<rss><channel><title>Q</title><description>a</description><description>b"
               "</description><link rel=\"alternate\" type=\"application/rss+xml\" "
               "href=\"/dead.rss\"/></channel></rss>");
  server.Route("/plain.html", Fixture("site_announces_none.html"), "text/html");
  // The first feed has no item element at all, and the second has an entry without a title, which
  // does not count as an item. The third shows that a link inside a feed without items is followed
  // like one in a page, so its reason names the dead link too.
  struct Case {
    std::string path, reason;
  } cases[] = {
      {"/empty.rss", "a feed without items, and no feed announced"},
      {"/untitled.atom", "a feed without items, and no feed announced"},
      {"/announces.rss", "a feed without items, and the feeds it announces do not work (" +
                             Url("/dead.rss") + ": 404 Not Found)"},
      {"/plain.html", "not a feed, and no feed announced"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    ToolResult r = Feeds({"check", Url(c.path)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "refused " + Url(c.path) + ": " + c.reason + "\n") << r.err;
  }
}

// A feed that cannot be downloaded is refused with the reason in plain
// words, on the line and in the JSON the page reads.
TEST_F(FeedsTool, ARefusedFeedSaysWhyInPlainWords) {
  server.Route("/missing.xml", "gone", "text/plain", 404);
  server.Route("/broken.xml", "oops", "text/plain", 500);
  std::string refused;
  {
    // The server lives only inside this block. Its address is kept after it is gone, so the port
    // has no listener and a connection to it is refused.
    HttpServer gone;
    refused = gone.Url("/feed.xml");
  }
  // The ".invalid" ending is reserved and never resolves, so the last case gives "host not found"
  // without depending on a real host.
  struct Case {
    std::string url, reason;
  } cases[] = {
      {Url("/missing.xml"), "404 Not Found"},
      {Url("/broken.xml"), "500 Internal Server Error"},
      {refused, "connection refused"},
      {"http://feeds.novti.invalid/news.xml", "host not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    ToolResult r = Feeds({"check", c.url});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "refused " + c.url + ": " + c.reason + "\n") << r.err;
    // The result's line, then the list's outcome.
    ToolResult json = Feeds({"--json", "add", c.url});
    EXPECT_EQ(json.status, 1);
    // An add with --json prints two lines, each a JSON document of its own, so they are split
    // before parsing. The text form of check above gives the refusal line only.
    std::istringstream lines(json.out);
    std::string result, outcome;
    std::getline(lines, result);
    std::getline(lines, outcome);
    EXPECT_EQ(nlohmann::json::parse(result)["reason"], c.reason) << json.out;
    EXPECT_EQ(nlohmann::json::parse(outcome), nlohmann::json({{"list", "unchanged"}})) << json.out;
  }
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), kList));
}

TEST_F(FeedsTool, BadInputGetsAClearErrorAndChangesNothing) {
  Serve();
  // 10 MiB is well above the 4 MiB at which a download is given up, so this page is asked for but
  // never taken whole.
  server.Route("/big.html", std::string(10 * 1024 * 1024, 'x'), "text/html");
  WriteList(Url("/rss.xml") + ";1");
  const std::string folder = disk.path();
  novti_test::WriteDiskFile(folder, "/not.opml", Fixture("not_xml.opml"));
  novti_test::WriteDiskFile(folder, "/page.opml", Fixture("site_announces_rss.html"));
  novti_test::WriteDiskFile(folder, "/shell.opml",
                            "<opml version=\"2.0\"><body><outline xmlUrl=\"" + Url("/a.xml") +
                                ";reboot\"/></body></opml>");
  // Mini-XML looks each attribute up among the earlier ones of its element:
  // a list is checked for what it would cost before it is parsed.
  std::string attributes;
  // These fill the limit exactly, and the xmlUrl attribute after them is the one too many: with
  // the limit of 64 that the expected message names, the tag has 65.
  for (int i = 0; i < FEEDMAXATTRS; i++) attributes += " a" + std::to_string(i) + "=\"1\"";
  novti_test::WriteDiskFile(folder, "/costly.opml",
                            "<opml version=\"2.0\"><body><outline" + attributes + " xmlUrl=\"" +
                                Url("/rss.xml") + "\"/></body></opml>");
  // Status 2 stands for a command line or an OPML file that cannot be used, status 1 for an
  // address that was understood as one and turned down. So "-O/etc/passwd" gives 2 as an unknown
  // option, but 1 behind "--", where it counts as an address. The character ";" also divides
  // address and flag in feed.lst, so an address cannot hold it.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;  // in standard output or standard error
  } cases[] = {
      {{"import", folder + "/not.opml"}, 2, "not an OPML file"},
      {{"import", "--check", "--name", "mine.opml", folder + "/not.opml"},
       2,
       "novti-feeds: mine.opml: not an OPML file"},
      {{"import", "--name"}, 2, "--name needs the file's name"},
      {{"import", folder + "/page.opml"}, 2, "not an OPML file"},
      {{"import", folder + "/missing.opml"}, 2, "cannot be read"},
      {{"import", folder + "/costly.opml"},
       2,
       "not an OPML file (refused before parsing: a tag with more than 64 attributes)"},
      {{"import", folder + "/shell.opml"}, 1, "has the character ;"},
      {{"add", Url("/rss.xml") + ";reboot"}, 1, "has the character ;"},
      {{"add", Url("/$(reboot).xml")}, 1, "has the character $"},
      {{"add", Url("/a.xml") + "|sh"}, 1, "has the character |"},
      {{"add", Url("/a.xml") + "`id`"}, 1, "has the character `"},
      {{"add", Url("/a b.xml")}, 1, "has a space"},
      {{"add", "-O/etc/passwd"}, 2, "unknown option -O/etc/passwd"},
      {{"add", "--", "-O/etc/passwd"}, 1, "starts with \"-\""},
      {{"add", "ftp://127.0.0.1/feed.xml"}, 1, "not an http, https or feed address"},
      {{"add", "http:///feed.xml"}, 1, "no host"},
      {{"add", Url("/big.html")}, 1, "download larger than 4 MiB"},
      {{"frobnicate"}, 2, "unknown command"},
      {{"export", "now"}, 2, "usage"},
  };
  // Taken after all the input files are written, since they lie on the same disk folder. One
  // snapshot serves all the cases because none of them may change anything.
  auto before = Snapshot(folder);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : ""));
    ToolResult r = Feeds(c.args);
    EXPECT_EQ(r.status, c.status);
    // Refusals go to standard output and errors to standard error, so both are searched for the
    // expected words.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_EQ(Snapshot(folder), before);
  }
  // Only the big page was downloaded; the refused addresses never were.
  for (const auto &request : server.Requests()) EXPECT_EQ(request.path, "/big.html");
}

// The list the tool writes is one the TAP reads: its ticker shows the feeds.
class FeedsToolAndTap : public novti_test::ReceiverTest {};

TEST_F(FeedsToolAndTap, AListWrittenByTheToolIsShownOnTheTicker) {
  HttpServer server;
  server.Route("/alpha.xml", screens::Rss("Alpha News", {"Alpha one", "Alpha two"}));
  server.Route("/beta.xml", screens::Rss("Beta Times", {"Beta one", "Beta two"}));
  fs::create_directories(disk.path() + "/ProgramFiles/Settings/NOVTI");
  // The order of the adds is the order on the ticker: Alpha becomes feed 1, which the off and on
  // below then switch. It must end switched on, or its two items would be missing from the count.
  for (const char *path : {"/alpha.xml", "/beta.xml"}) {
    ToolResult r =
        novti_test::RunTool("novti-feeds", {"--disk", disk.path(), "add", server.Url(path)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  ASSERT_EQ(novti_test::RunTool("novti-feeds", {"--disk", disk.path(), "off", "1"}).status, 0);
  ASSERT_EQ(novti_test::RunTool("novti-feeds", {"--disk", disk.path(), "on", "1"}).status, 0);
  // The TAP starts only when the list is complete, so what it shows comes from the file as the
  // tool left it.
  Start();
  EXPECT_TRUE(HasText("Alpha one"));
  EXPECT_TRUE(HasText("Alpha News"));
  // Two feeds of two items each give four in all. The key press after this goes from "Alpha one"
  // to "Beta one" and passes over "Alpha two".
  EXPECT_TRUE(HasText("1/4"));
  rx::Key(RKEY_Forward);  // the first item of the next feed
  EXPECT_TRUE(HasText("Beta one"));
  EXPECT_TRUE(HasText("Beta Times"));
}

// A second spelling of a feed that the list holds is the same feed: each
// of these is "already there" before any download; spellings that name
// another resource are checked as new ones.
TEST_F(FeedsTool, ASecondSpellingOfAListedFeedIsAlreadyThere) {
  server.Route("/ok.xml", Fixture("feed_rss2.xml"));
  server.Route("/a//ok.xml", Fixture("feed_rss2.xml"));
  const std::string port = std::to_string(server.Port());
  const std::string listed = "http://127.0.0.1:" + port + "/ok.xml";
  // The second entry has no port, which lets the cases compare it with ":80" and with https.
  // Nothing has to answer there, as its other spellings are recognised before a download.
  WriteList(listed + ";1\nhttp://localhost/news/feed.xml;1");
  // Some of the sums behind the cases: "%6f" is the letter o, "/x/../ok.xml" shortens to
  // "/ok.xml", and 127.1 is a short way to write 127.0.0.1. Capitals make no difference in the
  // scheme and the host, but in the path they name another resource.
  struct Case {
    const char *name;
    std::string address;
    bool same;
  } cases[] = {
      {"scheme in capitals", "HTTP://127.0.0.1:" + port + "/ok.xml", true},
      {"host in capitals", "http://LOCALHOST/news/feed.xml", true},
      {"a fragment", listed + "#top", true},
      {"a dot segment", "http://127.0.0.1:" + port + "/./ok.xml", true},
      {"a dot-dot segment", "http://127.0.0.1:" + port + "/x/../ok.xml", true},
      {"an empty query", listed + "?", true},
      {"the port with a leading zero", "http://127.0.0.1:0" + port + "/ok.xml", true},
      {"the default port", "http://localhost:80/news/feed.xml", true},
      {"a host in padded numbers", "http://127.000.000.001:" + port + "/ok.xml", true},
      {"a host in short numbers", "http://127.1:" + port + "/ok.xml", true},
      {"an encoded letter", "http://127.0.0.1:" + port + "/%6fk.xml", true},
      {"feed:// for http://", "feed://127.0.0.1:" + port + "/ok.xml", true},
      {"a double slash", "http://127.0.0.1:" + port + "/a//ok.xml", false},
      {"a path in capitals", "http://127.0.0.1:" + port + "/OK.xml", false},
      {"another query", listed + "?a=1", false},
      {"https", "https://localhost/news/feed.xml", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ToolResult r = Feeds({"check", "--", c.address});
    if (c.same) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out.rfind("already there ", 0), 0u) << r.out;
    } else {
      // The status is left open here because these checks end differently: /OK.xml is not served,
      // and the https address depends on what this machine runs.
      EXPECT_EQ(r.out.find("already there"), std::string::npos) << r.out;
    }
  }
  // The three are /a//ok.xml, /OK.xml and /ok.xml with the query a=1. The https address does not
  // point to this server, so it leaves no request here.
  const size_t asked = server.Requests().size();
  EXPECT_EQ(asked, 3u) << "only the different spellings were downloaded";
}

// Text output shows every control byte of outside text escaped: an address
// from an OPML file cannot start a line of its own. --json keeps the text
// as it is.
TEST_F(FeedsTool, TextOutputShowsControlBytesEscaped) {
  novti_test::WriteDiskFile(disk.path(), "/forged.opml",
                            "<opml version=\"2.0\"><body><outline xmlUrl=\"http://a.example/x&#9;"
                            "b\"/><outline xmlUrl=\"http://a.example/y&#10;added "
                            "http://forged.example/\"/></body></opml>");
  ToolResult r = Feeds({"import", disk.path() + "/forged.opml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "refused http://a.example/x\\x09b: has a space or a control character\n"
            "refused http://a.example/y\\x0aadded http://forged.example/: has a space or a "
            "control character\n");
  ToolResult json = Feeds({"--json", "import", disk.path() + "/forged.opml"});
  // Only the first line is parsed, since the second refusal and the list's outcome follow it. JSON
  // writes the tab as an escape, and parsing gives the real byte back.
  EXPECT_EQ(nlohmann::json::parse(json.out.substr(0, json.out.find('\n')))["address"],
            "http://a.example/x\tb");
}

// An export of a list whose addresses hold control bytes is well-formed
// XML (xmllint reads it), and it imports again.
TEST_F(FeedsTool, AnExportWithControlBytesIsXmlAndImportsAgain) {
  Serve();
  // The query makes five different addresses out of one served feed, so each of them can pass its
  // check when the export is imported.
  const std::string base = Url("/rss.xml") + "?k=";
  // Some literals are split on purpose: "\x01b" in one piece would be the single byte 1B, and
  // "\x1be" would not fit a byte. In "t\tab" the escape is just the tab, followed by the letters
  // ab.
  WriteList(base + "a\x01" + "b;1\n" + base + "\x1b" + "e;1\n" + base + "x\x7f\x08;0\n" + base +
            "t\tab;1\n" + base + "caf\xe9;1");
  ToolResult r = Feeds({"export"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The cast matters where char is signed: a byte of 80 or above would be negative and fail the
  // comparison. Newline is the only control byte below 20 hex that passes; the byte 7F is not
  // caught here but by the search for "%7F%08" below.
  for (char c : r.out)
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << static_cast<int>(c);
  EXPECT_NE(r.out.find("xmlUrl=\"" + base + "a%01b\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("xmlUrl=\"" + base + "x%7F%08\""), std::string::npos) << r.out;
  const std::string file = disk.path() + "/exported.opml";
  novti_test::WriteDiskFile(disk.path(), "/exported.opml", r.out);
  // An independent parser judges the file, so the test does not rest on the tool reading back its
  // own output. It needs xmllint at this path.
  ToolResult lint = novti_test::RunProgramAt("/usr/bin/xmllint", {"--noout", file});
  EXPECT_EQ(lint.status, 0) << lint.err;

  novti_test::TempDir other;
  MakeDisk(other.path());
  ToolResult again = Feeds({"import", file}, other.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  // The order and the one switched-off feed survive, and the addresses stay in their encoded form:
  // 1B becomes %1B, the tab %09 and E9 %E9, with capital hex digits.
  EXPECT_EQ(List(other.path()), base + "a%01b;1\n" + base + "%1Be;1\n" + base + "x%7F%08;0\n" +
                                    base + "t%09ab;1\n" + base + "caf%E9;1");
}

}  // namespace
