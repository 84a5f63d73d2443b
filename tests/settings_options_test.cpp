// settings_options_test.cpp - the options file NOVTI.ini: the first start,
// loading stored records, saving, and the search interval.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "feeds/twins.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tests/app_support.h"
#include "tests/cases.h"
#include "tests/harness.h"

namespace {

using novti_test::PrintTo;

using app_test::kOptions;
using app_test::kSettings;
using app_test::kSettingsFiles;
using app_test::OptionsRecord;
using novti_test::kDefaultOptions;

using Values = std::array<int32_t, OPTIONCOUNT>;

// The option variables in file order, as the option table reaches them.
Values Options() {
  Values values{};
  for (int i = 0; i < OPTIONCOUNT; ++i) values[i] = *optiontable[i].value;
  return values;
}

class OptionsTest : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    WriteFile(app_test::kFeedList, app_test::kDisabledFeed);
  }
};

TEST_F(OptionsTest, FirstStartWritesTheDefaults) {
  ASSERT_FALSE(FileExists(kOptions));
  Start();
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord(kDefaultOptions));
  EXPECT_EQ(updatedurationtime, 60);
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings), kSettingsFiles);
}

struct LoadCase {
  const char *name;
  std::string file;
  Values options;    // after loading
  int32_t interval;  // updatedurationtime after loading
};

class OptionsLoadTest : public OptionsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(OptionsLoadTest, LoadsTheStoredRecord) {
  const LoadCase &c = GetParam();
  WriteFile(kOptions, c.file);
  Start();
  EXPECT_EQ(Options(), c.options);
  EXPECT_EQ(updatedurationtime, c.interval);
  // Loading never rewrites an existing file, not even a short one.
  EXPECT_EQ(ReadFile(kOptions), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OptionsLoadTest,
    ::testing::Values(LoadCase{"TimeoutZeroLoadsNine",
                               OptionsRecord({0, 1, 1, 4, 1, 7, 1, 0}),
                               {0, 1, 1, 4, 1, 7, 1, 9},
                               60},
                      LoadCase{"TimeoutOneLoadsNine",
                               OptionsRecord({0, 1, 1, 4, 1, 7, 1, 1}),
                               {0, 1, 1, 4, 1, 7, 1, 9},
                               60},
                      LoadCase{"TimeoutTwoStays",
                               OptionsRecord({0, 1, 1, 4, 1, 7, 1, 2}),
                               {0, 1, 1, 4, 1, 7, 1, 2},
                               60},
                      LoadCase{"NegativeTimeoutLoadsNine",
                               OptionsRecord({0, 1, 1, 4, 1, 7, 1, 0xFF}),
                               {0, 1, 1, 4, 1, 7, 1, 9},
                               60},
                      // Read as signed bytes, then brought into range: 0xFF is -1 and
                      // goes to the low end, 0x7F is 127 and goes to the high end.
                      LoadCase{"BytesAreSignedAndKeptInRange",
                               OptionsRecord({0, 0xFF, 0x80, 0xFF, 0x7F, 0, 0xFE, 5}),
                               {0, 0, 0, 0, 2, 0, 0, 5},
                               1},
                      LoadCase{"AboveRangeLoadsTheHighEnd",
                               OptionsRecord({5, 2, 3, 10, 3, 6, 9, 10}),
                               {1, 1, 1, 9, 2, 6, 1, 9},
                               60},
                      LoadCase{"BelowRangeLoadsTheLowEnd",
                               OptionsRecord({0x80, 0xFE, 0xFF, 0x80, 0xFD, 0, 0x80, 2}),
                               {0, 0, 0, 0, 0, 0, 0, 2},
                               1},
                      LoadCase{"LargestTimeoutStays",
                               OptionsRecord({1, 0, 0, 9, 2, 6, 0, 9}),
                               {1, 0, 0, 9, 2, 6, 0, 9},
                               60},
                      LoadCase{"IntervalThreeIsTenMinutes",
                               OptionsRecord({0, 1, 1, 4, 1, 3, 1, 9}),
                               {0, 1, 1, 4, 1, 3, 1, 9},
                               10},
                      LoadCase{"IntervalNineIsAutomatic",
                               OptionsRecord({0, 1, 1, 4, 1, 9, 1, 9}),
                               {0, 1, 1, 4, 1, 9, 1, 9},
                               60},
                      LoadCase{"NegativeIntervalIsAutomatic",
                               OptionsRecord({0, 1, 1, 4, 1, 0xFF, 1, 9}),
                               {0, 1, 1, 4, 1, -1, 1, 9},
                               60},
                      // Fewer than 128 bytes read as no record: the defaults stay.
                      LoadCase{"ShortFileKeepsDefaults",
                               std::string("\0\0\0\0\0\0\0", 7),
                               {1, 1, 1, 4, 1, 7, 1, 9},
                               60},
                      LoadCase{"EmptyFileKeepsDefaults", "", {1, 1, 1, 4, 1, 7, 1, 9}, 60}),
    novti_test::CaseName());

TEST_F(OptionsTest, SaveWritesTheLowBytesAndLoadsBack) {
  WriteFile(kOptions, OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}));
  Start();
  autostart = 0;
  activemode = 0;
  scrollmode = 0;
  scrollspeed = -1;
  doupdate = 2;
  updateduration = 3;
  searchsymbol = 0;
  timeout = 0x105;  // only the low byte is stored
  SaveOptions();
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 0, 0, 0xFF, 2, 3, 0, 5}));
  EXPECT_EQ(updatedurationtime, 10);
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings), kSettingsFiles);

  autostart = activemode = scrollmode = scrollspeed = doupdate = 7;
  updateduration = searchsymbol = timeout = 7;
  updatedurationtime = 0;
  LoadOptions();
  // The stored -1 comes back at the low end of the scroll speed's range.
  EXPECT_EQ(Options(), (Values{0, 0, 0, 0, 2, 3, 0, 5}));
  EXPECT_EQ(updatedurationtime, 10);
}

TEST_F(OptionsTest, SaveReplacesALongerFileAndStaleTemporaries) {
  // The temporary file of a save whose process has gone (killed between
  // its write and its rename) goes; one of a process that still runs, which
  // may be about to rename it, stays.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string stale = "NOVTI.ini." + std::to_string(gone) + "-1.tmp";
  const std::string running = "NOVTI.ini." + std::to_string(getppid()) + "-7.tmp";
  WriteFile(kOptions, OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}) + std::string(72, 'x'));
  WriteFile(kSettings + "/" + stale, std::string(300, 'y'));
  WriteFile(kSettings + "/" + running, std::string(300, 'y'));
  Start();
  scrollspeed = 2;
  SaveOptions();
  EXPECT_EQ(ReadFile(kOptions), OptionsRecord({0, 1, 1, 2, 1, 7, 1, 9}));
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            (std::vector<std::string>{"NOVTI.ini", running, "feed.lst"}));
}

TEST_F(OptionsTest, SaveThatCannotWriteLeavesTheFileAsItWas) {
  const std::string stored = OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9});
  WriteFile(kOptions, stored);
  Start();
  // The disk fills up after a few bytes of the record.
  scrollspeed = 2;
  updateduration = 1;
  {
    novti_test::FullDisk full(16);
    SaveOptions();
  }
  EXPECT_EQ(ReadFile(kOptions), stored);
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings), kSettingsFiles);
  EXPECT_EQ(updatedurationtime, 3);  // derived all the same
}

TEST_F(OptionsTest, SaveWithoutTheSettingsFolderWritesNothing) {
  WriteFile(kOptions, OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}));
  Start();
  // Whatever folder is current when the settings folder has gone, the
  // record is not written there.
  ASSERT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
  std::filesystem::remove_all(rx::HostPath("/ProgramFiles/Settings/NOVTI"));
  SaveOptions();
  EXPECT_FALSE(FileExists("/ProgramFiles/Settings/NOVTI.ini"));
  EXPECT_FALSE(FileExists("/ProgramFiles/NOVTI.ini"));
  EXPECT_FALSE(FileExists("/NOVTI.ini"));
  EXPECT_FALSE(FileExists(kOptions));
}

TEST(OptionsIntervalTest, EveryIntervalValue) {
  ResetState();
  defaultttl = 25;
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {0, 1}, {1, 3}, {2, 5}, {3, 10}, {4, 15}, {5, 30}, {6, 60}, {7, 25}, {-1, 25}, {100, 25}};
  for (auto [value, minutes] : cases) {
    updateduration = value;
    DeriveUpdateDuration();
    EXPECT_EQ(updatedurationtime, minutes) << "updateduration " << value;
  }
  ResetState();
}

// The one table every use of an option reads: each option has its own
// byte, its own menu row, a default inside its range, and texts for the
// values it can show.
TEST(OptionTableTest, EachOptionHasItsOwnByteRowAndAValidDefault) {
  std::set<uint32_t> bytes;
  std::set<int32_t> rows;
  for (const OptionEntry &option : optiontable) {
    SCOPED_TRACE(option.name);
    EXPECT_TRUE(bytes.insert(option.byte).second);
    EXPECT_TRUE(rows.insert(option.labelRow).second);
    EXPECT_LT(option.byte, 8u);
    EXPECT_LT(option.labelRow, static_cast<int32_t>(MENU_RELOAD));
    EXPECT_EQ(OptionAtRow(option.labelRow), &option);
    EXPECT_LE(option.low, option.start);
    EXPECT_LE(option.start, option.high);
    if (option.view == OPTIONVIEW_TEXTS) {
      EXPECT_LE(option.high, 2);
      for (int32_t v = option.low; v <= option.high; ++v) EXPECT_GE(option.texts[v], 0) << v;
      EXPECT_GE(option.otherText, 0);
    }
  }
  EXPECT_EQ(OptionAtRow(MENU_RELOAD), nullptr);
  EXPECT_EQ(OptionAtRow(MENU_FEEDLIST), nullptr);
  // The defaults are the record a first start writes.
  ResetState();
  std::vector<int> defaults(8, 0);
  for (const OptionEntry &option : optiontable) defaults[option.byte] = *option.value;
  EXPECT_EQ(defaults, kDefaultOptions);
}

}  // namespace
