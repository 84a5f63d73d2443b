// disk.cpp - the receiver's disk: a host folder, the current folder, the
// TAP_Hdd_* operations and the table of open files.
//
// Confinement: a TAP names files only inside the current folder. A name
// that is empty, ".", "..", or holds a '/' is refused (only ChangeDir takes
// ".." and "/"), and a name or folder that leads out of the disk through a
// symbolic link is refused too, so a TAP can never reach a host file
// outside the disk. Deleting a link removes the link, never its target.
// Like the real firmware, at most eight files are open at once; files still
// open when the TAP ends are reported.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>

#include "receiver/internal.h"

struct TYPE_File {
  int fd;
  std::string diskPath;
};

namespace rx {

static std::string root;           // host folder, absolute, real path
static std::string current = "/";  // disk path of the current folder
static std::set<TYPE_File *> openFiles;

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

void ResetDisk(const Config &config) {
  for (TYPE_File *file : openFiles) {
    close(file->fd);
    delete file;
  }
  openFiles.clear();
  std::string disk = config.disk.empty() ? "." : config.disk;
  std::string made;
  for (size_t i = 0; i <= disk.size(); i++) {  // create the folder and its parents
    if (i == disk.size() || (disk[i] == '/' && i > 0)) mkdir(disk.substr(0, i).c_str(), 0755);
  }
  char real[PATH_MAX];
  root = realpath(disk.c_str(), real) ? real : disk;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  current = "/";
}

void ReportOpenFiles() {
  for (TYPE_File *file : openFiles) {
    LogLine("leak: file " + Latin1ToUtf8(file->diskPath) + " still open");
    close(file->fd);
    delete file;
  }
  openFiles.clear();
}

}  // namespace rx

using namespace rx;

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
  return Resolve(name, "exist", &host) && stat(host.c_str(), &st) == 0 ? 1 : 0;
}

int32_t TAP_Hdd_Create(const char *name, uint8_t attr) {
  std::string host;
  if (!Resolve(name, "create", &host)) return 0;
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
  return 1;
}

int32_t TAP_Hdd_Delete(const char *name) {
  std::string host;
  struct stat st;
  // A link is removed itself, never what it leads to.
  if (!Resolve(name, "delete", &host, true) || lstat(host.c_str(), &st) != 0) return 0;
  bool ok = S_ISDIR(st.st_mode) ? rmdir(host.c_str()) == 0 : unlink(host.c_str()) == 0;
  Record("disk delete " + JsonString(Latin1ToUtf8(Normalize(name, current))) +
         (ok ? "" : ": failed"));
  return ok ? 1 : 0;
}

int32_t TAP_Hdd_Rename(const char *oldName, const char *newName) {
  std::string from, to;
  struct stat st;
  if (!Resolve(oldName, "rename", &from) || !Resolve(newName, "rename", &to) ||
      lstat(from.c_str(), &st) != 0)
    return 0;
  bool ok = rename(from.c_str(), to.c_str()) == 0;
  Record("disk rename " + JsonString(Latin1ToUtf8(oldName)) + " " +
         JsonString(Latin1ToUtf8(newName)) + (ok ? "" : ": failed"));
  return ok ? 1 : 0;
}

TYPE_File *TAP_Hdd_Fopen(const char *name) {
  std::string host;
  struct stat st;
  if (!Resolve(name, "fopen", &host) || stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return nullptr;
  if ((int)openFiles.size() >= kMaxOpenFiles) {
    Record("disk fopen " + JsonString(Latin1ToUtf8(name)) + ": too many open files");
    return nullptr;
  }
  int fd = open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  TYPE_File *file = new TYPE_File{fd, Normalize(name, current)};
  openFiles.insert(file);
  return file;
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
  if (!Valid(file) || !buf || blksize == 0) return 0;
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
