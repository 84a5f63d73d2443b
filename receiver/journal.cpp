// journal.cpp - the receiver's journal: every record (regions, draw calls,
// syncs, texts, keys handed on, processes, notices, the TAP's end), and the
// log, the subset that TakeLog hands out and OnJournal announces.
//
// The journal is read from other threads in live mode (the web page), so it
// has its own lock; both lists are bounded so that a receiver that runs for
// days does not grow without end.
#include <cstdio>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "receiver/internal.h"

namespace rx {

static constexpr size_t kJournalLimit = 200000;
static constexpr size_t kLogLimit = 20000;

static std::mutex journalMutex;
static std::deque<std::string> journal;  // every record
static std::deque<std::string> untaken;  // log lines since the last TakeLog
static std::function<void(const std::string &)> listener;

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
void LogLine(const std::string &line) {
  std::function<void(const std::string &)> call;
  {
    std::lock_guard<std::mutex> lock(journalMutex);
    journal.push_back(line);
    if (journal.size() > kJournalLimit) journal.pop_front();
    untaken.push_back(line);
    if (untaken.size() > kLogLimit) untaken.pop_front();
    call = listener;
  }
  if (call) call(line);
}

std::vector<std::string> TakeLog() {
  std::lock_guard<std::mutex> lock(journalMutex);
  std::vector<std::string> lines(untaken.begin(), untaken.end());
  untaken.clear();
  return lines;
}

std::vector<std::string> Journal() {
  std::lock_guard<std::mutex> lock(journalMutex);
  return std::vector<std::string>(journal.begin(), journal.end());
}

void OnJournal(std::function<void(const std::string &)> newListener) {
  std::lock_guard<std::mutex> lock(journalMutex);
  listener = std::move(newListener);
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
