// feed_reports.cpp - TAP_Feed_Report: the TAP's word on each feed's
// download and parse, once per feed and search. The receiver adds what its
// process call saw of the download (the server's status line, how the
// connection failed), says the result in plain words, journals one line
// and hands the structured record to the front ends (the page's Feeds
// panel shows each feed's health from these records, never from the
// wording of journal lines) and to the tools.
#include <mutex>
#include <nlohmann/json.hpp>

#include "receiver/internal.h"

namespace rx {

static std::mutex reportsMutex;
static std::function<void(const FeedRecord &)> reportListener;
static FeedRecord lastRecord;

// Count - "12 items", "1 new item".
static std::string Count(int items, bool update) {
  return std::to_string(items) + (update ? " new" : "") + (items == 1 ? " item" : " items");
}

// DownloadWords - why a download failed: what the program's output said
// of it, else what its status tells.
static std::string DownloadWords(int32_t status) {
  RunReport run = LastRun();
  if (run.status == status && !run.failure.empty()) return run.failure;
  if (status < 0) return "wget not started";
  if (status >= 128) return "wget ended by signal " + std::to_string(status - 128);
  return "download failed (wget exit " + std::to_string(status) + ")";
}

// ResultWords - the result of a report in plain words.
static std::string ResultWords(const TAP_FeedReport &report, const std::string &detail) {
  bool update = report.mode == 1;
  switch (report.result) {
    case FEEDREPORT_PARSED:
      if (report.items > 0) return Count(report.items, update);
      return update ? "no new items" : "a feed without items";
    case FEEDREPORT_DOWNLOAD:
      return DownloadWords(report.status);
    case FEEDREPORT_ADDRESS:
      return "address not usable";
    case FEEDREPORT_UNREADABLE:
      return "download could not be read";
    case FEEDREPORT_TOOLARGE:
      return "download too large";
    case FEEDREPORT_BADXML:
    case FEEDREPORT_NOTAFEED:
      return "not a feed";
    case FEEDREPORT_TOOCOSTLY:
      return "refused before parsing";
    case FEEDREPORT_ENCODING:
      return "encoding " + (detail.empty() ? std::string("?") : detail) + " is not read";
    case FEEDREPORT_NOMEMORY:
      return "no memory";
    default:
      return "result " + std::to_string(report.result);
  }
}

// Text - a text of the report (ISO 8859-1, at most `size` bytes) as UTF-8.
static std::string Text(const char *text, size_t size) {
  return text ? Latin1ToUtf8(std::string(text, strnlen(text, size))) : "";
}

std::string FeedRecord::Json() const {
  nlohmann::ordered_json record = {{"n", n},          {"address", address},
                                   {"name", name},    {"search", update ? "update" : "full"},
                                   {"items", items},  {"ok", ok},
                                   {"result", result}};
  if (!httpStatus.empty()) record["http"] = httpStatus;
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

FeedRecord LastFeedRecord() {
  std::lock_guard<std::mutex> lock(reportsMutex);
  return lastRecord;
}

void OnFeedRecord(std::function<void(const FeedRecord &)> listener) {
  std::lock_guard<std::mutex> lock(reportsMutex);
  reportListener = std::move(listener);
}

void ResetFeedRecords() {
  std::lock_guard<std::mutex> lock(reportsMutex);
  lastRecord = FeedRecord();
}

}  // namespace rx

using namespace rx;

void TAP_Feed_Report(const TAP_FeedReport *report) {
  if (!report) return;
  FeedRecord record;
  std::string detail = Text(report->detail, 64);
  record.n = report->feedIndex + 1;
  record.address = Text(report->url, 1024);
  record.name = Text(report->name, 256);
  record.update = report->mode == 1;
  record.items = report->items > 0 ? report->items : 0;
  record.ok = report->result == FEEDREPORT_PARSED;
  record.result = ResultWords(*report, detail);
  // The status line belongs to this feed only when its download ran last.
  bool downloaded = report->result != FEEDREPORT_ADDRESS;
  if (downloaded) record.httpStatus = LastRun().httpStatus;
  LogLine(
      LogKind::kFeed,
      "feed " + std::to_string(record.n) + " " + record.address + ": " + record.result,
      {{"n", std::to_string(record.n)}, {"address", record.address}, {"result", record.result}});
  std::function<void(const FeedRecord &)> listener;
  {
    std::lock_guard<std::mutex> lock(reportsMutex);
    lastRecord = record;
    listener = reportListener;
  }
  if (listener) listener(record);
}
