// receiver_clock_test.cpp - the manual clock: its start at the uptime, Wait
// with idle events, a busy-wait on TAP_GetTick that still ends, the uptime
// file, and the live clock.
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "receiver/frontend.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

class RxClockTest : public RxTest {};

TEST_F(RxClockTest, TheClockStartsAtTheUptime) {
  config.uptime = 12.5;
  rx::Boot(config);
  EXPECT_EQ(1250u, rx::Now());
  EXPECT_EQ(1250u, TAP_GetTick());
}

TEST_F(RxClockTest, WaitMovesTheClockWithOneIdleEventPerTick) {
  int idles = 0, keys = 0;
  rxtest::fakeHandler = [&](uint32_t event, uint32_t p1, uint32_t) {
    if ((event & 0xFFFF) == EVT_IDLE) idles++;
    if ((event & 0xFFFF) == EVT_KEY) keys++;
    return p1;
  };
  ASSERT_TRUE(Load());
  uint32_t start = rx::Now();
  TAP_GenerateEvent(EVT_KEY, RKEY_Info, 0);
  rx::Wait(2);
  EXPECT_EQ(start + 200, rx::Now());
  EXPECT_EQ(200, idles);
  EXPECT_EQ(1, keys);  // the queued event cost no time
  rx::AdvanceTicks(5);
  EXPECT_EQ(start + 205, rx::Now());
  EXPECT_EQ(205, idles);
}

TEST_F(RxClockTest, ABusyWaitOnTheTickEnds) {
  rxtest::fakeMain = [] {
    uint32_t start = TAP_GetTick();
    while (TAP_GetTick() - start < 50) {
    }
    return 1;
  };
  uint32_t before = rx::Now();
  ASSERT_TRUE(Load());  // would hang if the clock stood still
  EXPECT_GE(rx::Now() - before, 50u);
}

TEST_F(RxClockTest, TheTickWrapsAround) {
  rx::SetTick(0xFFFFFFF0u);
  rx::Wait(0.5);
  EXPECT_EQ(0x22u, rx::Now());
}

TEST_F(RxClockTest, TheUptimeFile) {
  config.uptime = 7.25;
  rx::Boot(config);
  std::ifstream in(TAP_GetUptimeFile());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ("7.25 0.00", line);
  EXPECT_NE(std::string::npos, std::string(TAP_GetUptimeFile()).find("/tmp"));
  EXPECT_NE(0u, std::string(TAP_GetUptimeFile()).rfind(disk.path(), 0));

  config.uptimeReadable = false;
  rx::Boot(config);
  std::ifstream none(TAP_GetUptimeFile());
  EXPECT_FALSE(none.is_open());
}

TEST_F(RxClockTest, TheLiveClockCountsHundredths) {
  config.manualClock = false;
  config.uptime = 3;
  rx::Boot(config);
  uint32_t start = TAP_GetTick();
  EXPECT_GE(start, 300u);
  EXPECT_LT(start, 400u);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  uint32_t later = TAP_GetTick();
  EXPECT_GE(later - start, 10u);
  EXPECT_LT(later - start, 300u);  // generous: a loaded machine may sleep longer
}

TEST_F(RxClockTest, PolledLiveTicksAreTheLiveTick) {
  // A TAP that polls the live tick is put to sleep to the next tick now
  // and then; every read still gives the live tick of its moment, which
  // rx::Now() reads plainly before and after it.
  config.manualClock = false;
  rx::Boot(config);
  uint32_t last = 0;
  for (int i = 0; i < 3000; i++) {
    uint32_t before = rx::Now();
    uint32_t tick = TAP_GetTick();
    uint32_t after = rx::Now();
    ASSERT_LE(before, tick) << "read " << i;
    ASSERT_LE(tick, after) << "read " << i;
    ASSERT_LE(last, tick) << "read " << i;
    last = tick;
  }
}

TEST_F(RxClockTest, TheLiveLoopDispatchesPostsAndStops) {
  config.manualClock = false;
  rx::Boot(config);
  std::vector<uint32_t> keys;
  std::atomic<int> idles{0};
  rxtest::fakeHandler = [&](uint32_t event, uint32_t p1, uint32_t) {
    if ((event & 0xFFFF) == EVT_IDLE) idles++;
    if ((event & 0xFFFF) == EVT_KEY) {
      keys.push_back(p1);
      if (p1 == RKEY_Exit) TAP_Exit();
    }
    return 0u;
  };
  ASSERT_TRUE(Load());
  // The posts come once the loop has run idle with nothing posted (a guard
  // of 30 s posts them anyway, and the count below fails).
  std::thread web([&] {
    for (int i = 0; i < 3000 && idles < 3; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rx::PostKey(RKEY_Ok);
    rx::PostState(1, 2);
    rx::PostKey(RKEY_Exit);
  });
  uint32_t begun = TAP_GetTick();
  rx::RunLive();  // returns when the TAP ends
  uint32_t ticks = TAP_GetTick() - begun;
  web.join();
  EXPECT_EQ((std::vector<uint32_t>{RKEY_Ok, RKEY_Exit}), keys);
  EXPECT_GE(idles, 3);
  // One idle event at most for each hundredth of the receiver's clock, the
  // monotonic clock here: the loop sleeps between them, no busy loop.
  EXPECT_LE(idles, static_cast<int>(ticks) + 2) << ticks << " ticks";
  uint32_t state, sub;
  TAP_GetState(&state, &sub);
  EXPECT_EQ(1u, state);
  EXPECT_TRUE(rx::TapEnded());
}

// Reloads asked for while one is pending add nothing: the pending one takes
// the language of the last, and what was posted after them still comes.
TEST_F(RxClockTest, AtMostOneReloadWaits) {
  config.manualClock = false;
  config.installTap = false;  // the reload finds no TAP on the disk and the loop ends
  rx::Boot(config);
  ASSERT_TRUE(Load());
  for (int i = 0; i < 20; i++) rx::PostReload(i % 2 == 0 ? LAN_English : LAN_German);
  rx::RunLive();
  int reloads = 0;
  std::string last;
  for (const std::string &line : rx::Journal()) {
    if (line.rfind("reload, language ", 0) == 0) {
      reloads++;
      last = line;
    }
  }
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(last, "reload, language " + std::to_string(LAN_German));
}

TEST_F(RxClockTest, WaitFrameWakesOnASync) {
  // The drawer syncs once, and a second time only if the wait has not come
  // back 20 s later: a wait that slept through the first sync sees the
  // second frame. Its own time-out of 60 s is the guard.
  uint64_t seen = rx::FrameNumber();
  std::atomic<bool> back{false};
  std::thread drawer([&] {
    TAP_Osd_Sync();
    for (int i = 0; i < 2000 && !back; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!back) TAP_Osd_Sync();
  });
  uint64_t woken = rx::WaitFrame(seen, 60000);
  back = true;
  drawer.join();
  EXPECT_EQ(seen + 1, woken);
  EXPECT_EQ(seen + 1, rx::FrameNumber());
  EXPECT_EQ(seen + 1, rx::WaitFrame(seen + 1, 10));  // times out
}

}  // namespace
