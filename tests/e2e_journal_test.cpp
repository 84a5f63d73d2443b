// e2e_journal_test.cpp - whole sessions run by the script runner against
// feeds on a local web server with the real wget, their journals held
// record for record against the journals recorded in
// tests/fixtures/journal_*.txt: searches with the progress bar and
// the search symbol, the ticker's steps and roll-ins, the end of a
// one-time and of an endless pass (with news and with none), the info
// window, the menu and its saves, the host menu, notices, a delayed
// autostart and a start-up error.
//
// Every sync and every log line carries the tick of the event it came in,
// so a change of the order or of the time of anything drawn, run or saved
// shows. To record the journals anew (only when a change of behaviour is
// meant):
//
//   NOVTI_RECORD_JOURNAL=1 build/novti_tests --gtest_filter='SessionJournal.*'
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "receiver/frontend.h"
#include "tests/builders.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using novti_test::kFeedList;
using novti_test::kOptions;
using novti_test::OptionsRecord;
using novti_test::RssItem;

// One part of a session: what the test changes on the server, then the
// script lines the runner reads.
struct Phase {
  std::function<void()> before;
  std::string script;
};

class SessionJournal : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    rx::OnJournal([this](const rx::LogRecord &record) {
      logTicks_.push_back({record.line, rx::Now()});
    });
  }
  void TearDown() override {
    rx::OnJournal(nullptr);
    ReceiverTest::TearDown();
  }

  // Starts a receiver with the linked TAP; what the start journals goes
  // under "> (load)".
  void Load() {
    Start();
    Take("(load)", "");
  }

  // Runs each phase's script, a line at a time. A wait runs as steps of
  // one tick, each the runner's own "wait 0.01", until the time has passed,
  // so that every sync is known by the tick of its event.
  void Run(const std::vector<Phase> &phases) {
    for (const Phase &phase : phases) {
      if (phase.before) phase.before();
      std::istringstream lines(phase.script);
      for (std::string line; std::getline(lines, line);) {
        std::string command = line.substr(0, line.find('#'));
        std::istringstream words(command);
        std::string first, second;
        words >> first >> second;
        if (first.empty()) continue;
        std::string said;
        if (first == "wait") {
          const uint32_t ticks = (uint32_t)std::llround(std::stod(second) * 100.0);
          const uint32_t start = rx::Now();
          while (!rx::TapEnded() && (uint32_t)(rx::Now() - start) < ticks)
            said += Step("wait 0.01");
        } else {
          said = Step(command);
        }
        Take(command, said);
        if (rx::TapEnded()) return;
      }
    }
  }

  // The disk's settings files after a session.
  void Files() {
    std::string bytes;
    for (unsigned char c : ReadFile(kOptions).substr(0, 8))
      bytes += " " + std::to_string((int)(int8_t)c);
    out_.push_back("NOVTI.ini" + bytes);
    std::istringstream list(ReadFile(kFeedList));
    for (std::string line; std::getline(list, line);) out_.push_back(Plain("feed.lst " + line));
  }

  // The session's journal held against tests/fixtures/journal_NAME.txt,
  // or written there when NOVTI_RECORD_JOURNAL is 1.
  void Compare(const std::string &name) {
    const std::string path =
        std::string(NOVTI_SOURCE_DIR) + "/tests/fixtures/journal_" + name + ".txt";
    const char *record = getenv("NOVTI_RECORD_JOURNAL");
    if (record && std::string(record) == "1") {
      std::ofstream file(path, std::ios::binary);
      file << "# The journal of SessionJournal's session \"" << name
           << "\" (tests/e2e_journal_test.cpp),\n"
              "# written by NOVTI_RECORD_JOURNAL=1 build/novti_tests "
              "--gtest_filter='SessionJournal.*'\n"
              "# \"> command\" is a script line; the journal's records follow it, a sync\n"
              "# and a log line with \"@ tick\"; \"< \" is what the runner printed.\n"
              "# Ports, the disk's folder, wget's folder, the build date, wget's dates\n"
              "# and speeds are replaced by words.\n";
      for (const std::string &line : out_) file << line << "\n";
      GTEST_SKIP() << "recorded " << out_.size() << " lines in " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);)
      if (line.empty() || line[0] != '#') expected.push_back(line);
    size_t n = 0;
    while (n < expected.size() && n < out_.size() && expected[n] == out_[n]) n++;
    if (n == expected.size() && n == out_.size()) return;
    std::string context;
    for (size_t k = n >= 8 ? n - 8 : 0; k < n; k++) context += "    " + out_[k] + "\n";
    ADD_FAILURE() << "the journal differs from line " << n + 1 << " of " << expected.size()
                  << " recorded lines on (" << out_.size() << " now); before it:\n"
                  << context << "recorded: " << (n < expected.size() ? expected[n] : "(end)")
                  << "\nnow:      " << (n < out_.size() ? out_[n] : "(end)");
  }

  novti_test::HttpServer server;

 private:
  // One line through the script runner; the syncs it made get its tick.
  std::string Step(const std::string &line) {
    const uint32_t tick = rx::Now();
    const uint64_t before = rx::FrameNumber();
    std::istringstream in(line + "\n");
    std::ostringstream said;
    EXPECT_EQ(0, rx::RunScript(in, said)) << line;
    for (uint64_t n = before + 1; n <= rx::FrameNumber(); n++) syncTicks_[n] = tick;
    return said.str();
  }

  // The journal's records since the last command, under that command.
  void Take(const std::string &command, const std::string &said) {
    out_.push_back("> " + command.substr(0, command.find_last_not_of(' ') + 1));
    std::vector<std::string> journal = rx::Journal();
    for (size_t i = seen_; i < journal.size(); i++) {
      std::string line = journal[i];
      unsigned long long number = 0;
      if (sscanf(line.c_str(), "sync %llu", &number) == 1 && syncTicks_.count(number)) {
        line += " @ " + std::to_string(syncTicks_[number]);
      } else if (logSeen_ < logTicks_.size() && logTicks_[logSeen_].first == journal[i]) {
        line += " @ " + std::to_string(logTicks_[logSeen_++].second);
      }
      line = Plain(line);
      // The port's digits change the width of an address drawn on the
      // feed-list page, and with it the boxes that the drawing reads under
      // it first: they are told as one.
      static const std::regex width("left [0-9]+ width [0-9]+");
      if (line.rfind("text ", 0) == 0 && line.find("127.0.0.1:PORT") != std::string::npos) {
        line = std::regex_replace(line, width, "left L width W");
        size_t boxes = 0;
        while (boxes < out_.size() && out_[out_.size() - 1 - boxes].rfind("putbox ", 0) == 0)
          boxes++;
        if (boxes > 0) {
          std::string first = out_[out_.size() - boxes];
          out_.resize(out_.size() - boxes);
          out_.push_back(first.substr(0, first.rfind(' ')) + " under an address");
        }
      }
      out_.push_back(line);
    }
    seen_ = journal.size();
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) out_.push_back("< " + Plain(line));
  }

  // A line without what changes from run to run.
  std::string Plain(std::string line) const {
    for (size_t at; (at = line.find(disk.path())) != std::string::npos;)
      line.replace(at, disk.path().size(), "DISK");
    static const std::regex port("127\\.0\\.0\\.1:[0-9]+");
    static const std::regex wget("/ProgramFiles/wget \\((runs|a copy of) [^)]*\\)");
    static const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    static const std::regex speed("\\([0-9.,]+ [KMG]?B/s\\)");
    static const std::regex built(
        "\\((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{1,2} [0-9]{4}\\)");
    line = std::regex_replace(line, port, "127.0.0.1:PORT");
    line = std::regex_replace(line, wget, "/ProgramFiles/wget (WGET)");
    line = std::regex_replace(line, date, "DATE");
    line = std::regex_replace(line, built, "(BUILD DATE)");
    return std::regex_replace(line, speed, "(SPEED)");
  }

  std::vector<std::string> out_;
  std::map<uint64_t, uint32_t> syncTicks_;
  std::vector<std::pair<std::string, uint32_t>> logTicks_;
  size_t seen_ = 0, logSeen_ = 0;
};

// An RSS 2.0 feed with one item per title.
std::string Feed(const std::string &channel, const std::vector<std::string> &titles) {
  return novti_test::Rss(channel, novti_test::TitledItems(titles, [](const std::string &t) {
                           return "The whole story of " + t +
                                  ". It goes on for a while, so "
                                  "that the info window has more than one line to show.";
                         }));
}

TEST_F(SessionJournal, ASessionJournalsAsRecorded) {
  std::string story;
  for (int k = 0; k < 30; k++) story += "The council met again and talked about the roads. ";
  auto alpha = [&](const std::vector<std::string> &titles) {
    std::vector<RssItem> items =
        novti_test::TitledItems(titles, [&](const std::string &t) { return t + ": " + story; });
    server.Route("/alpha.xml", novti_test::Rss("Alpha News", items));
  };
  alpha({"Alpha one", "Alpha two", "Alpha three"});
  server.Route("/beta.xml", Feed("Beta Times", {"Beta one", "Beta two"}));
  // Fetched as a POST of its query, refused, then once more as a GET.
  server.Route("/query.xml", Feed("Query Post", {"Query one"}));
  server.RefusePost("/query.xml");
  WriteFile(kFeedList, server.Url("/alpha.xml") + ";1\n" + server.Url("/beta.xml") + ";1\n" +
                           server.Url("/query.xml") + "?format=rss;1\n" +
                           server.Url("/missing.xml") + ";1\n" + server.Url("/off.xml") + ";0\n");
  // Autostart, Active, Endless, 1 s an item, the badge, every minute, the
  // search symbol, a timeout of 3 s.
  WriteFile(kOptions, OptionsRecord({1, 1, 1, 0, 1, 0, 1, 2}));
  Load();

  Run({
      {nullptr, R"(
texts
wait 0.5
key volup
key volup
key voldown
key forward
key rewind
key info          # the info window over the bar
key volup         # follows the bar
key ok
key pagedown
key pageup
key exit
wait 9            # to the end of the endless pass: a full search, then item 0
texts
key ticker        # a second press within a second: handed on once action mode ends
wait 11
state 2 0
key info          # outside plain TV with nothing shown: the firmware's
state 0 0x1F
key ticker        # a new ticker run
wait 1.5
key menu
key down
key down
key right         # Onetime
key down
key right         # 2 Seconds
key left          # 1 Second
key pagedown
key right         # Display
key left          # Notice
key up
key up
key up
key up
key up            # round to Show Feedlist
key ok
key down
key ok            # Beta off: saved, a search when the menu closes
key ok            # and on again
key exit
key exit          # closed: saved, searched, the first item
texts
wait 12           # the one-time pass ends: the bar closes
)"},
      {[&] {
         alpha({"Alpha new", "Alpha one", "Alpha two", "Alpha three"});
       },
       R"(
wait 62           # an update search with the symbol: the badge
texts
wait 11
key ticker        # the new item
wait 3
)"},
      {[&] {
         server.Route("/beta.xml", Feed("Beta Times", {"Beta later", "Beta more", "Beta one"}));
       },
       R"(
launcher 2        # the settings from the host menu
key down
key down
key right         # Endless
key down
key down
key right         # Display
wait 65           # the update search waits for the menu
key exit
wait 6            # the new items at once, round and round
key exit
key ticker
)"},
      {[&] {
         for (const char *path : {"/alpha.xml", "/beta.xml", "/query.xml"})
           server.Route(path, "gone", "text/plain", 404);
       },
       R"(
wait 12           # the endless pass ends with no news
texts
)"},
      {[&] { alpha({"Alpha back"}); },
       R"(
wait 8
texts
key menu
key right         # autostart off
launcher 1        # the end from the host menu saves the open menu
)"},
  });
  Files();
  Compare("main");
}

// Booted 10 s ago: the autostart falls due 10 s later, while the menu
// from the host menu is open, and runs once it has closed; the end from
// the host menu with nothing open.
TEST_F(SessionJournal, ADelayedAutostartJournalsAsRecorded) {
  server.Route("/alpha.xml", Feed("Alpha News", {"Alpha one", "Alpha two"}));
  WriteFile(kFeedList, server.Url("/alpha.xml") + ";1\n");
  config.uptime = 10;
  Load();
  Run({{nullptr, R"(
launcher 2
wait 11
key exit          # saved; the autostart comes at the next idle event
wait 3
key exit
wait 11
launcher 1
)"}});
  Files();
  Compare("delayed");
}

// No wget on the disk: the notice, and the end of the TAP 3 s later.
TEST_F(SessionJournal, AStartErrorJournalsAsRecorded) {
  config.installWget = false;
  Load();
  Run({{nullptr, "texts\nwait 3.1\n"}});
  Compare("starterror");
}

}  // namespace
