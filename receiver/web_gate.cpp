// web_gate.cpp - the page's connection gate (see web_gate.h): the gate
// thread that reads every waiting connection's request, the bounds it
// holds requests to, and the workers that answer whole requests.
#include "receiver/web_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>

namespace rx::web {

constexpr size_t kMaxHeadLines = 100;
constexpr size_t kMaxHeadBytes = 16 * 1024;
constexpr size_t kMaxWaiting = 64;
constexpr size_t kMaxQueued = 64;
constexpr int kWriteSeconds = 5;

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

namespace {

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
// body), or an HTTP status that refuses it. The body's limit is its
// route's, from the request line's method and path.
int Judge(const std::string &bytes, const BodyLimitOf &limitOf, size_t *length) {
  size_t lines = 0, start = 0;
  long long body = -1;
  size_t limit = 0;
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
      // The request line: its method, and its path without the query.
      size_t space = line.find(' ');
      std::string path = space == std::string::npos ? "" : line.substr(space + 1);
      path.erase(std::min(path.size(), path.find_first_of(" ?")));
      limit = limitOf ? limitOf(line.substr(0, space), path) : 0;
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

// Reason - the reason phrase of a refusal.
const char *Reason(int status) {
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

}  // namespace

// Handoff - the library's task queue: a connection it accepted goes to
// the gate at once, on the library's accept thread (that takes no time).
struct GatedServer::Handoff : httplib::TaskQueue {
  explicit Handoff(GatedServer &server) : server_(server) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { server_.StopGate(); }
  GatedServer &server_;
};

GatedServer::GatedServer() {
  new_task_queue = [this] { return new Handoff(*this); };
}

GatedServer::~GatedServer() {
  StopGate();
}

void GatedServer::SetBodyLimits(BodyLimitOf limitOf, size_t largest) {
  limitOf_ = std::move(limitOf);
  largest_ = largest;
}

bool GatedServer::process_and_close_socket(socket_t sock) {
  // The library accepts without close-on-exec.
  fcntl(sock, F_SETFD, FD_CLOEXEC);
  StartGate();
  auto c = std::make_unique<Connection>();
  c->sock = sock;
  open_++;
  Admit(std::move(c));
  return true;
}

void GatedServer::StartGate() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_ || stopping_) return;
  started_ = true;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  gate_ = std::thread([this] { Gate(); });
  for (int i = 0; i < workers_; i++) pool_.emplace_back([this] { Work(); });
}

void GatedServer::StopGate() {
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
void GatedServer::Admit(std::unique_ptr<Connection> c) {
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

void GatedServer::Wake() {
  char byte = 1;
  if (wake_[1] >= 0) {
    ssize_t ignored = ::write(wake_[1], &byte, 1);
    (void)ignored;
  }
}

void GatedServer::Close(std::unique_ptr<Connection> c) {
  if (!c) return;
  shutdown(c->sock, SHUT_RDWR);
  close(c->sock);
  open_--;
}

// Gate - reads every waiting connection until its request is whole.
void GatedServer::Gate() {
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
      int verdict = Judge(c.pending, limitOf_, &c.requestLength);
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
      size_t room =
          kMaxHeadBytes + largest_ + 1 - std::min(c.pending.size(), kMaxHeadBytes + largest_);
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

void GatedServer::Ready(std::unique_ptr<Connection> c) {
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
void GatedServer::Work() {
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

}  // namespace rx::web
