// live_web_attack_test.cpp - the web server under attack from loopback:
// request heads that never end, that trickle in, or that come in hundreds
// of held connections. Each attack is bounded in count and time and stops
// by itself; the server must refuse it and still answer a new page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "receiver/frontend.h"
#include "receiver/receiver.h"
#include "receiver/web_server.h"
#include "tests/web_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connection to 127.0.0.1:port; -1 when it cannot be made.
int Connect(int port) {
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    close(sock);
    return -1;
  }
  return sock;
}

// Sends all bytes unless the server closes the connection first; false then.
bool SendAll(int sock, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    struct pollfd pfd = {sock, POLLOUT, 0};
    if (poll(&pfd, 1, 5000) <= 0) return false;
    ssize_t n = send(sock, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// What the server sends until it closes the connection (or `seconds` pass).
std::string ReadUntilClosed(int sock, int seconds) {
  std::string got;
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  char buf[4096];
  while (Clock::now() < deadline) {
    struct pollfd pfd = {sock, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    ssize_t n = recv(sock, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// The server closed the connection: a read ends or fails.
bool ClosedByServer(int sock) {
  struct pollfd pfd = {sock, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return false;
  char buf[4096];
  ssize_t n;
  while ((n = recv(sock, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
  }
  return n == 0 || (n < 0 && errno != EAGAIN);
}

std::string StatusLine(const std::string &response) {
  return response.substr(0, response.find("\r\n"));
}

class WebAttack : public novti_test::WebServerTest {
 protected:
  void SetUp() override { Serve({}); }
  std::string Head(int lines, size_t lineBytes = 10) {
    std::string head = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 2; i < lines; i++)
      head += "X-" + std::to_string(i) + ": " + std::string(lineBytes, 'a') + "\r\n";
    return head;
  }
  int Status() {
    auto res = Client().Get("/status");
    return res ? res->status : -1;
  }
};

// Heads and bodies within their bounds are answered; beyond them refused.
TEST_F(WebAttack, RequestHeadsAndBodiesAreBounded) {
  const std::string post = "POST /key?name=ok HTTP/1.1\r\nHost: 127.0.0.1\r\nX-NOVTI-Action: 1\r\n";
  struct {
    const char *name;
    std::string request;
    std::string status;
  } cases[] = {
      {"100 lines", Head(100) + "\r\n", "HTTP/1.1 200 OK"},
      {"101 lines", Head(101) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"16 KiB in few lines", Head(3, 8000) + "\r\n", "HTTP/1.1 200 OK"},
      {"more than 16 KiB", Head(4, 8200) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a body of 4 KiB", post + "Content-Length: 4096\r\n\r\n" + std::string(4096, 'x'),
       "HTTP/1.1 204 No Content"},
      {"a body over 4 KiB", post + "Content-Length: 4097\r\n\r\n" + std::string(4097, 'x'),
       "HTTP/1.1 413 Payload Too Large"},
      {"a chunked body", post + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 411 Length Required"},
      {"a length that is no number", post + "Content-Length: 1x\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"two lengths", post + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nxx",
       "HTTP/1.1 400 Bad Request"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int sock = Connect(web->Port());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(SendAll(
        sock, c.request + "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string response = ReadUntilClosed(sock, 10);
    close(sock);
    EXPECT_EQ(StatusLine(response), c.status);
    // A request within the bounds leaves the connection for the next one.
    bool served = c.status.find(" 2") == 8;
    EXPECT_EQ(served, response.find("\"tap\":") != std::string::npos) << response;
  }
}

// A head that never ends (8 KB header lines without end) is refused once it
// passes the bound: the connection is closed long before the 16 MB that
// this client would send are read.
TEST_F(WebAttack, AnEndlessHeadIsRefusedBeforeItIsReadWhole) {
  int sock = Connect(web->Port());
  ASSERT_GE(sock, 0);
  ASSERT_TRUE(SendAll(sock, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  const std::string line = "X-Fill: " + std::string(8182, 'a') + "\r\n";
  size_t sent = 0;
  bool refused = false;
  for (int i = 0; i < 2000 && !refused; i++) {
    refused = !SendAll(sock, line) || ClosedByServer(sock);
    if (!refused) sent += line.size();
  }
  close(sock);
  EXPECT_TRUE(refused);
  EXPECT_LT(sent, 4u << 20) << "the server read on";
  EXPECT_EQ(Status(), 200);
}

// A head that trickles in, a line a second, meets one deadline for the
// whole head: the server closes it, answering 408, instead of waiting on.
TEST_F(WebAttack, ASlowHeadMeetsADeadlineForTheWholeHead) {
  int sock = Connect(web->Port());
  ASSERT_GE(sock, 0);
  ASSERT_TRUE(SendAll(sock, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  bool closed = false;
  std::string response;
  for (int i = 0; i < 30 && !closed; i++) {  // 15 s at most
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    struct pollfd pfd = {sock, POLLIN, 0};
    if (poll(&pfd, 1, 0) > 0) {
      response = ReadUntilClosed(sock, 2);
      closed = true;
    } else {
      closed = !SendAll(sock, "X-Slow-" + std::to_string(i) + ": 1\r\n");
    }
  }
  close(sock);
  EXPECT_TRUE(closed) << "the slow head was still being read after 15 s";
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 408 Request Timeout");
}

// 40 slow heads and 300 idle connections held at once: a new page is still
// answered, and the server keeps at most 64 of them open.
TEST_F(WebAttack, NewPagesAreAnsweredWhileConnectionsAreHeld) {
  std::vector<int> held;
  for (int i = 0; i < 40; i++) {
    int sock = Connect(web->Port());
    ASSERT_GE(sock, 0);
    SendAll(sock, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
    held.push_back(sock);
  }
  for (int i = 0; i < 300; i++) {
    int sock = Connect(web->Port());
    ASSERT_GE(sock, 0);
    held.push_back(sock);
  }
  EXPECT_EQ(Status(), 200);
  EXPECT_EQ(Status(), 200);
  bool bounded = false;
  for (int i = 0; i < 100 && !bounded; i++) {
    bounded = web->OpenConnections() <= 64;
    if (!bounded) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(bounded) << web->OpenConnections() << " connections open";
  for (int sock : held) close(sock);
}

}  // namespace
