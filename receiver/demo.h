// demo.h - the demo receiver's sample news: four feeds written for the
// project (RSS 2.0 and RSS 1.0/RDF, English and German, UTF-8 and ISO 8859-1)
// that the receiver serves itself on loopback, and the demo disk whose feed
// list points at them.
//
// Its files, one job each: demo_news.cpp the sample content and its feed
// documents, demo_server.cpp the feed server, demo.cpp the demo disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace rx::demo {

// One sample feed as the feed list names it: the file part of its address
// ("world.rss") and its channel title.
struct FeedInfo {
  std::string file;
  std::string title;
  bool latin1 = false;  // sent in ISO 8859-1 (else UTF-8)
  bool rdf = false;     // RSS 1.0 / RDF (else RSS 2.0)
  int ttl = 0;          // minutes announced in <ttl>; 0: none
  int window = 0;       // items in the feed at any one time
  int pool = 0;         // items that rotate through the window
};

std::vector<FeedInfo> Feeds();

// The sample feed `file` (one of Feeds() or the demo site's own feed); false
// for an unknown file.
bool FindFeedInfo(const std::string &file, FeedInfo *info);

// The demo site's page (/site/), which announces the site's own feed.
const char *SitePage();

// The document of feed `file` as it reads `minute` minutes after the server
// started: each minute one item of the pool becomes the newest and the oldest
// drops out, so an update search finds one new item per feed and minute.
// `base` is the server's address ("http://127.0.0.1:PORT"), used for links.
// Empty for an unknown file.
std::string FeedText(const std::string &file, int64_t minute, const std::string &base,
                     int64_t startSeconds = 0);

// Serves the sample feeds at /feeds/<file> on 127.0.0.1, on a free port.
class FeedServer {
 public:
  FeedServer();
  ~FeedServer();
  FeedServer(const FeedServer &) = delete;
  FeedServer &operator=(const FeedServer &) = delete;

  bool Start(std::string *error);  // binds and serves on a thread of its own
  void Stop();
  int Port() const { return port_; }
  std::string Url(const std::string &file) const;
  // Minutes since the start by default; tests set their own clock.
  void SetMinuteClock(std::function<int64_t()> clock) { minuteClock_ = std::move(clock); }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listenDone_{false};
  int port_ = 0;
  int64_t startSeconds_ = 0;
  std::function<int64_t()> minuteClock_;
};

// The demo's options, named as in the application's option table
// (settings/settings.h), in NOVTI.ini's byte order: the usual options, but
// items stay four seconds and the update search runs every minute, so a
// visitor soon sees the badge. The receiver does not read that table: it
// knows the TAP only through its entry points and its disk, and the live
// receiver does not link the application. The test
// DemoOptionsTest.OptionsFollowTheOptionTable, which links both, checks these
// names, their places and their ranges against the table.
struct DemoOption {
  const char *name;
  int value;
};
std::vector<DemoOption> DemoOptionValues();

// The bytes of the demo's NOVTI.ini, from DemoOptionValues.
std::string DemoOptions();

// Prepares `disk` (a host folder) for the demo: writes feed.lst with the
// four feeds of the server on `port` and NOVTI.ini when it is missing. A
// feed list that is there already is read by the feed list tool
// `listTool` (novti-feeds, which reads it as the TAP does), and the on/off
// flags of the sample feeds it names stay; without the tool, or when the
// tool cannot read the list, every sample feed is on.
bool PrepareDisk(const std::string &disk, int port, const std::string &listTool,
                 std::string *error);

// A new, empty folder for a demo disk under the system's temporary folder.
std::string MakeTempDisk(std::string *error);

// Removes the demo disk that the receiver made, however the receiver ends:
// at once when the object goes (the end after a signal, a start that
// failed), and otherwise from a small helper process that waits for the
// receiver to be gone (a second signal ends it at once, with no time to
// tidy up). The helper is a fork: make the object before any thread starts.
class DiskRemover {
 public:
  explicit DiskRemover(std::string folder);
  ~DiskRemover();
  DiskRemover(const DiskRemover &) = delete;
  DiskRemover &operator=(const DiskRemover &) = delete;

 private:
  std::string folder_;
  int helper_ = -1;  // the helper's process id
  int pipe_ = -1;    // its end closes when the receiver is gone
};

}  // namespace rx::demo
