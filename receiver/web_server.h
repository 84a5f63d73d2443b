// web_server.h - the live receiver's web page server: one page, its style
// and script, the screen as PNG, a Server-Sent Events stream (frame numbers,
// journal records, receiver status, feed reports, changes of the feed list)
// and the requests of the page's buttons.
//
// The server never touches the receiver directly: the live mode hands it the
// frames and log records (Publish*) and gives it the actions that its
// requests may take. Every request value is checked against a short list of
// known values; anything else is answered with 400 and does nothing.
//
// Its files, one job each:
//   web_server.cpp           the server: its checks of every request (host,
//                            origin, action header, body), its route table,
//                            the page's files and the buttons' routes
//   web_gate.cpp             the gate that reads each request before a worker
//   web_events.cpp           what the live mode publishes, and the routes
//                            that hand it out: screen, status, event stream
//   web_feedlist_routes.cpp  the Feeds panel's routes (/feeds...)
//   web_feedlist.cpp         the runs of novti-feeds behind them
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "receiver/receiver.h"
#include "receiver/web_feedlist.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace rx::web {

class GatedServer;  // the HTTP server behind the gate for request heads

// What the page's requests do; the live mode wires them to rx::Post*.
struct Actions {
  std::function<void(uint32_t code)> key;
  std::function<void(uint32_t subCommand)> launcher;
  std::function<void(uint32_t state, uint32_t subState)> state;
  std::function<void(int lang)> reload;  // LAN_English or LAN_German
  // The Feeds panel has saved the disk's feed list: the TAP is to work
  // with the new one. `added`: the feeds switched on that the change added
  // (by Add or Import), in list order; the ticker is to show the first.
  std::function<void(const std::vector<std::string> &added)> listChanged;
  // The texts on screen at the last sync, one JSON object each (as the
  // script command `texts` prints them).
  std::function<std::vector<std::string>()> texts;
};

class WebServer {
 public:
  // `keys`: the remote-control keys the page may press, by name.
  WebServer(Actions actions, std::vector<std::pair<std::string, uint32_t>> keys);
  ~WebServer();
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Binds to host:port (port 0: a free one); false and `error` on failure.
  bool Bind(const std::string &host, int port, std::string *error);
  int Port() const { return port_; }
  void Run();   // serves until Stop()
  void Stop();  // from any thread; ends every open stream

  // Fed by the live mode. A frame is 720 x 576 ARGB pixels.
  void PublishFrame(uint64_t number, const std::vector<uint32_t> &argb);
  // A log record: the page shows its line and reads its kind and fields.
  void PublishJournal(const LogRecord &record);
  // `tap`: "loading", "running" or "ended"; `lang` the language it runs in.
  void PublishTap(const std::string &tap, int lang);
  // One feed report of the TAP as its JSON record (rx::FeedRecord::Json):
  // the Feeds panel shows the last one of each address as that feed's
  // health, and open pages get it as a "feed" event.
  void PublishFeedRecord(const std::string &address, const std::string &record);

  // The Feeds panel: novti-feeds and the disk it manages. After a run that
  // saved the list, actions.listChanged.
  void SetFeeds(const std::string &tool, const std::string &disk);
  // The receiver is ending: the tool's runs end now and no other starts.
  void EndFeeds();

  // The body every request may bring unless its route takes a larger one.
  static constexpr size_t kBodyLimit = 4096;

  // Streams (open pages) served at once; a page beyond that gets 503.
  void SetMaxStreams(int n) { maxStreams_ = n; }
  int OpenStreams() const { return streams_.load(); }
  // Client connections open now (waiting for a request, queued or answered).
  size_t OpenConnections() const;

 private:
  struct Cursor;
  using Handler = void (WebServer::*)(const httplib::Request &, httplib::Response &);
  using ReaderHandler = void (WebServer::*)(const httplib::Request &, httplib::Response &,
                                            const httplib::ContentReader &);
  // Each route: requests of `method` ("GET" or "POST") whose path matches
  // `pattern`, the handler that answers them, and the largest body they
  // may bring (the gate and the checks before the routes hold them to it).
  void Route(const char *method, const std::string &pattern, Handler handler,
             size_t bodyLimit = kBodyLimit);
  // A POST route whose handler reads the body itself, as it came (the
  // library hands a reader to POST routes only).
  void Route(const char *method, const std::string &pattern, ReaderHandler handler,
             size_t bodyLimit);
  void Routes();          // the server's routes and checks (web_server.cpp)
  void FeedListRoutes();  // the Feeds panel's (web_feedlist_routes.cpp)
  // The body limit of the route of this method and path; kBodyLimit for a
  // path of no route.
  size_t BodyLimit(const std::string &method, const std::string &path) const;
  // A Host header (or an Origin's host) that names this server: a loopback
  // name or address, or the bound address, with our port or none.
  bool IsOurHost(const std::string &header) const;
  void BlankScreen();  // the screen before the first frame: black
  // One handler per route; the page files are served from their table.
  void GetScreen(const httplib::Request &req, httplib::Response &res);
  void GetStatus(const httplib::Request &req, httplib::Response &res);
  void GetEvents(const httplib::Request &req, httplib::Response &res);
  void PostKey(const httplib::Request &req, httplib::Response &res);
  void PostLauncher(const httplib::Request &req, httplib::Response &res);
  void PostState(const httplib::Request &req, httplib::Response &res);
  void PostReload(const httplib::Request &req, httplib::Response &res);
  void GetTexts(const httplib::Request &req, httplib::Response &res);
  void GetFeeds(const httplib::Request &req, httplib::Response &res);
  void GetFeedsRun(const httplib::Request &req, httplib::Response &res);
  void PostFeeds(const httplib::Request &req, httplib::Response &res);
  void PostFeedsImport(const httplib::Request &req, httplib::Response &res,
                       const httplib::ContentReader &reader);
  void PostFeedsCancel(const httplib::Request &req, httplib::Response &res);
  void FeedsRunEnded(const FeedListRunner::Run &run);
  void ListChanged(const std::string &state);
  void WatchList();  // while Run() serves: feed.lst changed on the disk
  std::string NextEvents(Cursor &cursor);
  nlohmann::json StatusLocked() const;

  Actions actions_;
  std::vector<std::pair<std::string, uint32_t>> keys_;
  std::unique_ptr<GatedServer> server_;
  struct RouteLimit {
    std::string method;
    std::regex path;
    size_t bodyLimit;
  };
  std::vector<RouteLimit> limits_;  // of every route, set before the server runs
  std::string host_;
  int port_ = 0;
  int maxStreams_ = 16;
  std::atomic<int> streams_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<bool> running_{false};  // Run() is serving or about to
  uint64_t frameNumber_ = 0;
  // The last published frame, and its PNG once a page has asked for it:
  // frames that no page fetches are never encoded.
  std::shared_ptr<const std::vector<uint32_t>> frame_;
  std::shared_ptr<const std::string> png_;
  std::shared_ptr<const std::vector<uint32_t>> pngFrame_;  // the frame png_ shows
  uint64_t pngNumber_ = 0;                                 // and its number
  struct JournalLine {
    uint64_t seq;
    std::string time;  // local time of arrival, "HH:MM:SS"
    LogRecord record;  // its texts valid UTF-8
  };
  std::deque<JournalLine> journal_;
  uint64_t journalSeq_ = 0;
  // The last feed record of each address, and the recent records for the
  // streams, numbered.
  std::vector<std::pair<std::string, std::string>> health_;
  std::deque<std::pair<uint64_t, std::string>> feedRecords_;
  uint64_t feedSeq_ = 0;
  uint64_t listVersion_ = 0;  // changes of the feed list
  std::string listSeen_;      // the list on the disk (FeedListRunner::ListState) pages know of
  uint64_t statusVersion_ = 1;
  std::string tap_ = "loading";
  int lang_ = 0;
  std::string state_ = "tv";
  FeedListRunner feeds_;
};

// `text` as valid UTF-8: well-formed UTF-8 sequences stay, every other byte
// counts as ISO 8859-1 (the TAP's own texts).
std::string Utf8Text(const std::string &text);

}  // namespace rx::web
