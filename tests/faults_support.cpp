// faults_support.cpp - the helpers of faults_support.h.
#include "tests/faults_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "receiver/receiver.h"

namespace faults {

namespace fs = std::filesystem;

// Supplies the fault tests with records, feeds, journal lines and folder pictures, and brings
// about two kinds of trouble: a response body that runs on to a bound, and a process without
// root's rights. EndlessServer works on one background thread, which shares atomics and values set
// before its start with the callers. ReadOnlyTree and AsNobody change the identity of the whole
// process and give it back on destruction. ShareWithNobody has to run before either guard, since
// it does nothing once the effective user is no longer root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string Options(bool autostart) {
  return OptionsRecord({autostart ? 1 : 0, 1, 1, 4, 1, 0, 1, 2});
}

std::string Rss(const std::string &channel, const std::vector<std::string> &titles) {
  return novti_test::Rss(
      channel, novti_test::TitledItems(titles, [](const std::string &t) { return "About " + t; }),
      "<description>The channel</description>");
}

std::vector<std::string> JournalWith(const std::string &part) {
  std::vector<std::string> out;
  // A plain substring search, case included; an empty `part` matches every line.
  for (const auto &line : rx::Journal())
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

std::string TreePicture(const std::string &hostFolder) {
  std::vector<std::string> entries;
  std::error_code ignored;
  // Errors end the walk instead of throwing, so a missing folder gives an empty picture.
  for (auto it = fs::recursive_directory_iterator(hostFolder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    std::string name = it->path().string().substr(hostFolder.size());
    if (it->is_directory(ignored)) {
      entries.push_back(name + "/");
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    entries.push_back(name + "=" + bytes.str());
  }
  // Directory iteration has no fixed order; without the sort two pictures of the same tree could
  // differ.
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto &e : entries) out += e + "\n";
  return out;
}

// [SECTION] EndlessServer

EndlessServer::EndlessServer(uint64_t capBytes) : cap_(capBytes) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back for Url.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
  // Started last, so that Serve finds listener_ and cap_ already set and needs no lock for them.
  thread_ = std::thread([this] { Serve(); });
}

EndlessServer::~EndlessServer() {
  stop_ = true;
  // Joined before the listener is closed, since Serve still polls that descriptor. The accept and
  // body loops look at stop_ about every 50 ms; reading a request runs to its own limit of 2 s.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string EndlessServer::Url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Serves one client at a time; further ones wait in the listen queue.
void EndlessServer::Serve() {
  std::string chunk(64 * 1024, 'x');
  while (!stop_) {
    pollfd wait = {listener_, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    connections_++;
    // The request: read until its blank line (or give up after 2 s).
    std::string request;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (request.find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
      pollfd in = {client, POLLIN, 0};
      if (poll(&in, 1, 50) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    // Without a Content-Length the body ends where the connection closes, so the client cannot
    // tell its size beforehand.
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nConnection: close\r\n\r\n"
        "<rss><channel><title>Endless</title><description>";
    send(client, head.data(), head.size(), MSG_NOSIGNAL);
    uint64_t connectionBytes = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The cap is checked between sends, so a connection can pass it by less than one chunk: with a
    // cap of 100000 and full sends of 65536 it ends at 131072.
    while (!stop_ && connectionBytes < cap_ && std::chrono::steady_clock::now() < end) {
      pollfd out = {client, POLLOUT, 0};
      if (poll(&out, 1, 50) <= 0) continue;
      if (out.revents & (POLLERR | POLLHUP)) break;
      // MSG_NOSIGNAL turns a client's hang-up into an error instead of a SIGPIPE that would end
      // the test process; MSG_DONTWAIT keeps a full socket buffer from blocking the look at stop_.
      ssize_t n = send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) break;
      connectionBytes += static_cast<uint64_t>(n);
      sent_ += static_cast<uint64_t>(n);
    }
    close(client);
  }
}

// [SECTION] ReadOnlyTree

void ReadOnlyTree::ShareWithNobody(const std::string &disk) {
  if (geteuid() != 0) return;
  std::error_code ignored;
  // lchown changes a symbolic link itself, not the file it points to.
  if (lchown(disk.c_str(), kNobody, kNogroup) != 0) return;
  for (auto it = fs::recursive_directory_iterator(disk, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (lchown(it->path().c_str(), kNobody, kNogroup) != 0) continue;
  }
}

ReadOnlyTree::ReadOnlyTree(const std::string &root) : root_(root) {
  std::error_code ignored;
  std::vector<std::string> paths = {root};
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are left out because chmod follows them and could change a file outside the tree.
    if (!it->is_symlink(ignored)) paths.push_back(it->path().string());
  }
  for (const std::string &path : paths) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    modes_.push_back({path, st.st_mode & 07777});
    // Clears the write bits and adds none: 0644 becomes 0444, 0750 becomes 0550. It comes before
    // the switch of user, as chmod needs the owner or root.
    chmod(path.c_str(), st.st_mode & 0555);
  }
  if (geteuid() == 0) {
    // Real and effective ids both: a shell started with differing ones
    // takes back the real (root) id. The saved id 0 lets the guard return.
    if (setresgid(kNogroup, kNogroup, 0) != 0) return;
    // The group went first: once the effective user is not root, the process may no longer change
    // to an arbitrary group.
    if (setresuid(kNobody, kNobody, 0) != 0) {
      if (setresgid(0, 0, 0) != 0) abort();
      return;
    }
    switched_ = true;
  }
  // The check that it holds: a file cannot be made in the tree.
  std::string probe = root + "/.novti-write-probe";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  // The probe could be made, so the guard does not hold: active_ stays false, while the destructor
  // still undoes the modes and the identity.
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return;
  }
  active_ = true;
}

ReadOnlyTree::~ReadOnlyTree() {
  if (switched_) {
    // The tests cannot go on as another user.
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0) abort();
  }
  // After the return to root, which may change the mode of a file whoever owns it.
  for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) chmod(it->first.c_str(), it->second);
}

// [SECTION] AsNobody

AsNobody::AsNobody() {
  // switched_ stays false here, so the destructor has nothing to undo.
  if (geteuid() != 0) return;
  if (setresgid(kNogroup, kNogroup, 0) != 0) return;
  if (setresuid(kNobody, kNobody, 0) != 0) {
    if (setresgid(0, 0, 0) != 0) abort();
    return;
  }
  switched_ = true;
}

AsNobody::~AsNobody() {
  // The tests cannot go on as another user.
  if (switched_ && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0)) abort();
}

}  // namespace faults
