// web_feedlist_routes.cpp - the Feeds panel's routes on the page's server:
// the feed list with each feed's health, the runs of novti-feeds that check,
// add, switch, remove, restore, export and import feeds (started, asked
// for, cancelled), and the pages told of every change of the list.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "receiver/tool_runs.h"
#include "receiver/web_request.h"
#include "receiver/web_server.h"

namespace rx::web {
namespace {

// An OPML upload may bring this much; every other body the server's
// kBodyLimit.
constexpr size_t kImportBody = 256 * 1024;

// An address the page may hand to novti-feeds: one printable word; the
// tool judges the rest and says why it refuses one.
bool PlainWord(const std::string &word) {
  if (word.empty() || word.size() > 1023) return false;
  for (unsigned char c : word)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

// FileName - the name of an uploaded file as the page passes it, for the
// tool's messages: 1 to 255 bytes, no control character.
bool FileName(const std::string &name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7F) return false;
  return true;
}

}  // namespace

// FeedListRoutes - the panel's routes, each with its limit.
void WebServer::FeedListRoutes() {
  Route("GET", "/feeds", &WebServer::GetFeeds);
  Route("GET", "/feeds/run", &WebServer::GetFeedsRun);
  // The upload is read as it came: the library would read a form's body
  // as parameters.
  Route("POST", "/feeds/import", &WebServer::PostFeedsImport, kImportBody);
  Route("POST", "/feeds/cancel", &WebServer::PostFeedsCancel);
  Route("POST", R"(/feeds/(check|add|remove|on|off|restore|export))", &WebServer::PostFeeds);
}

void WebServer::SetFeeds(const std::string &tool, const std::string &disk) {
  feeds_.Configure(tool, disk);
  feeds_.OnEnd([this](const FeedListRunner::Run &run) { FeedsRunEnded(run); });
}

// RunJson - a run as the page reads it: the tool's JSON lines, its message,
// the outcome of a change of the list ("list": "saved", "unchanged" or
// "not saved", from the tool's last line) and, for an export, the document.
static nlohmann::json RunJson(const FeedListRunner::Run &run) {
  nlohmann::json out = {{"id", run.id}, {"command", run.command}, {"done", run.done}};
  if (run.waiting) out["waiting"] = true;
  if (!run.done) return out;
  out["status"] = run.status;
  out["error"] = Utf8Text(run.err);
  if (run.command == "export") {
    out["opml"] = Utf8Text(run.out);
    return out;
  }
  nlohmann::json lines = nlohmann::json::array();
  size_t at = 0;
  while (at < run.out.size()) {
    size_t end = run.out.find('\n', at);
    if (end == std::string::npos) end = run.out.size();
    nlohmann::json line = nlohmann::json::parse(run.out.substr(at, end - at), nullptr, false);
    if (line.is_object() && line.contains("list") && line["list"].is_string())
      out["list"] = line["list"];
    else if (line.is_object())
      lines.push_back(std::move(line));
    at = end + 1;
  }
  out["lines"] = std::move(lines);
  return out;
}

// FeedsRunEnded - a run that saved the list (as its outcome says, not as
// its result lines read) has every page read the list again and the TAP
// loaded again, so the ticker starts over with the new list and shows the
// first feed switched on that the run added.
void WebServer::FeedsRunEnded(const FeedListRunner::Run &run) {
  nlohmann::json out = RunJson(run);
  if (out.value("list", "") != "saved") return;
  ListChanged(feeds_.ListState());
  std::vector<std::string> added;
  for (const nlohmann::json &line : out["lines"])
    if (line.value("result", "") == "added" && line.value("on", true) && line.contains("feed") &&
        line["feed"].is_string())
      added.push_back(line["feed"]);
  if (actions_.listChanged) actions_.listChanged(added);
}

// ListChanged - open pages read the list again; `state` is the list on the
// disk that they are told of, which the watch then takes as known.
void WebServer::ListChanged(const std::string &state) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    listSeen_ = state;
    ++listVersion_;
  }
  changed_.notify_all();
}

// WatchList - once a second while pages are open, whether feed.lst or its
// folder changed on the disk (the TAP's menu, novti-feeds, an editor), so
// that every page shows the list as it is.
void WebServer::WatchList() {
  std::string first = feeds_.Configured() ? feeds_.ListState() : "";
  std::unique_lock<std::mutex> lock(mutex_);
  listSeen_ = first;
  while (!stopping_) {
    changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
    if (stopping_ || streams_ == 0 || !feeds_.Configured()) continue;
    lock.unlock();
    std::string now = feeds_.ListState();
    lock.lock();
    if (now == listSeen_) continue;
    listSeen_ = now;
    ++listVersion_;
    changed_.notify_all();
  }
}

// GetFeeds - the feed list of the disk, read by the tool (no network: a
// quick run in the request) once for each change of the list, each feed
// with its health: the TAP's last report of its address, when there is one.
void WebServer::GetFeeds(const httplib::Request &, httplib::Response &res) {
  FeedListRunner::Run run = feeds_.List();
  nlohmann::json out = RunJson(run);
  res.set_header("Cache-Control", "no-store");
  if (run.status != 0) {
    res.status = 500;
    res.set_content(Dump({{"error", out["error"]}}), "application/json");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (nlohmann::json &feed : out["lines"]) {
      std::string address = feed.value("address", "");
      for (const auto &[seen, record] : health_) {
        if (seen != address) continue;
        nlohmann::json health = nlohmann::json::parse(record, nullptr, false);
        if (health.is_object()) feed["health"] = std::move(health);
      }
    }
  }
  res.set_content(Dump({{"feeds", out["lines"]}}), "application/json");
}

// RunId - the run id of the request's query; 0 when it has none.
static uint64_t RunId(const httplib::Request &req) {
  std::string id;
  if (!OneParam(req, "id", &id) || id.empty() || id.size() > 18 ||
      id.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stoull(id);
}

// GetFeedsRun - how the run with this id went, or that it still runs.
void WebServer::GetFeedsRun(const httplib::Request &req, httplib::Response &res) {
  uint64_t id = RunId(req);
  if (id == 0) return BadRequest(res, "one run id expected");
  std::optional<FeedListRunner::Run> run = feeds_.Get(id);
  if (!run) {
    res.status = 404;
    res.set_content("no such run\n", "text/plain");
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(Dump(RunJson(*run)), "application/json");
}

// PostFeedsCancel - ends the run with this id: the tool stops its checks
// and saves nothing.
void WebServer::PostFeedsCancel(const httplib::Request &req, httplib::Response &res) {
  uint64_t id = RunId(req);
  if (id == 0) return BadRequest(res, "one run id expected");
  if (!feeds_.Cancel(id)) {
    res.status = 409;
    res.set_content("no such run going on\n", "text/plain");
    return;
  }
  res.status = 202;
}

void WebServer::EndFeeds() {
  EndToolRuns();
}

// Started - the answer to a request that started a run.
static void Started(httplib::Response &res, uint64_t id) {
  if (id == 0) {
    res.status = 409;
    res.set_content("busy, try again: " + std::to_string(FeedListRunner::kWaiting) +
                        " changes of the feed list wait already\n",
                    "text/plain");
    return;
  }
  res.status = 202;
  res.set_content(Dump({{"id", id}}), "application/json");
}

// AddressParam - the one value of an optional address parameter; false
// when it is repeated or not one printable word.
static bool AddressParam(const httplib::Request &req, const char *name, std::string *value) {
  value->clear();
  if (!req.has_param(name)) return true;
  return OneParam(req, name, value) && PlainWord(*value);
}

// PostFeeds - check or add an address, switch or remove feed N (the
// address it is expected to be, when given), put a removed feed back,
// export.
void WebServer::PostFeeds(const httplib::Request &req, httplib::Response &res) {
  if (!feeds_.Configured()) return BadRequest(res, "no feed list here");
  std::string command = req.matches[1];
  std::vector<std::string> words = {command};
  if (command == "check" || command == "add") {
    std::string address;
    if (!OneParam(req, "address", &address) || !PlainWord(address))
      return BadRequest(res, "one address expected");
    words.insert(words.end(), {"--", address});
  } else if (command == "restore") {
    std::string address, on, after, before, first;
    if (!OneParam(req, "address", &address) || !PlainWord(address))
      return BadRequest(res, "one address expected");
    if (!OneParam(req, "on", &on) || (on != "0" && on != "1"))
      return BadRequest(res, "on=1 or on=0 expected");
    if (!AddressParam(req, "after", &after) || !AddressParam(req, "before", &before))
      return BadRequest(res, "one address after or before expected");
    if (req.has_param("first") &&
        (!OneParam(req, "first", &first) || first != "1" || !after.empty()))
      return BadRequest(res, "first=1 without after expected");
    if (on == "0") words.push_back("--off");
    if (first == "1") words.push_back("--first");
    if (!after.empty()) words.insert(words.end(), {"--after", after});
    if (!before.empty()) words.insert(words.end(), {"--before", before});
    words.insert(words.end(), {"--", address});
  } else if (command != "export") {
    std::string n, address;
    if (!OneParam(req, "n", &n) || n.empty() || n.size() > 2 || n[0] == '0' ||
        n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) > 10)
      return BadRequest(res, "a feed number 1 to 10 expected");
    if (!AddressParam(req, "address", &address)) return BadRequest(res, "one address expected");
    words.insert(words.end(), {"--", n});
    if (!address.empty()) words.push_back(address);
  }
  Started(res, feeds_.Start(words));
}

// PostFeedsImport - the OPML file is the body as it came, or the one part
// of a multipart form; the tool reads it from a file of our own. The
// options come from the query alone: with check=1 it only checks; name= is
// the user's name of the file, which the tool's messages then give instead
// of our file's.
void WebServer::PostFeedsImport(const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader &reader) {
  if (!feeds_.Configured()) return BadRequest(res, "no feed list here");
  // With a content reader the library has read no body, so every parameter
  // is the query's.
  std::string check;
  bool trial = req.has_param("check");
  if (trial && (!OneParam(req, "check", &check) || check != "1"))
    return BadRequest(res, "check=1 or nothing expected");
  std::string body;
  size_t parts = 0;
  bool read;
  if (req.is_multipart_form_data()) {
    read = reader([&parts](const httplib::MultipartFormData &) { return ++parts <= 1; },
                  [&body](const char *data, size_t length) {
                    body.append(data, length);
                    return true;
                  });
    if (parts != 1) return BadRequest(res, "one file part expected");
  } else {
    read = reader([&body](const char *data, size_t length) {
      body.append(data, length);
      return true;
    });
  }
  if (!read) return BadRequest(res, "the upload could not be read");
  if (body.empty()) return BadRequest(res, "an OPML file expected");
  std::string fileName;
  if (req.has_param("name") && (!OneParam(req, "name", &fileName) || !FileName(fileName)))
    return BadRequest(res, "one file name expected");
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/novti-import-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    res.status = 500;
    res.set_content("cannot keep the upload\n", "text/plain");
    return;
  }
  bool written = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  close(fd);
  std::vector<std::string> words = {"import"};
  if (trial) words.push_back("--check");
  if (!fileName.empty()) words.insert(words.end(), {"--name", fileName});
  words.push_back(name.data());
  uint64_t id = written ? feeds_.Start(words, name.data()) : 0;
  if (id == 0) unlink(name.data());
  if (!written) {
    res.status = 500;
    res.set_content("cannot keep the upload\n", "text/plain");
    return;
  }
  Started(res, id);
}

}  // namespace rx::web
