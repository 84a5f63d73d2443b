// live_demo_test.cpp - the demo receiver's sample feeds: well-formed
// documents of both kinds and encodings, their rotation over time, the
// loopback feed server, the demo disk, the whole demo run by the
// application (headlines of all four feeds, umlauts, paging, the badge
// after an update search), and the built program's demo: what it prints
// and the disk it removes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mxml.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "receiver/demo.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "tests/builders.h"
#include "tests/harness.h"

namespace {

namespace demo = rx::demo;

// The feed list tool of the build, which the demo reads an earlier list with.
const std::string kListTool = std::string(NOVTI_BINARY_DIR) + "/novti-feeds";
using Strings = std::vector<std::string>;

bool ValidUtf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The first child's text of an element (a CDATA section comes whole).
std::string TextOf(mxml_node_t *element) {
  mxml_node_t *child = element ? mxmlGetFirstChild(element) : nullptr;
  if (!child) return "";
  if (mxmlGetType(child) == MXML_OPAQUE) return mxmlGetOpaque(child);
  const char *name = mxmlGetElement(child);
  return name ? name : "";
}

std::string Unwrap(const std::string &text) {
  const std::string open = "![CDATA[";
  if (text.rfind(open, 0) == 0 && text.size() >= open.size() + 2)
    return text.substr(open.size(), text.size() - open.size() - 2);
  return text;
}

struct Parsed {
  bool ok = false;
  std::string channelTitle, ttl;
  Strings titles, texts;
};

// Parses a feed the way a reader does: UTF-8 in, so an ISO 8859-1 document
// is converted first.
Parsed Parse(const std::string &document, bool latin1) {
  Parsed p;
  std::string utf8 = latin1 ? rx::Latin1ToUtf8(document) : document;
  mxml_node_t *tree = mxmlLoadString(nullptr, utf8.c_str(), MXML_OPAQUE_CALLBACK);
  if (!tree) return p;
  p.ok = true;
  mxml_node_t *channel = mxmlFindElement(tree, tree, "channel", nullptr, nullptr, MXML_DESCEND);
  p.channelTitle = TextOf(mxmlFindElement(channel, tree, "title", nullptr, nullptr, MXML_DESCEND));
  p.ttl = TextOf(mxmlFindElement(tree, tree, "ttl", nullptr, nullptr, MXML_DESCEND));
  bool content = utf8.find("content:encoded") != std::string::npos;
  for (mxml_node_t *item = mxmlFindElement(tree, tree, "item", nullptr, nullptr, MXML_DESCEND);
       item; item = mxmlFindElement(item, tree, "item", nullptr, nullptr, MXML_NO_DESCEND)) {
    p.titles.push_back(
        Unwrap(TextOf(mxmlFindElement(item, item, "title", nullptr, nullptr, MXML_DESCEND))));
    p.texts.push_back(Unwrap(TextOf(mxmlFindElement(
        item, item, content ? "content:encoded" : "description", nullptr, nullptr, MXML_DESCEND))));
  }
  mxmlDelete(tree);
  return p;
}

const std::string kBase = "http://127.0.0.1:9";

TEST(DemoFeeds, EveryFeedIsAWellFormedFeedOfItsKind) {
  std::vector<demo::FeedInfo> feeds = demo::Feeds();
  ASSERT_EQ(feeds.size(), 4u);
  int rdf = 0, latin1 = 0, longTexts = 0;
  for (const demo::FeedInfo &feed : feeds) {
    SCOPED_TRACE(feed.file);
    for (int64_t minute : {0, 3, 17}) {
      std::string doc = demo::FeedText(feed.file, minute, kBase);
      Parsed p = Parse(doc, feed.latin1);
      ASSERT_TRUE(p.ok) << "not well-formed at minute " << minute;
      EXPECT_EQ(p.channelTitle, feed.title);
      EXPECT_EQ(p.titles.size(), static_cast<size_t>(feed.window));
      for (size_t i = 0; i < p.titles.size(); ++i) {
        EXPECT_FALSE(p.titles[i].empty());
        EXPECT_GT(p.texts[i].size(), 80u) << p.titles[i];
        if (p.texts[i].size() > 1100) ++longTexts;
      }
      EXPECT_EQ(p.ttl, feed.ttl > 0 ? std::to_string(feed.ttl) : "");
      EXPECT_EQ(doc.find(feed.rdf ? "<rdf:RDF" : "<rss version=\"2.0\">") != std::string::npos,
                true);
    }
    rdf += feed.rdf;
    latin1 += feed.latin1;
  }
  EXPECT_EQ(rdf, 2);
  EXPECT_EQ(latin1, 1);
  EXPECT_GT(longTexts, 0);
  EXPECT_EQ(demo::FeedText("nothing.rss", 0, kBase), "");
}

TEST(DemoFeeds, EncodingsAreWhatTheDocumentsDeclare) {
  for (const demo::FeedInfo &feed : demo::Feeds()) {
    SCOPED_TRACE(feed.file);
    std::string doc = demo::FeedText(feed.file, 0, kBase);
    if (feed.latin1) {
      EXPECT_NE(doc.find("encoding=\"ISO-8859-1\""), std::string::npos);
      // Umlauts are single bytes, characters beyond ISO 8859-1 are references.
      EXPECT_NE(doc.find("Br\xFC"
                         "cke"),
                std::string::npos);
      EXPECT_EQ(doc.find("\xC3"), std::string::npos);
      EXPECT_NE(doc.find("&#8222;"), std::string::npos);
    } else {
      EXPECT_NE(doc.find("encoding=\"UTF-8\""), std::string::npos);
      EXPECT_TRUE(ValidUtf8(doc));
      // A reader converts any document that mentions "-8859-" from ISO
      // 8859-1, which would garble a UTF-8 one.
      EXPECT_EQ(doc.find("-8859-"), std::string::npos);
    }
  }
  // The German RDF feed carries its umlauts in UTF-8.
  EXPECT_NE(demo::FeedText("wissen.rdf", 0, kBase).find("St\xC3\xB6rche"), std::string::npos);
}

TEST(DemoFeeds, EachMinuteBringsOneNewItemAndDropsTheOldest) {
  for (const demo::FeedInfo &feed : demo::Feeds()) {
    SCOPED_TRACE(feed.file);
    Strings before = Parse(demo::FeedText(feed.file, 6, kBase), feed.latin1).titles;
    Strings after = Parse(demo::FeedText(feed.file, 7, kBase), feed.latin1).titles;
    ASSERT_EQ(after.size(), before.size());
    // Newest first: the new one on top, the others moved down by one.
    EXPECT_EQ(std::find(before.begin(), before.end(), after[0]), before.end());
    EXPECT_EQ(Strings(after.begin() + 1, after.end()), Strings(before.begin(), before.end() - 1));
    // The pool comes round again.
    EXPECT_EQ(Parse(demo::FeedText(feed.file, 6 + feed.pool, kBase), feed.latin1).titles, before);
  }
}

TEST(DemoFeeds, ServerServesTheFeedsOnLoopbackOnly) {
  demo::FeedServer server;
  std::atomic<int64_t> minute{2};
  server.SetMinuteClock([&minute] { return minute.load(); });
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EXPECT_EQ(server.Url("tech.rdf"),
            "http://127.0.0.1:" + std::to_string(server.Port()) + "/feeds/tech.rdf");

  httplib::Client client("127.0.0.1", server.Port());
  std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  for (const demo::FeedInfo &feed : demo::Feeds()) {
    auto res = client.Get(("/feeds/" + feed.file).c_str());
    ASSERT_TRUE(res) << feed.file;
    EXPECT_EQ(res->status, 200);
    std::string expected = demo::FeedText(feed.file, 2, base);
    // Dates depend on the server's start; the items do not.
    EXPECT_EQ(Parse(res->body, feed.latin1).titles, Parse(expected, feed.latin1).titles);
    EXPECT_NE(res->get_header_value("Content-Type").find(feed.latin1 ? "ISO-8859-1" : "UTF-8"),
              std::string::npos);
  }
  minute = 3;
  auto later = client.Get("/feeds/world.rss");
  ASSERT_TRUE(later);
  EXPECT_EQ(Parse(later->body, false).titles[0],
            Parse(demo::FeedText("world.rss", 3, base), false).titles[0]);

  for (const char *path : {"/feeds/missing.rss", "/feeds/../demo.cpp", "/etc/passwd"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  server.Stop();
}

class DemoDisk : public ::testing::Test {
 protected:
  std::string Read(const std::string &name) {
    std::ifstream in(disk.path() + "/ProgramFiles/Settings/NOVTI/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string &name, const std::string &bytes) {
    std::filesystem::create_directories(disk.path() + "/ProgramFiles/Settings/NOVTI");
    std::ofstream(disk.path() + "/ProgramFiles/Settings/NOVTI/" + name, std::ios::binary) << bytes;
  }
  void RunAgain(const std::string &listTool);
  novti_test::TempDir disk;
};

TEST_F(DemoDisk, FreshDiskGetsTheFourFeedsAndQuickOptions) {
  std::string error;
  ASSERT_TRUE(demo::PrepareDisk(disk.path(), 4242, kListTool, &error)) << error;
  EXPECT_EQ(Read("feed.lst"),
            "http://127.0.0.1:4242/feeds/world.rss;1\n"
            "http://127.0.0.1:4242/feeds/nachrichten.rss;1\n"
            "http://127.0.0.1:4242/feeds/tech.rdf;1\n"
            "http://127.0.0.1:4242/feeds/wissen.rdf;1");
  std::string ini = Read("NOVTI.ini");
  ASSERT_EQ(ini.size(), 128u);
  EXPECT_EQ(ini.substr(0, 8), std::string("\x01\x01\x01\x03\x01\x00\x01\x04", 8));
  EXPECT_EQ(ini.substr(8), std::string(120, '\0'));
}

// The demo names its options as the application's option table does; each
// lies at the table's byte and inside the table's range.
TEST(DemoOptionsTest, OptionsFollowTheOptionTable) {
  std::vector<demo::DemoOption> values = demo::DemoOptionValues();
  ASSERT_EQ(values.size(), static_cast<size_t>(OPTIONCOUNT));
  const std::string bytes = demo::DemoOptions();
  for (const OptionEntry &option : optiontable) {
    SCOPED_TRACE(option.name);
    auto named = std::find_if(values.begin(), values.end(), [&](const demo::DemoOption &v) {
      return std::string(v.name) == option.name;
    });
    ASSERT_NE(named, values.end());
    EXPECT_EQ(static_cast<uint32_t>(named - values.begin()), option.byte);
    EXPECT_GE(named->value, option.low);
    EXPECT_LE(named->value, option.high);
    EXPECT_EQ(static_cast<int8_t>(bytes[option.byte]), named->value);
  }
}

// A disk of an earlier demo run on port 1111, prepared again for port 2222
// with `listTool` reading the old list: its options stay.
void DemoDisk::RunAgain(const std::string &listTool) {
  const std::string options = novti_test::OptionsRecord({0, 0, 0, 7});
  Write("NOVTI.ini", options);
  Write("feed.lst",
        "http://127.0.0.1:1111/feeds/world.rss;1\r\n"
        "http://127.0.0.1:1111/feeds/nachrichten.rss;0\r\n"
        "http://127.0.0.1:1111/feeds/tech.rdf;1\r\n"
        "http://127.0.0.1:1111/feeds/wissen.rdf;0");
  std::string error;
  ASSERT_TRUE(demo::PrepareDisk(disk.path(), 2222, listTool, &error)) << error;
  EXPECT_EQ(Read("NOVTI.ini"), options);
}

TEST_F(DemoDisk, AnotherRunKeepsOptionsAndFeedFlagsAndTakesTheNewPort) {
  RunAgain(kListTool);
  EXPECT_EQ(Read("feed.lst"),
            "http://127.0.0.1:2222/feeds/world.rss;1\n"
            "http://127.0.0.1:2222/feeds/nachrichten.rss;0\n"
            "http://127.0.0.1:2222/feeds/tech.rdf;1\n"
            "http://127.0.0.1:2222/feeds/wissen.rdf;0");
}

// A receiver built without the feed list tool cannot read the old list as
// the TAP does: the port is new and every sample feed is on again.
TEST_F(DemoDisk, WithoutTheListToolAnotherRunSwitchesEveryFeedOn) {
  RunAgain(disk.path() + "/no-such-tool");
  EXPECT_EQ(Read("feed.lst"),
            "http://127.0.0.1:2222/feeds/world.rss;1\n"
            "http://127.0.0.1:2222/feeds/nachrichten.rss;1\n"
            "http://127.0.0.1:2222/feeds/tech.rdf;1\n"
            "http://127.0.0.1:2222/feeds/wissen.rdf;1");
}

TEST(DemoDiskFolder, TemporaryDisksAreNewEmptyFolders) {
  std::string error;
  std::string a = demo::MakeTempDisk(&error), b = demo::MakeTempDisk(&error);
  ASSERT_FALSE(a.empty()) << error;
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::filesystem::is_empty(a));
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}

// The demo as the application runs it: the sample server, the demo disk and
// the linked TAP with the real wget.
class DemoRun : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    server.SetMinuteClock([this] { return minute.load(); });
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ASSERT_TRUE(demo::PrepareDisk(disk.path(), server.Port(), kListTool, &error)) << error;
  }
  void TearDown() override {
    ReceiverTest::TearDown();
    server.Stop();
  }
  // The feed name on the ticker bar (drawn in orange on its top line).
  std::string Source() {
    for (const rx::TextItem &t : Texts())
      if (t.y == 2 && t.color == 0xFFE89211u) return t.text;
    return "";
  }

  std::atomic<int64_t> minute{4};
  demo::FeedServer server;
};

TEST_F(DemoRun, AllFourFeedsReachTheTickerWithTheirLetters) {
  Start();  // autostart: the first search runs inside TAP_Main
  rx::Wait(1);
  EXPECT_EQ(Source(), "Demo World Desk");
  EXPECT_TRUE(HasText("Lighthouse keepers' cottages to become a youth hostel"));
  EXPECT_TRUE(HasText("1/30"));

  rx::Key(RKEY_Forward);
  rx::Wait(1);
  EXPECT_EQ(Source(), "Demo-Nachrichten");
  EXPECT_TRUE(HasText("Ehrenamtliche Lotsen helfen Senioren im B\xC3\xBCrgeramt"));

  rx::Key(RKEY_Forward);
  rx::Wait(1);
  EXPECT_EQ(Source(), "Demo Tech Wire");
  EXPECT_TRUE(HasText("Hobby radio group decodes weather satellite images on a laptop"));

  rx::Key(RKEY_Forward);
  rx::Wait(1);
  EXPECT_EQ(Source(), "Demo Wissen & Umwelt");
  EXPECT_TRUE(
      HasText("St\xC3\xB6rche kehren fr\xC3\xBCher aus dem S\xC3\xBC"
              "den zur\xC3\xBC"
              "ck"));

  // Its article is long enough to page in the info window.
  rx::Key(RKEY_Info);
  rx::Wait(1);
  bool paged = false;
  for (const rx::TextItem &t : Texts())
    paged |= t.text.size() == 3 && t.text[0] == '1' && t.text[1] == '/' && t.text[2] >= '2';
  EXPECT_TRUE(paged) << "no page indicator 1/N with N >= 2";
}

TEST_F(DemoRun, AnUpdateSearchAMinuteLaterFindsOneNewItemPerFeed) {
  Start();
  rx::Wait(1);
  ASSERT_TRUE(HasText("1/30"));
  rx::Key(RKEY_Exit);  // closes the ticker; the next search is a minute away
  rx::Wait(1);
  minute = 5;
  rx::Wait(61);
  bool badge = false;
  for (const rx::TextItem &t : Texts()) badge |= t.text == "4" && t.x == 38;
  EXPECT_TRUE(badge) << "no badge with 4 new items";
  rx::Key(RKEY_Ticker);  // shows just the new ones
  rx::Wait(1);
  EXPECT_TRUE(HasText("1/4"));
}

}  // namespace

// [SECTION] The demo as a person starts it: the built novti-receiver --demo

// The built receiver in demo mode, with TMPDIR pointing at a folder of the
// test, so that the demo disk it makes is found there; its standard output
// is read as it comes.
class DemoProgram {
 public:
  DemoProgram(const std::string &tmp, std::vector<std::string> args) {
    std::string exe = std::string(NOVTI_BINARY_DIR) + "/novti-receiver";
    int out[2];
    if (pipe(out) != 0) return;
    args.insert(args.begin(), {exe, "--demo"});
    // Made before the fork: the child of a process with threads may not
    // allocate.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = novti_test::EnvironmentWith("TMPDIR", tmp);
    std::vector<char *> env;
    for (std::string &e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      execve(exe.c_str(), argv.data(), env.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~DemoProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Reads the output until it holds `text` (all of it when `text` is
  // empty) or the program's output ends (the bound guards against a hang
  // only); the output so far.
  const std::string &ReadUntil(const std::string &text) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((text.empty() || output_.find(text) == std::string::npos) &&
           std::chrono::steady_clock::now() < end) {
      pollfd fd = {out_, POLLIN, 0};
      if (poll(&fd, 1, 200) <= 0) continue;
      char buf[1024];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
    return output_;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit status once it has ended, -1 when it was ended by a signal.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::string output_;
};

// The text after `mark` up to the first of `ends`.
std::string After(const std::string &text, const std::string &mark, const char *ends) {
  size_t at = text.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return text.substr(at, text.find_first_of(ends, at) - at);
}

// Whether `condition` holds within `limit` (a guard against a hang).
template <typename F>
bool WithinSeconds(int limit, F condition) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The demo prints its disk and a novti-feeds line for it that runs as
// pasted; a disk it made itself is gone when it ends, by SIGTERM (the
// orderly end) or by SIGKILL (no end of its own at all, which leaves the
// removal to the demo's helper); a disk named with --disk stays.
TEST(DemoProgram, ItsOwnDiskGoesWhenItEndsAndANamedOneStays) {
  struct Case {
    bool named;
    int signal;
    int status;  // -1: ended by the signal
  } cases[] = {{false, SIGTERM, 0}, {false, SIGKILL, -1}, {true, SIGTERM, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.named ? "--disk" : "its own disk") + ", signal " +
                 std::to_string(c.signal));
    novti_test::TempDir tmp;
    std::vector<std::string> args = {"--port", std::to_string(novti_test::FreeLoopbackPort())};
    std::string named = tmp.path() + "/mine";
    if (c.named) args.insert(args.end(), {"--disk", named});
    DemoProgram demo(tmp.path(), args);
    std::string out = demo.ReadUntil("Open http://");
    ASSERT_NE(out.find("Open http://"), std::string::npos) << out;
    std::string disk = After(out, "Demo disk ", " ,");
    if (c.named) {
      EXPECT_EQ(disk, named) << out;
      EXPECT_EQ(out.find("(removed when the demo ends)"), std::string::npos) << out;
    } else {
      EXPECT_EQ(disk.rfind(tmp.path() + "/novti-demo-", 0), 0u) << out;
      EXPECT_NE(out.find(disk + " (removed when the demo ends)"), std::string::npos) << out;
    }
    ASSERT_TRUE(std::filesystem::is_directory(disk)) << out;

    // The line as printed, pasted into a shell.
    std::string line = After(out, "Its feed list on the command line:\n  ", "\n");
    ASSERT_EQ(line.size() > 5 && line.compare(line.size() - 5, 5, " list"), 0) << out;
    FILE *shell = popen(line.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string listed;
    char buf[512];
    while (fgets(buf, sizeof buf, shell)) listed += buf;
    EXPECT_EQ(pclose(shell), 0) << line;
    int feeds = 0;
    for (const demo::FeedInfo &feed : demo::Feeds())
      feeds += listed.find("/feeds/" + feed.file + "\n") != std::string::npos;
    EXPECT_EQ(feeds, 4) << line << "\n" << listed;

    demo.Signal(c.signal);
    EXPECT_EQ(demo.Wait(), c.status);
    if (c.named)
      EXPECT_TRUE(std::filesystem::is_directory(disk));
    else
      EXPECT_TRUE(WithinSeconds(10, [&] { return !std::filesystem::exists(disk); })) << disk;
  }
}

// A demo that cannot start, its page's port being taken, ends with status
// 1 and leaves no disk behind.
TEST(DemoProgram, AStartThatFailsOnABusyPortLeavesNoDisk) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(sock, 1), 0);
  ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &length), 0);
  novti_test::TempDir tmp;
  DemoProgram demo(tmp.path(), {"--port", std::to_string(ntohs(addr.sin_port))});
  std::string out = demo.ReadUntil("");  // to the end of its output
  EXPECT_EQ(demo.Wait(), 1) << out;
  close(sock);
  EXPECT_NE(out.find("novti-receiver: "), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path())) << out;
}
