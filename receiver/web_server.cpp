// web_server.cpp - the live receiver's web page server (see web_server.h).
//
// Index:
//   [SECTION] PNG and text
//   [SECTION] Request checks
//   [SECTION] Routes
//   [SECTION] The Feeds panel
//   [SECTION] The event stream
//   [SECTION] Publishing
#include "receiver/web_server.h"

#include <httplib.h>
#include <png.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/tap.h"
#include "receiver/web_page.h"

namespace rx::web {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr size_t kJournalKept = 500;  // lines a page sees when it connects
constexpr int kKeepAliveSeconds = 5;  // a quiet stream sends a comment this often
constexpr int kSpareThreads = 16;     // pool threads beyond the streams
constexpr const char kActionHeader[] = "X-NOVTI-Action";
constexpr size_t kBodyLimit = 4096;          // every request but an OPML upload
constexpr size_t kImportLimit = 256 * 1024;  // an OPML upload
constexpr const char kImportPath[] = "/feeds/import";

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::string *>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char *>(data), length);
}

void PngFlush(png_structp) {}

bool IsLoopback(const std::string &host) {
  return host.rfind("127.", 0) == 0 || host == "::1" || host == "localhost";
}

// The host part of a Host header ("127.0.0.1:8080", "[::1]:8080").
std::string HostOf(const std::string &header) {
  if (!header.empty() && header[0] == '[') {
    size_t end = header.find(']');
    return end == std::string::npos ? header : header.substr(1, end - 1);
  }
  size_t colon = header.rfind(':');
  return colon == std::string::npos ? header : header.substr(0, colon);
}

// The one value of parameter `name`; false when it is missing or repeated.
bool OneParam(const httplib::Request &req, const char *name, std::string *value) {
  if (req.get_param_value_count(name) != 1) return false;
  *value = req.get_param_value(name);
  return true;
}

void BadRequest(httplib::Response &res, const std::string &why) {
  res.status = 400;
  res.set_content(why + "\n", "text/plain; charset=UTF-8");
}

void Done(httplib::Response &res) {
  res.status = 204;
}

// BodyWithinLimit - a body of known length, at most `limit` bytes (none is
// fine); a chunked body has no length to judge and is refused.
bool BodyWithinLimit(const httplib::Request &req, size_t limit) {
  if (req.has_header("Transfer-Encoding")) return false;
  if (!req.has_header("Content-Length")) return true;
  const std::string length = req.get_header_value("Content-Length");
  if (length.empty() || length.size() > 12 ||
      length.find_first_not_of("0123456789") != std::string::npos)
    return false;
  return std::stoull(length) <= limit;
}

// An address the page may hand to novti-feeds: one printable word; the
// tool judges the rest and says why it refuses one.
bool PlainWord(const std::string &word) {
  if (word.empty() || word.size() > 1023) return false;
  for (unsigned char c : word)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

// Dump - compact JSON; texts are UTF-8 already, so nothing is replaced in
// practice, and a bad byte can never throw.
std::string Dump(const nlohmann::json &value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// [SECTION] PNG and text

std::string EncodePng(const uint32_t *argb, int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::string();
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  // Speed over size: a frame goes out after every sync, on loopback.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t *src = argb + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<png_byte>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string Utf8Text(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    // A well-formed UTF-8 sequence passes; any other byte is ISO 8859-1.
    size_t n = c < 0x80                 ? 1
               : c >= 0xF0 && c <= 0xF4 ? 4
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xC2 && c <= 0xDF ? 2
                                        : 0;
    bool ok = n > 0 && i + n <= text.size();
    for (size_t k = 1; ok && k < n; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

// [SECTION] Request checks

struct WebServer::Cursor {
  uint64_t frame = 0;    // last frame number sent
  uint64_t journal = 0;  // last journal sequence sent
  uint64_t status = 0;   // last status version sent
  std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
};

WebServer::WebServer(Actions actions, std::vector<std::pair<std::string, uint32_t>> keys)
    : actions_(std::move(actions)),
      keys_(std::move(keys)),
      server_(std::make_unique<httplib::Server>()) {
  std::vector<uint32_t> black(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
  png_ = std::make_shared<const std::string>(EncodePng(black.data(), kWidth, kHeight));
  Routes();
}

WebServer::~WebServer() {
  Stop();
}

bool WebServer::Bind(const std::string &host, int port, std::string *error) {
  host_ = host;
  int streams = maxStreams_;
  server_->new_task_queue = [streams] { return new httplib::ThreadPool(streams + kSpareThreads); };
  bool ok;
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
    ok = port_ > 0;
  } else {
    ok = server_->bind_to_port(host, port);
    port_ = ok ? port : 0;
  }
  if (!ok && error)
    *error = "cannot listen on " + host + ":" + std::to_string(port) +
             " (is another receiver running there? try --port)";
  return ok;
}

void WebServer::Run() {
  // A page that goes away mid-write must not end the program: with SIGPIPE
  // blocked here and in the pool threads (they inherit the mask), such a
  // write just fails.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    running_ = true;
  }
  server_->listen_after_bind();
  running_ = false;
}

void WebServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  changed_.notify_all();
  // The server's own stop does nothing before its loop has started, so a
  // Stop() right after Run() began waits for that moment.
  while (running_) {
    if (server_->is_running()) {
      server_->stop();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// [SECTION] Routes

void WebServer::Routes() {
  httplib::Server &s = *server_;
  // Address reuse for a quick restart, but no port sharing: a second
  // receiver on the same port must fail to start instead of taking turns
  // with the first one.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // The server reads no body beyond the larger limit; the pre-routing check
  // holds every other route to the smaller one before its body is read.
  s.set_payload_max_length(kImportLimit);
  s.set_keep_alive_timeout(2);
  s.set_keep_alive_max_count(1000);

  // A page from another site must not drive the receiver through the
  // user's browser: the Host must be ours when we listen on loopback (no
  // rebinding of a foreign name to 127.0.0.1), and the button requests carry
  // a header that a cross-site form cannot set.
  s.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    if (IsLoopback(host_) && !IsLoopback(HostOf(req.get_header_value("Host")))) {
      res.status = 403;
      res.set_content("forbidden host\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "POST" && req.get_header_value(kActionHeader) != "1") {
      res.status = 403;
      res.set_content("missing action header\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!BodyWithinLimit(req, req.path == kImportPath ? kImportLimit : kBodyLimit)) {
      res.status = 413;
      res.set_content("request body too large\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  for (size_t i = 0; i < kPageFileCount; ++i) {
    const PageFile &file = kPageFiles[i];
    s.Get(file.path, [&file](const httplib::Request &, httplib::Response &res) {
      res.set_header("Cache-Control", "no-cache");
      res.set_content(file.body.data(), file.body.size(), file.type);
    });
  }
  using Handler = void (WebServer::*)(const httplib::Request &, httplib::Response &);
  auto route = [this](Handler handler) {
    return [this, handler](const httplib::Request &req, httplib::Response &res) {
      (this->*handler)(req, res);
    };
  };
  s.Get("/screen.png", route(&WebServer::GetScreen));
  s.Get("/status", route(&WebServer::GetStatus));
  s.Get("/events", route(&WebServer::GetEvents));
  s.Post("/key", route(&WebServer::PostKey));
  s.Post("/launcher", route(&WebServer::PostLauncher));
  s.Post("/state", route(&WebServer::PostState));
  s.Post("/reload", route(&WebServer::PostReload));
  s.Get("/texts", route(&WebServer::GetTexts));
  s.Get("/feeds", route(&WebServer::GetFeeds));
  s.Get("/feeds/run", route(&WebServer::GetFeedsRun));
  s.Post(kImportPath, route(&WebServer::PostFeedsImport));
  s.Post(R"(/feeds/(check|add|remove|on|off|export))", route(&WebServer::PostFeeds));
}

// GetScreen - the newest frame as PNG, encoded when a page first asks for it.
void WebServer::GetScreen(const httplib::Request &, httplib::Response &res) {
  std::shared_ptr<const std::string> png;
  std::shared_ptr<const std::vector<uint32_t>> frame;
  uint64_t number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    png = png_;
    number = pngNumber_;
    if (pngFrame_ != frame_) {
      frame = frame_;
      number = frameNumber_;
    }
  }
  if (frame) {
    // One that cannot be encoded leaves the last good picture in place.
    auto fresh = std::make_shared<const std::string>(EncodePng(frame->data(), kWidth, kHeight));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh->empty()) {
      if (frame_ == frame) {
        png_ = fresh;
        pngNumber_ = number;
        pngFrame_ = frame;
      }
      png = fresh;
    } else {
      png = png_;
      number = pngNumber_;
    }
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Frame-Number", std::to_string(number));
  res.set_content(*png, "image/png");
}

// GetStatus - the status the stream sends, with the frame number and the
// remote's keys (name and code) that the page labels its buttons with.
void WebServer::GetStatus(const httplib::Request &, httplib::Response &res) {
  nlohmann::json status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status = StatusLocked();
    status["frame"] = frameNumber_;
  }
  nlohmann::json keys = nlohmann::json::array();
  for (const auto &[name, code] : keys_) keys.push_back({{"name", name}, {"code", code}});
  status["keys"] = std::move(keys);
  res.set_header("Cache-Control", "no-store");
  res.set_content(Dump(status), "application/json");
}

// GetTexts - what the screen says in words: its texts at the last sync.
void WebServer::GetTexts(const httplib::Request &, httplib::Response &res) {
  nlohmann::json texts = nlohmann::json::array();
  if (actions_.texts)
    for (const std::string &line : actions_.texts())
      texts.push_back(nlohmann::json::parse(line, nullptr, false));
  res.set_header("Cache-Control", "no-store");
  res.set_content(Dump(texts), "application/json");
}

// PostKey - one key of the remote, by its receiver name.
void WebServer::PostKey(const httplib::Request &req, httplib::Response &res) {
  std::string name;
  if (!OneParam(req, "name", &name)) return BadRequest(res, "one key name expected");
  for (const auto &[known, code] : keys_) {
    if (known == name) {
      if (actions_.key) actions_.key(code);
      return Done(res);
    }
  }
  BadRequest(res, "unknown key");
}

// PostLauncher - a host-menu event with one of the sub-commands it answers.
void WebServer::PostLauncher(const httplib::Request &req, httplib::Response &res) {
  std::string value;
  if (!OneParam(req, "command", &value)) return BadRequest(res, "one command expected");
  if (value.size() != 1 || value[0] < '0' || value[0] > '6')
    return BadRequest(res, "command 0 to 6 expected");
  if (actions_.launcher) actions_.launcher(static_cast<uint32_t>(value[0] - '0'));
  Done(res);
}

// PostState - the firmware watching TV or showing its own menu.
void WebServer::PostState(const httplib::Request &req, httplib::Response &res) {
  std::string name;
  if (!OneParam(req, "name", &name)) return BadRequest(res, "one state expected");
  uint32_t state, sub;
  if (name == "tv") {
    state = STATE_Normal;
    sub = SUBSTATE_Normal;
  } else if (name == "menu") {
    state = 2;  // the firmware's own menu is open
    sub = 0;
  } else {
    return BadRequest(res, "state tv or menu expected");
  }
  if (actions_.state) actions_.state(state, sub);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = name;
    ++statusVersion_;
  }
  changed_.notify_all();
  Done(res);
}

// PostReload - loads the TAP again in the language asked for.
void WebServer::PostReload(const httplib::Request &req, httplib::Response &res) {
  std::string name;
  if (!OneParam(req, "lang", &name)) return BadRequest(res, "one language expected");
  int lang;
  if (name == "en")
    lang = LAN_English;
  else if (name == "de")
    lang = LAN_German;
  else
    return BadRequest(res, "language en or de expected");
  if (actions_.reload) actions_.reload(lang);
  Done(res);
}

// GetEvents - the event stream of one page, while there is room for it.
void WebServer::GetEvents(const httplib::Request &, httplib::Response &res) {
  if (streams_.fetch_add(1) >= maxStreams_) {
    streams_.fetch_sub(1);
    res.status = 503;
    res.set_header("Retry-After", "5");
    res.set_content("too many pages are watching this receiver\n", "text/plain");
    return;
  }
  auto cursor = std::make_shared<Cursor>();
  {
    // A new page gets the recent journal, not all of it.
    std::lock_guard<std::mutex> lock(mutex_);
    cursor->journal = journalSeq_ > 200 ? journalSeq_ - 200 : 0;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Accel-Buffering", "no");
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, cursor](size_t, httplib::DataSink &sink) {
        if (!sink.is_writable()) return false;
        std::string events = NextEvents(*cursor);
        if (events.empty()) {  // stopping
          sink.done();
          return true;
        }
        return sink.write(events.data(), events.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

// [SECTION] The Feeds panel

void WebServer::SetFeeds(const std::string &tool, const std::string &disk) {
  feeds_.Configure(tool, disk);
  feeds_.OnEnd([this](const FeedsRunner::Run &run) { FeedsRunEnded(run); });
}

// RunJson - a run as the page reads it: the tool's JSON lines, its message
// and, for an export, the document.
static nlohmann::json RunJson(const FeedsRunner::Run &run) {
  nlohmann::json out = {{"id", run.id}, {"command", run.command}, {"done", run.done}};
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
    if (line.is_object()) lines.push_back(std::move(line));
    at = end + 1;
  }
  out["lines"] = std::move(lines);
  return out;
}

// FeedsRunEnded - a run that changed the list loads the TAP again, so the
// ticker starts over with the new list.
void WebServer::FeedsRunEnded(const FeedsRunner::Run &run) {
  if (run.command == "check" || run.command == "export") return;
  bool changed = false;
  for (const nlohmann::json &line : RunJson(run).value("lines", nlohmann::json::array())) {
    std::string result = line.value("result", "");
    changed =
        changed || result == "added" || result == "removed" || result == "on" || result == "off";
  }
  if (!changed || !actions_.reload) return;
  int lang;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lang = lang_;
  }
  actions_.reload(lang);
}

// GetFeeds - the feed list of the disk, read by the tool (no network: a
// quick run in the request).
void WebServer::GetFeeds(const httplib::Request &, httplib::Response &res) {
  FeedsRunner::Run run = feeds_.RunNow({"list"});
  nlohmann::json out = RunJson(run);
  res.set_header("Cache-Control", "no-store");
  if (run.status != 0) {
    res.status = 500;
    res.set_content(Dump({{"error", out["error"]}}), "application/json");
    return;
  }
  res.set_content(Dump({{"feeds", out["lines"]}}), "application/json");
}

// GetFeedsRun - how the run with this id went, or that it still runs.
void WebServer::GetFeedsRun(const httplib::Request &req, httplib::Response &res) {
  std::string id;
  if (!OneParam(req, "id", &id) || id.empty() || id.size() > 18 ||
      id.find_first_not_of("0123456789") != std::string::npos)
    return BadRequest(res, "one run id expected");
  std::optional<FeedsRunner::Run> run = feeds_.Get(std::stoull(id));
  if (!run) {
    res.status = 404;
    res.set_content("no such run\n", "text/plain");
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(Dump(RunJson(*run)), "application/json");
}

// Started - the answer to a request that started a run.
static void Started(httplib::Response &res, uint64_t id) {
  if (id == 0) {
    res.status = 409;
    res.set_content("the feed list is busy with another change\n", "text/plain");
    return;
  }
  res.status = 202;
  res.set_content(Dump({{"id", id}}), "application/json");
}

// PostFeeds - check or add an address, switch or remove feed N, export.
void WebServer::PostFeeds(const httplib::Request &req, httplib::Response &res) {
  if (!feeds_.Configured()) return BadRequest(res, "no feed list here");
  std::string command = req.matches[1];
  std::vector<std::string> words = {command};
  if (command == "check" || command == "add") {
    std::string address;
    if (!OneParam(req, "address", &address) || !PlainWord(address))
      return BadRequest(res, "one address expected");
    words.insert(words.end(), {"--", address});
  } else if (command != "export") {
    std::string n;
    if (!OneParam(req, "n", &n) || n.empty() || n.size() > 2 || n[0] == '0' ||
        n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) > 10)
      return BadRequest(res, "a feed number 1 to 10 expected");
    words.push_back(n);
  }
  Started(res, feeds_.Start(words));
}

// PostFeedsImport - the body is an OPML file; the tool reads it from a file
// of our own. With check=1 it only checks.
void WebServer::PostFeedsImport(const httplib::Request &req, httplib::Response &res) {
  if (!feeds_.Configured()) return BadRequest(res, "no feed list here");
  if (req.body.empty()) return BadRequest(res, "an OPML file expected");
  // check=1: a trial that checks every outline and saves nothing.
  std::string check;
  bool trial = req.has_param("check");
  if (trial && (!OneParam(req, "check", &check) || check != "1"))
    return BadRequest(res, "check=1 or nothing expected");
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/novti-import-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    res.status = 500;
    res.set_content("cannot keep the upload\n", "text/plain");
    return;
  }
  bool written =
      write(fd, req.body.data(), req.body.size()) == static_cast<ssize_t>(req.body.size());
  close(fd);
  std::vector<std::string> words = {"import"};
  if (trial) words.push_back("--check");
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

// [SECTION] The event stream

// StatusLocked - what the page shows of the TAP and the firmware; mutex_ held.
nlohmann::json WebServer::StatusLocked() const {
  return {{"tap", tap_}, {"lang", lang_ == LAN_German ? "de" : "en"}, {"state", state_}};
}

// Blocks until something is new for this stream (or a keep-alive is due)
// and returns it as events; empty when the server stops.
std::string WebServer::NextEvents(Cursor &cursor) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto due = cursor.lastWrite + std::chrono::seconds(kKeepAliveSeconds);
  changed_.wait_until(lock, due, [&] {
    return stopping_ || frameNumber_ != cursor.frame || journalSeq_ != cursor.journal ||
           statusVersion_ != cursor.status;
  });
  if (stopping_) return "";
  std::string out;
  if (statusVersion_ != cursor.status) {
    cursor.status = statusVersion_;
    out += "event: status\ndata: " + Dump(StatusLocked()) + "\n\n";
  }
  if (journalSeq_ != cursor.journal) {
    nlohmann::json lines = nlohmann::json::array();
    for (const JournalLine &entry : journal_)
      if (entry.seq > cursor.journal) lines.push_back({{"t", entry.time}, {"s", entry.line}});
    cursor.journal = journalSeq_;
    out += "event: journal\ndata: " + Dump(lines) + "\n\n";
  }
  if (frameNumber_ != cursor.frame) {
    cursor.frame = frameNumber_;
    out += "event: frame\ndata: " + std::to_string(cursor.frame) + "\n\n";
  }
  if (out.empty()) out = ": keep-alive\n\n";
  cursor.lastWrite = std::chrono::steady_clock::now();
  return out;
}

// [SECTION] Publishing

void WebServer::PublishFrame(uint64_t number, const std::vector<uint32_t> &argb) {
  if (argb.size() < static_cast<size_t>(kWidth) * kHeight) return;
  auto frame = std::make_shared<const std::vector<uint32_t>>(
      argb.begin(), argb.begin() + static_cast<size_t>(kWidth) * kHeight);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = std::move(frame);
    frameNumber_ = number;
  }
  changed_.notify_all();
}

void WebServer::PublishJournal(const std::string &line) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[16];
  strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back({++journalSeq_, stamp, Utf8Text(line)});
    while (journal_.size() > kJournalKept) journal_.pop_front();
  }
  changed_.notify_all();
}

void WebServer::PublishTap(const std::string &tap, int lang) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tap_ = tap;
    lang_ = lang;
    ++statusVersion_;
  }
  changed_.notify_all();
}

}  // namespace rx::web
