// harness.cpp - the test harness of tests/harness.h: temporary disks, a
// receiver booted with the application linked into the test program, and
// disk helpers.
#include "tests/harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "feeds/twins.h"
#include "state/state.h"

namespace novti_test {

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads back which one it
// was. The result is 0 when the bind or the lookup fails, so 0 means that no port was found.
int FreeLoopbackPort() {
  int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  int port = 0;
  if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
    port = ntohs(addr.sin_port);
  // The port has to be given up here, or the program that is to listen on it could not bind it.
  close(sock);
  return port;
}

std::vector<std::string> EnvironmentWith(const std::string &name, const std::string &value) {
  std::vector<std::string> out;
  const std::string prefix = name + "=";
  for (char **e = environ; *e != nullptr; e++) {
    // The prefix includes the equals sign, so for the name PATH the entry "PATH=/bin" is left out
    // while "PATHX=1" stays. The new value is then the only one under that name.
    if (std::string(*e).rfind(prefix, 0) != 0) out.push_back(*e);
  }
  out.push_back(prefix + value);
  return out;
}

TempDir::TempDir() {
  if (!rx::MakeTempFolder("novti-test", &path_))
    ADD_FAILURE() << "cannot make a temporary folder from " << path_;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Folders a test made read-only must still go.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only on the next increment, so the mode is changed before the
    // folder is opened. Links are passed over because chmod would follow them to a target outside
    // the temporary folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

rx::TapSymbols LinkedTap() {
  rx::TapSymbols tap;
  tap.programName = __tap_program_name__;
  tap.description = __tap_description__;
  tap.authorName = __tap_author_name__;
  tap.etcStr = __tap_etc_str__;
  tap.ud = &__tap_ud__;
  tap.header = &__tap_Header__;
  tap.init = __TAP_Init_;
  return tap;
}

// HostFile - the host path of a disk path of a disk folder.
static std::string HostFile(const std::string &disk, const std::string &diskPath) {
  // Leading slashes go, so "/a/b" and "a/b" name the same file below the disk folder.
  std::string path = diskPath;
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  return disk + "/" + path;
}

void WriteDiskFile(const std::string &disk, const std::string &diskPath, const std::string &bytes) {
  std::filesystem::path host = HostFile(disk, diskPath);
  std::error_code ignored;
  std::filesystem::create_directories(host.parent_path(), ignored);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << host;
}

// A missing file reads as an empty text, just like an empty file; DiskFileExists tells the two
// apart.
std::string ReadDiskFile(const std::string &disk, const std::string &diskPath) {
  std::ifstream in(HostFile(disk, diskPath), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool DiskFileExists(const std::string &disk, const std::string &diskPath) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing, and so
  // does a folder.
  return lstat(HostFile(disk, diskPath).c_str(), &st) == 0;
}

std::vector<std::string> DiskFolderNames(const std::string &disk, const std::string &diskFolder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // A folder that cannot be opened gives an empty list, not an exception.
  for (const auto &entry : std::filesystem::directory_iterator(HostFile(disk, diskFolder), ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One pipe reports the child's result, the other tells it to end. If either pipe cannot be made,
// pid_ and release_ stay -1, Held() is false and the destructor has nothing to do.
LockHolder::LockHolder(const std::string &folder) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);  // so that the parent's close is the end of the pipe
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    // Blocks until the parent closes its end; the exit that follows closes fd and with it drops
    // the lock.
    if (read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  // With the parent's copy closed, a child that dies before writing ends the read below instead of
  // leaving it waiting forever.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char byte = 0;
  held_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 1;
  close(ready[0]);
}

LockHolder::~LockHolder() {
  if (release_ >= 0) close(release_);  // the child reads the end and goes
  // Waiting must come after the close above, since the child ends only then; it also leaves no
  // zombie.
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

BootedReceiverTest::BootedReceiverTest() {
  // Set in the constructor, not in SetUp, so that a derived fixture's constructor runs later and
  // can override these values.
  config.disk = disk.path();
  config.installTap = false;
  config.installWget = false;
}

void BootedReceiverTest::SetUp() {
  ResetState();
  rx::Boot(config);
}

void BootedReceiverTest::TearDown() {
  rx::Shutdown();
}

// ResetState is not called here, so the application's variables keep their values across the
// reboot.
void BootedReceiverTest::Reboot() {
  rx::Shutdown();
  rx::Boot(config);
}

void ReceiverTest::SetUp() {
  ResetState();
  config = rx::Config();
  config.disk = disk.path();
  config.tapSource = "";
  config.installTap = false;
  config.installWget = true;
  log.clear();
}

void ReceiverTest::TearDown() {
  rx::Shutdown();
}

void ReceiverTest::Start() {
  rx::Boot(config);
  rx::LoadTapLinked(LinkedTap());
}

bool ReceiverTest::HasText(const std::string &part) {
  return !FindText(part).text.empty();
}

rx::TextItem ReceiverTest::FindText(const std::string &part) {
  for (const rx::TextItem &item : rx::Texts()) {
    // An empty text is never returned as a match, even for an empty part, because HasText takes an
    // empty text to mean that nothing was found.
    if (item.text.find(part) != std::string::npos && !item.text.empty()) return item;
  }
  return rx::TextItem();
}

// LogHas - collects the journal's new log lines into `log` and looks for
// `part` in every line collected since the test began.
bool ReceiverTest::LogHas(const std::string &part) {
  // Lines that do not match are kept too, so a later call can still find them under another part.
  for (const std::string &line : rx::TakeLog()) log.push_back(line);
  for (const std::string &line : log) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace novti_test
