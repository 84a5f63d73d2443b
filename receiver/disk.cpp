// disk.cpp - the receiver's disk: a host folder, the current folder, the
// TAP_Hdd_* operations, the table of open files, the whole-file save with
// its folder lock, and the watch on a settings file of the TAP.
//
// Index:
//   [SECTION] Paths and confinement
//   [SECTION] What the TAP has seen of its watched file
//   [SECTION] The folder lock
//   [SECTION] Firmware operations
//   [SECTION] The whole-file save
//
// Confinement: a TAP names files only inside the current folder. A name
// that is empty, ".", "..", or holds a '/' is refused (only ChangeDir takes
// ".." and "/"), and a name or folder that leads out of the disk through a
// symbolic link is refused too, so a TAP can never reach a host file
// outside the disk. Deleting a link removes the link, never its target.
// Like the real firmware, at most eight files are open at once; files still
// open when the TAP ends are reported.
//
// A disk booted read-only (the tools' reading commands) is only read: every
// operation that would create, delete, rename or write a file fails.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "receiver/internal.h"

struct TYPE_File {
  int fd;
  std::string diskPath;
  bool readOnly;  // opened with TAP_Hdd_FopenRead (or on a read-only disk)
};

namespace rx {

// [SECTION] Paths and confinement

static std::string root;           // host folder, absolute, real path
static std::string current = "/";  // disk path of the current folder
static std::set<TYPE_File *> openFiles;
static bool readOnlyDisk = false;

std::string DiskRoot() {
  return root;
}
std::string CurrentFolder() {
  return current;
}

// Normalize - a disk path as "/a/b": "." and empty steps dropped, ".."
// taken back (never above the root).
static std::string Normalize(const std::string &path, const std::string &base) {
  std::vector<std::string> parts;
  std::string full = (!path.empty() && path[0] == '/') ? path : base + "/" + path;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string &part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string HostPath(const std::string &diskPath) {
  std::string normal = Normalize(diskPath, "/");
  return normal == "/" ? root : root + normal;
}

// Inside - the host path, resolved through its links, lies on the disk.
static bool Inside(const std::string &host) {
  char real[PATH_MAX];
  if (!realpath(host.c_str(), real)) return false;
  std::string r = real;
  return r == root ||
         (r.size() > root.size() && r.compare(0, root.size(), root) == 0 && r[root.size()] == '/');
}

bool HostFolder(const std::string &diskFolder, std::string *host) {
  std::string path = HostPath(Normalize(diskFolder, current));
  struct stat st;
  if (!Inside(path) || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *host = path;
  return true;
}

// Resolve - the host path of a name in the current folder; false (and a
// journal record) for a name that could leave the disk. A name that does
// not exist yet is fine; one that is a link must lead to the disk, unless
// the operation works on the entry itself (`entry`: delete), which always
// lies on the disk.
static bool Resolve(const char *name, const char *operation, std::string *host,
                    bool entry = false) {
  std::string n = name ? name : "";
  bool bad = n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos;
  std::string folder = HostPath(current);
  if (!bad && !Inside(folder)) bad = true;
  std::string path = folder + "/" + n;
  struct stat st;
  if (!bad && !entry && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !Inside(path))
    bad = true;
  if (bad) {
    Record("disk " + std::string(operation) + " refused: " + JsonString(Latin1ToUtf8(n)));
    return false;
  }
  *host = path;
  return true;
}

// Valid - a handle of the open-file table.
static bool Valid(TYPE_File *file) {
  return file && openFiles.count(file) != 0;
}

// [SECTION] What the TAP has seen of its watched file
//
// The live receiver watches one settings file of the TAP (its feed list)
// for changes that other programs make. Every operation of the TAP on that
// file notes what the file holds afterwards; the watch compares the file
// with that, so the TAP's own saves and reads never count as a change.

// What a file holds, as far as a change of it matters: missing, there but
// not readable as a plain file, or its bytes (a file too long to keep is
// told by its inode, size and time instead).
struct FileState {
  enum Kind { kMissing, kUnreadable, kBytes, kLong } kind = kMissing;
  std::string bytes;
  bool operator==(const FileState &) const = default;
};

constexpr off_t kStateBytes = 1 << 20;

static std::string watchedDisk;  // disk path; empty: none
static std::string watchedHost;
static FileState watchedSeen;

// StateOfOpen - what the open file holds, read from its start without
// moving its offset.
static FileState StateOfOpen(int fd) {
  FileState state;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    state.kind = FileState::kUnreadable;
    return state;
  }
  if (st.st_size > kStateBytes) {
    state.kind = FileState::kLong;
    state.bytes = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
                  std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec);
    return state;
  }
  state.kind = FileState::kBytes;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) state.kind = FileState::kUnreadable;
    if (n <= 0) break;
    state.bytes.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return state;
}

// StateOf - what the host file holds now.
static FileState StateOf(const std::string &host) {
  FileState state;
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    state.kind = errno == ENOENT || errno == ENOTDIR ? FileState::kMissing : FileState::kUnreadable;
    return state;
  }
  state = StateOfOpen(fd);
  close(fd);
  return state;
}

// NoteTapSaw - after an operation of the TAP on the host file: when it is
// the watched one, what it holds now is what the TAP has seen of it. A
// file the TAP has opened is read through its own descriptor `fd`, since
// another program may have put a new file in its place meanwhile.
static void NoteTapSaw(const std::string &host, int fd = -1) {
  if (watchedDisk.empty() || host != watchedHost) return;
  watchedSeen = fd >= 0 ? StateOfOpen(fd) : StateOf(host);
}

void WatchFile(const std::string &diskPath) {
  watchedDisk = diskPath.empty() ? "" : Normalize(diskPath, "/");
  watchedHost = watchedDisk.empty() ? "" : HostPath(watchedDisk);
  NoteWatchedBaseline();
}

void NoteWatchedBaseline() {
  if (!watchedDisk.empty()) watchedSeen = StateOf(watchedHost);
}

bool WatchedFileChanged(std::string *diskPath) {
  if (watchedDisk.empty()) return false;
  if (diskPath) *diskPath = watchedDisk;
  return !(StateOf(watchedHost) == watchedSeen);
}

// [SECTION] The folder lock

// The folders this thread holds the lock of, by device and inode, with the
// number of FolderLocks that hold each: a save inside a change that holds
// the lock already goes ahead.
static thread_local std::map<std::pair<uint64_t, uint64_t>, int> heldFolders;

FolderLock::FolderLock(const std::string &hostFolder, int seconds) {
  fd_ = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return;
  key_ = {st.st_dev, st.st_ino};
  auto held = heldFolders.find(key_);
  if (held != heldFolders.end()) {
    held->second++;
    held_ = true;
    return;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      heldFolders[key_] = 1;
      held_ = true;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

FolderLock::~FolderLock() {
  if (held_) {
    auto held = heldFolders.find(key_);
    if (held != heldFolders.end() && --held->second == 0) heldFolders.erase(held);
  }
  // Closing the folder gives the lock up when this was its first holder.
  if (fd_ >= 0) close(fd_);
}

// [SECTION] Set-up and the end of a TAP

void ResetDisk(const Config &config) {
  for (TYPE_File *file : openFiles) {
    close(file->fd);
    delete file;
  }
  openFiles.clear();
  readOnlyDisk = config.readOnlyDisk;
  std::string disk = config.disk.empty() ? "." : config.disk;
  for (size_t i = 0; i <= disk.size() && !readOnlyDisk; i++) {  // the folder and its parents
    if (i == disk.size() || (disk[i] == '/' && i > 0)) mkdir(disk.substr(0, i).c_str(), 0755);
  }
  char real[PATH_MAX];
  root = realpath(disk.c_str(), real) ? real : disk;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  current = "/";
  watchedDisk.clear();
  watchedHost.clear();
  watchedSeen = FileState();
}

void ReportOpenFiles() {
  for (TYPE_File *file : openFiles) {
    std::string name = Latin1ToUtf8(file->diskPath);
    LogLine(LogKind::kLeak, "leak: file " + name + " still open",
            {{"what", "file"}, {"name", name}});
    close(file->fd);
    delete file;
  }
  openFiles.clear();
}

// ReadOnlyRefuses - on a read-only disk, an operation that would change it
// is refused (and recorded).
static bool ReadOnlyRefuses(const char *operation, const char *name) {
  if (!readOnlyDisk) return false;
  Record("disk " + std::string(operation) +
         " refused: " + JsonString(Latin1ToUtf8(name ? name : "")) + ": the disk is only read");
  return true;
}

// OpenFile - the open-file table's new handle for a regular file of the
// current folder, opened for reading and writing or for reading only.
static TYPE_File *OpenFile(const char *name, const char *operation, bool readOnly) {
  std::string host;
  struct stat st;
  if (!Resolve(name, operation, &host)) return nullptr;
  readOnly = readOnly || readOnlyDisk;
  int fd = -1;
  if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if ((int)openFiles.size() >= kMaxOpenFiles) {
      Record("disk " + std::string(operation) + " " + JsonString(Latin1ToUtf8(name)) +
             ": too many open files");
      return nullptr;
    }
    fd = open(host.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  }
  NoteTapSaw(host, fd);
  if (fd < 0) return nullptr;
  TYPE_File *file = new TYPE_File{fd, Normalize(name, current), readOnly};
  openFiles.insert(file);
  return file;
}

}  // namespace rx

using namespace rx;

// [SECTION] Firmware operations

int32_t TAP_Hdd_ChangeDir(const char *dir) {
  std::string d = dir ? dir : "";
  if (d == "/") {
    current = "/";
    return 1;
  }
  if (d == "..") {
    if (current == "/") return 0;
    current = Normalize("..", current);
    return 1;
  }
  std::string host;
  struct stat st;
  if (!Resolve(dir, "changedir", &host) || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      !Inside(host))
    return 0;
  current = Normalize(d, current);
  return 1;
}

int32_t TAP_Hdd_Exist(const char *name) {
  std::string host;
  struct stat st;
  if (!Resolve(name, "exist", &host)) return 0;
  NoteTapSaw(host);
  return stat(host.c_str(), &st) == 0 ? 1 : 0;
}

int32_t TAP_Hdd_Create(const char *name, uint8_t attr) {
  std::string host;
  if (ReadOnlyRefuses("create", name) || !Resolve(name, "create", &host)) return 0;
  std::string what = "disk create " + JsonString(Latin1ToUtf8(Normalize(name, current)));
  struct stat st;
  bool exists = lstat(host.c_str(), &st) == 0;
  if (attr == ATTR_FOLDER) {
    bool ok = exists ? S_ISDIR(st.st_mode) : mkdir(host.c_str(), 0755) == 0;
    Record(what + " folder" + (ok ? "" : ": failed"));
    return ok ? 1 : 0;
  }
  if (attr != ATTR_NORMAL || (exists && S_ISDIR(st.st_mode))) {
    Record(what + ": refused");
    return 0;
  }
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ELOOP) {  // a link that leads inside the disk
    fd = open(host.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  }
  Record(what + (fd >= 0 ? "" : ": failed"));
  if (fd < 0) return 0;
  close(fd);
  NoteTapSaw(host);
  return 1;
}

int32_t TAP_Hdd_Delete(const char *name) {
  std::string host;
  struct stat st;
  // A link is removed itself, never what it leads to.
  if (ReadOnlyRefuses("delete", name) || !Resolve(name, "delete", &host, true) ||
      lstat(host.c_str(), &st) != 0)
    return 0;
  bool ok = S_ISDIR(st.st_mode) ? rmdir(host.c_str()) == 0 : unlink(host.c_str()) == 0;
  NoteTapSaw(host);
  Record("disk delete " + JsonString(Latin1ToUtf8(Normalize(name, current))) +
         (ok ? "" : ": failed"));
  return ok ? 1 : 0;
}

int32_t TAP_Hdd_Rename(const char *oldName, const char *newName) {
  std::string from, to;
  struct stat st;
  if (ReadOnlyRefuses("rename", oldName) || !Resolve(oldName, "rename", &from) ||
      !Resolve(newName, "rename", &to) || lstat(from.c_str(), &st) != 0)
    return 0;
  bool ok = rename(from.c_str(), to.c_str()) == 0;
  NoteTapSaw(from);
  NoteTapSaw(to);
  Record("disk rename " + JsonString(Latin1ToUtf8(oldName)) + " " +
         JsonString(Latin1ToUtf8(newName)) + (ok ? "" : ": failed"));
  return ok ? 1 : 0;
}

TYPE_File *TAP_Hdd_Fopen(const char *name) {
  return OpenFile(name, "fopen", false);
}

TYPE_File *TAP_Hdd_FopenRead(const char *name) {
  return OpenFile(name, "fopenread", true);
}

uint32_t TAP_Hdd_Fread(void *buf, uint32_t blksize, uint32_t blk, TYPE_File *file) {
  if (!Valid(file) || !buf || blksize == 0) return 0;
  uint64_t want = (uint64_t)blksize * blk, done = 0;
  while (done < want) {
    ssize_t n = read(file->fd, (char *)buf + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return (uint32_t)(done / blksize);
}

uint32_t TAP_Hdd_Fwrite(const void *buf, uint32_t blksize, uint32_t blk, TYPE_File *file) {
  if (!Valid(file) || !buf || blksize == 0 || file->readOnly) return 0;
  uint64_t want = (uint64_t)blksize * blk, done = 0;
  while (done < want) {
    ssize_t n = write(file->fd, (const char *)buf + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return (uint32_t)(done / blksize);
}

uint32_t TAP_Hdd_Flen(TYPE_File *file) {
  struct stat st;
  if (!Valid(file) || fstat(file->fd, &st) != 0) return 0;
  return (uint32_t)st.st_size;
}

void TAP_Hdd_Fclose(TYPE_File *file) {
  if (!Valid(file)) {
    Record("disk fclose of an unknown file");
    return;
  }
  close(file->fd);
  openFiles.erase(file);
  delete file;
}

// [SECTION] The whole-file save

namespace rx {

// How long a save waits for its folder's lock before it gives up: another
// program holds it only for a read, a change and a rename of its own.
constexpr int kSaveLockSeconds = 3;

// TemporaryName - the host path of this save's own temporary file beside
// `host`: the name, the process and a count, so that no two saves of one
// file, in one process or in two, ever write the same temporary file.
static std::string TemporaryName(const std::string &host) {
  static std::atomic<uint64_t> count{0};
  size_t slash = host.rfind('/');
  // A long name is cut, so that the temporary's name stays a name.
  std::string name = host.substr(slash + 1, 200);
  return host.substr(0, slash + 1) + name + "." + std::to_string(getpid()) + "-" +
         std::to_string(++count) + ".tmp";
}

// RemoveStaleTemporaries - the temporary files of earlier saves of `host`
// whose process has gone (killed between its write and its rename).
static void RemoveStaleTemporaries(const std::string &host) {
  size_t slash = host.rfind('/');
  std::string folder = host.substr(0, slash), prefix = host.substr(slash + 1, 200) + ".";
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    std::string n = entry.path().filename().string();
    if (n.size() <= prefix.size() + 4 || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - 4, 4, ".tmp") != 0)
      continue;
    std::string tail = n.substr(prefix.size(), n.size() - prefix.size() - 4);
    size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 ||
        tail.find_first_not_of("0123456789-") != std::string::npos)
      continue;
    pid_t pid = static_cast<pid_t>(std::stol(tail.substr(0, dash)));
    if (pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + n).c_str());
  }
}

// WriteWhole - writes all the bytes and flushes them to the disk.
static bool WriteWhole(int fd, const char *data, uint32_t length) {
  uint32_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace rx

int32_t TAP_Hdd_SaveFile(const char *name, const void *data, uint32_t length) {
  std::string host;
  if (ReadOnlyRefuses("save", name) || !Resolve(name, "save", &host)) return 0;
  std::string path = Latin1ToUtf8(Normalize(name, current));
  std::string shown = "disk save " + JsonString(path);
  auto refuse = [&](const std::string &why) {
    LogLine(LogKind::kDisk, shown + " refused: " + why,
            {{"operation", "save"}, {"name", path}, {"refused", why}});
    return 0;
  };
  if (!data && length > 0) return refuse("no bytes");
  struct stat st;
  mode_t mode = 0644;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return refuse("it is not a plain file");
    // A file without write permission is the user's to keep, also for root.
    if ((st.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0)
      return refuse("the file may not be written");
    mode = st.st_mode & 0777;
  }
  RemoveStaleTemporaries(host);
  std::string temp = TemporaryName(host);
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return refuse(std::string("no temporary file: ") + strerror(errno));
  bool written =
      (!exists || fchmod(fd, mode) == 0) && WriteWhole(fd, static_cast<const char *>(data), length);
  int writeError = errno;
  if (close(fd) != 0) written = false;
  if (!written) {
    unlink(temp.c_str());
    return refuse(std::string("cannot write it: ") + strerror(writeError));
  }
  std::string folder = host.substr(0, host.rfind('/'));
  FolderLock lock(folder, kSaveLockSeconds);
  if (!lock.Held()) {
    unlink(temp.c_str());
    return refuse("its folder is locked by another program");
  }
  if (!watchedDisk.empty() && host == watchedHost && !(StateOf(host) == watchedSeen))
    LogLine(LogKind::kDisk, shown + ": replaces a change that the TAP has not read",
            {{"operation", "save"},
             {"name", path},
             {"replaces", "a change that the TAP has not read"}});
  if (rename(temp.c_str(), host.c_str()) != 0) {
    int error = errno;
    unlink(temp.c_str());
    return refuse(std::string("cannot rename it: ") + strerror(error));
  }
  // The new name is on the disk only once the folder is flushed too.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  NoteTapSaw(host);  // still under the lock: the file holds this save's bytes
  Record(shown);
  return 1;
}
