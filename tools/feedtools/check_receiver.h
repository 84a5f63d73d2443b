// check_receiver.h - what the two feed tools (novti-feedcheck and
// novti-feeds) share for a check of a feed: the emulated receiver they run
// the application's feed code on, booted with wget on a temporary disk of
// its own, and the plain words for a download that failed.
#pragma once

#include <string>

namespace feed_tools {

// The check's receiver: while it runs, the application's state is at its
// start values, the search symbol off, and a download goes to its disk.
class CheckReceiver {
 public:
  CheckReceiver() = default;
  CheckReceiver(const CheckReceiver &) = delete;
  CheckReceiver &operator=(const CheckReceiver &) = delete;

  // Boots it on a new folder "<name>-XXXXXX" under the temporary folder;
  // true at once when it runs already. False, and *why, when the folder
  // cannot be made (nothing runs then) or wget cannot be made executable
  // (the receiver runs, but a download will fail).
  bool Start(const std::string &name, std::string *why);
  // Shuts the receiver down and removes its disk; nothing when none runs.
  // Called by the tool before it ends (not left to a destructor at exit,
  // when the receiver's own statics may be gone).
  void End();
  bool Running() const { return !disk_.empty(); }

 private:
  std::string disk_;
};

// Whether RSStoArray's outcome `outcome` (LastDownload) is a download that
// failed, and then *why in the receiver's plain words ("404 Not Found",
// "host not found", "download larger than 4 MiB"). False for an outcome
// whose download arrived, where the parse says why.
bool DownloadFailed(int outcome, std::string *why);

}  // namespace feed_tools
