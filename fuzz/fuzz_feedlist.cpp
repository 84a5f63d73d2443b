// fuzz_feedlist.cpp - LoadList on any feed.lst, then SaveList.
//
// The input is written to the disk as /ProgramFiles/Settings/NOVTI/feed.lst.
// After the load, every entry must hold its ends and no separator; after the
// save, the file must hold exactly the entries as SaveList writes them, with
// nothing of the longer input left behind its end. A list with bytes but no
// usable line must first be kept, byte for byte, as feed.bak.
#include <cstring>
#include <string>

#include "feeds/feeds.h"
#include "fuzz/fuzz_support.h"
#include "receiver/receiver.h"
#include "state/state.h"

using namespace novti_fuzz;

static const char kListFile[] = "/ProgramFiles/Settings/NOVTI/feed.lst";
static const char kBackupFile[] = "/ProgramFiles/Settings/NOVTI/feed.bak";
static const uint8_t kOlderBackup[] = {'o', 'l', 'd'};

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  memset(feedlist, 0, sizeof feedlist);
  availablelists = 0;
  WriteDiskFile(kListFile, data, size);
  WriteDiskFile(kBackupFile, kOlderBackup, sizeof kOlderBackup);
  uint64_t heap = rx::HeapInUse();

  int result = LoadList();
  CheckHeap(heap, "LoadList left memory behind");

  if (result != (availablelists > 0 ? 1 : 0)) Fail("LoadList's result does not match the count");
  if (availablelists < 0 || availablelists > MAXLISTS) Fail("availablelists out of range");
  if (result == 0 && feedlist[0].url[0] != 0) Fail("an empty list kept a first address");
  std::string backup = ReadDiskFile(kBackupFile);
  if (result == 0 && size > 0 && backup != std::string(reinterpret_cast<const char *>(data), size))
    Fail("an unusable list was not kept as feed.bak");
  if ((result == 1 || size == 0) && backup != "old") Fail("feed.bak changed for a usable list");
  for (int i = 0; i < MAXLISTS; i++) {
    const FeedListEntry &entry = feedlist[i];
    if (!Terminated(entry.url, sizeof entry.url)) Fail("an address lacks its end");
    if (!Terminated(entry.enabled, sizeof entry.enabled)) Fail("a flag lacks its end");
    if (i < availablelists && strpbrk(entry.url, "\r\n;") != nullptr)
      Fail("an address holds a line break or ';'", entry.url);
    if (i < availablelists && strlen(entry.enabled) > 1) Fail("a flag of more than one character");
  }

  // A list whose first address is empty (no line read, or a line that
  // begins with ";") is saved as the default address alone.
  bool firstEmpty = feedlist[0].url[0] == 0;
  SaveList();
  CheckHeap(heap, "SaveList left memory behind");
  std::string expected;
  if (feedlist[0].url[0] == 0) Fail("SaveList left the first address empty");
  if (firstEmpty) {
    if (availablelists != 1) Fail("the default list does not count one entry");
    expected = feedlist[0].url;
  } else {
    for (int i = 0; i < MAXLISTS && feedlist[i].url[0] != 0; i++) {
      if (i > 0) expected += "\n";
      expected += std::string(feedlist[i].url) + ";" + feedlist[i].enabled;
    }
  }
  std::string written = ReadDiskFile(kListFile);
  if (written != expected) {
    Fail("feed.lst does not hold exactly what SaveList wrote",
         std::to_string(written.size()) + " bytes instead of " + std::to_string(expected.size()));
  }
  EndRun();
  return 0;
}
