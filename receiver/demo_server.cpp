// demo_server.cpp - the demo's feed server (see demo.h): the sample feeds
// and the demo site on 127.0.0.1, each feed as it reads at the minute of
// the request.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "receiver/demo.h"

namespace rx::demo {
namespace {

// Serves the feeds over HTTP from a background thread. Start registers the routes, binds a
// loopback port that the system picks and only then starts the listening thread, so Url gives a
// usable address once Start has returned true. Each feed request is rendered afresh from the file
// name, the minute clock and the wall time taken in Start. Stop ends the loop and joins the
// thread.
int64_t WallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FeedServer::FeedServer() : server_(std::make_unique<httplib::Server>()) {}

FeedServer::~FeedServer() {
  // A std::thread destroyed while still joinable would terminate the program.
  Stop();
}

bool FeedServer::Start(std::string *error) {
  startSeconds_ = WallSeconds();
  // A clock that is already set is kept. The default counts whole minutes since this call, so 119
  // seconds give 1, and setting the system time does not shift it.
  if (!minuteClock_) {
    auto started = std::chrono::steady_clock::now();
    minuteClock_ = [started] {
      return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() -
                                                              started)
          .count();
    };
  }
  server_->set_keep_alive_max_count(1);
  server_->Get(R"(/feeds/([A-Za-z0-9._-]+))",
               [this](const httplib::Request &req, httplib::Response &res) {
                 std::string file = req.matches[1];
                 FeedInfo feed;
                 if (!FindFeedInfo(file, &feed)) {
                   res.status = 404;
                   res.set_content("no such feed\n", "text/plain");
                   return;
                 }
                 // Read at request time, since the routes are registered before the port is bound.
                 std::string base = "http://127.0.0.1:" + std::to_string(port_);
                 std::string type = feed.rdf ? "application/rdf+xml" : "application/rss+xml";
                 type += feed.latin1 ? "; charset=ISO-8859-1" : "; charset=UTF-8";
                 res.set_content(FeedText(file, minuteClock_(), base, startSeconds_), type);
               });
  server_->Get("/site/", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(SitePage(), "text/html; charset=UTF-8");
  });
  server_->Get("/", [this](const httplib::Request &, httplib::Response &res) {
    std::string text = "NOVTI demo feeds:\n";
    for (const FeedInfo &f : Feeds()) text += "  " + Url(f.file) + "\n";
    text +=
        "A site that announces its feed:\n  http://127.0.0.1:" + std::to_string(port_) + "/site/\n";
    res.set_content(text, "text/plain; charset=UTF-8");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    if (error) *error = "cannot bind the demo feed server to 127.0.0.1";
    port_ = 0;
    return false;
  }
  thread_ = std::thread([this] {
    // A wget that hangs up early must not end the receiver through SIGPIPE.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    // The mask belongs to this thread; the workers that the server starts from it inherit it.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    server_->listen_after_bind();
    // Also reached when listening fails at once, so that Stop does not wait forever.
    listenDone_ = true;
  });
  return true;
}

void FeedServer::Stop() {
  // True before a successful Start and after an earlier Stop, so repeated calls do nothing.
  if (!thread_.joinable()) return;
  // Its stop does nothing before the listening loop has begun.
  while (!server_->is_running() && !listenDone_)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  server_->stop();
  thread_.join();
}

std::string FeedServer::Url(const std::string &file) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/feeds/" + file;
}

}  // namespace rx::demo
