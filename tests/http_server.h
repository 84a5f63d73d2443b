// http_server.h - a small HTTP server on 127.0.0.1 for tests that download
// with the real wget.
//
//   novti_test::HttpServer server;                 // listening on a free port
//   server.Route("/feed.rss", FixtureText("rss2.xml"));
//   std::string url = server.Url("/feed.rss");     // "http://127.0.0.1:PORT/feed.rss"
//   ... download ...
//   server.Requests();                             // what wget asked for
//
// A route answers GET and POST alike, unless RefusePost says otherwise. A
// path without a route answers 404.
// Stall and CloseMidBody routes act out broken servers; Drip sends a body
// so slowly that a read time-out never fires; Hold answers when the test
// says so. The server runs on its own
// thread and stops when the object is destroyed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace novti_test {

class HttpServer {
 public:
  struct Request {
    std::string method;  // "GET", "POST"
    std::string path;    // without the query
    std::string query;   // the text after "?", empty when none
    std::string body;    // the request body (a POST's data)
  };

  HttpServer();  // listens on 127.0.0.1 on a free port before it returns
  ~HttpServer();
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string &path) const;

  // Answers `path` with the body, the content type and the status.
  void Route(const std::string &path, const std::string &body,
             const std::string &contentType = "application/rss+xml", int status = 200);
  // Answers a POST to the routed `path` with `status` and no feed, as
  // servers that serve their feeds to GET only do.
  void RefusePost(const std::string &path, int status = 405);
  // Accepts the request and answers nothing until the client gives up or
  // the server stops.
  void Stall(const std::string &path);
  // Announces `announcedLength` bytes, sends `part` and closes the
  // connection.
  void CloseMidBody(const std::string &path, const std::string &part, size_t announcedLength);
  // Sends `bytes` bytes of "x", one byte every `intervalMs` milliseconds.
  void Drip(const std::string &path, size_t bytes, int intervalMs);
  // Answers `path` with the body only once Release() has been called (or
  // the server stops): the test decides when a download ends.
  void Hold(const std::string &path, const std::string &body,
            const std::string &contentType = "application/rss+xml");
  void Release();

  // Every request received so far, in order.
  std::vector<Request> Requests() const;

 private:
  enum class Kind { Body, Stall, CloseMidBody, Drip, Hold };
  struct Answer {
    Kind kind = Kind::Body;
    std::string body;
    std::string contentType;
    int status = 200;
    size_t length = 0;   // CloseMidBody: announced length; Drip: bytes
    int intervalMs = 0;  // Drip
    int postStatus = 0;  // Body: the answer to a POST, 0 when as to a GET
  };
  void SetAnswer(const std::string &path, Answer answer);
  bool WaitStopping(int ms);  // true when the server is stopping

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  bool released_ = false;
  std::map<std::string, Answer> answers_;
  std::vector<Request> requests_;
};

}  // namespace novti_test
