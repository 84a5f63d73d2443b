// receiver.h - the emulated receiver as its front ends and the tests drive it.
//
// The firmware is one global machine (as on the real receiver): one screen,
// one disk, one clock, one event queue, one loaded TAP. The TAP_* operations
// of platform/tap.h work on it; this header is the other side, for the
// command line, the script runner, the web page and the tests. It never
// reaches into the application's globals: the TAP is seen only through its
// identification record and entry points. What only the front ends call
// (the live loop, the script runner, the key names) is in frontend.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tap.h"

namespace rx {

constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 576;

// How a receiver is set up before the TAP loads.
struct Config {
  std::string disk;        // host folder that is the receiver's disk (created if missing)
  int lang = LAN_English;  // TAP_GetSystemVar(SYSVAR_OsdLan)
  double uptime = 60.0;    // seconds since boot that the uptime file tells at load
  // Tick the clock starts at (TAP_GetTick); unset: the uptime in hundredths.
  // Any value works, so a test or script can start just before the wrap.
  std::optional<uint32_t> startTick;
  bool uptimeReadable = true;  // false: the uptime file cannot be opened
  bool manualClock = true;     // true: scripts and tests advance the clock
  std::string picture;         // PNG shown as the TV picture; empty: the built-in test card
  bool installTap = true;      // copy the built NOVTI.tap into /ProgramFiles when missing
  bool installWget = true;     // install the wget program into /ProgramFiles when missing
  std::string tapSource;       // the built NOVTI.tap to install (empty: next to the executable)
  // The disk is only read (the tools' reading commands): nothing is made on
  // it, and every operation that would create, delete, rename or write a
  // file fails. Implies installing nothing.
  bool readOnlyDisk = false;
};

// The identification record and entry points of a TAP, as the loader finds
// them in a loaded NOVTI.tap or, in the tests, in the linked application.
struct TapSymbols {
  const char *programName = nullptr;
  const char *description = nullptr;
  const char *authorName = nullptr;
  const char *etcStr = nullptr;
  const uint32_t *ud = nullptr;
  const TAP_HeaderBlock *header = nullptr;
  int32_t (*init)(TAP_EntrySlots *) = nullptr;
};

// One text visible on screen (drawn into a region that existed at the last
// sync and not painted over since).
struct TextItem {
  int region = 0;
  int x = 0, y = 0, right = 0;  // as passed by the drawing call
  int left = 0, width = 0;      // first column drawn and width drawn
  std::string text;             // UTF-8
  uint32_t color = 0, bg = 0;
  std::string font;          // "13", "14", "19" for the toolkit's fonts, "firmware" for PutS
  std::string Json() const;  // one JSON object, as the script command `texts` prints it
};

// [SECTION] Set-up and loading
void Boot(const Config &config);  // a fresh receiver: screen, disk, clock, queue, journal
void Shutdown();                  // ends a loaded TAP (leak report), unloads it
std::string HostPath(const std::string &diskPath);  // "/ProgramFiles" -> "<disk>/ProgramFiles"
// Loads /ProgramFiles/NOVTI.tap from the disk with dlopen; false and a
// journal line when it is missing or refused.
bool LoadTapFromDisk();
// Loads the TAP from symbols that are linked into this program (tests).
bool LoadTapLinked(const TapSymbols &symbols);
bool TapLoaded();
bool TapEnded();  // TAP_Exit was called (or the TAP was refused)
// A receiver for tools and tests that run the feed code without the TAP:
// booted on `disk` on the manual clock, nothing loaded, wget installed and
// made executable as the TAP's start-up does (chmod 555 by the process
// call). False when wget could not be made executable.
bool BootWithWget(const std::string &disk);
// The NOVTI.tap this receiver installs on a disk that lacks one: the one
// next to the program (the build folder), else the installed one in the
// library folder (PREFIX/lib/novti/NOVTI.tap for PREFIX/bin).
std::string BuiltTapPath();
// The program name with version ("NOVTI 1.14") and the build date of the
// TAP at `path`, from its identification record, UTF-8; false and *why
// when it cannot be read. The TAP is opened, never started.
bool ReadTapIdentity(const std::string &path, std::string *programName, std::string *buildDate,
                     std::string *why);
// A new folder "<name>-XXXXXX" under $TMPDIR (/tmp when unset) in *path;
// false, and the pattern tried in *path, when it cannot be made.
bool MakeTempFolder(const std::string &name, std::string *path);

// [SECTION] Driving it (manual clock: scripts and tests)
void Key(uint32_t code);                 // one key event, dispatched at once
uint32_t Launcher(uint32_t subCommand);  // a host-menu event; the handler's result
void SetState(uint32_t state, uint32_t subState);
void Wait(double seconds);  // advances the clock, with idle events, by that much receiver time
void AdvanceTicks(uint32_t ticks);  // the same in ticks
uint32_t Now();                     // the current tick
void SetTick(uint32_t tick);        // manual clock only: jump (tests of wrap-around)

// [SECTION] Looking at it
bool WritePng(const std::string &path);  // the screen as at the last sync
std::vector<uint32_t> Frame();           // ARGB pixels of the last synced frame, 720 x 576
std::vector<uint32_t> FrameUncached();   // the same composed afresh, no cache (tests' reference)
uint64_t FrameNumber();                  // counts syncs
std::vector<TextItem> Texts();           // texts of the last synced frame
std::vector<std::string> TakeLog();      // the log's lines since the last TakeLog(Records)
std::vector<std::string> Journal();      // the whole journal (every record kind)
int RegionCount();                       // regions that exist now
uint64_t HeapInUse();                    // bytes of TAP_MemAlloc not yet freed
uint64_t HeapPeak();
// [SECTION] Faults for tests
void FailAllocations(int64_t afterCount);  // the n-th TAP_MemAlloc from now on fails; -1: none

// [SECTION] The log: the journal's records that the front ends are told of
// What a log record tells of. Front ends and tools tell records apart by
// their kind and read their fields, never the wording of their lines; the
// line is for people (the script's `log`, the page's journal).
enum class LogKind : uint8_t {
  kInstall,        // what the receiver could not install on its disk
  kTapLoaded,      // name, date: the identification record of the TAP that runs now
  kTapRefused,     // why: the loader refused the TAP, which counts as ended
  kTapEnded,       // the TAP ended itself (TAP_Exit)
  kTapUnloaded,    // the receiver unloaded a TAP that still ran
  kLeak,           // what: memory or file; memory a TAP left, or a file it left open
  kMemory,         // a TAP_MemFree that frees nothing
  kKeyToFirmware,  // code: a key that the TAP's handler handed on
  kLauncher,       // command, answer: a host-menu event from the page
  kProcess,        // program, last (argument), result, ok: a program run, how it ended
  kDisk,           // operation, name, refused: a save that was refused or overwrote a change
  kNotice,         // text: what the notice line shows
  kPrint,          // text: a line the TAP printed
  kFeed,           // n, address, result: the TAP's report of one feed
  kReload,         // path: the watched file changed, the TAP is loaded again
  kPicture,        // path: the TV picture that could not be read
};
// The kind's name in the page's event stream: "tap-loaded", "notice", ...
const char *LogKindName(LogKind kind);

struct LogRecord {
  LogKind kind = LogKind::kNotice;
  std::string line;  // the record in words, as TakeLog and Journal give it
  // Its values by name (UTF-8), the kind's own: see LogKind.
  std::vector<std::pair<std::string, std::string>> fields;
  // The field's value; "" when the record has none of that name.
  std::string Field(const std::string &name) const;
};
// The log's records since the last TakeLog or TakeLogRecords.
std::vector<LogRecord> TakeLogRecords();

// [SECTION] Programs the TAP runs
// How the last TAP_Proc_Run went, as the program's output tells it; the
// tools and the feed reports take a download's failure from here.
struct RunReport {
  int32_t status = -1;     // what TAP_Proc_Run returned: exit status, 128 + signal, -1
  std::string httpStatus;  // the last HTTP status line's code and reason: "404 Not Found"
  // What went wrong, in plain words: "404 Not Found" (an error answer),
  // "host not found", "connection refused", "no answer in 5 s" (wget's
  // --timeout), "too slow: stopped after 20 s" (the time limit of the
  // call), "secure connection failed" and the like; empty when nothing
  // did, or the output does not say.
  std::string failure;
};
RunReport LastRun();

// [SECTION] Feed reports (TAP_Feed_Report): one record per feed and search
struct FeedRecord {
  int n = 0;            // the feed's number in the list, from 1
  std::string address;  // as fetched, UTF-8
  std::string name;     // the feed's name (channel title); "" when no item told it
  bool update = false;  // an update search (it takes new items only)
  int items = 0;        // the items the search took from the feed
  bool ok = false;      // the download was read as a feed
  // The result in plain words: "12 items", "2 new items", "no new items",
  // "a feed without items", or why it failed ("404 Not Found", "host not
  // found", "connection refused", "no answer in 5 s", "not a feed",
  // "encoding X is not read", ...).
  std::string result;
  std::string httpStatus;    // the server's last status line, "" when none
  std::string Json() const;  // one JSON object: n, address, name, search, items, ok, result, http
};
// The record of the last report (tools: the feed they just checked).
FeedRecord LastFeedRecord();

// [SECTION] The save lock of a folder
// An advisory lock (flock) on a host folder itself. TAP_Hdd_SaveFile holds
// it for its rename; a program that reads a file of the folder, changes it
// and saves it holds it around all three, so that no other save comes
// between its read and its rename. The holder of a lock on a folder that
// its thread holds already gets it at once (the saves inside such a change).
class FolderLock {
 public:
  // Waits up to `seconds` for the lock; Held() tells whether it came.
  FolderLock(const std::string &hostFolder, int seconds);
  ~FolderLock();
  FolderLock(const FolderLock &) = delete;
  FolderLock &operator=(const FolderLock &) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::pair<uint64_t, uint64_t> key_;  // the folder's device and inode
};

// [SECTION] Helpers of the tools and tests
// ISO 8859-1 text, the TAP's, as UTF-8 (for what a front end or tool shows).
std::string Latin1ToUtf8(const std::string &latin1);
// The host path of a program on PATH, or "" (the host's wget, the
// firmware's programs).
std::string FindOnPath(const std::string &program);
// Removes the receiver's own temporary files (the uptime file and wget's
// empty configuration) and their folder, as at exit; safe in a signal
// handler, for a program that ends by a signal.
void RemoveTemporaryFiles();

}  // namespace rx
