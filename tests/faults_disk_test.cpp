// faults_disk_test.cpp - a disk that refuses writes: /ProgramFiles
// read-only during a download and while the feed list and the options are
// saved, a disk that fills up in the middle of a save, and settings files
// that may not be written or cannot be read. A save must leave each file
// either wholly old or wholly new, a file that may not be written is never
// replaced, and a refused download must count as a failed feed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/cases.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using faults::kFeedList;
using faults::kOptions;
using faults::ReadOnlyTree;
using faults::Rss;
using faults::TreePicture;
using novti_test::PrintTo;
namespace fs = std::filesystem;

const std::string kOldList = "http://127.0.0.1:9/one.xml;1\nhttp://127.0.0.1:9/two.xml;0";

class DiskFaults : public novti_test::ReceiverTest {
 protected:
  std::string ProgramFiles() { return disk.path() + "/ProgramFiles"; }
  novti_test::HttpServer server;
};

TEST_F(DiskFaults, DownloadIntoReadOnlyProgramFiles) {
  server.Route("/feed.xml", Rss("Remote", {"First news"}));
  WriteFile(kFeedList, server.Url("/feed.xml") + ";1");
  WriteFile(kOptions, faults::Options(false));
  Start();
  ReadOnlyTree::ShareWithNobody(disk.path());
  std::string before = TreePicture(ProgramFiles());
  {
    ReadOnlyTree readOnly(ProgramFiles());
    if (!readOnly.Active())
      GTEST_SKIP() << "this system cannot make the folder read-only for the test";
    rx::Key(RKEY_Ticker);  // a full search
  }
  // wget cannot write its file and fails.
  EXPECT_TRUE(LogHas("notice Could not load Feed 1 ("));
  EXPECT_FALSE(LogHas("(0)"));
  EXPECT_TRUE(HasText("No News found!"));
  EXPECT_EQ(feedlist[0].failures, 1);
  EXPECT_EQ(TreePicture(ProgramFiles()), before);
  EXPECT_FALSE(rx::TapEnded());

  rx::Wait(4);
  rx::Key(RKEY_Ticker);
  EXPECT_TRUE(HasText("First news")) << "no search worked once the disk was writable again";
}

TEST_F(DiskFaults, SavesIntoReadOnlyProgramFilesKeepTheOldFiles) {
  const std::string oldOptions = faults::Options(false);
  WriteFile(kFeedList, kOldList);
  WriteFile(kOptions, oldOptions);
  Start();
  ASSERT_EQ(availablelists, 2);
  ReadOnlyTree::ShareWithNobody(disk.path());
  std::string before = TreePicture(ProgramFiles());
  {
    ReadOnlyTree readOnly(ProgramFiles());
    if (!readOnly.Active())
      GTEST_SKIP() << "this system cannot make the folder read-only for the test";
    // The menu's switch of feed 2, saved at once.
    strcpy(feedlist[1].enabled, "1");
    SaveList();
    // A changed speed in the menu opened by the launcher, saved when it closes.
    rx::Launcher(2);
    ASSERT_EQ(menuisActive, 1);
    for (int i = 0; i < 3; i++) rx::Key(RKEY_Down);
    rx::Key(RKEY_Right);
    ASSERT_EQ(scrollspeed, 5);
    rx::Key(RKEY_Exit);
    ASSERT_EQ(menuisActive, 0);
  }
  EXPECT_EQ(TreePicture(ProgramFiles()), before) << "a refused save changed the disk";
  EXPECT_FALSE(rx::TapEnded());

  // Writable again, the same saves write the new files.
  SaveList();
  SaveOptions();
  EXPECT_EQ(ReadFile(kFeedList), "http://127.0.0.1:9/one.xml;1\nhttp://127.0.0.1:9/two.xml;1");
  std::string options = ReadFile(kOptions);
  ASSERT_EQ(options.size(), 128u);
  EXPECT_EQ(options[3], 5);
}

using novti_test::FullDisk;

TEST_F(DiskFaults, SavesOntoAFullDiskKeepTheOldFiles) {
  WriteFile(kFeedList, kOldList);
  WriteFile(kOptions, faults::Options(false));
  Start();
  std::string before = TreePicture(ProgramFiles());
  // A new list far longer than the room left, and options that get half
  // their record written.
  availablelists = MAXLISTS;
  for (int i = 0; i < MAXLISTS; i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "http://127.0.0.1:9/%0200d.xml", i);
    strcpy(feedlist[i].enabled, "1");
  }
  scrollspeed = 8;
  {
    FullDisk full(64);
    SaveList();
    SaveOptions();
  }
  EXPECT_EQ(TreePicture(ProgramFiles()), before) << "a save cut short changed the disk";

  SaveList();
  SaveOptions();
  EXPECT_EQ(ReadFile(kFeedList).size(), MAXLISTS * (std::string(feedlist[0].url).size() + 3) - 1);
  EXPECT_EQ(ReadFile(kOptions)[3], 8);
}

// The settings folder's entries, each with its kind and mode and a plain
// file's bytes; nothing is opened that is not a plain file.
std::string SettingsPicture(const std::string &disk) {
  std::string picture;
  for (const std::string &name :
       novti_test::DiskFolderNames(disk, "/ProgramFiles/Settings/NOVTI")) {
    std::string path = disk + "/ProgramFiles/Settings/NOVTI/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    picture += name + " " + std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode))
      picture += " " + novti_test::ReadDiskFile(disk, "/ProgramFiles/Settings/NOVTI/" + name);
    picture += "\n";
  }
  return picture;
}

// OptionsLoaded - the options as the TAP holds them, in file order.
std::vector<int> OptionsLoaded() {
  std::vector<int> values;
  for (const OptionEntry &option : optiontable) values.push_back(*option.value);
  return values;
}

// A feed list and options that may be read but not written are read, and
// the menu's saves leave them as they are: for root by their mode, and for
// a user for whom they are not writable.
TEST_F(DiskFaults, SettingsThatMayNotBeWrittenAreReadAndNeverReplaced) {
  const std::string options = faults::OptionsRecord({0, 0, 0, 9, 0, 3, 0, 5});
  for (bool asNobody : {false, true}) {
    SCOPED_TRACE(asNobody ? "as nobody" : "as this user");
    if (asNobody && geteuid() != 0) continue;  // the first round was that already
    ResetState();
    WriteFile(kFeedList, kOldList);
    WriteFile(kOptions, options);
    chmod((disk.path() + kFeedList).c_str(), 0444);
    chmod((disk.path() + kOptions).c_str(), 0444);
    if (asNobody) faults::ReadOnlyTree::ShareWithNobody(disk.path());
    std::string before = SettingsPicture(disk.path());
    {
      std::unique_ptr<faults::AsNobody> nobody;
      if (asNobody) nobody = std::make_unique<faults::AsNobody>();
      Start();
      EXPECT_EQ(availablelists, 2);
      EXPECT_EQ(OptionsLoaded(), (std::vector<int>{0, 0, 0, 9, 0, 3, 0, 5}));
      // Feed 1 switched off in the menu's feed list, and the menu closed.
      rx::Launcher(2);
      rx::Key(RKEY_Up);  // "Show Feedlist"
      rx::Key(RKEY_Ok);
      rx::Key(RKEY_Ok);
      EXPECT_STREQ(feedlist[0].enabled, "0");
      rx::Key(RKEY_Exit);
      rx::Key(RKEY_Exit);
      EXPECT_EQ(menuisActive, 0);
      rx::Shutdown();
    }
    EXPECT_EQ(SettingsPicture(disk.path()), before);
    EXPECT_EQ(faults::JournalWith("refused: the file may not be written").size(), 2u);
    chmod((disk.path() + kFeedList).c_str(), 0644);
    chmod((disk.path() + kOptions).c_str(), 0644);
  }
}

// A feed list and options that are there but cannot be read are left as
// they are, and the journal says so: the TAP starts with no feeds and its
// default options, and writes no default over them. Each case makes both
// files unreadable its own way.
struct UnreadableCase {
  const char *name;
  void (*make)(const std::string &path);
  bool asNobody;
};

class UnreadableSettings : public DiskFaults,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettings, AreLeftAsTheyAre) {
  const UnreadableCase &c = GetParam();
  const std::string settings = disk.path() + "/ProgramFiles/Settings/NOVTI";
  fs::remove_all(settings);
  fs::create_directories(settings);
  c.make(settings + "/feed.lst");
  c.make(settings + "/NOVTI.ini");
  if (c.asNobody) faults::ReadOnlyTree::ShareWithNobody(disk.path());
  std::string before = SettingsPicture(disk.path());
  {
    std::unique_ptr<faults::AsNobody> nobody;
    if (c.asNobody) nobody = std::make_unique<faults::AsNobody>();
    Start();
    EXPECT_EQ(availablelists, 0);
    EXPECT_EQ(OptionsLoaded(), (std::vector<int>{1, 1, 1, 4, 1, 7, 1, 9}));
    EXPECT_TRUE(LogHas("print: feed list: feed.lst is there but cannot be read, left as it is"));
    EXPECT_TRUE(LogHas("print: options: NOVTI.ini is there but cannot be read, left as it is"));
    rx::Launcher(2);
    rx::Key(RKEY_Exit);  // the menu's close saves the options
    rx::Shutdown();
  }
  EXPECT_EQ(SettingsPicture(disk.path()), before);
  fs::remove_all(settings);
}

INSTANTIATE_TEST_SUITE_P(
    DiskFaults, UnreadableSettings,
    ::testing::Values(
        UnreadableCase{"Folders",
                       [](const std::string &path) { fs::create_directories(path + "/inside"); },
                       false},
        UnreadableCase{"NamedPipes",
                       [](const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
                       false},
        UnreadableCase{"NoPermissionToReadThem",
                       [](const std::string &path) {
                         std::ofstream(path) << "http://127.0.0.1:9/kept.xml;1";
                         chmod(path.c_str(), 0);
                       },
                       true}),
    novti_test::CaseName());

}  // namespace
