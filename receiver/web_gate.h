// web_gate.h - the page's connection gate: the HTTP server of the web page
// with a gate before the library's own reading of requests.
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
//   - A head is at most 100 lines and 16 KiB; a larger one is answered 431
//     as soon as the bound is passed, long before the rest is read. A body
//     is at most what its route takes (SetBodyLimits; 413); one without a
//     length (chunked) is refused (411).
//   - A request has kHeadSeconds from the moment its connection reaches the
//     gate to arrive whole (head and body), however it trickles in; then the
//     connection is closed (408 if it sent anything).
//   - At most 64 connections wait at the gate; one more closes the one that
//     has waited longest, so held connections cannot keep a new page out.
//     At most 64 complete requests wait for a worker (beyond: 503).
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rx::web {

// How long a request may take to arrive whole, and how many requests one
// kept-alive connection may bring; the server's answers announce both.
constexpr int kHeadSeconds = 5;
constexpr int kKeepAliveRequests = 100;

// The largest body a request of this method and path may bring.
using BodyLimitOf = std::function<size_t(const std::string &method, const std::string &path)>;

struct Connection;  // one client connection at the gate or with a worker

class GatedServer : public httplib::Server {
 public:
  GatedServer();
  ~GatedServer() override;

  // Connections open now (waiting at the gate, queued or answered).
  size_t OpenConnections() const { return open_.load(); }
  void SetWorkers(int n) { workers_ = n; }
  // The body limits of the routes, and the largest of them; set before the
  // server runs.
  void SetBodyLimits(BodyLimitOf limitOf, size_t largest);

 private:
  struct Handoff;
  bool process_and_close_socket(socket_t sock) override;
  void StartGate();
  void StopGate();
  void Admit(std::unique_ptr<Connection> c);  // waits at the gate (new, or back)
  void Wake();
  void Close(std::unique_ptr<Connection> c);
  void Gate();                                // the gate's thread
  void Ready(std::unique_ptr<Connection> c);  // a whole request for a worker
  void Work();                                // a worker's thread

  int workers_ = 8;
  BodyLimitOf limitOf_;
  size_t largest_ = 0;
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

}  // namespace rx::web
