// app_start_test.cpp - the start of the TAP: its identification record,
// the wget check and its two errors, the autostart paths, the language
// column, and the headless run of the receiver without wget.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "state/state.h"
#include "tests/app_support.h"
#include "tests/cases.h"
#include "tests/harness.h"

namespace {

using novti_test::PrintTo;

using app_test::IdleThrough;

// [SECTION] Identification record

TEST(IdentificationTest, RecordFields) {
  EXPECT_STREQ(__tap_program_name__, "NOVTI 1.14");
  EXPECT_EQ(std::string(__tap_description__), std::string("f\xFC"
                                                          "r TMS / for TMS"));
  EXPECT_GT(strlen(__tap_author_name__), 0u);
  // "Sep 5 2010": no blank before a one-digit day, no leading zero.
  EXPECT_TRUE(std::regex_match(std::string(__tap_etc_str__),
                               std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                          "[1-9][0-9]? [0-9]{4}")))
      << __tap_etc_str__;
  EXPECT_NE(__tap_ud__ & 0x80000000u, 0u);
  EXPECT_STREQ(__tap_Header__.magic, TAP_HEADER_MAGIC);
  EXPECT_EQ(__tap_Header__.apiVersion, TAP_API_VERSION);
  EXPECT_EQ(__tap_Header__.headerSize, 32u);
}

// [SECTION] Start-up errors

using StartTest = novti_test::ReceiverTest;

const std::string kMissingEn = "Can't find WGET - TAP will be terminated!";
const std::string kMissingDe = "WGET wurde nicht gefunden - TAP wird beendet!";
const std::string kRightsEn = "Can't set the rights for WGET - TAP will be terminated!";
const std::string kRightsDe =
    "Rechte f\xC3\xBCr WGET konnten nicht gesetzt werden - TAP wird beendet!";

// Sets or clears the immutable flag of a host file: even root cannot change
// the rights of an immutable file. False when the file system lacks it.
bool SetImmutable(const std::string &host, bool on) {
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

enum class Wget { Missing, DanglingLink, Immutable };

struct ErrorCase {
  const char *name;
  int lang;
  Wget wget;
  std::string text;
};

class StartErrorTest : public novti_test::ReceiverTest,
                       public ::testing::WithParamInterface<ErrorCase> {
 protected:
  void TearDown() override {
    if (immutable) SetImmutable(disk.path() + "/ProgramFiles/wget", false);
    ReceiverTest::TearDown();
  }
  bool immutable = false;
};

TEST_P(StartErrorTest, ShowsTheErrorForThreeSecondsThenEnds) {
  const ErrorCase &c = GetParam();
  config.lang = c.lang;
  config.installWget = false;
  const std::string wget = disk.path() + "/ProgramFiles/wget";
  if (c.wget == Wget::DanglingLink) {
    WriteFile("/ProgramFiles/placeholder", "");
    ASSERT_EQ(symlink("gone", wget.c_str()), 0);
  }
  if (c.wget == Wget::Immutable) {
    WriteFile("/ProgramFiles/wget", "#!/bin/sh\nexit 0\n");
    immutable = SetImmutable(wget, true);
    if (!immutable) GTEST_SKIP() << "the file system of the test disk has no immutable flag";
  }
  Start();

  EXPECT_TRUE(HasText(c.text)) << c.text;
  for (const std::string &other : {kMissingEn, kMissingDe, kRightsEn, kRightsDe})
    if (other != c.text) {
      EXPECT_FALSE(HasText(other)) << other;
    }
  // Nothing after the check ran: no folder, no feed list, no options.
  EXPECT_FALSE(FileExists("/ProgramFiles/Settings"));

  // The handler works until the notice closes.
  EXPECT_EQ(rx::Launcher(3), 0x1000003u);
  rx::Wait(2.9);
  EXPECT_FALSE(rx::TapEnded());
  EXPECT_TRUE(HasText(c.text));
  rx::Wait(0.2);
  EXPECT_TRUE(rx::TapEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Wget, StartErrorTest,
    ::testing::Values(ErrorCase{"MissingEnglish", LAN_English, Wget::Missing, kMissingEn},
                      ErrorCase{"MissingGerman", LAN_German, Wget::Missing, kMissingDe},
                      // A link to nothing is no wget either.
                      ErrorCase{"DanglingLinkEnglish", LAN_English, Wget::DanglingLink, kMissingEn},
                      ErrorCase{"RightsEnglish", LAN_English, Wget::Immutable, kRightsEn},
                      ErrorCase{"RightsGerman", LAN_German, Wget::Immutable, kRightsDe}),
    novti_test::CaseName());

TEST_F(StartTest, SettingsThatIsNoFolderLeavesTheDiskAlone) {
  WriteFile("/ProgramFiles/Settings", "not a folder");
  config.uptime = 19.5;  // no search during the test
  Start();
  EXPECT_FALSE(rx::TapEnded());
  EXPECT_EQ(ReadFile("/ProgramFiles/Settings"), "not a folder");
  EXPECT_FALSE(FileExists("/ProgramFiles/NOVTI"));
  EXPECT_FALSE(FileExists("/ProgramFiles/NOVTI.ini"));
  EXPECT_FALSE(FileExists("/ProgramFiles/feed.lst"));
}

// [SECTION] Autostart

struct AutostartCase {
  const char *name;
  double uptime;
  bool readable;
  int autostart;  // the option's byte in NOVTI.ini
  int32_t delay;  // ticks from the load to autostarttick; -1: starts at once
};

class AutostartTest : public novti_test::ReceiverTest,
                      public ::testing::WithParamInterface<AutostartCase> {};

TEST_P(AutostartTest, StartsAtOnceOrTwentySecondsAfterBoot) {
  const AutostartCase &c = GetParam();
  config.uptime = c.uptime;
  config.uptimeReadable = c.readable;
  WriteFile(app_test::kFeedList, app_test::kDisabledFeed);
  WriteFile(app_test::kOptions, app_test::OptionsRecord({c.autostart, 1, 1, 4, 1, 7, 1, 9}));
  Start();
  const uint32_t loaded = rx::Now();
  // The search finds nothing here, so a started ticker shows the no-news
  // notice.
  const std::string started = "No News found!";

  if (c.autostart != 1) {
    EXPECT_EQ(autostarttick, 0u);
    rx::Wait(30);
    // No ticker bar at any time.
    for (const std::string &line : rx::Journal())
      EXPECT_EQ(line.find("create 0,500 720x50"), std::string::npos) << line;
    EXPECT_EQ(titleinfo, 0);
    return;
  }
  if (c.delay < 0) {
    EXPECT_TRUE(HasText(started));
    EXPECT_EQ(autostarttick, 0u);
    return;
  }
  EXPECT_FALSE(HasText(started));
  EXPECT_EQ(autostarttick, loaded + static_cast<uint32_t>(c.delay));
  // It runs once the tick is strictly past the start time.
  IdleThrough(loaded + c.delay);
  EXPECT_FALSE(HasText(started));
  IdleThrough(loaded + c.delay + 1);
  EXPECT_TRUE(HasText(started));
  EXPECT_EQ(autostarttick, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Uptime, AutostartTest,
    ::testing::Values(AutostartCase{"HalfASecondToGo", 19.5, true, 1, 50},
                      AutostartCase{"ExactlyTwentySeconds", 20.0, true, 1, -1},
                      AutostartCase{"OneMinute", 60.0, true, 1, -1},
                      // 2^32 hundredths and more: still long up, not wrapped round
                      AutostartCase{"MoreThan497Days", 42949673.0, true, 1, -1},
                      AutostartCase{"JustBooted", 0.0, true, 1, 2000},
                      AutostartCase{"UnreadableUptime", 60.0, false, 1, 2000},
                      AutostartCase{"AutostartOff", 60.0, true, 0, 0},
                      // only 1 switches it on
                      AutostartCase{"AutostartMinusOne", 60.0, true, 0xFF, 0}),
    novti_test::CaseName());

// [SECTION] Language column

struct LanguageCase {
  const char *name;
  int lang;  // the firmware's on-screen language value
  bool wget;
  std::vector<std::string> texts;
};

class LanguageTest : public novti_test::ReceiverTest,
                     public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, OnlyGermanSelectsTheGermanColumn) {
  const LanguageCase &c = GetParam();
  config.lang = c.lang;
  config.installWget = c.wget;
  WriteFile(app_test::kFeedList, app_test::kDisabledFeed);
  Start();
  for (const std::string &t : c.texts) EXPECT_TRUE(HasText(t)) << t;
  if (!c.wget) return;

  // Events keep the column: the ticker key's search after the notice closed.
  rx::Wait(3.1);
  ASSERT_FALSE(HasText(c.texts[0]));
  rx::Key(RKEY_Ticker);
  for (const std::string &t : c.texts) EXPECT_TRUE(HasText(t)) << t;
}

INSTANTIATE_TEST_SUITE_P(
    OsdLanguage, LanguageTest,
    ::testing::Values(LanguageCase{"OneIsEnglish", 1, true, {"No News found!", "Error"}},
                      LanguageCase{"TwoIsGerman", 2, true, {"Keine News gefunden!", "Fehler"}},
                      LanguageCase{"ThreeIsEnglish", 3, true, {"No News found!", "Error"}},
                      LanguageCase{"SevenIsEnglish", 7, true, {"No News found!", "Error"}},
                      LanguageCase{"OneIsEnglishAtTheWgetCheck", 1, false, {kMissingEn}},
                      LanguageCase{"ThreeIsEnglishAtTheWgetCheck", 3, false, {kMissingEn}}),
    novti_test::CaseName());

// [SECTION] Headless run

TEST(HeadlessTest, WithoutWgetTheErrorShowsAndTheTapEnds) {
  novti_test::TempDir disk;
  std::string script = disk.path() + "/script";
  FILE *f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("wait 0.1\ntexts\nwait 3\nlog\n", f);
  fclose(f);
  std::string command = std::string(NOVTI_BINARY_DIR) + "/novti-receiver --disk " + disk.path() +
                        "/disk --no-wget --script - < " + script + " 2>&1";
  FILE *run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, run)) > 0) out.append(buf, n);
  int status = pclose(run);
  EXPECT_EQ(status, 0) << out;

  size_t text = out.find("\"" + kMissingEn + "\"");
  size_t ended = out.find("TAP ended");
  EXPECT_NE(text, std::string::npos) << out;
  EXPECT_NE(ended, std::string::npos) << out;
  EXPECT_LT(text, ended) << out;
}

}  // namespace
