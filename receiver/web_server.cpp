// web_server.cpp - the live receiver's web page server (see web_server.h):
// the server's life, the checks that every request passes before its
// route, the route table with each route's body limit, the page's files
// and the routes of the page's buttons.
//
// Index:
//   [SECTION] Text
//   [SECTION] The server
//   [SECTION] Request checks and the route table
//   [SECTION] The buttons' routes
#include "receiver/web_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/tap.h"
#include "receiver/web_gate.h"
#include "receiver/web_page.h"
#include "receiver/web_request.h"

namespace rx::web {
namespace {

constexpr int kSpareThreads = 16;  // pool threads beyond the streams
constexpr const char kActionHeader[] = "X-NOVTI-Action";

// IsLoopback - a loopback address or name: 127.x.y.z as four decimal
// numbers, localhost, ::1. A name that merely starts with "127." is not.
bool IsLoopback(const std::string &host) {
  if (host == "localhost" || host == "::1") return true;
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t end = host.find('.', i);
    if (end == std::string::npos) end = host.size();
    std::string part = host.substr(i, end - i);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos || std::stoi(part) > 255)
      return false;
    parts++;
    i = end + 1;
  }
  return parts == 4;
}

// SplitHost - the host and the port of a Host header ("127.0.0.1:8080",
// "[::1]:8080", "localhost"); false when it is malformed. *port is empty
// when the header has none.
bool SplitHost(const std::string &header, std::string *host, std::string *port) {
  std::string rest;
  if (!header.empty() && header[0] == '[') {
    size_t end = header.find(']');
    if (end == std::string::npos) return false;
    *host = header.substr(1, end - 1);
    rest = header.substr(end + 1);
  } else {
    size_t colon = header.find(':');
    *host = header.substr(0, colon);
    rest = colon == std::string::npos ? "" : header.substr(colon);
  }
  if (rest.empty()) {
    port->clear();
    return !host->empty();
  }
  *port = rest.substr(1);
  return rest[0] == ':' && !host->empty() && !port->empty() && port->size() <= 5 &&
         port->find_first_not_of("0123456789") == std::string::npos;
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

}  // namespace

// [SECTION] Text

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

// [SECTION] The server

WebServer::WebServer(Actions actions, std::vector<std::pair<std::string, uint32_t>> keys)
    : actions_(std::move(actions)),
      keys_(std::move(keys)),
      server_(std::make_unique<GatedServer>()) {
  BlankScreen();
  Routes();
  size_t largest = kBodyLimit;
  for (const RouteLimit &route : limits_) largest = std::max(largest, route.bodyLimit);
  // The library reads no body beyond the largest limit; the gate and the
  // checks before the routes hold each route to its own.
  server_->set_payload_max_length(largest);
  server_->SetBodyLimits([this](const std::string &method,
                                const std::string &path) { return BodyLimit(method, path); },
                         largest);
}

WebServer::~WebServer() {
  Stop();
}

bool WebServer::Bind(const std::string &host, int port, std::string *error) {
  host_ = host;
  int streams = maxStreams_;
  server_->SetWorkers(streams + kSpareThreads);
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
  std::thread watch([this] { WatchList(); });
  server_->listen_after_bind();
  running_ = false;
  {
    // The watch ends with the server.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watch.join();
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

size_t WebServer::OpenConnections() const {
  return server_->OpenConnections();
}

// [SECTION] Request checks and the route table

bool WebServer::IsOurHost(const std::string &header) const {
  std::string host, port;
  if (!SplitHost(header, &host, &port)) return false;
  if (!port.empty() && port != std::to_string(port_)) return false;
  return IsLoopback(host) || host == host_;
}

void WebServer::Routes() {
  httplib::Server &s = *server_;
  // Address reuse for a quick restart, but no port sharing: a second
  // receiver on the same port must fail to start instead of taking turns
  // with the first one.
  s.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // An answer's head and body go out in separate writes: without this the
    // body waits for the client's delayed acknowledgement (40 ms) on every
    // kept-alive request. Accepted connections inherit it.
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    fcntl(sock, F_SETFD, FD_CLOEXEC);
  });
  // What the answers announce; the gate holds a kept-alive connection for
  // kHeadSeconds and kKeepAliveRequests requests.
  s.set_keep_alive_timeout(kHeadSeconds);
  s.set_keep_alive_max_count(kKeepAliveRequests);

  // A page from another site must not drive the receiver through the
  // user's browser: the Host must name this server (a loopback name or the
  // bound address, so a foreign name rebound to 127.0.0.1 is refused), the
  // button requests carry a header that a cross-site form cannot set, and
  // one whose Origin is another site's is refused.
  s.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    auto refuse = [&res](const char *why) {
      res.status = 403;
      res.set_content(std::string(why) + "\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    };
    if (req.get_header_value_count("Host") != 1 || !IsOurHost(req.get_header_value("Host")))
      return refuse("forbidden host");
    // A page's own requests carry no Origin or its own; a reading request
    // from another site's script (the feed list) is refused like a button.
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      const std::string scheme = "http://";
      if (req.get_header_value_count("Origin") != 1 || origin.rfind(scheme, 0) != 0 ||
          !IsOurHost(origin.substr(scheme.size())))
        return refuse("foreign origin");
    }
    if (req.method == "POST" && req.get_header_value(kActionHeader) != "1")
      return refuse("missing action header");
    if (!BodyWithinLimit(req, BodyLimit(req.method, req.path))) {
      res.status = 413;
      res.set_content("request body too large\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // The page's files: reading routes, held to kBodyLimit as every path
  // that the table does not name.
  for (size_t i = 0; i < kPageFileCount; ++i) {
    const PageFile &file = kPageFiles[i];
    s.Get(file.path, [&file](const httplib::Request &, httplib::Response &res) {
      res.set_header("Cache-Control", "no-cache");
      res.set_content(file.body.data(), file.body.size(), file.type);
    });
  }
  Route("GET", "/screen.png", &WebServer::GetScreen);
  Route("GET", "/status", &WebServer::GetStatus);
  Route("GET", "/events", &WebServer::GetEvents);
  Route("POST", "/key", &WebServer::PostKey);
  Route("POST", "/launcher", &WebServer::PostLauncher);
  Route("POST", "/state", &WebServer::PostState);
  Route("POST", "/reload", &WebServer::PostReload);
  Route("GET", "/texts", &WebServer::GetTexts);
  FeedListRoutes();
}

void WebServer::Route(const char *method, const std::string &pattern, Handler handler,
                      size_t bodyLimit) {
  limits_.push_back({method, std::regex(pattern), bodyLimit});
  auto answer = [this, handler](const httplib::Request &req, httplib::Response &res) {
    (this->*handler)(req, res);
  };
  if (std::string(method) == "GET")
    server_->Get(pattern, answer);
  else
    server_->Post(pattern, answer);
}

void WebServer::Route(const char *method, const std::string &pattern, ReaderHandler handler,
                      size_t bodyLimit) {
  limits_.push_back({method, std::regex(pattern), bodyLimit});
  server_->Post(pattern, [this, handler](const httplib::Request &req, httplib::Response &res,
                                         const httplib::ContentReader &reader) {
    (this->*handler)(req, res, reader);
  });
}

size_t WebServer::BodyLimit(const std::string &method, const std::string &path) const {
  for (const RouteLimit &route : limits_)
    if (route.method == method && std::regex_match(path, route.path)) return route.bodyLimit;
  return kBodyLimit;
}

// [SECTION] The buttons' routes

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

}  // namespace rx::web
