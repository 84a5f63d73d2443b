// web_server.cpp - the live receiver's web page server (see web_server.h).
//
// Index:
//   [SECTION] PNG and text
//   [SECTION] The gate: connections and request heads
//   [SECTION] Request checks
//   [SECTION] Routes
//   [SECTION] The Feeds panel
//   [SECTION] The event stream
//   [SECTION] Publishing
#include "receiver/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/tap.h"
#include "receiver/image_formats.h"
#include "receiver/web_page.h"

namespace rx::web {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr size_t kJournalKept = 500;  // lines a page sees when it connects
constexpr size_t kHealthKept = 64;    // addresses whose last feed record is kept
constexpr size_t kRecordsKept = 64;   // feed records a stream may still be sent
constexpr int kKeepAliveSeconds = 5;  // a quiet stream sends a comment this often
constexpr int kSpareThreads = 16;     // pool threads beyond the streams
constexpr const char kActionHeader[] = "X-NOVTI-Action";
constexpr size_t kBodyLimit = 4096;          // every request but an OPML upload
constexpr size_t kImportLimit = 256 * 1024;  // an OPML upload
constexpr const char kImportPath[] = "/feeds/import";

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

// [SECTION] The gate: connections and request heads
//
// The HTTP library reads a request head line by line with a time-out per
// line and no bound on the number of lines, on a pool thread: one client
// could hold a thread for as long as it sends a line now and then, or fill
// the memory with header lines. So the server takes each connection first
// (GatedServer overrides the library's per-connection call): one gate
// thread reads every waiting connection's request with poll, and only a
// request whose head and body have arrived whole, within the bounds, goes
// to a worker, where the library parses it from those bytes and answers.
// After the answer a kept-alive connection comes back to the gate.
//
//   - A head is at most kMaxHeadLines lines and kMaxHeadBytes bytes; a
//     larger one is answered 431 as soon as the bound is passed, long
//     before the rest is read. A body is at most kBodyLimit, an OPML
//     upload kImportLimit (413).
//   - A request has kHeadSeconds from the moment its connection reaches the
//     gate to arrive whole (head and body), however it trickles in; then the
//     connection is closed (408 if it sent anything).
//   - At most kMaxWaiting connections wait at the gate; one more closes
//     the one that has waited longest, so held connections cannot keep a
//     new page out. At most kMaxQueued complete requests wait for a worker
//     (beyond: 503).

constexpr size_t kMaxHeadLines = 100;
constexpr size_t kMaxHeadBytes = 16 * 1024;
constexpr int kHeadSeconds = 5;
constexpr size_t kMaxWaiting = 64;
constexpr size_t kMaxQueued = 64;
constexpr int kWriteSeconds = 5;
constexpr int kKeepAliveRequests = 100;

using Clock = std::chrono::steady_clock;

// One client connection and the bytes read from it that no request has
// consumed yet.
struct Connection {
  int sock = -1;
  std::string pending;
  size_t requestLength = 0;  // head and body of the complete request at the front
  Clock::time_point deadline;
  int served = 0;
};

// Answer - a short answer that closes the connection.
void Answer(int sock, int status, const char *reason) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  ssize_t ignored = send(sock, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
}

// LowerStartsWith - the header line starts with the lower-case name.
bool LowerStartsWith(const std::string &line, const char *name) {
  size_t n = strlen(name);
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  return true;
}

// Judge - what the gate does with the bytes a connection has sent: 0 to
// wait for more, 1 when a whole request is there (*length: its head and
// body), or an HTTP status that refuses it.
int Judge(const std::string &bytes, size_t *length) {
  size_t lines = 0, start = 0;
  long long body = -1;
  size_t limit = kBodyLimit;
  for (;;) {
    size_t end = bytes.find('\n', start);
    size_t headSoFar = end == std::string::npos ? bytes.size() : end + 1;
    if (headSoFar > kMaxHeadBytes) return 431;
    if (end == std::string::npos) return 0;
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (line.empty()) {
      if (lines == 0) continue;  // blank lines before a request are skipped
      break;
    }
    if (++lines > kMaxHeadLines) return 431;
    if (lines == 1) {
      // The request line: an OPML upload may bring the larger body.
      size_t path = line.find(' ');
      size_t end = path == std::string::npos ? path : line.find_first_of(" ?", path + 1);
      if (path != std::string::npos && line.compare(path + 1, end - path - 1, kImportPath) == 0)
        limit = kImportLimit;
    }
    if (LowerStartsWith(line, "transfer-encoding:")) return 411;
    if (LowerStartsWith(line, "content-length:")) {
      std::string value = line.substr(15);
      value.erase(0, value.find_first_not_of(" \t"));
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      if (value.empty() || value.size() > 9 ||
          value.find_first_not_of("0123456789") != std::string::npos)
        return 400;
      long long n = std::stoll(value);
      if (body >= 0 && body != n) return 400;
      body = n;
    }
  }
  if (body > static_cast<long long>(limit)) return 413;
  size_t total = start + static_cast<size_t>(body > 0 ? body : 0);
  if (bytes.size() < total) return 0;
  *length = total;
  return 1;
}

// The request at the front of a connection's bytes, as the library reads
// it: nothing past its end (the next request stays for the gate), writes
// with a time-out.
class RequestStream : public httplib::Stream {
 public:
  explicit RequestStream(Connection &c) : c_(c) {}
  bool is_readable() const override { return pos_ < c_.requestLength; }
  bool is_writable() const override {
    struct pollfd pfd = {c_.sock, POLLOUT, 0};
    return poll(&pfd, 1, kWriteSeconds * 1000) > 0 && (pfd.revents & (POLLERR | POLLHUP)) == 0;
  }
  ssize_t read(char *ptr, size_t size) override {
    size_t n = std::min(size, c_.requestLength - pos_);
    memcpy(ptr, c_.pending.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char *ptr, size_t size) override {
    if (!is_writable()) return -1;
    return send(c_.sock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  void get_remote_ip_and_port(std::string &ip, int &port) const override {
    Address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string &ip, int &port) const override {
    Address(getsockname, ip, port);
  }
  socket_t socket() const override { return c_.sock; }

 private:
  void Address(int (*get)(int, sockaddr *, socklen_t *), std::string &ip, int &port) const {
    sockaddr_storage addr = {};
    socklen_t length = sizeof addr;
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (get(c_.sock, reinterpret_cast<sockaddr *>(&addr), &length) != 0) return;
    if (addr.ss_family == AF_INET) {
      auto *a = reinterpret_cast<sockaddr_in *>(&addr);
      inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      auto *a = reinterpret_cast<sockaddr_in6 *>(&addr);
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    }
    ip = text;
  }
  Connection &c_;
  size_t pos_ = 0;
};

}  // namespace

class GatedServer : public httplib::Server {
 public:
  GatedServer() {
    // Connections come in on the library's accept thread; handing one to
    // the gate takes no time, so it runs right there.
    new_task_queue = [this] { return new Handoff(*this); };
  }
  ~GatedServer() override { StopGate(); }

  size_t OpenConnections() const { return open_.load(); }
  void SetWorkers(int n) { workers_ = n; }

 private:
  struct Handoff : httplib::TaskQueue {
    explicit Handoff(GatedServer &server) : server_(server) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { server_.StopGate(); }
    GatedServer &server_;
  };

  bool process_and_close_socket(socket_t sock) override {
    // The library accepts without close-on-exec.
    fcntl(sock, F_SETFD, FD_CLOEXEC);
    StartGate();
    auto c = std::make_unique<Connection>();
    c->sock = sock;
    open_++;
    Admit(std::move(c));
    return true;
  }

  void StartGate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_ || stopping_) return;
    started_ = true;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
    gate_ = std::thread([this] { Gate(); });
    for (int i = 0; i < workers_; i++) pool_.emplace_back([this] { Work(); });
  }

  void StopGate() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    Wake();
    ready_cv_.notify_all();
    if (gate_.joinable()) gate_.join();
    for (std::thread &t : pool_) t.join();
    pool_.clear();
    for (auto &c : incoming_) Close(std::move(c));
    for (auto &c : ready_) Close(std::move(c));
    incoming_.clear();
    ready_.clear();
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
    wake_[0] = wake_[1] = -1;
  }

  // Admit - a connection (new, or back after an answer) waits at the gate.
  void Admit(std::unique_ptr<Connection> c) {
    c->deadline = Clock::now() + std::chrono::seconds(kHeadSeconds);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) {
        Close(std::move(c));
        return;
      }
      incoming_.push_back(std::move(c));
    }
    Wake();
  }

  void Wake() {
    char byte = 1;
    if (wake_[1] >= 0) {
      ssize_t ignored = ::write(wake_[1], &byte, 1);
      (void)ignored;
    }
  }

  void Close(std::unique_ptr<Connection> c) {
    if (!c) return;
    shutdown(c->sock, SHUT_RDWR);
    close(c->sock);
    open_--;
  }

  // Gate - reads every waiting connection until its request is whole.
  void Gate() {
    std::list<std::unique_ptr<Connection>> waiting;  // oldest first
    std::vector<struct pollfd> fds;
    char buf[8192];
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
        for (auto &c : incoming_) waiting.push_back(std::move(c));
        incoming_.clear();
      }
      while (waiting.size() > kMaxWaiting) {
        Close(std::move(waiting.front()));
        waiting.pop_front();
      }
      // What has arrived (or a bound passed) decides first; then wait.
      auto now = Clock::now();
      for (auto it = waiting.begin(); it != waiting.end();) {
        Connection &c = **it;
        int verdict = Judge(c.pending, &c.requestLength);
        if (verdict == 0 && now < c.deadline) {
          ++it;
          continue;
        }
        std::unique_ptr<Connection> done = std::move(*it);
        it = waiting.erase(it);
        if (verdict == 1) {
          Ready(std::move(done));
        } else {
          if (verdict != 0)
            Answer(done->sock, verdict, Reason(verdict));
          else if (!done->pending.empty())
            Answer(done->sock, 408, "Request Timeout");
          Close(std::move(done));
        }
      }
      fds.clear();
      fds.push_back({wake_[0], POLLIN, 0});
      int timeout = 1000;
      for (auto &c : waiting) {
        fds.push_back({c->sock, POLLIN, 0});
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c->deadline - now);
        timeout = std::max(0, std::min(timeout, static_cast<int>(left.count()) + 1));
      }
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
      if (fds[0].revents != 0) {
        while (::read(wake_[0], buf, sizeof buf) > 0) {
        }
      }
      size_t i = 1;
      for (auto it = waiting.begin(); it != waiting.end(); ++i) {
        if (fds[i].revents == 0) {
          ++it;
          continue;
        }
        Connection &c = **it;
        // Never more than a whole request can be: the bound is seen as
        // soon as it is passed.
        size_t room = kMaxHeadBytes + kImportLimit + 1 -
                      std::min(c.pending.size(), kMaxHeadBytes + kImportLimit);
        ssize_t n = recv(c.sock, buf, std::min(room, sizeof buf), MSG_DONTWAIT);
        if (n > 0) {
          c.pending.append(buf, static_cast<size_t>(n));
          ++it;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          ++it;
        } else {
          Close(std::move(*it));
          it = waiting.erase(it);
        }
      }
    }
    for (auto &c : waiting) Close(std::move(c));
  }

  static const char *Reason(int status) {
    switch (status) {
      case 400:
        return "Bad Request";
      case 411:
        return "Length Required";
      case 413:
        return "Payload Too Large";
      case 431:
        return "Request Header Fields Too Large";
      default:
        return "Service Unavailable";
    }
  }

  void Ready(std::unique_ptr<Connection> c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (ready_.size() < kMaxQueued && !stopping_) {
        ready_.push_back(std::move(c));
        c = nullptr;
      }
    }
    if (c) {
      Answer(c->sock, 503, "Service Unavailable");
      Close(std::move(c));
      return;
    }
    ready_cv_.notify_one();
  }

  // Work - answers complete requests; a kept-alive connection goes back.
  void Work() {
    for (;;) {
      std::unique_ptr<Connection> c;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_cv_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (stopping_) return;
        c = std::move(ready_.front());
        ready_.pop_front();
      }
      bool closed = false;
      bool last = ++c->served >= kKeepAliveRequests;
      bool ok;
      {
        RequestStream stream(*c);
        ok = process_request(stream, last, closed, nullptr);
      }
      c->pending.erase(0, c->requestLength);
      c->requestLength = 0;
      if (ok && !closed && !last)
        Admit(std::move(c));
      else
        Close(std::move(c));
    }
  }

  int workers_ = 8;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool started_ = false, stopping_ = false;
  int wake_[2] = {-1, -1};
  std::thread gate_;
  std::vector<std::thread> pool_;
  std::vector<std::unique_ptr<Connection>> incoming_;
  std::deque<std::unique_ptr<Connection>> ready_;
  std::atomic<size_t> open_{0};
};

namespace {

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

// FileName - the name of an uploaded file as the page passes it, for the
// tool's messages: 1 to 255 bytes, no control character.
bool FileName(const std::string &name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < ' ' || c == 0x7F) return false;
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
  // Speed over size: a frame goes out after every sync, on loopback.
  std::string out;
  EncodePng(argb, width, height, PngSpeed::kFast, &out);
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
  uint64_t feed = 0;     // last feed record sent
  uint64_t list = 0;     // last change of the feed list sent
  std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
};

WebServer::WebServer(Actions actions, std::vector<std::pair<std::string, uint32_t>> keys)
    : actions_(std::move(actions)),
      keys_(std::move(keys)),
      server_(std::make_unique<GatedServer>()) {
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

// [SECTION] Routes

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
  // The server reads no body beyond the larger limit; the gate and the
  // pre-routing check hold every other route to the smaller one.
  s.set_payload_max_length(kImportLimit);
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
  // The upload is read as it came: the library would read a form's body
  // as parameters.
  s.Post(kImportPath,
         [this](const httplib::Request &req, httplib::Response &res,
                const httplib::ContentReader &reader) { PostFeedsImport(req, res, reader); });
  s.Post("/feeds/cancel", route(&WebServer::PostFeedsCancel));
  s.Post(R"(/feeds/(check|add|remove|on|off|restore|export))", route(&WebServer::PostFeeds));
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
    // The feeds' health so far comes with the list (GET /feeds), which a
    // new page reads first.
    cursor->feed = feedSeq_;
    cursor->list = listVersion_;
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
           statusVersion_ != cursor.status || feedSeq_ != cursor.feed ||
           listVersion_ != cursor.list;
  });
  if (stopping_) return "";
  std::string out;
  if (statusVersion_ != cursor.status) {
    cursor.status = statusVersion_;
    out += "event: status\ndata: " + Dump(StatusLocked()) + "\n\n";
  }
  if (journalSeq_ != cursor.journal) {
    // Each record: "t" its time of arrival, "s" its line, "k" its kind and
    // "f" its fields, when it has any.
    nlohmann::json lines = nlohmann::json::array();
    for (const JournalLine &entry : journal_) {
      if (entry.seq <= cursor.journal) continue;
      nlohmann::json line = {
          {"t", entry.time}, {"s", entry.record.line}, {"k", LogKindName(entry.record.kind)}};
      for (const auto &[name, value] : entry.record.fields) line["f"][name] = value;
      lines.push_back(std::move(line));
    }
    cursor.journal = journalSeq_;
    out += "event: journal\ndata: " + Dump(lines) + "\n\n";
  }
  if (feedSeq_ != cursor.feed) {
    std::string records;
    for (const auto &[seq, record] : feedRecords_)
      if (seq > cursor.feed) records += (records.empty() ? "" : ",") + record;
    cursor.feed = feedSeq_;
    out += "event: feed\ndata: [" + records + "]\n\n";
  }
  if (listVersion_ != cursor.list) {
    cursor.list = listVersion_;
    out += "event: list\ndata: " + std::to_string(cursor.list) + "\n\n";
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

void WebServer::PublishJournal(const LogRecord &record) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[16];
  strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  LogRecord utf8 = record;
  utf8.line = Utf8Text(record.line);
  for (auto &field : utf8.fields) field.second = Utf8Text(field.second);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back({++journalSeq_, stamp, std::move(utf8)});
    while (journal_.size() > kJournalKept) journal_.pop_front();
  }
  changed_.notify_all();
}

void WebServer::PublishFeedRecord(const std::string &address, const std::string &record) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool known = false;
    for (auto &[seen, last] : health_) {
      if (seen != address) continue;
      last = record;
      known = true;
    }
    if (!known) health_.emplace_back(address, record);
    if (health_.size() > kHealthKept) health_.erase(health_.begin());
    feedRecords_.emplace_back(++feedSeq_, record);
    while (feedRecords_.size() > kRecordsKept) feedRecords_.pop_front();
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
