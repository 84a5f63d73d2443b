// list.cpp - feed.lst of a receiver's disk, read and written by the
// application's own LoadList and SaveList on an emulated receiver booted on
// that disk (nothing installed on it, nothing else touched).
//
// A reading session boots the disk read-only, so that nothing the TAP's
// LoadList would do to a list it cannot use (keep it as feed.bak) happens
// on a disk that is only looked at. Before the TAP's code reads the list,
// the tool looks at the path itself, so that it can say why a list that
// is there cannot be read instead of showing an empty one.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tools/feedlist/feeds_tool.h"

namespace feeds_tool {
namespace {

// The settings folder's steps below the disk, and the list in it.
const char *const kSteps[] = {"ProgramFiles", "Settings", "NOVTI", FEEDLISTFILE};
constexpr int kFolderSteps = 3;

// BootOn - an emulated receiver on the user's disk, with the application's
// state at its start values; `readOnly`: one that never changes the disk.
void BootOn(const std::string &disk, bool readOnly) {
  EndChecks();
  rx::Config config;
  config.disk = disk;
  config.installTap = false;
  config.installWget = false;
  config.manualClock = true;
  config.readOnlyDisk = readOnly;
  rx::Boot(config);
  ResetState();
}

// RealPath - the path with every link resolved; empty when it cannot be.
std::string RealPath(const std::string &path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : "";
}

// LinkProblem - why the receiver would not follow a link on the disk
// (one that leads to nothing or off the disk); empty when it would.
std::string LinkProblem(const std::string &disk, const std::string &path) {
  std::string target = RealPath(path), root = RealPath(disk);
  if (target.empty()) return path + ": a symbolic link that leads to nothing";
  if (target != root && target.compare(0, root.size() + 1, root + "/") != 0)
    return path + ": a symbolic link that leads off the disk, which the receiver does not follow";
  return "";
}

// Steps - how far the path of the list exists: the number of its steps
// that are there (4: the list too), or -1 and `why` when a step that is
// there cannot be used.
int Steps(const std::string &disk, std::string *why) {
  std::string path = disk;
  for (int i = 0; i <= kFolderSteps; i++) {
    path += std::string("/") + kSteps[i];
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return i;
      *why = path + ": " + strerror(errno);
      return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      *why = LinkProblem(disk, path);
      if (!why->empty()) return -1;
      if (stat(path.c_str(), &st) != 0) {
        *why = path + ": " + strerror(errno);
        return -1;
      }
    }
    if (i < kFolderSteps && !S_ISDIR(st.st_mode)) {
      *why = path + ": not a folder";
      return -1;
    }
    if (i == kFolderSteps && !S_ISREG(st.st_mode)) {
      *why = path + ": not a plain file; it is left as it is";
      return -1;
    }
  }
  return kFolderSteps + 1;
}

}  // namespace

std::string SettingsFolder(const std::string &disk) {
  return disk + SETTINGSDIR;
}

std::string ListFile(const std::string &disk) {
  return SettingsFolder(disk) + "/" FEEDLISTFILE;
}

std::string DiskProblem(const std::string &disk) {
  struct stat st;
  if (stat(disk.c_str(), &st) != 0) return disk + ": no such disk folder";
  if (!S_ISDIR(st.st_mode)) return disk + ": not a folder, so not a receiver's disk";
  return "";
}

bool ReadList(const std::string &disk, std::vector<Entry> *entries, std::string *why) {
  entries->clear();
  int steps = Steps(disk, why);
  if (steps < 0) return false;
  if (steps <= kFolderSteps) return true;  // no list yet: an empty one
  std::string list = ListFile(disk);
  if (access(list.c_str(), R_OK) != 0) {
    *why = list + ": cannot be read (" + strerror(errno) + "); it is left as it is";
    return false;
  }
  struct stat st;
  bool bytes = stat(list.c_str(), &st) == 0 && st.st_size > 0;
  BootOn(disk, true);
  LoadList();
  for (int32_t i = 0; i < availablelists; i++)
    entries->push_back({feedlist[i].url, feedlist[i].enabled});
  rx::Shutdown();
  if (entries->empty() && bytes) {
    // The TAP would keep it as feed.bak and start with its default feed.
    *why = list + ": holds no usable line (each is an address, \";\" and 1 or 0)";
    return false;
  }
  return true;
}

std::string WriteProblem(const std::string &disk) {
  std::string why;
  int steps = Steps(disk, &why);
  if (steps < 0) return why;
  // The deepest folder that is there gets what is missing, or the list.
  std::string path = disk;
  for (int i = 0; i < steps && i < kFolderSteps; i++) path += std::string("/") + kSteps[i];
  if (access(path.c_str(), W_OK) != 0)
    return path + ": cannot be written (" + strerror(errno) + ")";
  std::string list = ListFile(disk);
  struct stat st;
  if (steps > kFolderSteps && stat(list.c_str(), &st) == 0 &&
      ((st.st_mode & 0222) == 0 || access(list.c_str(), W_OK) != 0))
    return list + ": may not be written, so it is read but never changed";
  return "";
}

bool MakeSettingsFolder(const std::string &disk, std::string *why) {
  std::string path = disk;
  for (int i = 0; i < kFolderSteps; i++) {
    path += std::string("/") + kSteps[i];
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      *why = path + ": cannot be made (" + strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

std::string DefaultFeed() {
  return DEFAULTFEED;
}

bool SaveEntries(const std::string &disk, const std::vector<Entry> &entries, std::string *why) {
  BootOn(disk, false);
  memset(feedlist, 0, sizeof feedlist);
  for (size_t i = 0; i < entries.size() && i < MAXLISTS; i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "%s", entries[i].url.c_str());
    snprintf(feedlist[i].enabled, sizeof feedlist[i].enabled, "%s", entries[i].enabled.c_str());
  }
  availablelists = static_cast<int32_t>(entries.size());
  SaveList();
  // The platform's save says why it refused or failed.
  std::string said;
  for (const rx::LogRecord &record : rx::TakeLogRecords())
    if (record.kind == rx::LogKind::kDisk && record.Field("operation") == "save" &&
        !record.Field("refused").empty())
      said = record.Field("refused");
  rx::Shutdown();
  // A save that failed leaves the old file: read back what is there.
  std::vector<Entry> back;
  std::string unread;
  bool same = ReadList(disk, &back, &unread);
  if (same && entries.empty()) same = back.size() == 1 && back[0].url == DEFAULTFEED;
  if (same && !entries.empty()) {
    same = back.size() == entries.size();
    for (size_t i = 0; same && i < back.size(); i++)
      same = back[i].url == entries[i].url && back[i].enabled == entries[i].enabled;
  }
  if (!same)
    *why = ListFile(disk) + ": cannot be written" + (said.empty() ? "" : " (" + said + ")");
  return same;
}

}  // namespace feeds_tool
