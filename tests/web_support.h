// web_support.h - the fixture base of the tests that start the page's web
// server: the server on a free loopback port, served on a thread of its own
// and stopped after each test, clients for it, and a reader of its event
// stream.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "receiver/frontend.h"
#include "receiver/web_server.h"

namespace novti_test {

// Waits until `condition` holds, looking every 10 ms for at most `ms`
// milliseconds; whether it held.
template <typename F>
bool Eventually(F condition, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class WebServerTest : public ::testing::Test {
 protected:
  void TearDown() override { Halt(); }

  // Starts a server with `actions` and the remote's key names; `configure`
  // sets it up before it binds (its streams, its feed list tool).
  void Serve(rx::web::Actions actions,
             const std::function<void(rx::web::WebServer &)> &configure = {}) {
    web = std::make_unique<rx::web::WebServer>(std::move(actions), rx::KeyNames());
    if (configure) configure(*web);
    std::string error;
    ASSERT_TRUE(web->Bind("127.0.0.1", 0, &error)) << error;
    serving = std::thread([this] { web->Run(); });
  }
  // Stops the server and waits for it to end; nothing when none runs.
  void Halt() {
    if (!web) return;
    web->Stop();
    if (serving.joinable()) serving.join();
    web.reset();
  }

  // A client of the server that waits up to clientSeconds for an answer.
  httplib::Client Client() {
    httplib::Client c("127.0.0.1", web->Port());
    c.set_connection_timeout(clientSeconds, 0);
    c.set_read_timeout(clientSeconds, 0);
    return c;
  }

  // Reads the event stream until `until` has been seen (or `seconds`
  // passed), doing `meanwhile` once it is open.
  std::string ReadEvents(const std::string &until, const std::function<void()> &meanwhile = {},
                         int seconds = 5) {
    std::string got;
    std::atomic<bool> open{false};
    std::thread reader([&] {
      httplib::Client c = Client();
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
      c.Get("/events", [&](const char *data, size_t n) {
        got.append(data, n);
        open = true;
        return got.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline;
      });
    });
    Eventually([&] { return open.load(); });
    if (meanwhile) meanwhile();
    reader.join();
    return got;
  }

  int clientSeconds = 5;
  std::unique_ptr<rx::web::WebServer> web;
  std::thread serving;
};

}  // namespace novti_test
