// tools_feeds_disk_test.cpp - the built novti-feeds and the disk it works
// on: reading commands that change nothing (a bare disk, a read-only disk),
// lists that are there but cannot be read or may not be written, the
// list's lock, changes made while a check runs, the outcome said only once
// the list is saved, and two writers in a loop with a reader beside them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "receiver/frontend.h"
#include "tests/faults_support.h"
#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"
#include "tests/tool_support.h"

namespace {

namespace fs = std::filesystem;
using feeds_test::Fixture;
using novti_test::HttpServer;
using novti_test::ToolOptions;
using novti_test::ToolResult;
using Clock = std::chrono::steady_clock;

const std::string kSettings = "/ProgramFiles/Settings/NOVTI";
const std::string kList = kSettings + "/feed.lst";
const std::string kA = "http://127.0.0.1:9/alpha.xml", kB = "http://127.0.0.1:9/bravo.xml";
const std::string kTwo = kA + ";1\n" + kB + ";0";

// Every entry under a folder: its kind and mode, and a plain file's bytes
// (links are not followed): what "changes nothing" compares.
std::map<std::string, std::string> Snapshot(const std::string &folder) {
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode))
      what +=
          " " + novti_test::ReadDiskFile(folder, "/" + fs::relative(it->path(), folder).string());
    if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(it->path()).string();
    entries[fs::relative(it->path(), folder).string()] = what;
  }
  return entries;
}

// As root, file modes hold only for another user: then the tool runs as
// nobody, on a disk handed to that user.
bool RunAsNobody() {
  return geteuid() == 0;
}

template <typename F>
bool Within(std::chrono::seconds limit, F condition) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The last line of an output as JSON (null when it is not).
nlohmann::json LastLine(const std::string &out) {
  std::string text = out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  size_t at = text.rfind('\n');
  return nlohmann::json::parse(at == std::string::npos ? text : text.substr(at + 1), nullptr,
                               false);
}

class FeedsToolDisk : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(disk.path() + kSettings); }
  ToolResult Feeds(std::vector<std::string> args, const std::string &folder = "",
                   const ToolOptions &options = {}) {
    args.insert(args.begin(), {"--disk", folder.empty() ? disk.path() : folder});
    return novti_test::RunTool("novti-feeds", args, options);
  }
  std::string List() { return novti_test::ReadDiskFile(disk.path(), kList); }
  void WriteList(const std::string &text) { novti_test::WriteDiskFile(disk.path(), kList, text); }
  std::string Host(const std::string &diskPath) { return disk.path() + diskPath; }

  novti_test::TempDir disk;
  HttpServer server;
};

// A disk whose settings folder the receiver has not made yet: the reading
// commands find an empty list and make nothing; a change makes the folder
// it needs, as the receiver does. A disk folder that is not there is named.
TEST_F(FeedsToolDisk, ABareDiskHasAnEmptyListAndAChangeMakesTheSettingsFolder) {
  server.Route("/rss.xml", Fixture("feed_rss2.xml"));
  novti_test::TempDir bare;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // what standard output holds (a part of it)
  } cases[] = {
      {{"list"}, 0, ""},
      {{"--json", "list"}, 0, ""},
      {{"export"}, 0, "<body />"},
      {{"check", server.Url("/rss.xml")}, 0, "would add " + server.Url("/rss.xml")},
      {{"add", server.Url("/gone.xml")}, 1, "refused " + server.Url("/gone.xml")},
      {{"off", "1"}, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    ToolResult r = Feeds(c.args, bare.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    EXPECT_TRUE(fs::is_empty(bare.path())) << "nothing is made on the disk";
  }
  ToolResult r = Feeds({"add", server.Url("/rss.xml")}, bare.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(novti_test::ReadDiskFile(bare.path(), kList), server.Url("/rss.xml") + ";1");

  const std::string missing = bare.path() + "/no-disk";
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"list"}, {"add", server.Url("/rss.xml")}}) {
    r = Feeds(args, missing);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, "novti-feeds: " + missing + ": no such disk folder\n");
    EXPECT_FALSE(fs::exists(missing));
  }
}

// A feed.lst that is there but cannot be read is not an empty list: every
// command says why and exits 2, and the file stays as it is.
TEST_F(FeedsToolDisk, AListThatCannotBeReadIsNamedAndLeftAsItIs) {
  novti_test::TempDir outside;  // off the disk
  fs::create_directories(outside.path() + "/NOVTI");
  novti_test::WriteDiskFile(outside.path(), "/feed.lst", kTwo);
  novti_test::WriteDiskFile(outside.path(), "/NOVTI/feed.lst", kTwo);
  const std::string list = Host(kList);
  struct Case {
    const char *name;
    std::function<void()> make;
    std::string says;
    bool asNobody = false;
  } cases[] = {
      {"a link that leads off the disk",
       [&] { fs::create_symlink(outside.path() + "/feed.lst", list); },
       list + ": a symbolic link that leads off the disk"},
      {"a link that leads to nothing", [&] { fs::create_symlink(Host("/nowhere.lst"), list); },
       list + ": a symbolic link that leads to nothing"},
      {"a settings folder that is a link off the disk",
       [&] {
         fs::remove_all(Host(kSettings));
         fs::create_symlink(outside.path() + "/NOVTI", Host(kSettings));
       },
       Host(kSettings) + ": a symbolic link that leads off the disk"},
      {"a folder", [&] { fs::create_directories(list + "/inside"); },
       list + ": not a plain file; it is left as it is"},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0644), 0); },
       list + ": not a plain file; it is left as it is"},
      {"no permission to read it",
       [&] {
         WriteList(kTwo);
         faults::ReadOnlyTree::ShareWithNobody(disk.path());
         chmod(list.c_str(), 0);
       },
       list + ": cannot be read (Permission denied); it is left as it is", RunAsNobody()},
      // UTF-16, as an editor may save it: the TAP keeps such a list as
      // feed.bak, but only a reading command must never do that.
      {"no usable line", [&] { WriteList(std::string("\xFF\xFEh\0t\0t\0p\0:\0/\0/\0", 16)); },
       list + ": holds no usable line"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Host("/ProgramFiles"));
    fs::create_directories(Host(kSettings));
    c.make();
    auto before = Snapshot(disk.path());
    ToolOptions options;
    options.asNobody = c.asNobody;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"list"},
          {"--json", "list"},
          {"export"},
          {"off", "1"},
          {"add", "--force", "http://127.0.0.1:9/new.xml"}}) {
      ToolResult r = Feeds(args, "", options);
      EXPECT_EQ(r.status, 2) << args.back();
      EXPECT_EQ(r.err.rfind("novti-feeds: " + c.says, 0), 0u) << r.err;
      EXPECT_EQ(r.out.find("http"), std::string::npos) << r.out;
      EXPECT_EQ(Snapshot(disk.path()), before) << args.back();
    }
  }

  // A link that stays on the disk is followed, as the receiver follows it.
  fs::remove_all(Host("/ProgramFiles"));
  fs::create_directories(Host(kSettings));
  novti_test::WriteDiskFile(disk.path(), "/ProgramFiles/kept.lst", kTwo);
  fs::create_symlink(Host("/ProgramFiles/kept.lst"), list);
  ToolResult r = Feeds({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 on " + kA + "\n2 off " + kB + "\n");
}

// A list that may be read but not written is read, and every change of it
// is refused before any check, for root (by its mode) and for a user.
TEST_F(FeedsToolDisk, AListThatMayNotBeWrittenIsReadAndNeverChanged) {
  server.Route("/rss.xml", Fixture("feed_rss2.xml"));
  std::vector<bool> users = {false};
  if (RunAsNobody()) users.push_back(true);
  for (bool asNobody : users) {
    SCOPED_TRACE(asNobody ? "as nobody" : "as this user");
    WriteList(kTwo);
    if (asNobody) faults::ReadOnlyTree::ShareWithNobody(disk.path());
    chmod(Host(kList).c_str(), 0444);
    ToolOptions options;
    options.asNobody = asNobody;
    ToolResult r = Feeds({"list"}, "", options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 on " + kA + "\n2 off " + kB + "\n");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"off", "1"}, {"remove", "2"}, {"add", server.Url("/rss.xml")}}) {
      r = Feeds(args, "", options);
      EXPECT_EQ(r.status, 2) << args[0];
      EXPECT_EQ(r.err, "novti-feeds: " + Host(kList) +
                           ": may not be written, so it is read but never changed\n");
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(List(), kTwo);
    struct stat st;
    ASSERT_EQ(stat(Host(kList).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(server.Requests().empty()) << "a change that cannot be saved checks nothing";
    EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
              std::vector<std::string>{"feed.lst"});
    chmod(Host(kList).c_str(), 0644);
  }
}

// list, export and check read the disk and never change it, also when the
// disk is read-only: nothing there may be written.
TEST_F(FeedsToolDisk, ReadingCommandsWorkOnAReadOnlyDisk) {
  server.Route("/rss.xml", Fixture("feed_rss2.xml"));
  server.Route("/atom.xml", Fixture("feed_atom_desk.xml"), "application/atom+xml");
  WriteList(server.Url("/rss.xml") + ";1\n" + server.Url("/gone.xml") + ";0");
  novti_test::WriteDiskFile(disk.path(), "/import.opml",
                            "<opml version=\"2.0\"><body><outline xmlUrl=\"" +
                                server.Url("/atom.xml") + "\"/></body></opml>");
  faults::ReadOnlyTree::ShareWithNobody(disk.path());
  std::vector<std::pair<std::string, mode_t>> modes;
  for (const auto &entry : fs::recursive_directory_iterator(disk.path())) {
    modes.push_back({entry.path().string(), fs::is_directory(entry) ? 0755u : 0644u});
    chmod(entry.path().c_str(), fs::is_directory(entry) ? 0555 : 0444);
  }
  chmod(disk.path().c_str(), 0555);
  auto before = Snapshot(disk.path());
  ToolOptions options;
  options.asNobody = RunAsNobody();

  ToolResult r = Feeds({"list"}, "", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 on " + server.Url("/rss.xml") + "\n2 off " + server.Url("/gone.xml") + "\n");
  r = Feeds({"export"}, "", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("title=\"Example News\""), std::string::npos) << r.out;
  r = Feeds({"check", server.Url("/atom.xml")}, "", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("would add " + server.Url("/atom.xml"), 0), 0u) << r.out;
  r = Feeds({"import", "--check", disk.path() + "/import.opml"}, "", options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("would add " + server.Url("/atom.xml"), 0), 0u) << r.out;
  // A change is refused before its check, and says why.
  r = Feeds({"off", "1"}, "", options);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(disk.path()), before);

  chmod(disk.path().c_str(), 0755);
  for (const auto &[path, mode] : modes) chmod(path.c_str(), mode);
}

// "added" is said only of a list that is on the disk; with --json the last
// line says whether the list was saved, and the page goes by that line.
TEST_F(FeedsToolDisk, AChangeIsReportedOnlyOnceTheListIsOnTheDisk) {
  server.Route("/rss.xml", Fixture("feed_rss2.xml"));
  WriteList(kTwo);
  // The disk is full after a few bytes of the new list.
  ToolOptions full;
  full.fileBytes = 40;
  ToolResult r = Feeds({"add", "--force", server.Url("/gone.xml")}, "", full);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "") << "nothing is reported as added";
  EXPECT_EQ(
      r.err.rfind("novti-feeds: " + Host(kList) + ": cannot be written (cannot write it: ", 0), 0u)
      << r.err;
  r = Feeds({"--json", "on", "2"}, "", full);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("\"result\""), std::string::npos) << r.out;
  EXPECT_EQ(LastLine(r.out).value("list", ""), "not saved") << r.out;
  EXPECT_EQ(List(), kTwo);
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            std::vector<std::string>{"feed.lst"});

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first;  // the first line's result
    std::string list;   // the last line's outcome
  } cases[] = {
      {{"--json", "add", server.Url("/rss.xml")}, 0, "added", "saved"},
      {{"--json", "add", server.Url("/gone.xml")}, 1, "refused", "unchanged"},
      {{"--json", "add", server.Url("/rss.xml")}, 1, "already there", "unchanged"},
      {{"--json", "on", "2"}, 0, "on", "saved"},
      {{"--json", "off", "7"}, 1, "", "unchanged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    r = Feeds(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(LastLine(r.out), nlohmann::json({{"list", c.list}})) << r.out;
    nlohmann::json first = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
    if (!c.first.empty()) {
      EXPECT_EQ(first.value("result", ""), c.first) << r.out;
    }
  }
  EXPECT_EQ(List(), kA + ";1\n" + kB + ";1\n" + server.Url("/rss.xml") + ";1");
}

// While another program holds the list's lock, a change waits for it a
// few seconds and then gives up; reading goes on meanwhile.
TEST_F(FeedsToolDisk, AChangeWhileAnotherHoldsTheListIsBusy) {
  WriteList(kTwo);
  {
    novti_test::LockHolder other(Host(kSettings));
    ASSERT_TRUE(other.Held());
    ToolResult r = Feeds({"off", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("novti-feeds: the feed list is busy", 0), 0u) << r.err;
    EXPECT_EQ(List(), kTwo);
    r = Feeds({"list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 on " + kA + "\n2 off " + kB + "\n");
  }
  ToolResult r = Feeds({"off", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(List(), kA + ";0\n" + kB + ";0");
}

// An add checks its feed with no lock held: what others change meanwhile
// stays, and the feed goes onto the list as it is when the check is over.
TEST_F(FeedsToolDisk, ChangesMadeWhileAnAddChecksAreKept) {
  server.Hold("/slow.xml", Fixture("feed_rss2.xml"));
  server.Hold("/twice.xml", Fixture("feed_rss2.xml"));
  WriteList(kTwo);
  ToolResult slow, twice;
  std::thread adding([&] { slow = Feeds({"add", server.Url("/slow.xml")}); });
  std::thread addingTwice([&] { twice = Feeds({"add", server.Url("/twice.xml")}); });
  auto asked = [&](const std::string &path) {
    for (const auto &request : server.Requests())
      if (request.path == path) return true;
    return false;
  };
  bool checking =
      Within(std::chrono::seconds(30), [&] { return asked("/slow.xml") && asked("/twice.xml"); });
  // Meanwhile: a feed switched off, a feed added, the same feed added (its
  // check answered at once).
  server.Route("/twice.xml", Fixture("feed_rss2.xml"));
  ToolResult off = Feeds({"off", "1"});
  ToolResult other = Feeds({"add", "--force", server.Url("/other.xml")});
  ToolResult same = Feeds({"add", "--force", server.Url("/twice.xml")});
  server.Release();
  adding.join();
  addingTwice.join();
  ASSERT_TRUE(checking) << "the checks did not start";
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(slow.status, 0) << slow.err;
  EXPECT_EQ(slow.out,
            "added " + server.Url("/slow.xml") + ": 3 items, first headline: First headline\n");
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.out, "already there " + server.Url("/twice.xml") + "\n");
  EXPECT_EQ(List(), kA + ";0\n" + kB + ";0\n" + server.Url("/other.xml") + ";1\n" +
                        server.Url("/twice.xml") + ";1\n" + server.Url("/slow.xml") + ";1");
}

// An import checks its outlines a few at a time, each in a process of its
// own, with no lock held: three held downloads are all asked for before
// any is answered, a change made meanwhile is not busy and stays, and the
// outlines go onto the list as it is when their checks are over.
TEST_F(FeedsToolDisk, AnImportChecksItsOutlinesTogetherWithoutHoldingTheList) {
  const std::vector<std::string> paths = {"/one.xml", "/two.xml", "/three.xml"};
  std::string opml = "<opml version=\"2.0\"><body>";
  for (const std::string &path : paths) {
    server.Hold(path, Fixture("feed_rss2.xml"));
    opml += "<outline xmlUrl=\"" + server.Url(path) + "\"/>";
  }
  novti_test::WriteDiskFile(disk.path(), "/import.opml", opml + "</body></opml>");
  WriteList(kTwo);
  ToolResult imported;
  std::thread importing([&] { imported = Feeds({"import", disk.path() + "/import.opml"}); });
  auto asked = [&](const std::string &path) {
    for (const auto &request : server.Requests())
      if (request.path == path) return true;
    return false;
  };
  bool together = Within(std::chrono::seconds(30),
                         [&] { return std::all_of(paths.begin(), paths.end(), asked); });
  ToolResult off = Feeds({"off", "1"});
  server.Release();
  importing.join();
  ASSERT_TRUE(together) << "the checks did not run at once";
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(List(), kA + ";0\n" + kB + ";0\n" + server.Url("/one.xml") + ";1\n" +
                        server.Url("/two.xml") + ";1\n" + server.Url("/three.xml") + ";1");
}

// Reads the list again and again while `done` is false; what it read that
// was not one of the lists `whole` matches goes into `bad`.
void ReadWhileOthersWrite(const std::string &path, const std::regex &whole,
                          const std::atomic<bool> &done, std::atomic<int> *reads,
                          std::vector<std::string> *bad) {
  while (!done) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
      close(fd);
    }
    (*reads)++;
    if (!std::regex_match(text, whole) && bad->size() < 5) bad->push_back(text);
  }
}

// The flag of feed n (1 or 2) in a list of two, or '?'.
char Flag(const std::string &list, int n) {
  size_t end = list.find('\n');
  std::string line = n == 1                     ? list.substr(0, end)
                     : end == std::string::npos ? ""
                                                : list.substr(end + 1);
  return line.size() > 2 && line[line.size() - 2] == ';' ? line.back() : '?';
}

// Two tools switching a feed each, off and on, in a loop: each finds its
// feed as it left it before every change (none of its changes lost), and
// a reader beside them only ever reads a whole list.
TEST_F(FeedsToolDisk, TwoToolsSwitchingAtOnceLoseNothingAndReadersSeeWholeLists) {
  WriteList(kA + ";1\n" + kB + ";1");
  const std::regex whole(std::regex_replace(kA, std::regex(R"([.?])"), R"(\$&)") + ";[01]\n" +
                         std::regex_replace(kB, std::regex(R"([.?])"), R"(\$&)") + ";[01]");
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::string> bad;
  std::thread reader(ReadWhileOthersWrite, Host(kList), std::cref(whole), std::cref(done), &reads,
                     &bad);
  constexpr int kRounds = 25;
  struct Writer {
    int lost = 0, failed = 0;
    std::string why;
  } writers[2];
  auto loop = [&](int n, Writer *w) {
    char expected = '1';
    for (int round = 0; round < kRounds; round++) {
      for (const char *command : {"off", "on"}) {
        char found = Flag(List(), n);
        if (found != expected && w->lost++ == 0)
          w->why = "before " + std::string(command) + " in round " + std::to_string(round) + ": " +
                   List();
        ToolResult r = Feeds({command, std::to_string(n)});
        if (r.status != 0 && w->failed++ == 0) w->why += r.err;
        expected = command[1] == 'f' ? '0' : '1';
      }
    }
  };
  std::thread first(loop, 1, &writers[0]);
  std::thread second(loop, 2, &writers[1]);
  first.join();
  second.join();
  done = true;
  reader.join();
  for (const Writer &w : writers) {
    EXPECT_EQ(w.lost, 0) << w.why;
    EXPECT_EQ(w.failed, 0) << w.why;
  }
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(bad.empty()) << "a reader read \"" << bad[0] << "\"";
  EXPECT_EQ(List(), kA + ";1\n" + kB + ";1");
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            std::vector<std::string>{"feed.lst"});
}

// The TAP's menu switching feed 1 and a tool switching feed 2 at once: the
// tool never undoes a change of the TAP (it reads the list under the lock
// that the TAP's save takes for its rename), a change of the tool is
// undone only by a TAP save that read the list before it (and the journal
// names each such save), and a reader only ever reads a whole list.
class FeedsToolAndTapDisk : public novti_test::ReceiverTest {};

TEST_F(FeedsToolAndTapDisk, TheMenuAndTheToolSwitchingAtOnceLoseNothingTheTapRead) {
  WriteFile(kList, kA + ";1\n" + kB + ";1");
  WriteFile("/ProgramFiles/Settings/NOVTI/NOVTI.ini", faults::Options(false));
  Start();
  rx::WatchForTap(kList);
  const std::string host = disk.path() + kList;
  auto list = [&] { return novti_test::ReadDiskFile(disk.path(), kList); };
  const std::regex whole(std::regex_replace(kA, std::regex(R"([.?])"), R"(\$&)") + ";[01]\n" +
                         std::regex_replace(kB, std::regex(R"([.?])"), R"(\$&)") + ";[01]");
  std::atomic<bool> done{false}, toolDone{false};
  std::atomic<int> reads{0};
  std::vector<std::string> bad;
  std::thread reader(ReadWhileOthersWrite, host, std::cref(whole), std::cref(done), &reads, &bad);
  int toolLost = 0, toolFailed = 0;
  std::string toolWhy;
  std::thread tool([&] {
    char expected = '1';
    for (int round = 0; round < 15; round++) {
      for (const char *command : {"off", "on"}) {
        if (Flag(list(), 2) != expected) toolLost++;
        ToolResult r = novti_test::RunTool("novti-feeds", {"--disk", disk.path(), command, "2"});
        if (r.status != 0 && toolFailed++ == 0) toolWhy = r.err;
        expected = command[1] == 'f' ? '0' : '1';
      }
    }
    toolDone = true;
  });
  // The TAP: the menu opened from the host menu, its feed list shown (read
  // afresh), feed 1 switched, the menu closed; round after round while the
  // tool runs.
  int rounds = 0, tapLost = 0;
  char tapExpected = '1';
  while (!toolDone && rounds < 2000) {
    if (Flag(list(), 1) != tapExpected) tapLost++;
    rx::Launcher(2);
    rx::Key(RKEY_Up);  // "Show Feedlist"
    rx::Key(RKEY_Ok);
    rx::Key(RKEY_Ok);
    tapExpected = tapExpected == '1' ? '0' : '1';
    rx::Key(RKEY_Exit);
    rx::Key(RKEY_Exit);
    rounds++;
  }
  tool.join();
  done = true;
  reader.join();
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(tapLost, 0) << "a tool undid a switch of the TAP";
  EXPECT_EQ(toolFailed, 0) << toolWhy;
  size_t named = faults::JournalWith("replaces a change that the TAP has not read").size();
  EXPECT_LE(static_cast<size_t>(toolLost), named) << "a change of the tool was lost unnamed";
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(bad.empty()) << "a reader read \"" << bad[0] << "\"";
  EXPECT_EQ(Flag(list(), 1), tapExpected);
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            (std::vector<std::string>{"NOVTI.ini", "feed.lst"}));
}

// A change that the tool makes while the TAP runs reaches its ticker: the
// receiver loads the TAP again (NOVTI.tap from the disk), but not for a
// change that the TAP saved itself, and not while its menu is open.
TEST_F(FeedsToolAndTapDisk, AChangeByTheToolReachesTheTickerOfTheRunningTap) {
  HttpServer server;
  server.Route("/alpha.xml", screens::Rss("Alpha News", {"Alpha one", "Alpha two"}));
  server.Route("/beta.xml", screens::Rss("Beta Times", {"Beta one", "Beta two"}));
  WriteFile(kList, server.Url("/alpha.xml") + ";1\n" + server.Url("/beta.xml") + ";0");
  config.installTap = true;
  config.tapSource = std::string(NOVTI_BINARY_DIR) + "/NOVTI.tap";
  rx::Boot(config);
  rx::WatchForTap(kList);
  ASSERT_TRUE(rx::LoadTapFromDisk());
  EXPECT_TRUE(HasText("Alpha one"));
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  auto feeds = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--disk", disk.path()});
    return novti_test::RunTool("novti-feeds", args).status;
  };

  ASSERT_EQ(feeds({"off", "1"}), 0);
  ASSERT_EQ(feeds({"on", "2"}), 0);
  EXPECT_TRUE(rx::ReloadIfWatchedFileChanged());
  EXPECT_TRUE(HasText("Beta one"));
  EXPECT_FALSE(HasText("Alpha one"));

  // With the menu open the change waits until it closes.
  rx::Launcher(2);
  ASSERT_EQ(feeds({"on", "1"}), 0);
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  EXPECT_TRUE(LogHas("feed.lst changed on the disk; the TAP is loaded again when its menu closes"));
  rx::Key(RKEY_Exit);
  EXPECT_TRUE(rx::ReloadIfWatchedFileChanged());
  EXPECT_TRUE(HasText("Alpha one"));

  // The TAP's own switch in its menu is no change to load it for.
  rx::Launcher(2);
  rx::Key(RKEY_Up);  // "Show Feedlist"
  rx::Key(RKEY_Ok);
  rx::Key(RKEY_Ok);  // feed 1 off
  rx::Key(RKEY_Exit);
  rx::Key(RKEY_Exit);
  EXPECT_EQ(ReadFile(kList), server.Url("/alpha.xml") + ";0\n" + server.Url("/beta.xml") + ";1");
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  EXPECT_EQ(faults::JournalWith("reload: " + kList).size(), 3u);
}

}  // namespace
