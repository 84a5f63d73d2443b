// app_support.h - helpers of the start-up, event, options and status
// tests: their feed list and feed document, requests counted, and clock
// helpers. Records and documents are built by tests/builders.h, screens
// compared by tests/screen_compare.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "receiver/receiver.h"
#include "tests/builders.h"
#include "tests/http_server.h"

namespace app_test {

using novti_test::kFeedList;
using novti_test::kOptions;
using novti_test::OptionsRecord;
inline const std::string kSettings = "/ProgramFiles/Settings/NOVTI";
// What the settings folder holds after a start with a feed list: the two
// files and no temporary file of a save.
inline const std::vector<std::string> kSettingsFiles = {"NOVTI.ini", "feed.lst"};

// A feed list whose only feed is switched off: a search visits it, stores
// nothing and runs no download.
inline const std::string kDisabledFeed = "http://127.0.0.1:9/none.xml;0\n";

// An RSS 2.0 document with one item per title, its text "About <title>."
// (no time-to-live, so the default interval stays in force).
inline std::string Rss(const std::string &channel, const std::vector<std::string> &titles) {
  return novti_test::Rss(channel, novti_test::TitledItems(titles, [](const std::string &t) {
                           return "About " + t + ".";
                         }));
}

// How many requests the server received for `path`.
inline int Hits(const novti_test::HttpServer &server, const std::string &path) {
  int n = 0;
  for (const auto &r : server.Requests()) n += r.path == path;
  return n;
}

// Runs the clock, with idle events, up to the given tick (when it lies
// ahead). An idle event happens at the current tick, then the clock moves
// on, so the last idle event is at tick - 1.
inline void AdvanceTo(uint32_t tick) {
  uint32_t now = rx::Now();
  if (static_cast<int32_t>(tick - now) > 0) rx::AdvanceTicks(tick - now);
}

// Runs idle events at every tick up to and including `tick`.
inline void IdleThrough(uint32_t tick) {
  AdvanceTo(tick + 1);
}

}  // namespace app_test
