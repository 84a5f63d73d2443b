// receiver_disk_test.cpp - the emulated disk: names stay inside the disk
// (no "..", no absolute names, no '/', no symbolic link leading out), the
// file operations, the whole-file save and its lock, a disk booted
// read-only, the open-file limit and the report of leaked files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

class RxDiskTest : public RxTest {};

// Every name that could leave the disk or the current folder.
const char *const kBadNames[] = {
    "", ".", "..", "../outside.txt", "/etc/passwd", "a/b", "/", "ProgramFiles/../../x"};

TEST_F(RxDiskTest, NamesThatCouldLeaveTheDiskAreRefused) {
  // A file one level above the disk, which ".." would reach.
  std::string outside = disk.path() + "/../novti-outside-" + std::to_string(getpid());
  std::ofstream(outside) << "secret";
  for (const char *name : kBadNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(0, TAP_Hdd_Exist(name));
    EXPECT_EQ(nullptr, TAP_Hdd_Fopen(name));
    EXPECT_EQ(0, TAP_Hdd_Create(name, ATTR_NORMAL));
    EXPECT_EQ(0, TAP_Hdd_Create(name, ATTR_FOLDER));
    EXPECT_EQ(0, TAP_Hdd_Delete(name));
    EXPECT_EQ(0, TAP_Hdd_Rename(name, "renamed"));
    EXPECT_EQ(nullptr, TAP_Hdd_FopenRead(name));
    EXPECT_EQ(0, TAP_Hdd_SaveFile(name, "x", 1));
  }
  EXPECT_EQ(0, TAP_Hdd_ChangeDir(".."));  // at the root
  EXPECT_EQ(0, TAP_Hdd_ChangeDir("a/b"));
  EXPECT_EQ(0, TAP_Hdd_ChangeDir("/etc"));
  EXPECT_EQ(0, TAP_Hdd_ChangeDir("."));
  EXPECT_EQ(0, TAP_Hdd_ChangeDir(""));
  // Nothing outside changed and nothing was made outside.
  std::ifstream in(outside);
  std::string content;
  in >> content;
  EXPECT_EQ("secret", content);
  EXPECT_NE(0, access((disk.path() + "/../renamed").c_str(), F_OK));
  unlink(outside.c_str());
  EXPECT_TRUE(Journaled("disk exist refused: \"..\""));
}

TEST_F(RxDiskTest, ASymbolicLinkLeadingOutIsRefused) {
  novti_test::TempDir elsewhere;
  std::ofstream(elsewhere.path() + "/host.txt") << "host file";
  ASSERT_EQ(0, symlink((elsewhere.path() + "/host.txt").c_str(), Host("/link.txt").c_str()));
  ASSERT_EQ(0, symlink(elsewhere.path().c_str(), Host("/linkdir").c_str()));
  ASSERT_EQ(0, symlink((elsewhere.path() + "/missing").c_str(), Host("/dangling").c_str()));
  EXPECT_EQ(0, TAP_Hdd_Exist("link.txt"));
  EXPECT_EQ(nullptr, TAP_Hdd_Fopen("link.txt"));
  EXPECT_EQ(0, TAP_Hdd_Create("link.txt", ATTR_NORMAL));
  EXPECT_EQ(0, TAP_Hdd_ChangeDir("linkdir"));
  EXPECT_EQ(0, TAP_Hdd_Create("dangling", ATTR_NORMAL));  // would create a file outside
  EXPECT_EQ(0, TAP_Hdd_SaveFile("link.txt", "saved", 5));
  EXPECT_EQ(0, TAP_Hdd_SaveFile("dangling", "saved", 5));
  EXPECT_NE(0, access((elsewhere.path() + "/missing").c_str(), F_OK));
  std::ifstream in(elsewhere.path() + "/host.txt");
  std::string content;
  std::getline(in, content);
  EXPECT_EQ("host file", content);
  // A process cannot be started in a folder outside either.
  const char *argv[] = {"true", nullptr};
  EXPECT_EQ(-1, TAP_Proc_Run("/linkdir", argv, 0, 5));
  // A link that stays on the disk is followed.
  WriteFile("/inside.txt", "inside");
  ASSERT_EQ(0, symlink(Host("/inside.txt").c_str(), Host("/good").c_str()));
  TYPE_File *file = TAP_Hdd_Fopen("good");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(6u, TAP_Hdd_Flen(file));
  TAP_Hdd_Fclose(file);
}

// Deleting a link removes the link itself, whether it leads off the disk,
// nowhere, or to a file of the disk; what it leads to stays.
TEST_F(RxDiskTest, DeletingALinkRemovesTheLinkNotItsTarget) {
  novti_test::TempDir elsewhere;
  std::ofstream(elsewhere.path() + "/host.txt") << "host file";
  WriteFile("/inside.txt", "inside");
  struct {
    const char *name;
    std::string target;
    std::string keeps;  // the target that must still be there
  } cases[] = {
      {"out", elsewhere.path() + "/host.txt", elsewhere.path() + "/host.txt"},
      {"outdir", elsewhere.path(), elsewhere.path() + "/host.txt"},
      {"dangling", elsewhere.path() + "/missing", ""},
      {"in", Host("/inside.txt"), Host("/inside.txt")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, symlink(c.target.c_str(), Host(std::string("/") + c.name).c_str()));
    EXPECT_EQ(1, TAP_Hdd_Delete(c.name));
    struct stat st;
    EXPECT_NE(0, lstat(Host(std::string("/") + c.name).c_str(), &st)) << "the link is still there";
    EXPECT_EQ(0, TAP_Hdd_Exist(c.name));
    if (!c.keeps.empty()) {
      EXPECT_EQ(0, access(c.keeps.c_str(), F_OK)) << "its target went too";
    }
  }
}

TEST_F(RxDiskTest, NamesAreRelativeToTheCurrentFolder) {
  WriteFile("/ProgramFiles/Settings/NOVTI/feed.lst", "x");
  EXPECT_EQ(0, TAP_Hdd_Exist("feed.lst"));
  ASSERT_EQ(1, TAP_Hdd_ChangeDir("ProgramFiles"));
  ASSERT_EQ(1, TAP_Hdd_ChangeDir("Settings"));
  ASSERT_EQ(1, TAP_Hdd_ChangeDir("NOVTI"));
  EXPECT_EQ(1, TAP_Hdd_Exist("feed.lst"));
  EXPECT_EQ(0, TAP_Hdd_ChangeDir("feed.lst"));  // not a folder
  ASSERT_EQ(1, TAP_Hdd_ChangeDir(".."));
  EXPECT_EQ(0, TAP_Hdd_Exist("feed.lst"));
  EXPECT_EQ(1, TAP_Hdd_Exist("NOVTI"));
  ASSERT_EQ(1, TAP_Hdd_ChangeDir("/"));
  EXPECT_EQ(1, TAP_Hdd_Exist("ProgramFiles"));
  EXPECT_EQ(disk.path() + "/ProgramFiles", rx::HostPath("/ProgramFiles"));
  EXPECT_EQ(disk.path(), rx::HostPath("/"));
  EXPECT_EQ(disk.path() + "/a", rx::HostPath("/../../a"));  // never above the disk
}

TEST_F(RxDiskTest, FilesAndFolders) {
  EXPECT_EQ(1, TAP_Hdd_Create("dir", ATTR_FOLDER));
  EXPECT_EQ(1, TAP_Hdd_Create("dir", ATTR_FOLDER));  // already there
  EXPECT_EQ(1, TAP_Hdd_Create("a.txt", ATTR_NORMAL));
  EXPECT_EQ(0, TAP_Hdd_Create("dir", ATTR_NORMAL));  // a folder is no file
  EXPECT_EQ(0, TAP_Hdd_Create("x", 0x12));
  EXPECT_EQ(nullptr, TAP_Hdd_Fopen("missing.txt"));
  EXPECT_EQ(nullptr, TAP_Hdd_Fopen("dir"));
  TYPE_File *file = TAP_Hdd_Fopen("a.txt");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(0u, TAP_Hdd_Flen(file));
  EXPECT_EQ(3u, TAP_Hdd_Fwrite("abcdefghij", 3, 3, file));  // whole blocks
  EXPECT_EQ(9u, TAP_Hdd_Flen(file));
  TAP_Hdd_Fclose(file);
  EXPECT_EQ("abcdefghi", ReadFile("/a.txt"));

  file = TAP_Hdd_Fopen("a.txt");  // read and write at the start
  char buf[16] = {0};
  EXPECT_EQ(2u, TAP_Hdd_Fread(buf, 4, 3, file));  // 9 bytes: two whole blocks of 4
  EXPECT_EQ(std::string("abcdefghi"), std::string(buf));
  TAP_Hdd_Fclose(file);

  EXPECT_EQ(1, TAP_Hdd_Create("a.txt", ATTR_NORMAL));  // made empty again
  EXPECT_EQ("", ReadFile("/a.txt"));

  WriteFile("/new.txt", "new");
  WriteFile("/old.txt", "old");
  EXPECT_EQ(1, TAP_Hdd_Rename("new.txt", "old.txt"));  // replaces in one step
  EXPECT_EQ("new", ReadFile("/old.txt"));
  EXPECT_FALSE(FileExists("/new.txt"));
  EXPECT_EQ(0, TAP_Hdd_Rename("new.txt", "other.txt"));

  WriteFile("/dir/inner.txt", "x");
  EXPECT_EQ(0, TAP_Hdd_Delete("dir"));  // not empty
  ASSERT_EQ(1, TAP_Hdd_ChangeDir("dir"));
  EXPECT_EQ(1, TAP_Hdd_Delete("inner.txt"));
  ASSERT_EQ(1, TAP_Hdd_ChangeDir(".."));
  EXPECT_EQ(1, TAP_Hdd_Delete("dir"));
  EXPECT_FALSE(FileExists("/dir"));
  EXPECT_EQ(0, TAP_Hdd_Delete("dir"));
}

// The whole-file save: the file holds exactly the new bytes and keeps its
// mode; what is not a plain file or may not be written is never replaced;
// nothing temporary is left either way. A read-only open reads a file
// that may not be written, and its handle writes nothing.
TEST_F(RxDiskTest, TheWholeFileSave) {
  WriteFile("/kept.txt", std::string(5000, '#'), 0640);
  EXPECT_EQ(1, TAP_Hdd_SaveFile("kept.txt", "new", 3));
  EXPECT_EQ("new", ReadFile("/kept.txt"));
  struct stat st;
  ASSERT_EQ(0, stat(Host("/kept.txt").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  EXPECT_EQ(1, TAP_Hdd_SaveFile("fresh.txt", "", 0));
  EXPECT_EQ("", ReadFile("/fresh.txt"));

  WriteFile("/readonly.txt", "old", 0444);
  ASSERT_EQ(0, mkdir(Host("/folder.txt").c_str(), 0755));
  ASSERT_EQ(0, mkfifo(Host("/pipe.txt").c_str(), 0644));
  for (const char *name : {"readonly.txt", "folder.txt", "pipe.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(0, TAP_Hdd_SaveFile(name, "new", 3));
  }
  EXPECT_EQ("old", ReadFile("/readonly.txt"));
  EXPECT_TRUE(Logged("disk save \"/readonly.txt\" refused: the file may not be written"));
  EXPECT_TRUE(Logged("disk save \"/folder.txt\" refused: it is not a plain file"));
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), "/"),
            (std::vector<std::string>{"ProgramFiles", "folder.txt", "fresh.txt", "kept.txt",
                                      "pipe.txt", "readonly.txt"}));

  TYPE_File *file = TAP_Hdd_FopenRead("readonly.txt");
  ASSERT_NE(nullptr, file);
  char buf[4] = {0};
  EXPECT_EQ(3u, TAP_Hdd_Fread(buf, 1, 3, file));
  EXPECT_STREQ("old", buf);
  EXPECT_EQ(0u, TAP_Hdd_Fwrite("xyz", 1, 3, file));
  TAP_Hdd_Fclose(file);
  EXPECT_EQ(nullptr, TAP_Hdd_FopenRead("folder.txt"));
  EXPECT_EQ(nullptr, TAP_Hdd_FopenRead("pipe.txt"));
  EXPECT_EQ("old", ReadFile("/readonly.txt"));
}

// The save renames under its folder's lock: while another program holds
// it, the save waits a few seconds and then gives up, leaving the file as
// it was.
TEST_F(RxDiskTest, ASaveWaitsForItsFoldersLock) {
  WriteFile("/kept.txt", "old");
  {
    novti_test::LockHolder other(disk.path());
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(0, TAP_Hdd_SaveFile("kept.txt", "new", 3));
  }
  EXPECT_EQ("old", ReadFile("/kept.txt"));
  EXPECT_TRUE(Logged("refused: its folder is locked by another program"));
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), "/"),
            (std::vector<std::string>{"ProgramFiles", "kept.txt"}));
  EXPECT_EQ(1, TAP_Hdd_SaveFile("kept.txt", "new", 3));
  EXPECT_EQ("new", ReadFile("/kept.txt"));
}

// A disk booted read-only is only read: nothing is made, changed or
// removed on it, not even the disk folder.
TEST_F(RxDiskTest, AReadOnlyDiskIsOnlyRead) {
  WriteFile("/a.txt", "old");
  std::string missing = disk.path() + "/not-made";
  for (const std::string &folder : {disk.path(), missing}) {
    config.disk = folder;
    config.readOnlyDisk = true;
    rx::Boot(config);
    TYPE_File *file = TAP_Hdd_Fopen("a.txt");
    if (folder == disk.path()) {
      ASSERT_NE(nullptr, file);
      EXPECT_EQ(0u, TAP_Hdd_Fwrite("new", 1, 3, file));
      TAP_Hdd_Fclose(file);
    }
    EXPECT_EQ(0, TAP_Hdd_SaveFile("a.txt", "new", 3));
    EXPECT_EQ(0, TAP_Hdd_Create("b.txt", ATTR_NORMAL));
    EXPECT_EQ(0, TAP_Hdd_Create("dir", ATTR_FOLDER));
    EXPECT_EQ(0, TAP_Hdd_Rename("a.txt", "c.txt"));
    EXPECT_EQ(0, TAP_Hdd_Delete("a.txt"));
  }
  EXPECT_EQ(novti_test::DiskFolderNames(disk.path(), "/"),
            (std::vector<std::string>{"ProgramFiles", "a.txt"}));
  EXPECT_NE(0, access(missing.c_str(), F_OK));
  EXPECT_EQ("old", ReadFile("/a.txt"));
}

TEST_F(RxDiskTest, AtMostEightFilesAreOpenAndLeakedOnesAreReported) {
  rxtest::fakeMain = [] {
    TYPE_File *files[9];
    for (int i = 0; i < 9; i++) {
      std::string name = "f" + std::to_string(i);
      TAP_Hdd_Create(name.c_str(), ATTR_NORMAL);
      files[i] = TAP_Hdd_Fopen(name.c_str());
    }
    EXPECT_EQ(nullptr, files[8]);
    for (int i = 1; i < 8; i++) TAP_Hdd_Fclose(files[i]);
    TYPE_File *again = TAP_Hdd_Fopen("f8");  // room again
    EXPECT_NE(nullptr, again);
    TAP_Hdd_Fclose(again);
    TAP_Exit();  // f0 stays open
    return 1;
  };
  ASSERT_TRUE(Load());
  EXPECT_TRUE(rx::TapEnded());
  EXPECT_TRUE(Logged("TAP ended"));
  EXPECT_TRUE(Logged("leak: file /f0 still open"));
  EXPECT_FALSE(Logged("/f1 still open"));
  EXPECT_TRUE(Journaled("too many open files"));
}

TEST_F(RxDiskTest, ClosingAnUnknownHandleIsHarmless) {
  TAP_Hdd_Fclose(nullptr);
  EXPECT_EQ(0u, TAP_Hdd_Flen(nullptr));
  EXPECT_EQ(0u, TAP_Hdd_Fread(nullptr, 1, 1, nullptr));
}

TEST_F(RxDiskTest, BootCreatesTheDiskAndInstallsWgetWhenMissing) {
  novti_test::TempDir parent;
  rx::Config c;
  c.disk = parent.path() + "/new/disk";
  c.installTap = false;
  c.installWget = true;
  rx::Boot(c);
  std::string wget = novti_test::ReadDiskFile(c.disk, "/ProgramFiles/wget");
  // The host's GNU wget itself, byte for byte, found on PATH.
  std::string hostWget = rx::FindOnPath("wget");
  ASSERT_FALSE(hostWget.empty());
  std::ifstream in(hostWget, std::ios::binary);
  std::string host((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(host.size(), 0u);
  EXPECT_TRUE(wget == host) << "the disk's wget is not the host's";
  struct stat st;
  ASSERT_EQ(0, stat((c.disk + "/ProgramFiles/wget").c_str(), &st));
  EXPECT_EQ(0644u, st.st_mode & 0777);
  // Made executable, it runs the host's GNU wget with its arguments.
  ASSERT_EQ(0, chmod((c.disk + "/ProgramFiles/wget").c_str(), 0555));
  const char *version[] = {"wget", "--version", nullptr};
  EXPECT_EQ(0, TAP_Proc_Run("/ProgramFiles", version, 0, 10));
  const char *bad[] = {"wget", "--no-such-option-of-wget", nullptr};
  EXPECT_EQ(2, TAP_Proc_Run("/ProgramFiles", bad, 0, 10));

  // A disk's own files stay as they are.
  novti_test::WriteDiskFile(c.disk, "/ProgramFiles/wget", "mine");
  rx::Boot(c);
  EXPECT_EQ("mine", novti_test::ReadDiskFile(c.disk, "/ProgramFiles/wget"));

  // Without wget nothing is installed.
  c.disk = parent.path() + "/other";
  c.installWget = false;
  rx::Boot(c);
  EXPECT_FALSE(novti_test::DiskFileExists(c.disk, "/ProgramFiles/wget"));
  EXPECT_TRUE(novti_test::DiskFileExists(c.disk, "/ProgramFiles"));
}

}  // namespace
