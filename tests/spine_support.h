// spine_support.h - helpers of the start-up, event, options and status
// tests: option records, feed documents, image comparison on the screen,
// and clock helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "receiver/imagecodec.h"
#include "receiver/receiver.h"
#include "tests/http_server.h"

namespace spine {

inline const std::string kFeedList = "/ProgramFiles/Settings/NOVTI/feed.lst";
inline const std::string kOptions = "/ProgramFiles/Settings/NOVTI/NOVTI.ini";
inline const std::string kOptionsTemp = "/ProgramFiles/Settings/NOVTI/NOVTI.tmp";

// A feed list whose only feed is switched off: a search visits it, stores
// nothing and runs no download.
inline const std::string kDisabledFeed = "http://127.0.0.1:9/none.xml;0\n";

// The 128-byte options record with the eight given bytes.
inline std::string Record(const std::vector<int> &bytes) {
  std::string record(128, '\0');
  for (size_t i = 0; i < bytes.size() && i < 8; ++i) record[i] = static_cast<char>(bytes[i]);
  return record;
}
inline const std::vector<int> kDefaultBytes = {1, 1, 1, 4, 1, 7, 1, 9};

// An RSS 2.0 document with one item per title (no time-to-live, so the
// default interval stays in force).
inline std::string Rss(const std::string &channel, const std::vector<std::string> &titles) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>";
  xml += "<title>" + channel + "</title>\n";
  for (const auto &t : titles)
    xml += "<item><title>" + t + "</title><description>About " + t + ".</description></item>\n";
  xml += "</channel></rss>\n";
  return xml;
}

// How many requests the server received for `path`.
inline int Hits(const novti_test::HttpServer &server, const std::string &path) {
  int n = 0;
  for (const auto &r : server.Requests()) n += r.path == path;
  return n;
}

// The pixels of a built-in image as ARGB8888, decoded from its compressed
// data (method 2 of tap.h); empty when malformed.
inline std::vector<uint32_t> DecodeGd(const ImageHeader &gd) {
  std::vector<uint32_t> out;
  if (!rx::DecodeMethod2(gd.data, SIZE_MAX, gd.dataFormat,
                         static_cast<size_t>(gd.width) * gd.height, &out))
    out.clear();
  return out;
}

// How many of an image's opaque pixels the screen shows unchanged when the
// image lies at screen position x,y; pixels inside `skip` (screen
// coordinates x0,y0,x1,y1, exclusive ends) are left out.
struct ImageMatch {
  int opaque = 0;
  int equal = 0;
  bool Whole() const { return opaque > 0 && equal == opaque; }
};
inline ImageMatch MatchImage(const std::vector<uint32_t> &frame, const ImageHeader &gd, int x,
                             int y, int sx0 = 0, int sy0 = 0, int sx1 = 0, int sy1 = 0) {
  ImageMatch m;
  std::vector<uint32_t> img = DecodeGd(gd);
  if (img.empty() || frame.size() != static_cast<size_t>(rx::kScreenWidth) * rx::kScreenHeight)
    return m;
  for (int j = 0; j < gd.height; ++j) {
    for (int i = 0; i < gd.width; ++i) {
      uint32_t v = img[static_cast<size_t>(j) * gd.width + i];
      if (v >> 24 != 0xFF) continue;
      int X = x + i, Y = y + j;
      if (X >= sx0 && X < sx1 && Y >= sy0 && Y < sy1) continue;
      ++m.opaque;
      if (frame[static_cast<size_t>(Y) * rx::kScreenWidth + X] == v) ++m.equal;
    }
  }
  return m;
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

}  // namespace spine
