// list.cpp - feed.lst of a receiver's disk, read and written by the
// application's own LoadList and SaveList on an emulated receiver booted on
// that disk (nothing installed on it, nothing else touched).
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/state.h"
#include "feeds/feeds.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "tools/feeds/feeds_tool.h"

namespace feeds_tool {
namespace {

std::string SettingsFolder(const std::string &disk) {
  return disk + SETTINGSDIR;
}

// BootOn - an emulated receiver on the user's disk, with the application's
// state at its start values.
void BootOn(const std::string &disk) {
  EndChecks();
  rx::Config config;
  config.disk = disk;
  config.installTap = false;
  config.installWget = false;
  config.manualClock = true;
  rx::Boot(config);
  ResetState();
}

}  // namespace

std::string DiskProblem(const std::string &disk) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(disk, ec)) return disk + ": no such folder";
  std::string settings = SettingsFolder(disk);
  if (!fs::is_directory(settings, ec))
    return disk +
           ": no settings folder ProgramFiles/Settings/NOVTI (start the receiver on it once)";
  std::string list = settings + "/" FEEDLISTFILE;
  if (fs::exists(list, ec) && access(list.c_str(), R_OK) != 0) return list + ": cannot be read";
  if (access(settings.c_str(), W_OK) != 0) return settings + ": cannot be written";
  return "";
}

std::vector<Entry> LoadEntries(const std::string &disk) {
  BootOn(disk);
  std::vector<Entry> entries;
  LoadList();
  for (int32_t i = 0; i < availablelists; i++)
    entries.push_back({feedlist[i].url, feedlist[i].enabled});
  rx::Shutdown();
  return entries;
}

bool SaveEntries(const std::string &disk, const std::vector<Entry> &entries) {
  BootOn(disk);
  memset(feedlist, 0, sizeof feedlist);
  for (size_t i = 0; i < entries.size() && i < MAXLISTS; i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "%s", entries[i].url.c_str());
    snprintf(feedlist[i].enabled, sizeof feedlist[i].enabled, "%s", entries[i].enabled.c_str());
  }
  availablelists = static_cast<int32_t>(entries.size());
  SaveList();
  rx::Shutdown();
  // A save that failed leaves the old file: read back what is there.
  std::vector<Entry> back = LoadEntries(disk);
  if (entries.empty()) return back.size() == 1 && back[0].url == DEFAULTFEED;
  if (back.size() != entries.size()) return false;
  for (size_t i = 0; i < back.size(); i++)
    if (back[i].url != entries[i].url || back[i].enabled != entries[i].enabled) return false;
  return true;
}

}  // namespace feeds_tool
