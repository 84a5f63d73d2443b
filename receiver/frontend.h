// frontend.h - what the receiver's front ends call: the live loop on the
// real clock with its posts from other threads, the frame hand-over to a
// page, the log's records as they come, the end of the receiver, the
// headless script runner and the key names the script and the page share.
// The front ends (main.cpp, script.cpp, live_frontend.cpp, the web page's
// server and the demo) and the tests that drive them include it and
// receiver.h, never internal.h.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "receiver/receiver.h"

namespace rx {

// For a front end that passes frames on: the last synced frame's pixels and
// number, and true, unless its pixels are those of frame `since` or of an
// earlier one (syncs that changed no pixel): then false, pixels untouched.
bool ChangedFrame(uint64_t since, std::vector<uint32_t> *pixels, uint64_t *number);

// [SECTION] Live mode (real-time clock, the TAP on its own thread)
// The live loop dispatches posted events and idle events until Stop() or
// the TAP ends; Post* may be called from any thread.
void RunLive();
void Stop();
void PostKey(uint32_t code);
void PostLauncher(uint32_t subCommand);
void PostState(uint32_t state, uint32_t subState);
void PostReload(int lang);  // unload, set the language, load the TAP from the disk again
// Blocks until a frame newer than `seen` is synced or timeoutMs passes;
// returns the current frame number.
uint64_t WaitFrame(uint64_t seen, int timeoutMs);
// After RunLive, on the TAP's thread: a TAP that still runs gets the host
// menu's end (sub-command 1), as when the user ends it there.
void EndFromHostMenu();
// The receiver is ending (any thread): the running program's process group
// is killed and no program starts until the next Boot.
void EndPrograms();
// Kills the running program's process group; safe in a signal handler.
void KillRunningPrograms();
// Called (on the TAP's thread) for every new log record.
void OnJournal(std::function<void(const LogRecord &)> listener);
// Called (on the TAP's thread) for every feed report of the TAP.
void OnFeedRecord(std::function<void(const FeedRecord &)> listener);

// [SECTION] A settings file that changes under the TAP
// The live loop watches one file of the disk for the TAP (after Boot; ""
// for none): when another program has changed it since the TAP last read
// or saved it, the TAP is loaded again, so that it works with what the
// file holds now. Never while a region of the TAP covers the whole screen
// (its settings menu): then as soon as that region is gone.
void WatchForTap(const std::string &diskPath);
// On the TAP's thread: that check now; true when it loaded the TAP again.
// The live loop makes it once a second and after PostWatchCheck.
bool ReloadIfWatchedFileChanged();
// Asks the live loop for the check at once (any thread): after a change
// that a front end has made itself.
void PostWatchCheck();

// [SECTION] Script runner (headless): runs the commands of a script; the
// exit status is 0 unless a command failed.
int RunScript(std::istream &in, std::ostream &out);

// [SECTION] Key names (key_names.cpp) of the script runner and the web
// page ("ok", "exit", ...)
bool KeyByName(const std::string &name, uint32_t *code);
std::vector<std::pair<std::string, uint32_t>> KeyNames();

// A code as the journal writes it: "0x10021".
std::string Hex(uint32_t value);

}  // namespace rx
