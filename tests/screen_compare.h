// screen_compare.h - whether the screen shows a built-in image, as an
// assertion: when it does not, the screen as it is and the screen as it
// should be are written side by side into <build>/screen-diffs/, and the
// message names the files and the first pixel that differs. Also the
// screenshots that tests write into <build>/screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tap.h"
#include "receiver/image_formats.h"
#include "receiver/receiver.h"

namespace novti_test {

// The pixels of a built-in image as ARGB8888, decoded from its packed data
// (method 2 of tap.h); empty when malformed.
inline std::vector<uint32_t> DecodeGd(const ImageHeader &gd) {
  std::vector<uint32_t> out;
  if (!rx::DecodeMethod2(gd.data, SIZE_MAX, gd.dataFormat,
                         static_cast<size_t>(gd.width) * gd.height, &out))
    out.clear();
  return out;
}

// A box of screen coordinates, x0,y0 inclusive, x1,y1 exclusive.
struct ScreenBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// How many of an image's opaque pixels the screen shows unchanged when the
// image lies at screen position x,y; pixels inside `skip` are left out.
// `wanted` (when given) gets the frame with those pixels as they should be.
struct ImageMatch {
  int opaque = 0;
  int equal = 0;
  int firstX = -1, firstY = -1;  // the first pixel that differs
  uint32_t got = 0, want = 0;
  bool Whole() const { return opaque > 0 && equal == opaque; }
};
inline ImageMatch MatchImage(const std::vector<uint32_t> &frame, const ImageHeader &gd, int x,
                             int y, ScreenBox skip = {}, std::vector<uint32_t> *wanted = nullptr) {
  ImageMatch m;
  std::vector<uint32_t> img = DecodeGd(gd);
  if (img.empty() || frame.size() != static_cast<size_t>(rx::kScreenWidth) * rx::kScreenHeight)
    return m;
  if (wanted) *wanted = frame;
  for (int j = 0; j < gd.height; ++j) {
    for (int i = 0; i < gd.width; ++i) {
      uint32_t v = img[static_cast<size_t>(j) * gd.width + i];
      int X = x + i, Y = y + j;
      if (v >> 24 != 0xFF || skip.Holds(X, Y)) continue;
      if (X < 0 || Y < 0 || X >= rx::kScreenWidth || Y >= rx::kScreenHeight) {
        ++m.opaque;  // off the screen: never shown
        continue;
      }
      const size_t at = static_cast<size_t>(Y) * rx::kScreenWidth + X;
      ++m.opaque;
      if (frame[at] == v) {
        ++m.equal;
      } else if (m.firstX < 0) {
        m.firstX = X, m.firstY = Y, m.got = frame[at], m.want = v;
      }
      if (wanted) (*wanted)[at] = v;
    }
  }
  return m;
}

// The current test's name as a file name ("Suite.Case", '/' as '-').
inline std::string TestFileName() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
  for (char &c : name)
    if (c == '/') c = '-';
  return name;
}

// Whether the last synced screen shows the image whole at x,y (`skip` left
// out). When not, writes <name>.got.png and <name>.wanted.png side by side
// into <build>/screen-diffs/ and says where they are.
inline ::testing::AssertionResult ShowsImage(const char *what, const ImageHeader &gd, int x, int y,
                                             ScreenBox skip = {}) {
  std::vector<uint32_t> frame = rx::Frame(), wanted;
  ImageMatch m = MatchImage(frame, gd, x, y, skip, &wanted);
  if (m.Whole()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the screen does not show " << what << " at " << x << "," << y << ": " << m.equal
          << " of its " << m.opaque << " opaque pixels are there";
  if (m.firstX >= 0) {
    char pixel[96];
    std::snprintf(pixel, sizeof pixel, "; first difference at %d,%d: 0x%08X instead of 0x%08X",
                  m.firstX, m.firstY, m.got, m.want);
    failure << pixel;
  }
  if (wanted.empty()) return failure << " (the image is malformed or there is no frame)";
  const std::string folder = std::string(NOVTI_BINARY_DIR) + "/screen-diffs";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string base = folder + "/" + TestFileName() + "-" + what;
  const bool written =
      rx::WritePngFile(base + ".got.png", frame.data(), rx::kScreenWidth, rx::kScreenHeight) &&
      rx::WritePngFile(base + ".wanted.png", wanted.data(), rx::kScreenWidth, rx::kScreenHeight);
  return failure << (written ? "; pictures: " + base + ".got.png and .wanted.png"
                             : "; the pictures could not be written to " + folder);
}

// Writes the last synced frame to <build>/screenshots/<name>.png, for a
// person to look at; false when it could not be written.
inline bool WriteScreenshot(const std::string &name) {
  const std::string folder = std::string(NOVTI_BINARY_DIR) + "/screenshots";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::vector<uint32_t> frame = rx::Frame();
  return rx::WritePngFile(folder + "/" + name + ".png", frame.data(), rx::kScreenWidth,
                          rx::kScreenHeight);
}

}  // namespace novti_test
