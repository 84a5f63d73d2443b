// tool_runs.h - the user tools that the front ends run as programs: the
// page's Feeds panel and the demo disk run novti-feeds with an argument
// vector, never through a shell, and the receiver ends every such run
// when it ends itself. (The TAP's own programs go through the firmware's
// process call, process.cpp.)
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace rx {

// What another thread may do to a program that RunTool runs.
struct ToolControl {
  std::atomic<bool> stop{false};  // end it: SIGTERM, SIGKILL after kToolStopGraceMs
};

// A program that does not end within this time after SIGTERM is killed.
constexpr int kToolStopGraceMs = 800;

// Runs a program with an argument vector and no shell, standard input from
// /dev/null, no other descriptor of the receiver, and collects both
// outputs. After `seconds`, on control->stop, or when the receiver ends
// (EndToolRuns), its process group gets SIGTERM and, kToolStopGraceMs
// later, SIGKILL. It is done when the program has ended, whoever still
// holds its output. The exit status, or -1 when it could not be started or
// did not exit.
int RunTool(const std::vector<std::string> &argv, int seconds, std::string *out, std::string *err,
            ToolControl *control = nullptr);

// The receiver is ending: every program that RunTool runs gets SIGTERM and
// none starts from now on. Safe in a signal handler.
void EndToolRuns();
// Kills them at once (a second signal). Safe in a signal handler.
void KillToolRuns();

}  // namespace rx
