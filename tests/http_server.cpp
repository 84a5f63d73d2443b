// http_server.cpp - the test HTTP server (see http_server.h).
#include "tests/http_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace novti_test {

// Serves canned answers to a test over a real socket. The test thread stores one answer per path,
// and a single handler, registered for GET and POST on every path, records each request, copies
// the answer for its path and acts it out on a worker thread of httplib. mutex_ guards the routes,
// the request log and the two flags; one condition variable wakes the handlers that wait on those
// flags. The destructor raises the stop flag before it stops the server and joins the thread.
HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request &req, httplib::Response &res) {
    Answer answer;
    bool found = false;
    {
      // The lock covers only the log and the lookup. The answer is copied out because the waits
      // below take mutex_ again, and because a slow answer must not block other requests.
      std::lock_guard<std::mutex> lock(mutex_);
      std::string query;
      // For the target "/feed.rss?a=1" the query becomes "a=1".
      size_t mark = req.target.find('?');
      if (mark != std::string::npos) query = req.target.substr(mark + 1);
      // Logged before the lookup, so requests that end in 404 are in the log too.
      requests_.push_back({req.method, req.path, query, req.body});
      auto it = answers_.find(req.path);
      if (it != answers_.end()) {
        answer = it->second;
        found = true;
      }
    }
    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    switch (answer.kind) {
      case Kind::Body:
        if (req.method == "POST" && answer.postStatus != 0) {
          res.status = answer.postStatus;
          res.set_content("method not allowed", "text/plain");
          break;
        }
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType);
        break;
      case Kind::Stall:
        WaitStopping(60000);
        res.status = 503;
        break;
      case Kind::CloseMidBody: {
        std::string part = answer.body;
        // httplib calls the provider after this handler has returned, hence the captured copy.
        // With a 5-byte part and 100 bytes announced, the second call comes with offset 5 and
        // returns false, which ends the transfer early.
        res.set_content_provider(answer.length, "application/rss+xml",
                                 [part](size_t offset, size_t, httplib::DataSink &sink) {
                                   if (offset == 0) {
                                     sink.write(part.data(), part.size());
                                     return true;
                                   }
                                   return false;  // the rest never comes
                                 });
        break;
      }
      case Kind::Hold: {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait frees mutex_, so Release() and other requests get through. The answer goes out
        // after 60 seconds even without a release.
        stopping_cv_.wait_for(lock, std::chrono::seconds(60),
                              [this] { return stopping_ || released_; });
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType);
        break;
      }
      case Kind::Drip: {
        int interval = answer.intervalMs;
        res.set_content_provider(answer.length, "application/rss+xml",
                                 [this, interval](size_t, size_t, httplib::DataSink &sink) {
                                   // The pause comes before each byte: 20 bytes at 500 ms take
                                   // about 10 seconds. A stop cuts it short.
                                   if (WaitStopping(interval)) return false;
                                   sink.write("x", 1);
                                   return true;
                                 });
        break;
      }
    }
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  // Thrown before the thread starts, so no joinable std::thread is left to be destroyed.
  if (port_ <= 0) throw std::runtime_error("the test HTTP server cannot bind a port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the thread has begun to serve would be lost and leave
  // the thread serving for ever; connections made meanwhile wait in the
  // backlog anyway.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Must precede the join: a stalled or held handler could otherwise keep it waiting for up to 60
  // seconds.
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpServer::Url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::SetAnswer(const std::string &path, Answer answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces the whole answer, including a status set by RefusePost.
  answers_[path] = std::move(answer);
}

void HttpServer::Route(const std::string &path, const std::string &body,
                       const std::string &contentType, int status) {
  Answer answer;
  answer.body = body;
  answer.contentType = contentType;
  answer.status = status;
  SetAnswer(path, answer);
}

void HttpServer::RefusePost(const std::string &path, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Changes the stored answer in place, so call it after Route.
  answers_[path].postStatus = status;
}

void HttpServer::Stall(const std::string &path) {
  Answer answer;
  answer.kind = Kind::Stall;
  SetAnswer(path, answer);
}

void HttpServer::CloseMidBody(const std::string &path, const std::string &part,
                              size_t announcedLength) {
  Answer answer;
  answer.kind = Kind::CloseMidBody;
  answer.body = part;
  answer.length = announcedLength;
  SetAnswer(path, answer);
}

void HttpServer::Drip(const std::string &path, size_t bytes, int intervalMs) {
  Answer answer;
  answer.kind = Kind::Drip;
  answer.length = bytes;
  answer.intervalMs = intervalMs;
  SetAnswer(path, answer);
}

void HttpServer::Hold(const std::string &path, const std::string &body,
                      const std::string &contentType) {
  Answer answer;
  answer.kind = Kind::Hold;
  answer.body = body;
  answer.contentType = contentType;
  SetAnswer(path, answer);
}

void HttpServer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Never reset: later Hold routes answer at once.
    released_ = true;
  }
  stopping_cv_.notify_all();
}

std::vector<HttpServer::Request> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool HttpServer::WaitStopping(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns the predicate's value, so false means that the full time passed without a stop.
  return stopping_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

}  // namespace novti_test
