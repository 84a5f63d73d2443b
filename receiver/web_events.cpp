// web_events.cpp - what the page server tells the pages: the frames, log
// records, status and feed reports that the live mode publishes, and the
// routes that hand them out (the screen as PNG, the status, the event
// stream of each open page).
//
// Index:
//   [SECTION] Publishing
//   [SECTION] The screen and the status
//   [SECTION] The event stream
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/tap.h"
#include "receiver/image_formats.h"
#include "receiver/web_request.h"
#include "receiver/web_server.h"

namespace rx::web {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr size_t kJournalKept = 500;  // records a page sees when it connects
constexpr size_t kHealthKept = 64;    // addresses whose last feed record is kept
constexpr size_t kRecordsKept = 64;   // feed records a stream may still be sent
constexpr int kKeepAliveSeconds = 5;  // a quiet stream sends a comment this often

// FastPng - a frame as PNG bytes, speed over size: one goes out after
// every sync, on loopback. Empty when it cannot be encoded.
std::string FastPng(const uint32_t *argb) {
  std::string out;
  if (!EncodePng(argb, kWidth, kHeight, PngSpeed::kFast, &out)) out.clear();
  return out;
}

}  // namespace

// [SECTION] Publishing

void WebServer::BlankScreen() {
  std::vector<uint32_t> black(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
  png_ = std::make_shared<const std::string>(FastPng(black.data()));
}

void WebServer::PublishFrame(uint64_t number, const std::vector<uint32_t> &argb) {
  if (argb.size() < static_cast<size_t>(kWidth) * kHeight) return;
  auto frame = std::make_shared<const std::vector<uint32_t>>(
      argb.begin(), argb.begin() + static_cast<size_t>(kWidth) * kHeight);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = std::move(frame);
    frameNumber_ = number;
  }
  changed_.notify_all();
}

void WebServer::PublishJournal(const LogRecord &record) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[16];
  strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  LogRecord utf8 = record;
  utf8.line = Utf8Text(record.line);
  for (auto &field : utf8.fields) field.second = Utf8Text(field.second);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back({++journalSeq_, stamp, std::move(utf8)});
    while (journal_.size() > kJournalKept) journal_.pop_front();
  }
  changed_.notify_all();
}

void WebServer::PublishFeedRecord(const std::string &address, const std::string &record) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool known = false;
    for (auto &[seen, last] : health_) {
      if (seen != address) continue;
      last = record;
      known = true;
    }
    if (!known) health_.emplace_back(address, record);
    if (health_.size() > kHealthKept) health_.erase(health_.begin());
    feedRecords_.emplace_back(++feedSeq_, record);
    while (feedRecords_.size() > kRecordsKept) feedRecords_.pop_front();
  }
  changed_.notify_all();
}

void WebServer::PublishTap(const std::string &tap, int lang) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tap_ = tap;
    lang_ = lang;
    ++statusVersion_;
  }
  changed_.notify_all();
}

// [SECTION] The screen and the status

// GetScreen - the newest frame as PNG, encoded when a page first asks for it.
void WebServer::GetScreen(const httplib::Request &, httplib::Response &res) {
  std::shared_ptr<const std::string> png;
  std::shared_ptr<const std::vector<uint32_t>> frame;
  uint64_t number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    png = png_;
    number = pngNumber_;
    if (pngFrame_ != frame_) {
      frame = frame_;
      number = frameNumber_;
    }
  }
  if (frame) {
    // One that cannot be encoded leaves the last good picture in place.
    auto fresh = std::make_shared<const std::string>(FastPng(frame->data()));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh->empty()) {
      if (frame_ == frame) {
        png_ = fresh;
        pngNumber_ = number;
        pngFrame_ = frame;
      }
      png = fresh;
    } else {
      png = png_;
      number = pngNumber_;
    }
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Frame-Number", std::to_string(number));
  res.set_content(*png, "image/png");
}

// GetStatus - the status the stream sends, with the frame number and the
// remote's keys (name and code) that the page labels its buttons with.
void WebServer::GetStatus(const httplib::Request &, httplib::Response &res) {
  nlohmann::json status;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status = StatusLocked();
    status["frame"] = frameNumber_;
  }
  nlohmann::json keys = nlohmann::json::array();
  for (const auto &[name, code] : keys_) keys.push_back({{"name", name}, {"code", code}});
  status["keys"] = std::move(keys);
  res.set_header("Cache-Control", "no-store");
  res.set_content(Dump(status), "application/json");
}

// [SECTION] The event stream

struct WebServer::Cursor {
  uint64_t frame = 0;    // last frame number sent
  uint64_t journal = 0;  // last journal sequence sent
  uint64_t status = 0;   // last status version sent
  uint64_t feed = 0;     // last feed record sent
  uint64_t list = 0;     // last change of the feed list sent
  std::chrono::steady_clock::time_point lastWrite = std::chrono::steady_clock::now();
};

// GetEvents - the event stream of one page, while there is room for it.
void WebServer::GetEvents(const httplib::Request &, httplib::Response &res) {
  if (streams_.fetch_add(1) >= maxStreams_) {
    streams_.fetch_sub(1);
    res.status = 503;
    res.set_header("Retry-After", "5");
    res.set_content("too many pages are watching this receiver\n", "text/plain");
    return;
  }
  auto cursor = std::make_shared<Cursor>();
  {
    // A new page gets the recent journal, not all of it.
    std::lock_guard<std::mutex> lock(mutex_);
    cursor->journal = journalSeq_ > 200 ? journalSeq_ - 200 : 0;
    // The feeds' health so far comes with the list (GET /feeds), which a
    // new page reads first.
    cursor->feed = feedSeq_;
    cursor->list = listVersion_;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Accel-Buffering", "no");
  res.set_chunked_content_provider(
      "text/event-stream",
      [this, cursor](size_t, httplib::DataSink &sink) {
        if (!sink.is_writable()) return false;
        std::string events = NextEvents(*cursor);
        if (events.empty()) {  // stopping
          sink.done();
          return true;
        }
        return sink.write(events.data(), events.size());
      },
      [this](bool) { streams_.fetch_sub(1); });
}

// StatusLocked - what the page shows of the TAP and the firmware; mutex_ held.
nlohmann::json WebServer::StatusLocked() const {
  return {{"tap", tap_}, {"lang", lang_ == LAN_German ? "de" : "en"}, {"state", state_}};
}

// Blocks until something is new for this stream (or a keep-alive is due)
// and returns it as events; empty when the server stops.
std::string WebServer::NextEvents(Cursor &cursor) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto due = cursor.lastWrite + std::chrono::seconds(kKeepAliveSeconds);
  changed_.wait_until(lock, due, [&] {
    return stopping_ || frameNumber_ != cursor.frame || journalSeq_ != cursor.journal ||
           statusVersion_ != cursor.status || feedSeq_ != cursor.feed ||
           listVersion_ != cursor.list;
  });
  if (stopping_) return "";
  std::string out;
  if (statusVersion_ != cursor.status) {
    cursor.status = statusVersion_;
    out += "event: status\ndata: " + Dump(StatusLocked()) + "\n\n";
  }
  if (journalSeq_ != cursor.journal) {
    // Each record: "t" its time of arrival, "s" its line, "k" its kind and
    // "f" its fields, when it has any.
    nlohmann::json lines = nlohmann::json::array();
    for (const JournalLine &entry : journal_) {
      if (entry.seq <= cursor.journal) continue;
      nlohmann::json line = {
          {"t", entry.time}, {"s", entry.record.line}, {"k", LogKindName(entry.record.kind)}};
      for (const auto &[name, value] : entry.record.fields) line["f"][name] = value;
      lines.push_back(std::move(line));
    }
    cursor.journal = journalSeq_;
    out += "event: journal\ndata: " + Dump(lines) + "\n\n";
  }
  if (feedSeq_ != cursor.feed) {
    std::string records;
    for (const auto &[seq, record] : feedRecords_)
      if (seq > cursor.feed) records += (records.empty() ? "" : ",") + record;
    cursor.feed = feedSeq_;
    out += "event: feed\ndata: [" + records + "]\n\n";
  }
  if (listVersion_ != cursor.list) {
    cursor.list = listVersion_;
    out += "event: list\ndata: " + std::to_string(cursor.list) + "\n\n";
  }
  if (frameNumber_ != cursor.frame) {
    cursor.frame = frameNumber_;
    out += "event: frame\ndata: " + std::to_string(cursor.frame) + "\n\n";
  }
  if (out.empty()) out = ": keep-alive\n\n";
  cursor.lastWrite = std::chrono::steady_clock::now();
  return out;
}

}  // namespace rx::web
