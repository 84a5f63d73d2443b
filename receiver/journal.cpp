// journal.cpp - the receiver's journal: every record (regions, draw calls,
// syncs, texts, keys handed on, processes, notices, the TAP's end), and the
// log, the subset that TakeLog hands out and OnJournal announces, each of
// its records with its kind and fields.
//
// The journal is read from other threads in live mode (the web page), so it
// has its own lock; both lists are bounded so that a receiver that runs for
// days does not grow without end.
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>

#include "receiver/internal.h"

namespace rx {

static constexpr size_t kJournalLimit = 200000;
static constexpr size_t kLogLimit = 20000;

static std::mutex journalMutex;
static std::deque<std::string> journal;  // every record
static std::deque<LogRecord> untaken;    // log records since the last TakeLog
static std::function<void(const LogRecord &)> listener;

// ResetJournal - an empty journal for a fresh receiver (the listener stays).
void ResetJournal() {
  std::lock_guard<std::mutex> lock(journalMutex);
  journal.clear();
  untaken.clear();
}

// Record - appends one record to the journal.
void Record(const std::string &line) {
  std::lock_guard<std::mutex> lock(journalMutex);
  journal.push_back(line);
  if (journal.size() > kJournalLimit) journal.pop_front();
}

// LogLine - appends a log record and tells the listener.
void LogLine(LogKind kind, const std::string &line,
             std::vector<std::pair<std::string, std::string>> fields) {
  LogRecord record{kind, line, std::move(fields)};
  std::function<void(const LogRecord &)> call;
  {
    std::lock_guard<std::mutex> lock(journalMutex);
    journal.push_back(line);
    if (journal.size() > kJournalLimit) journal.pop_front();
    untaken.push_back(record);
    if (untaken.size() > kLogLimit) untaken.pop_front();
    call = listener;
  }
  if (call) call(record);
}

std::vector<LogRecord> TakeLogRecords() {
  std::lock_guard<std::mutex> lock(journalMutex);
  std::vector<LogRecord> records(std::make_move_iterator(untaken.begin()),
                                 std::make_move_iterator(untaken.end()));
  untaken.clear();
  return records;
}

std::vector<std::string> TakeLog() {
  std::vector<std::string> lines;
  for (LogRecord &record : TakeLogRecords()) lines.push_back(std::move(record.line));
  return lines;
}

std::vector<std::string> Journal() {
  std::lock_guard<std::mutex> lock(journalMutex);
  return std::vector<std::string>(journal.begin(), journal.end());
}

void OnJournal(std::function<void(const LogRecord &)> newListener) {
  std::lock_guard<std::mutex> lock(journalMutex);
  listener = std::move(newListener);
}

const char *LogKindName(LogKind kind) {
  switch (kind) {
    case LogKind::kInstall:
      return "install";
    case LogKind::kTapLoaded:
      return "tap-loaded";
    case LogKind::kTapRefused:
      return "tap-refused";
    case LogKind::kTapEnded:
      return "tap-ended";
    case LogKind::kTapUnloaded:
      return "tap-unloaded";
    case LogKind::kLeak:
      return "leak";
    case LogKind::kMemory:
      return "memory";
    case LogKind::kKeyToFirmware:
      return "key-to-firmware";
    case LogKind::kLauncher:
      return "launcher";
    case LogKind::kProcess:
      return "process";
    case LogKind::kDisk:
      return "disk";
    case LogKind::kNotice:
      return "notice";
    case LogKind::kPrint:
      return "print";
    case LogKind::kFeed:
      return "feed";
    case LogKind::kReload:
      return "reload";
    case LogKind::kPicture:
      return "picture";
  }
  return "";
}

std::string LogRecord::Field(const std::string &name) const {
  for (const auto &[key, value] : fields)
    if (key == name) return value;
  return "";
}

// Latin1ToUtf8 - ISO 8859-1 bytes as UTF-8.
std::string Latin1ToUtf8(const std::string &latin1) {
  std::string out;
  out.reserve(latin1.size() + 8);
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += (char)c;
    } else {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Hex8(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// JsonString - a JSON string literal of UTF-8 text (a byte that is not
// UTF-8 becomes U+FFFD).
std::string JsonString(const std::string &utf8) {
  return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rx
