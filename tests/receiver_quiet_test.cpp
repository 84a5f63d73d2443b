// receiver_quiet_test.cpp - what keeps the live receiver quiet while the
// ticker idles in action mode: a sync that changes no pixel (the feed icon
// redrawn as it stands) is no new frame for a front end, and a TAP that
// polls the live tick waits without keeping a core busy.
#include <time.h>

#include <chrono>
#include <vector>

#include "receiver/frontend.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

// A 2x2 image of one opaque colour (ARGB8888, one run packet).
struct Square {
  explicit Square(uint32_t argb)
      : data{0x83, (uint8_t)argb, (uint8_t)(argb >> 8), (uint8_t)(argb >> 16),
             (uint8_t)(argb >> 24)} {
    gd.version = 1;
    gd.dataFormat = GD_FORMAT_ARGB8888;
    gd.compressionMethod = GD_COMPRESSION_RLE;
    gd.data = data.data();
    gd.width = 2;
    gd.height = 2;
    gd.size = 2 * 2 * 4;
  }
  std::vector<uint8_t> data;
  ImageHeader gd = {};
};

uint32_t At(const std::vector<uint32_t> &frame, int x, int y) {
  return frame[y * rx::kScreenWidth + x];
}

TEST_F(RxTest, OnlySyncsThatChangePixelsAreNewFramesForAFrontEnd) {
  Square red(0xFFFF0000), blue(0xFF0000FF);
  uint16_t rgn = TAP_Osd_Create(100, 100, 10, 10, 0, OSD_Flag_Plane);
  TAP_Osd_PutGd(rgn, 0, 0, &red.gd, 0);
  TAP_Osd_Sync();

  std::vector<uint32_t> pixels;
  uint64_t number = 0;
  ASSERT_TRUE(rx::ChangedFrame(0, &pixels, &number));
  EXPECT_EQ(rx::FrameNumber(), number);
  EXPECT_EQ(rx::Frame(), pixels);
  EXPECT_EQ(0xFFFF0000u, At(pixels, 100, 100));
  uint64_t sent = number;

  // The same image again, and a sync: a new frame number, the same screen.
  TAP_Osd_PutGd(rgn, 0, 0, &red.gd, 0);
  TAP_Osd_Sync();
  std::vector<uint32_t> untouched = {1, 2, 3};
  EXPECT_FALSE(rx::ChangedFrame(sent, &untouched, &number));
  EXPECT_EQ(rx::FrameNumber(), number);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), untouched);

  // A change after it is new, also when the front end skipped frames; and
  // going back to the earlier pixels is a change as well.
  TAP_Osd_PutGd(rgn, 0, 0, &blue.gd, 0);
  TAP_Osd_Sync();
  TAP_Osd_Sync();
  ASSERT_TRUE(rx::ChangedFrame(sent, &pixels, &number));
  EXPECT_EQ(0xFF0000FFu, At(pixels, 101, 101));
  sent = number;
  EXPECT_FALSE(rx::ChangedFrame(sent, &pixels, &number));
  TAP_Osd_PutGd(rgn, 0, 0, &red.gd, 0);
  TAP_Osd_Sync();
  ASSERT_TRUE(rx::ChangedFrame(sent, &pixels, &number));
  EXPECT_EQ(0xFFFF0000u, At(pixels, 100, 100));

  // Switching a firmware element changes the screen without a region.
  sent = number;
  TAP_SysOsdControl(0, 0);
  TAP_Osd_Sync();
  EXPECT_TRUE(rx::ChangedFrame(sent, &pixels, &number));
}

// A redrawn image is left out only when it would change nothing: an opaque
// one over itself; a translucent sprite blends once more every time.
TEST_F(RxTest, ARedrawnImageChangesWhatDrawingItWouldChange) {
  Square red(0xFFFF0000), mist(0x80FFFFFF);
  uint16_t rgn = TAP_Osd_Create(0, 0, 10, 10, 0, OSD_Flag_Plane);
  auto pixel = [rgn](int x) {
    uint32_t px = 0;
    TAP_Osd_GetBox(rgn, x, 0, 1, 1, &px);
    return px;
  };
  TAP_Osd_PutGd(rgn, 0, 0, &red.gd, 0);
  TAP_Osd_PutGd(rgn, 0, 0, &red.gd, 0);
  EXPECT_EQ(0xFFFF0000u, pixel(0));

  TAP_Osd_PutGd(rgn, 4, 0, &mist.gd, 1);
  uint32_t once = pixel(4);
  EXPECT_EQ(0x80u, once >> 24);
  TAP_Osd_PutGd(rgn, 4, 0, &mist.gd, 1);
  EXPECT_GT(pixel(4) >> 24, once >> 24);
}

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

TEST_F(RxTest, PollingTheLiveTickWaitsWithoutSpinning) {
  config.manualClock = false;
  rx::Boot(config);
  auto wallStart = std::chrono::steady_clock::now();
  double cpuStart = ThreadCpuSeconds();
  // The ticker's roll-in waits like this: eight waits of at least two ticks.
  uint32_t last = TAP_GetTick();
  uint64_t reads = 0;
  for (int step = 0; step < 8; step++) {
    while ((uint32_t)(TAP_GetTick() - last) < 2) reads++;
    uint32_t now = TAP_GetTick();
    EXPECT_GE(now - last, 2u);
    last = now;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  double cpu = ThreadCpuSeconds() - cpuStart;
  EXPECT_GE(wall, 0.08);  // at least 8 x 1 tick passed, whatever the phase of the first
  // Spinning would take the whole wall time; waiting takes a small part.
  EXPECT_LT(cpu, wall / 4) << reads << " reads";
}

}  // namespace
