// process.cpp - TAP_Proc_Run: runs a program with an argument vector in a
// disk folder and waits for it. vfork and execve, never a shell: the words
// reach the program exactly as the TAP passed them.
//
// The program is a file of that disk folder (the disk's own programs, such
// as /ProgramFiles/wget) or one of the firmware's programs, which the
// emulated firmware takes from the host's PATH. The child's output goes to
// a pipe whose last line is journaled; the file size limit is the child's
// RLIMIT_FSIZE, the time limit a SIGKILL of its process group.
//
// The disk is never a door out: a program of the disk must be a plain file
// with one name (no symbolic link, no hard link to a host file), and no word
// may name an entry of the folder that is such a link, so neither the
// program nor a file it writes or changes (wget's -O file, chmod's file)
// leads off the disk. Programs see a fixed environment, as on the firmware,
// not the receiver's: a PATH of the firmware's tools, HOME on the disk, the
// C locale, and wget's configuration files switched off.
//
// What a run's output says is kept for the tools and the journal: the last
// HTTP status line (wget's --server-response prints every answer's) and
// how a download failed, in plain words ("host not found", "connection
// refused", "no answer in 5 s"), since the exit status alone says 4 for
// all of these.
//
// Index:
//   [SECTION] Resolve: which program, and whether it may run
//   [SECTION] Spawn: the child with its limits and environment
//   [SECTION] Wait: output, time limit, status
//   [SECTION] Reading the output: status line and failure
//   [SECTION] Ending
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "receiver/internal.h"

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

// The firmware's tools, as its programs find them on PATH.
constexpr char kFirmwarePath[] = "/usr/bin:/bin";

// The process group of the program that runs now (0: none), and whether the
// receiver is ending: then no program starts and the running one is killed.
static std::atomic<pid_t> runningGroup{0};
static std::atomic<bool> ending{false};

// [SECTION] Resolve: which program, and whether it may run

// PlainEntry - an entry of a disk folder may be used: not a symbolic link,
// and, if a file, one with a single name. *exists tells whether there is one.
static bool PlainEntry(const std::string &host, bool *exists, std::string *why) {
  struct stat st;
  *exists = lstat(host.c_str(), &st) == 0;
  if (!*exists) return true;
  if (S_ISLNK(st.st_mode)) {
    *why = "a link";
    return false;
  }
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    *why = "a file with more than one name";
    return false;
  }
  return true;
}

// Resolve - the host path of the program argv[0] when run in the disk
// folder `cwd` (host path); "" and *why when it may not run.
static std::string Resolve(const char *folder, const std::string &cwd,
                           const std::vector<std::string> &words, std::string *why) {
  const std::string &name = words[0];
  std::string program;
  bool exists = false;
  if (name.find('/') == std::string::npos) {
    // A file of the folder, else a firmware program of that name.
    std::string local = cwd + "/" + name;
    if (!PlainEntry(local, &exists, why)) return "";
    struct stat st;
    program = exists && stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                  ? local
                  : FirmwareProgram(name);
  } else {
    std::string diskFolder = name.substr(0, name.rfind('/'));
    if (name[0] != '/') diskFolder = std::string(folder ? folder : ".") + "/" + diskFolder;
    std::string host;
    if (HostFolder(diskFolder.empty() ? "/" : diskFolder, &host)) {
      program = host + "/" + name.substr(name.rfind('/') + 1);
      if (!PlainEntry(program, &exists, why)) return "";
    }
  }
  struct stat st;
  if (program.empty() || stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "no such program";
    return "";
  }
  if (access(program.c_str(), X_OK) != 0) {
    *why = "not executable";
    return "";
  }
  // A word that names an entry of the folder names a file the program may
  // write or change: it must not lead off the disk either.
  for (size_t i = 1; i < words.size(); i++) {
    const std::string &word = words[i];
    if (word.empty() || word[0] == '-' || word == "." || word == ".." ||
        word.find('/') != std::string::npos)
      continue;
    std::string entryWhy;
    if (!PlainEntry(cwd + "/" + word, &exists, &entryWhy)) {
      *why = JsonString(Latin1ToUtf8(word)) + " is " + entryWhy;
      return "";
    }
  }
  return program;
}

// [SECTION] Spawn: the child with its limits and environment

// EmptyConfigFile - a path to an empty file that never holds anything:
// wget's WGETRC and SYSTEM_WGETRC point there, so no configuration file of
// the host or of the disk is read. wget wants a readable plain file (not
// /dev/null, not a descriptor: a program starts with none but 0, 1 and
// 2), so it is a read-only file in the receiver's own folder.
static std::string EmptyConfigFile() {
  static const std::string path = [] {
    std::string name = OwnFolder() + "/" + kNoConfigFile;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0) {
      struct stat st;
      // Left from an earlier boot of this receiver: used when still empty.
      if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
          st.st_uid != geteuid() || (st.st_mode & 0222) != 0)
        return std::string("/nonexistent/wgetrc");  // wget then refuses to run
      return name;
    }
    close(fd);
    return name;
  }();
  return path;
}

// Environment - the firmware's environment for its programs.
static std::vector<std::string> Environment() {
  std::string noConfig = EmptyConfigFile();
  return {"PATH=" + std::string(kFirmwarePath),
          "HOME=" + DiskRoot(),
          "LANG=C",
          "LC_ALL=C",
          "WGETRC=" + noConfig,
          "SYSTEM_WGETRC=" + noConfig};
}

struct Child {
  pid_t pid = -1;
  int output = -1;  // read end of the pipe of its standard output and error
};

// Spawn - starts the program in cwd; false when it could not be started.
static bool Spawn(const std::string &program, std::vector<std::string> &words,
                  const std::string &cwd, uint32_t maxFileBytes, Child *child) {
  // Everything the child needs is made before the fork.
  std::vector<char *> args;
  for (std::string &word : words) args.push_back(word.data());
  args.push_back(nullptr);
  std::vector<std::string> environment = Environment();
  std::vector<char *> env;
  for (std::string &entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct rlimit limit = {maxFileBytes, maxFileBytes};

  // vfork: the child only sets itself up with system calls on what was made
  // above, then execs. A fork would first copy the whole receiver's page
  // tables (its frames, the TAP's megabytes of state), which costs more
  // than the download of a feed from a near server.
  pid_t parent = getpid();
  pid_t pid = vfork();
  if (pid == 0) {
    setpgid(0, 0);
    // The program goes with the receiver, even when the receiver is killed
    // outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    // Nothing else of the receiver's: its page's sockets, pipes and files
    // that another thread opened without close-on-exec (the HTTP library
    // does) would reach the program.
    close_range(3, ~0U, 0);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (maxFileBytes > 0) setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execve(program.c_str(), args.data(), env.data());
    _exit(127);
  }
  close(out[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(out[0]);
    return false;
  }
  setpgid(pid, pid);
  runningGroup = pid;
  // An end that came while the child started: it goes at once.
  if (ending) kill(-pid, SIGKILL);
  child->pid = pid;
  child->output = out[0];
  return true;
}

// [SECTION] Wait: output, time limit, status

// What the output of one run tells (see [SECTION] Reading the output).
struct Said {
  std::string lastLine;    // the last line that is not blank
  std::string httpStatus;  // "404 Not Found"
  std::string failure;     // "connection refused"; kTimedOut for wget's own time-out
};
static void ReadLine(const std::string &line, Said *said);

// TakeLines - moves the complete lines of *tail out and reads each.
static void TakeLines(std::string *tail, Said *said, bool all) {
  size_t cut;
  while ((cut = tail->find('\n')) != std::string::npos || (all && !tail->empty())) {
    if (cut == std::string::npos) cut = tail->size();
    std::string one = tail->substr(0, cut);
    if (!one.empty() && one.back() == '\r') one.pop_back();
    if (one.find_first_not_of(" \t") != std::string::npos) {
      said->lastLine = one;
      ReadLine(one, said);
    }
    tail->erase(0, cut < tail->size() ? cut + 1 : cut);
  }
}

// Wait - waits for the child, reading its output and killing its process
// group at the time limit; its wait status.
static int Wait(const Child &child, uint32_t maxSeconds, bool *timedOut, Said *said) {
  int exitWatch = ExitWatch(child.pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
  std::string tail;
  bool open = true;
  int status = 0;
  *timedOut = false;
  for (;;) {
    pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    if (maxSeconds > 0 && !*timedOut && std::chrono::steady_clock::now() >= deadline) {
      *timedOut = true;
      kill(-child.pid, SIGKILL);
      kill(child.pid, SIGKILL);
    }
    struct pollfd pfd[2] = {{child.output, POLLIN, 0}, {exitWatch, POLLIN, 0}};
    if (!open) {
      // Output is over; the child's end is what is left to wait for.
      if (exitWatch < 0 || poll(&pfd[1], 1, 20) < 0) usleep(1000);
      continue;
    }
    if (poll(pfd, exitWatch >= 0 ? 2 : 1, 20) > 0 && pfd[0].revents != 0) {
      char buf[4096];
      ssize_t n = read(child.output, buf, sizeof buf);
      if (n <= 0) {
        open = false;
        continue;
      }
      tail.append(buf, n);
      TakeLines(&tail, said, false);
      if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    }
  }
  // Output written just before the end.
  char buf[4096];
  int flags = fcntl(child.output, F_GETFL);
  fcntl(child.output, F_SETFL, flags | O_NONBLOCK);
  ssize_t n;
  while (open && (n = read(child.output, buf, sizeof buf)) > 0) tail.append(buf, n);
  close(child.output);
  if (exitWatch >= 0) close(exitWatch);
  TakeLines(&tail, said, true);
  // What the program left running goes with it: at the time limit, and when
  // the receiver ends.
  if (*timedOut || ending) kill(-child.pid, SIGKILL);
  runningGroup = 0;
  return status;
}

// [SECTION] Reading the output: status line and failure
//
// wget runs in the C locale (the firmware's environment), so its messages
// are the English ones matched here.

// Marks wget's own time-out (connect or read); the words name its limit.
constexpr char kTimedOut[] = "timed out";

static bool Has(const std::string &line, const char *part) {
  return line.find(part) != std::string::npos;
}

// ReadLine - one line of a program's output: an HTTP status line
// ("  HTTP/1.1 404 Not Found") or a message that says how a download failed.
static void ReadLine(const std::string &line, Said *said) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return;
  if (line.compare(start, 5, "HTTP/") == 0) {
    size_t code = line.find(' ', start);
    if (code != std::string::npos && code + 4 <= line.size() &&
        std::isdigit(static_cast<unsigned char>(line[code + 1])) &&
        std::isdigit(static_cast<unsigned char>(line[code + 2])) &&
        std::isdigit(static_cast<unsigned char>(line[code + 3]))) {
      // The reason is the server's text and reaches terminals and pages:
      // printable ASCII only, bounded.
      std::string status = line.substr(code + 1, 100);
      for (char &c : status)
        if (c < ' ' || c > '~') c = '?';
      size_t end = status.find_last_not_of(" \t");
      said->httpStatus = status.substr(0, end + 1);
    }
    return;
  }
  if (Has(line, "unable to resolve host address"))
    said->failure = "host not found";
  else if (Has(line, "Connection refused"))
    said->failure = "connection refused";
  else if (Has(line, "timed out"))
    said->failure = kTimedOut;
  else if (Has(line, "No route to host"))
    said->failure = "no route to host";
  else if (Has(line, "Network is unreachable"))
    said->failure = "network unreachable";
  else if (Has(line, "certificate") && Has(line, "ERROR"))
    said->failure = "certificate not trusted";
  else if (Has(line, "Unable to establish SSL connection"))
    said->failure = "secure connection failed";
  else if (Has(line, "Connection closed at byte"))
    said->failure = "connection closed early";
  else if (Has(line, "Connection reset by peer"))
    said->failure = "connection reset";
}

// TimeoutWord - the N of a "--timeout=N" word, or 0.
static uint32_t TimeoutWord(const std::vector<std::string> &words) {
  for (const std::string &word : words)
    if (word.rfind("--timeout=", 0) == 0)
      return (uint32_t)std::strtoul(word.c_str() + 10, nullptr, 10);
  return 0;
}

// FailureWords - how a run failed, in plain words; "" when it did not, or
// when its output does not say.
static std::string FailureWords(int32_t result, bool timeLimit, uint32_t maxSeconds,
                                const std::vector<std::string> &words, const Said &said) {
  if (timeLimit) return "too slow: stopped after " + std::to_string(maxSeconds) + " s";
  if (said.failure == kTimedOut) {
    uint32_t seconds = TimeoutWord(words);
    return seconds > 0 ? "no answer in " + std::to_string(seconds) + " s" : "no answer in time";
  }
  if (!said.failure.empty()) return said.failure;
  // An error answer (4xx, 5xx) is the failure of a run that ended with an
  // error; an answer before a kill or an error of another kind is not.
  bool errorAnswer = said.httpStatus[0] == '4' || said.httpStatus[0] == '5';
  if (result > 0 && result < 128 && errorAnswer) return said.httpStatus;
  return "";
}

static std::mutex lastRunMutex;
static RunReport lastRun;

RunReport LastRun() {
  std::lock_guard<std::mutex> lock(lastRunMutex);
  return lastRun;
}

// [SECTION] Ending

void EndPrograms() {
  ending = true;
  KillRunningPrograms();
}

void KillRunningPrograms() {
  pid_t group = runningGroup.load();
  if (group > 0) kill(-group, SIGKILL);
}

void ResetProcesses() {
  ending = false;
}

}  // namespace rx

using namespace rx;

int32_t TAP_Proc_Run(const char *folder, const char *const argv[], uint32_t maxFileBytes,
                     uint32_t maxSeconds) {
  {
    // Nothing of an earlier run speaks for this one.
    std::lock_guard<std::mutex> lock(lastRunMutex);
    lastRun = RunReport();
  }
  if (!argv || !argv[0] || !argv[0][0]) {
    LogLine(LogKind::kProcess, "process: no program given -> not started",
            {{"result", "not started"}, {"ok", "0"}});
    return -1;
  }
  std::vector<std::string> words;
  for (int i = 0; argv[i]; i++) words.push_back(argv[i]);
  std::string line = "process";
  for (const std::string &word : words) line += " " + Quoted(Latin1ToUtf8(word));
  // The run's log record: its program, its last argument (when it has
  // one), how it ended, and whether it ended well (exit status 0).
  auto logRun = [&](const std::string &result, bool ok) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"program", Latin1ToUtf8(words.front())}};
    if (words.size() > 1) fields.emplace_back("last", Latin1ToUtf8(words.back()));
    fields.insert(fields.end(), {{"result", result}, {"ok", ok ? "1" : "0"}});
    LogLine(LogKind::kProcess, line + " -> " + result, std::move(fields));
  };

  if (ending) {
    logRun("not started (the receiver is ending)", false);
    return -1;
  }
  std::string cwd;
  if (!HostFolder(folder ? folder : "", &cwd)) {
    logRun("not started (no disk folder " + JsonString(Latin1ToUtf8(folder ? folder : "")) + ")",
           false);
    return -1;
  }
  std::string why;
  std::string program = Resolve(folder, cwd, words, &why);
  if (program.empty()) {
    logRun("not started (" + why + ")", false);
    return -1;
  }
  Child child;
  if (!Spawn(program, words, cwd, maxFileBytes, &child)) {
    logRun("not started (fork failed)", false);
    return -1;
  }
  bool timedOut;
  Said output;  // what the program's output told
  int status = Wait(child, maxSeconds, &timedOut, &output);

  int32_t result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  RunReport report;
  report.status = result;
  report.httpStatus = output.httpStatus;
  report.failure = FailureWords(result, timedOut, maxSeconds, words, output);
  {
    std::lock_guard<std::mutex> lock(lastRunMutex);
    lastRun = report;
  }
  // The journal's line says it too, unless the limit's kill says it
  // already; the answer of a run that a signal ended is not its result.
  std::string plain = !report.failure.empty() ? report.failure
                      : WIFEXITED(status)     ? report.httpStatus
                                              : "";
  std::string described = Describe(status, timedOut);
  if (!timedOut && !plain.empty()) described += " (" + plain + ")";
  logRun(described, WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (!output.lastLine.empty()) {
    std::string last = output.lastLine;
    if (last.size() > 300) last = last.substr(0, 300) + "...";
    Record("process output: " + last);
  }
  return result;
}
