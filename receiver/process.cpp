// process.cpp - TAP_Proc_Run: runs a program with an argument vector in a
// disk folder and waits for it. vfork and execve, never a shell: the words
// reach the program exactly as the TAP passed them.
//
// The program is a file of that disk folder (the disk's own programs, such
// as /ProgramFiles/wget) or one of the firmware's programs, which the
// emulated firmware takes from the host's PATH. The child's output goes to
// a pipe whose last line is journaled; the file size limit is the child's
// RLIMIT_FSIZE, the time limit a SIGKILL of its process group.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "receiver/internal.h"

extern char **environ;

namespace rx {

// The programs of the receiver's firmware (a busybox), found on the host.
static const char *const kFirmwarePrograms[] = {
    "chmod", "cp",   "mv",    "rm",   "mkdir", "rmdir",  "ls",  "cat",  "touch",
    "sleep", "true", "false", "echo", "gzip",  "gunzip", "tar", "sync", nullptr};

// FindOnPath - the first executable `program` in the folders of PATH.
std::string FindOnPath(const std::string &program) {
  const char *path = getenv("PATH");
  std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Quoted - an argument as the journal shows it.
static std::string Quoted(const std::string &word) {
  if (!word.empty() && word.find_first_of(" \t\"'") == std::string::npos) return word;
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// FirmwareProgram - the host path of a firmware program, or "".
static std::string FirmwareProgram(const std::string &name) {
  bool known = false;
  for (const char *const *p = kFirmwarePrograms; *p; p++) known = known || name == *p;
  return known ? FindOnPath(name) : "";
}

// ExitWatch - a descriptor that becomes readable when the child ends (a
// pidfd), so that the wait wakes at once instead of at its next poll; -1
// where the system has none.
static int ExitWatch(pid_t pid) {
#ifdef SYS_pidfd_open
  return (int)syscall(SYS_pidfd_open, pid, 0);
#else
  return -1;
#endif
}

// Describe - the journal text of a status.
static std::string Describe(int status, bool timedOut) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  int sig = WTERMSIG(status);
  std::string why = timedOut ? " (time limit)" : sig == SIGXFSZ ? " (file size limit)" : "";
  return "signal " + std::to_string(sig) + why;
}

}  // namespace rx

using namespace rx;

int32_t TAP_Proc_Run(const char *folder, const char *const argv[], uint32_t maxFileBytes,
                     uint32_t maxSeconds) {
  if (!argv || !argv[0] || !argv[0][0]) {
    LogLine("process: no program given -> not started");
    return -1;
  }
  std::vector<std::string> words;
  for (int i = 0; argv[i]; i++) words.push_back(argv[i]);
  std::string line = "process";
  for (const std::string &word : words) line += " " + Quoted(Latin1ToUtf8(word));

  std::string cwd;
  if (!HostFolder(folder ? folder : "", &cwd)) {
    LogLine(line + " -> not started (no disk folder " +
            JsonString(Latin1ToUtf8(folder ? folder : "")) + ")");
    return -1;
  }
  // The program: a file of the disk (a bare name in the folder, a name with
  // '/' as a disk path), else a firmware program.
  std::string program;
  const std::string &name = words[0];
  if (name.find('/') == std::string::npos) {
    std::string local = cwd + "/" + name;
    struct stat st;
    if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      program = local;
    } else {
      program = FirmwareProgram(name);
    }
  } else {
    std::string diskFolder = name.substr(0, name.rfind('/'));
    if (name[0] != '/') diskFolder = std::string(folder ? folder : ".") + "/" + diskFolder;
    std::string host;
    if (HostFolder(diskFolder.empty() ? "/" : diskFolder, &host))
      program = host + "/" + name.substr(name.rfind('/') + 1);
  }
  struct stat st;
  if (program.empty() || stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    LogLine(line + " -> not started (no such program)");
    return -1;
  }
  if (access(program.c_str(), X_OK) != 0) {
    LogLine(line + " -> not started (not executable)");
    return -1;
  }

  // Everything the child needs is made before the fork.
  std::vector<char *> args;
  for (std::string &word : words) args.push_back(word.data());
  args.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct rlimit limit = {maxFileBytes, maxFileBytes};

  // vfork: the child only sets itself up with system calls on what was made
  // above, then execs. A fork would first copy the whole receiver's page
  // tables (its frames, the TAP's megabytes of state), which costs more
  // than the download of a feed from a near server.
  pid_t pid = vfork();
  if (pid == 0) {
    setpgid(0, 0);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (maxFileBytes > 0) setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execve(program.c_str(), args.data(), environ);
    _exit(127);
  }
  close(out[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(out[0]);
    LogLine(line + " -> not started (fork failed)");
    return -1;
  }
  setpgid(pid, pid);
  int exitWatch = ExitWatch(pid);

  // Wait, keeping the last line of output and watching the time limit.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  std::string tail, lastLine;
  bool timedOut = false, open = true;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (maxSeconds > 0 && !timedOut && std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    struct pollfd pfd[2] = {{out[0], POLLIN, 0}, {exitWatch, POLLIN, 0}};
    if (!open) {
      // Output is over; the child's end is what is left to wait for.
      if (exitWatch < 0 || poll(&pfd[1], 1, 20) < 0) usleep(1000);
      continue;
    }
    if (poll(pfd, exitWatch >= 0 ? 2 : 1, 20) > 0 && pfd[0].revents != 0) {
      char buf[4096];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) {
        open = false;
        continue;
      }
      tail.append(buf, n);
      size_t cut;
      while ((cut = tail.find('\n')) != std::string::npos) {
        std::string one = tail.substr(0, cut);
        if (one.find_first_not_of(" \t\r") != std::string::npos) lastLine = one;
        tail.erase(0, cut + 1);
      }
      if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    }
  }
  // Output written just before the end.
  char buf[4096];
  int flags = fcntl(out[0], F_GETFL);
  fcntl(out[0], F_SETFL, flags | O_NONBLOCK);
  ssize_t n;
  while (open && (n = read(out[0], buf, sizeof buf)) > 0) tail.append(buf, n);
  close(out[0]);
  if (exitWatch >= 0) close(exitWatch);
  size_t start = 0;
  while (start < tail.size()) {
    size_t end = tail.find('\n', start);
    if (end == std::string::npos) end = tail.size();
    std::string one = tail.substr(start, end - start);
    if (one.find_first_not_of(" \t\r") != std::string::npos) lastLine = one;
    start = end + 1;
  }
  if (timedOut) kill(-pid, SIGKILL);  // what the program left running

  int32_t result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  LogLine(line + " -> " + Describe(status, timedOut));
  if (!lastLine.empty()) {
    if (lastLine.size() > 300) lastLine = lastLine.substr(0, 300) + "...";
    Record("process output: " + lastLine);
  }
  return result;
}
