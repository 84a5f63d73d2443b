// toolkit_hdd_test.cpp - HDD_ChangeDir: absolute and relative folders, and
// the way back to the starting folder when a walk fails halfway.
//
// Each folder of the test disk holds a marker file named after it, so the
// test can tell the current folder by the one marker TAP_Hdd_Exist sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.h"
#include "platform/tap.h"
#include "receiver/receiver.h"

namespace {

const char *const kFolders[][2] = {
    {"/", "at-root"},
    {"/ProgramFiles", "at-programfiles"},
    {"/ProgramFiles/Settings", "at-settings"},
    {"/ProgramFiles/Settings/NOVTI", "at-novti"},
    {"/DataFiles", "at-datafiles"},
};

class ToolkitHdd : public novti_test::BootedReceiverTest {
 protected:
  void SetUp() override {
    for (const auto &f : kFolders) {
      std::string folder = f[0];
      novti_test::WriteDiskFile(disk.path(), (folder == "/" ? "" : folder) + "/" + f[1], "x");
    }
    BootedReceiverTest::SetUp();
    // The firmware starts at the root; the toolkit's record of the folder
    // outlives a receiver in this test program, so put both in step.
    ASSERT_EQ(HDD_ChangeDir("/"), 1);
  }

  // The folder whose marker is visible, or "?" for none or several.
  static std::string Here() {
    std::string found = "?";
    int seen = 0;
    for (const auto &f : kFolders)
      if (TAP_Hdd_Exist(f[1])) found = f[0], seen++;
    return seen == 1 ? found : "?";
  }
};

TEST_F(ToolkitHdd, ChangesTable) {
  struct {
    const char *name;
    const char *start;  // made current first (absolute)
    const char *path;
    int32_t result;
    const char *after;
  } cases[] = {
      {"absolute from the root", "/", "/ProgramFiles/Settings/NOVTI", 1,
       "/ProgramFiles/Settings/NOVTI"},
      {"absolute from elsewhere", "/DataFiles", "/ProgramFiles/Settings", 1,
       "/ProgramFiles/Settings"},
      {"the root", "/ProgramFiles/Settings", "/", 1, "/"},
      {"relative", "/ProgramFiles", "Settings/NOVTI", 1, "/ProgramFiles/Settings/NOVTI"},
      {"relative with doubled and trailing slashes", "/ProgramFiles", "Settings//NOVTI/", 1,
       "/ProgramFiles/Settings/NOVTI"},
      {"relative upwards", "/ProgramFiles/Settings/NOVTI", "../../../DataFiles", 1, "/DataFiles"},
      {"relative missing folder goes back", "/ProgramFiles", "Settings/Missing", 0,
       "/ProgramFiles"},
      {"absolute missing folder goes back", "/ProgramFiles/Settings", "/ProgramFiles/Missing/X", 0,
       "/ProgramFiles/Settings"},
      {"missing first folder goes back", "/ProgramFiles/Settings/NOVTI", "/Missing", 0,
       "/ProgramFiles/Settings/NOVTI"},
      {"upwards then missing goes back", "/ProgramFiles/Settings/NOVTI", "../Missing", 0,
       "/ProgramFiles/Settings/NOVTI"},
      {"above the root fails", "/ProgramFiles", "../..", 0, "/ProgramFiles"},
      {"a file is no folder", "/ProgramFiles", "Settings/at-settings", 0, "/ProgramFiles"},
      {"empty path", "/ProgramFiles", "", 0, "/ProgramFiles"},
      {"no path", "/ProgramFiles", nullptr, 0, "/ProgramFiles"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(HDD_ChangeDir(c.start), 1);
    ASSERT_EQ(Here(), c.start);
    EXPECT_EQ(HDD_ChangeDir(c.path), c.result);
    EXPECT_EQ(Here(), c.after);
  }
}

TEST_F(ToolkitHdd, RelativeStepsKeepTheRecordForALaterFailure) {
  // Reached by relative steps only; a failing absolute walk must still find
  // its way back here.
  ASSERT_EQ(HDD_ChangeDir("ProgramFiles"), 1);
  ASSERT_EQ(HDD_ChangeDir("Settings"), 1);
  ASSERT_EQ(HDD_ChangeDir("NOVTI"), 1);
  ASSERT_EQ(HDD_ChangeDir(".."), 1);
  EXPECT_EQ(HDD_ChangeDir("/DataFiles/Missing"), 0);
  EXPECT_EQ(Here(), "/ProgramFiles/Settings");
  EXPECT_EQ(HDD_ChangeDir("NOVTI"), 1);
  EXPECT_EQ(Here(), "/ProgramFiles/Settings/NOVTI");
}

TEST_F(ToolkitHdd, AStaleRecordIsPutRightByTheWayBack) {
  ASSERT_EQ(HDD_ChangeDir("/ProgramFiles/Settings/NOVTI"), 1);
  // A new receiver starts at the root, and the recorded folder is gone.
  rx::Shutdown();
  std::filesystem::remove_all(disk.path() + "/ProgramFiles/Settings/NOVTI");
  rx::Boot(config);
  EXPECT_EQ(HDD_ChangeDir("/Missing"), 0);
  EXPECT_EQ(Here(), "/ProgramFiles/Settings");  // as near as the way back gets
  // From there the record is right again.
  ASSERT_EQ(HDD_ChangeDir(".."), 1);
  EXPECT_EQ(HDD_ChangeDir("/Missing"), 0);
  EXPECT_EQ(Here(), "/ProgramFiles");
}

}  // namespace
