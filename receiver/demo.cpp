// demo.cpp - the demo disk (see demo.h): its options, its feed list naming
// the sample feeds of this run's server, the temporary folder it may live
// in, and the helper that removes that folder. The sample news are in
// demo_news.cpp, their server in demo_server.cpp.
#include "receiver/demo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "receiver/receiver.h"
#include "receiver/tool_runs.h"

namespace rx::demo {
namespace {

constexpr int kListSeconds = 10;  // the feed list tool's reading of the list

bool WriteHostFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// KeptFlags - for each sample feed, '0' when the list on `disk` names it
// switched off, else '1'. The list is read by the feed list tool, which
// reads it with the TAP's own code; without the tool every feed is on.
std::vector<char> KeptFlags(const std::string &disk, const std::string &listTool,
                            const std::vector<FeedInfo> &feeds) {
  std::vector<char> flags(feeds.size(), '1');
  std::string out;
  if (listTool.empty() || access(listTool.c_str(), X_OK) != 0 ||
      RunTool({listTool, "--disk", disk, "--json", "list"}, kListSeconds, &out, nullptr) != 0)
    return flags;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
    if (!entry.is_object() || !entry.contains("address") || !entry.contains("on")) continue;
    if (!entry["address"].is_string() || !entry["on"].is_boolean()) continue;
    // Lines of an earlier demo run name the same feed files; only the port
    // differs.
    const std::string url = entry["address"];
    if (url.rfind("http://127.0.0.1:", 0) != 0) continue;
    for (size_t i = 0; i < feeds.size(); ++i) {
      std::string tail = "/feeds/" + feeds[i].file;
      if (url.size() > tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0)
        flags[i] = entry["on"] ? '1' : '0';
    }
  }
  return flags;
}

}  // namespace

// [SECTION] The demo disk

std::vector<DemoOption> DemoOptionValues() {
  return {
      {"autostart", 1},      {"activemode", 1},  // Active, the keys stay with the ticker
      {"scrollmode", 1},                         // Endless
      {"scrollspeed", 3},                        // 4 seconds an item
      {"doupdate", 1},                           // Notice, the badge
      {"updateduration", 0},                     // every minute
      {"searchsymbol", 1},   {"timeout", 4},     // 5 seconds, plenty on loopback
  };
}

std::string DemoOptions() {
  std::string bytes(128, '\0');
  std::vector<DemoOption> options = DemoOptionValues();
  for (size_t i = 0; i < options.size() && i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(options[i].value);
  return bytes;
}

bool PrepareDisk(const std::string &disk, int port, const std::string &listTool,
                 std::string *error) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(disk) / "ProgramFiles" / "Settings" / "NOVTI";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  const std::vector<FeedInfo> feeds = Feeds();
  std::vector<char> flags(feeds.size(), '1');
  if (fs::exists(folder / "feed.lst")) flags = KeptFlags(disk, listTool, feeds);
  std::string list;
  for (size_t i = 0; i < feeds.size(); ++i) {
    if (i) list += "\n";
    list += "http://127.0.0.1:" + std::to_string(port) + "/feeds/" + feeds[i].file + ";" + flags[i];
  }
  if (!WriteHostFile((folder / "feed.lst").string(), list)) {
    if (error) *error = "cannot write " + (folder / "feed.lst").string();
    return false;
  }
  fs::path ini = folder / "NOVTI.ini";
  if (!fs::exists(ini) && !WriteHostFile(ini.string(), DemoOptions())) {
    if (error) *error = "cannot write " + ini.string();
    return false;
  }
  return true;
}

std::string MakeTempDisk(std::string *error) {
  std::string path;
  if (!rx::MakeTempFolder("novti-demo", &path)) {
    if (error) *error = "cannot create a folder from " + path + ": " + std::strerror(errno);
    return "";
  }
  return path;
}

DiskRemover::DiskRemover(std::string folder) : folder_(std::move(folder)) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    // The helper: deaf to the signals that end the receiver, holding none
    // of its outputs open, it waits until the pipe's other end is closed,
    // which happens when the receiver is gone, however it went.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    close(ends[1]);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; fd++) dup2(null, fd);
    char byte;
    ssize_t n;
    do {
      n = read(ends[0], &byte, 1);
    } while (n > 0 || (n < 0 && errno == EINTR));
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    _exit(0);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return;
  }
  helper_ = pid;
  pipe_ = ends[1];
}

DiskRemover::~DiskRemover() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  if (pipe_ >= 0) close(pipe_);
  if (helper_ > 0) waitpid(helper_, nullptr, 0);
}

}  // namespace rx::demo
