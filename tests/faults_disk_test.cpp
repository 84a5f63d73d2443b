// faults_disk_test.cpp - a disk that refuses writes: /ProgramFiles
// read-only during a download and while the feed list and the options are
// saved, and a disk that fills up in the middle of a save. A save must
// leave each file either wholly old or wholly new, and a refused download
// must count as a failed feed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/state.h"
#include "feeds/feeds.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "tests/faults_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace {

using faults::kFeedList;
using faults::kOptions;
using faults::ReadOnlyTree;
using faults::Rss;
using faults::TreePicture;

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

}  // namespace
