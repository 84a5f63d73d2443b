// faults_support.h - what the fault tests share: disk paths and records, a
// feed builder, a server whose body never ends, and a guard that makes a
// disk folder read-only for this process even when it runs as root, and one
// that makes the process the user nobody.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/builders.h"

// NOVTI_ASAN: defined in a build with the address sanitizer, whose own heap
// takes the place of the C heap that some checks measure.
#if defined(__SANITIZE_ADDRESS__)
#define NOVTI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOVTI_ASAN 1
#endif
#endif

namespace faults {

using novti_test::kFeedList;
using novti_test::kOptions;
using novti_test::OptionsRecord;
inline const std::string kWget = "/ProgramFiles/wget";
inline const std::string kDownload = "/ProgramFiles/novti.dl";

// Options: autostart on or off, the rest at their defaults but the interval
// of 1 minute (updateduration 0) and timeout 2 (wget gets 3 s).
std::string Options(bool autostart);

// An RSS 2.0 feed with a channel description and one item per title; each
// item's text is "About " and its title.
std::string Rss(const std::string &channel, const std::vector<std::string> &titles);

// The journal lines (all record kinds) that contain `part`.
std::vector<std::string> JournalWith(const std::string &part);

// Every file under a host folder with its bytes, "name=bytes" in name
// order: a picture of the tree to compare before and after.
std::string TreePicture(const std::string &hostFolder);

// An HTTP server on 127.0.0.1 that answers every request with a feed start
// and then an endless body of 'x' at full speed, until the client closes
// the connection. Bounded: it stops a connection after `capBytes` or 60 s.
class EndlessServer {
 public:
  explicit EndlessServer(uint64_t capBytes = 256ull * 1024 * 1024);
  ~EndlessServer();
  EndlessServer(const EndlessServer &) = delete;
  EndlessServer &operator=(const EndlessServer &) = delete;
  std::string Url(const std::string &path) const;
  uint64_t BytesSent() const { return sent_; }
  int Connections() const { return connections_; }

 private:
  void Serve();
  int listener_ = -1;
  int port_ = 0;
  uint64_t cap_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sent_{0};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Makes the host folder `root` and everything under it read-only for this
// process while the guard lives (folders 0555, files without write bits).
// As root, file modes do not stop writes, so the guard also hands the tree
// to the user "nobody" and takes that user's identity, real and effective
// (setresuid/setresgid, which the C library applies to every thread of the
// process, and which the programs the receiver starts inherit), keeping
// root as the saved id to return to on destruction.
class ReadOnlyTree {
 public:
  explicit ReadOnlyTree(const std::string &root);
  ~ReadOnlyTree();
  ReadOnlyTree(const ReadOnlyTree &) = delete;
  ReadOnlyTree &operator=(const ReadOnlyTree &) = delete;
  // The disk folder `disk` as a whole must be reachable by that user: call
  // before the guard is made, with the disk's host folder.
  static void ShareWithNobody(const std::string &disk);
  bool Active() const { return active_; }

 private:
  std::string root_;
  std::vector<std::pair<std::string, mode_t>> modes_;
  bool switched_ = false;
  bool active_ = false;
};

// While the guard lives, this process (every thread, and the programs it
// starts) is the user nobody, when it runs as root; otherwise it stays who
// it is, for whom file modes hold already. Call ReadOnlyTree::
// ShareWithNobody first for a disk that user must reach.
class AsNobody {
 public:
  AsNobody();
  ~AsNobody();
  AsNobody(const AsNobody &) = delete;
  AsNobody &operator=(const AsNobody &) = delete;

 private:
  bool switched_ = false;
};

}  // namespace faults
