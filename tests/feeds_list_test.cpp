// feeds_list_test.cpp - LoadList and SaveList against feed.lst on the
// receiver's disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/feeds_support.h"

namespace {

const std::string kList = "/ProgramFiles/Settings/NOVTI/feed.lst";
const std::string kSettings = "/ProgramFiles/Settings/NOVTI";

class FeedList : public feeds_test::FeedsTest {
 protected:
  void WriteList(const std::string &bytes) { novti_test::WriteDiskFile(disk.path(), kList, bytes); }
  std::string ReadList() { return novti_test::ReadDiskFile(disk.path(), kList); }
  std::vector<std::pair<std::string, std::string>> Loaded() {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < availablelists; i++) out.push_back({feedlist[i].url, feedlist[i].enabled});
    return out;
  }
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_F(FeedList, LoadTable) {
  std::string twelve;
  for (int i = 1; i <= 12; i++) twelve += "http://feeds.test/" + std::to_string(i) + ".xml\n";
  Entries ten;
  for (int i = 1; i <= 10; i++)
    ten.push_back({"http://feeds.test/" + std::to_string(i) + ".xml", "1"});
  const std::string longAddress = "http://feeds.test/" + std::string(1010, 'a');

  struct {
    const char *name;
    std::string file;
    int result;
    Entries entries;
  } cases[] = {
      {"flag 0, and an address alone",
       "http://a.test/one.xml;0\nhttp://b.test/two.xml",
       1,
       {{"http://a.test/one.xml", "0"}, {"http://b.test/two.xml", "1"}}},
      {"CR LF line ends",
       "http://a.test/one.xml;0\r\nhttp://b.test/two.xml\r\n",
       1,
       {{"http://a.test/one.xml", "0"}, {"http://b.test/two.xml", "1"}}},
      {"empty lines and runs of separators",
       "\n\r\n\nhttp://a.test/one.xml;1\r\r\n\nhttp://b.test/two.xml;1\n\n",
       1,
       {{"http://a.test/one.xml", "1"}, {"http://b.test/two.xml", "1"}}},
      {"the one character after ';' is the flag",
       "http://a.test/x.xml;0 and more",
       1,
       {{"http://a.test/x.xml", "0"}}},
      {"a line ending in ';' gets an empty flag",
       "http://a.test/x.xml;",
       1,
       {{"http://a.test/x.xml", ""}}},
      {"only the first ';' counts", "http://a.test/x;y.xml;0", 1, {{"http://a.test/x", "y"}}},
      {"a long line with a short address is taken", "ab;1 comment!", 1, {{"ab", "1"}}},
      {"lines of ten characters or fewer are ignored",
       "0123456789\nhttp://a\nhttp://a.test/ok.xml",
       1,
       {{"http://a.test/ok.xml", "1"}}},
      {"twelve lines: the first ten", twelve, 1, ten},
      {"an address too long for its field is not taken",
       longAddress + "\nhttp://a.test/ok.xml;1",
       1,
       {{"http://a.test/ok.xml", "1"}}},
      {"an address of exactly 1023 characters is taken",
       std::string(1023, 'u') + ";0",
       1,
       {{std::string(1023, 'u'), "0"}}},
      {"a NUL byte ends its line, not the list",
       std::string("http://a.test/one.xml\0http://b.test/two.xml;0\0\0", 47),
       1,
       {{"http://a.test/one.xml", "1"}, {"http://b.test/two.xml", "0"}}},
      {"empty file", "", 0, {}},
      {"only short lines", "short\n0123456789\n;1", 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    WriteList(c.file);
    EXPECT_EQ(LoadList(), c.result);
    EXPECT_EQ(Loaded(), c.entries);
    if (c.result == 0) {
      EXPECT_STREQ(feedlist[0].url, "");
    }
  }
}

// A list with bytes but no usable line is kept as feed.bak before the
// default is written over it; an empty or a usable list leaves no backup.
TEST_F(FeedList, UnusableListIsKeptAsBackupBeforeTheDefault) {
  const std::string kBackup = "/ProgramFiles/Settings/NOVTI/feed.bak";
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("http://a.test/one.xml;1\r\n")) utf16 += std::string(1, c) + '\0';
  // The start of a PNG picture: binary, with line ends and NUL bytes.
  const std::string junk("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\xd0\0\0\x02@\x08\x06", 26);
  struct {
    const char *name;
    std::string file;
    bool kept;
  } cases[] = {
      {"saved as UTF-16 by an editor", utf16, true},       {"binary junk", junk, true},
      {"only short lines", "short\n;1\n", true},           {"empty file", "", false},
      {"a usable list", "http://a.test/one.xml;1", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ResetState();
    novti_test::WriteDiskFile(disk.path(), kBackup, "older backup");
    WriteList(c.file);
    rx::TakeLog();
    if (!LoadList()) SaveList();  // as the start-up and the menu's reload do
    std::string journal;
    for (const std::string &line : rx::TakeLog()) journal += line + "\n";
    if (c.kept) {
      EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), kBackup), c.file);
      EXPECT_EQ(ReadList(), DEFAULTFEED);
      EXPECT_NE(journal.find("print: feed list: feed.lst has no usable line, kept as feed.bak"),
                std::string::npos)
          << journal;
    } else {
      EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), kBackup), "older backup");
      EXPECT_EQ(journal.find("feed.bak"), std::string::npos) << journal;
    }
  }
}

TEST_F(FeedList, UnusableListThatCannotBeKeptIsLeftAsItIs) {
  // A folder named feed.bak, with a file in it, cannot be replaced: the
  // list is not renamed, so the default must not be written over it.
  const std::string utf16("h\0t\0t\0p\0:\0/\0/\0a\0.\0t\0e\0s\0t\0", 26);
  novti_test::WriteDiskFile(disk.path(), "/ProgramFiles/Settings/NOVTI/feed.bak/keep", "x");
  WriteList(utf16);
  strcpy(feedlist[0].url, "left over");
  rx::TakeLog();
  if (!LoadList()) SaveList();  // as the start-up and the menu's reload do
  std::string journal;
  for (const std::string &line : rx::TakeLog()) journal += line + "\n";
  EXPECT_EQ(ReadList(), utf16);
  EXPECT_EQ(availablelists, 0);
  EXPECT_STREQ(feedlist[0].url, "");
  EXPECT_NE(journal.find("print: feed list: feed.lst has no usable line and cannot be kept as "
                         "feed.bak, left as it is"),
            std::string::npos)
      << journal;
  EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), "/ProgramFiles/Settings/NOVTI/feed.bak/keep"),
            "x");
}

TEST_F(FeedList, MissingFileLoadsNothingAndSaveWritesTheDefault) {
  // The settings folder exists (the start-up makes it), the list does not.
  novti_test::WriteDiskFile(disk.path(), "/ProgramFiles/Settings/NOVTI/other", "");
  strcpy(feedlist[0].url, "left over");
  EXPECT_EQ(LoadList(), 0);
  EXPECT_EQ(availablelists, 0);
  EXPECT_STREQ(feedlist[0].url, "");

  SaveList();
  EXPECT_EQ(ReadList(), DEFAULTFEED);
  EXPECT_EQ(availablelists, 1);
  EXPECT_STREQ(feedlist[0].url, DEFAULTFEED);
  EXPECT_STREQ(feedlist[0].enabled, "");

  ResetState();
  EXPECT_EQ(LoadList(), 1);
  EXPECT_EQ(Loaded(), (Entries{{DEFAULTFEED, "1"}}));
}

// A feed that a reload switches on starts with the failure count 0; the
// counts of the others stay.
TEST_F(FeedList, AFeedSwitchedOnByAReloadStartsAfresh) {
  WriteList(
      "http://a.test/1.xml;0\nhttp://a.test/2.xml;0\nhttp://a.test/3.xml;1\n"
      "http://a.test/4.xml;0");
  ASSERT_EQ(LoadList(), 1);
  const int32_t before[] = {4, 1, 2, 5};
  for (int i = 0; i < 4; i++) feedlist[i].failures = before[i];
  WriteList(
      "http://a.test/1.xml;1\nhttp://a.test/2.xml;\nhttp://a.test/3.xml;1\n"
      "http://a.test/4.xml;0");
  ASSERT_EQ(LoadList(), 1);
  const int32_t after[] = {0, 0, 2, 5};
  for (int i = 0; i < 4; i++) EXPECT_EQ(feedlist[i].failures, after[i]) << "feed " << i + 1;
}

TEST_F(FeedList, ReloadKeepsCountersAndEmptiesTheEntriesPastTheNewEnd) {
  WriteList("http://a.test/1.xml;1\nhttp://a.test/2.xml;1\nhttp://a.test/3.xml;0");
  ASSERT_EQ(LoadList(), 1);
  feedlist[0].failures = 2;
  feedlist[0].firstItem = 7;
  feedlist[2].failures = 3;
  // A reload with fewer lines keeps the counters of the entries it reads
  // and leaves nothing of the third entry, so the next save writes only
  // the two lines of the file.
  WriteList("http://a.test/9.xml;0\nhttp://a.test/8.xml;1");
  ASSERT_EQ(LoadList(), 1);
  EXPECT_EQ(availablelists, 2);
  EXPECT_EQ(feedlist[0].failures, 2);
  EXPECT_EQ(feedlist[0].firstItem, 7);
  EXPECT_STREQ(feedlist[2].url, "");
  EXPECT_STREQ(feedlist[2].enabled, "");
  EXPECT_EQ(feedlist[2].failures, 0);
  SaveList();
  EXPECT_EQ(ReadList(), "http://a.test/9.xml;0\nhttp://a.test/8.xml;1");

  // An empty file empties them all; the default then stands alone.
  WriteList("");
  ASSERT_EQ(LoadList(), 0);
  for (int i = 0; i < MAXLISTS; i++) EXPECT_STREQ(feedlist[i].url, "") << i;
  SaveList();
  EXPECT_EQ(ReadList(), DEFAULTFEED);
}

TEST_F(FeedList, SaveWritesExactlyTheEntries) {
  // An older, longer file is replaced, not overwritten at its start.
  WriteList(std::string(5000, '#'));
  strcpy(feedlist[0].url, "http://a.test/1.xml");
  strcpy(feedlist[0].enabled, "1");
  strcpy(feedlist[1].url, "http://a.test/2.xml");
  strcpy(feedlist[1].enabled, "0");
  availablelists = 2;
  SaveList();
  EXPECT_EQ(ReadList(), "http://a.test/1.xml;1\nhttp://a.test/2.xml;0");
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            std::vector<std::string>{"feed.lst"})
      << "a temporary file was left";
  EXPECT_EQ(availablelists, 2);

  // All ten entries, and none beyond.
  for (int i = 0; i < MAXLISTS; i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "http://a.test/%d.xml", i);
    strcpy(feedlist[i].enabled, "1");
  }
  SaveList();
  ResetState();
  EXPECT_EQ(LoadList(), 1);
  EXPECT_EQ(availablelists, MAXLISTS);
  EXPECT_STREQ(feedlist[9].url, "http://a.test/9.xml");
}

TEST_F(FeedList, NoSettingsFolderNoList) {
  // The list is neither read from nor written to another folder.
  novti_test::WriteDiskFile(disk.path(), "/feed.lst", "http://a.test/root.xml");
  EXPECT_EQ(LoadList(), 0);
  SaveList();
  EXPECT_EQ(novti_test::ReadDiskFile(disk.path(), "/feed.lst"), "http://a.test/root.xml");
  EXPECT_FALSE(novti_test::DiskFileExists(disk.path(), "/ProgramFiles/Settings/NOVTI"));
}

TEST_F(FeedList, SaveThatCannotWriteLeavesTheListAsItWas) {
  // The disk fills up after a few bytes of the new list.
  WriteList("http://a.test/old.xml;1");
  strcpy(feedlist[0].url, "http://a.test/new.xml");
  strcpy(feedlist[0].enabled, "0");
  {
    novti_test::FullDisk full(8);
    SaveList();
  }
  EXPECT_EQ(ReadList(), "http://a.test/old.xml;1");
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), kSettings),
            std::vector<std::string>{"feed.lst"})
      << "a temporary file was left";

  // Without memory for the text nothing is written either.
  rx::FailAllocations(1);
  SaveList();
  EXPECT_EQ(ReadList(), "http://a.test/old.xml;1");
}

}  // namespace
