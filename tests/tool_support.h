// tool_support.h - runs a user tool built next to the tests (novti-feedcheck,
// novti-feeds, novti-receiver), or one installed elsewhere, as a program,
// with an argument vector and no shell.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace novti_test {

struct ToolResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when it did not exit
};

// How the program runs: as the user nobody (only when the tests run as
// root, who may take that identity; files root could read or write anyway
// then hold for that user), and with a limit on the size of the files it
// writes (0: none), past which a write fails as on a full disk.
struct ToolOptions {
  bool asNobody = false;
  rlim_t fileBytes = 0;
};

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Runs the program at `path` with `args` and collects both outputs.
inline ToolResult RunProgramAt(std::string path, const std::vector<std::string> &args,
                               const ToolOptions &options = {}) {
  ToolResult result;
  if (access(path.c_str(), X_OK) != 0) {
    ADD_FAILURE() << path << " is not there";
    return result;
  }
  // The argument vector is made before the fork: the child of a process
  // with threads (a test's HTTP server) may not allocate, since another
  // thread may have held the allocator's lock at the fork.
  std::vector<std::string> copy = args;
  std::vector<char *> argv{path.data()};
  for (auto &a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0) return result;
  if (pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    if (options.asNobody &&
        (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(126);
    if (options.fileBytes > 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {options.fileBytes, options.fileBytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  // Both at once: wget's progress on standard error can fill a pipe.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *into[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs BUILD_DIR/`tool` with `args` and collects both outputs.
inline ToolResult RunTool(const std::string &tool, const std::vector<std::string> &args,
                          const ToolOptions &options = {}) {
  return RunProgramAt(std::string(NOVTI_BINARY_DIR) + "/" + tool, args, options);
}

}  // namespace novti_test
