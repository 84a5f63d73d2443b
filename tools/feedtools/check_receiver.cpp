// check_receiver.cpp - the feed tools' check receiver and the words for a
// failed download (see check_receiver.h).
#include "tools/feedtools/check_receiver.h"

#include <filesystem>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"

namespace feed_tools {

bool CheckReceiver::Start(const std::string &name, std::string *why) {
  if (Running()) return true;
  std::string disk;
  if (!rx::MakeTempFolder(name, &disk)) {
    *why = "cannot make a temporary folder from " + disk;
    return false;
  }
  disk_ = disk;
  bool wget = rx::BootWithWget(disk_);
  ResetState();
  searchsymbol = 0;
  if (!wget) *why = "the receiver's wget cannot be made executable";
  return wget;
}

void CheckReceiver::End() {
  if (!Running()) return;
  rx::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(disk_, ignored);
  disk_.clear();
}

bool DownloadFailed(int outcome, std::string *why) {
  switch (outcome) {
    case DOWNLOAD_FAILED:
    case DOWNLOAD_ADDRESS:
      // The server's answer ("404 Not Found"), "host not found",
      // "connection refused", "no answer in 5 s".
      *why = rx::LastFeedRecord().result;
      return true;
    case DOWNLOAD_UNREADABLE:
      *why = "download could not be read";
      return true;
    case DOWNLOAD_TOOLARGE:
      *why = "download larger than 4 MiB";
      return true;
    default:
      return false;
  }
}

}  // namespace feed_tools
