// internal.h - what the emulated receiver's subsystem files share with each
// other (one file per subsystem: journal, clock, screen and its artwork,
// draw_image, text, disk, events, memory, print, process, feed_reports,
// loader, realtime_loop). Neither the application nor the front ends include
// it; they use receiver.h and frontend.h.
//
// Threads: everything here runs on the TAP's thread (the thread that boots,
// loads and drives the receiver), except what says otherwise: the journal,
// the published frame and the live loop's post queue have their own locks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "receiver/frontend.h"
#include "receiver/receiver.h"

namespace rx {

constexpr int kMaxRegions = 16;   // TAP_Osd_Create fails beyond this
constexpr int kMaxOpenFiles = 8;  // TAP_Hdd_Fopen fails beyond this

// [SECTION] Journal (journal.cpp)
void ResetJournal();
void Record(const std::string &line);  // a journal record only (draw calls, regions, syncs)
// A record that TakeLog and OnJournal also see: its kind, its line and the
// kind's fields (receiver.h, LogKind).
void LogLine(LogKind kind, const std::string &line,
             std::vector<std::pair<std::string, std::string>> fields = {});
std::string Hex8(uint32_t value);                 // "0xFFFFFFE0"
std::string JsonString(const std::string &utf8);  // quoted and escaped

// [SECTION] Clock (clock.cpp)
// The receiver's own temporary folder, not on the disk (made at first use,
// removed at exit and by RemoveTemporaryFiles): the uptime file, and wget's
// empty configuration file under this name.
const std::string &OwnFolder();
constexpr char kNoConfigFile[] = "no-config";
void ResetClock(const Config &config);
void MoveClock(uint32_t ticks);  // the clock on, no events (live clock: an offset)
bool ClockIsManual();
std::string FirmwareTime();  // "20:15", the clock of firmware element 1

// [SECTION] Screen and regions (screen.cpp)
void ResetScreen(const Config &config);
void DeleteAllRegions();
void PublishFrame();  // the sync: snapshot regions, elements and texts as a new frame
// Writable pixels of an existing region (width *w, height *h), or nullptr.
uint32_t *RegionPixels(uint16_t rgn, int *w, int *h);
// The same pixels for reading only: never copied, so a drawing call can
// first see whether it would change anything.
const uint32_t *RegionPixelsToRead(uint16_t rgn, int *w, int *h);
bool RegionExists(uint16_t rgn);
// A region of the TAP covers the whole screen (its settings menu is open).
bool RegionCoversScreen();
bool RegionIsTop(uint16_t rgn);
// Over-compositing of non-premultiplied ARGB: src with its alpha scaled by
// coverage/255 over dst.
uint32_t BlendOver(uint32_t dst, uint32_t src, unsigned coverage = 255);

// [SECTION] Artwork (artwork.cpp): the firmware's own pictures, 720 x 576.
std::vector<uint32_t> TestCard();  // the built-in TV picture
// The firmware's screen elements that are switched on, drawn over px; the
// clock element shows `clock`.
void DrawFirmwareElements(std::vector<uint32_t> &px, const bool elements[3],
                          const std::string &clock);

// [SECTION] Texts (text.cpp)
void ResetTexts();
void ForgetRegionTexts(uint16_t rgn);
// A drawing call painted the box (x, y, w, h) of the region: texts whose
// whole box lies inside disappear.
void CoverBox(uint16_t rgn, int64_t x, int64_t y, int64_t w, int64_t h);
std::vector<TextItem> TextSnapshot();  // texts now, UTF-8, for the published frame
// The firmware font on a plain pixel buffer (test card and screen elements).
int FirmwareTextWidth(const std::string &latin1);
int FirmwareFontHeight();
void FirmwareDrawText(uint32_t *pixels, int w, int h, int x, int y, const std::string &latin1,
                      uint32_t color);
extern const FM_Font kFirmwareFont;  // firmware_font.cpp (generated)

// [SECTION] Events and the TAP's life (events.cpp, loader.cpp)
void ResetEvents(const Config &config);
bool TapRunning();  // loaded, not ended
// Hands one event to the TAP's handler (if it runs) and ends the TAP
// afterwards when it called TAP_Exit; the handler's result.
uint32_t DispatchEvent(uint32_t event, uint32_t param1, uint32_t param2);
bool DispatchQueued();  // one queued event, if any
void DrainQueue();      // the queued events, bounded
void DispatchIdle();    // one idle event
void SetEntry(TAP_EventHandlerFn handler);
bool ExitRequested();
void EndTap();  // after TAP_Exit: journal, leak report, regions gone
void SetLanguage(int lang);

// [SECTION] Memory and disk (memory.cpp, disk.cpp)
void ResetMemory();
void ReportMemoryLeaks();  // log lines, then frees the leaked blocks
void ResetDisk(const Config &config);
void ReportOpenFiles();  // log lines, then closes the leaked files
std::string DiskRoot();  // the disk's host folder, absolute, no trailing '/'
// The host path of a disk folder (absolute, or relative to the current
// folder) when it is a folder on the disk; false otherwise.
bool HostFolder(const std::string &diskFolder, std::string *host);
std::string CurrentFolder();  // disk path, "/" at the start
// The watched settings file (frontend.h, WatchForTap): what the TAP has
// seen of it is noted at each of its operations on it, and when a TAP
// loads; WatchedFileChanged tells whether the file now holds anything else
// (and its disk path).
void WatchFile(const std::string &diskPath);
void NoteWatchedBaseline();
bool WatchedFileChanged(std::string *diskPath);

// [SECTION] Feed reports (feed_reports.cpp)
void ResetFeedRecords();

// [SECTION] Real-time loop (realtime_loop.cpp) and processes (process.cpp)
void ResetLive();
void ResetProcesses();  // programs may start again (after EndPrograms)

}  // namespace rx
