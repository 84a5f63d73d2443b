// receiver_watch_test.cpp - the watch on a settings file of the TAP: a
// change that another program makes loads the TAP again, what the TAP has
// read or saved itself does not, and nothing is loaded while a region of
// the TAP covers the whole screen; the live loop looks by itself.
#include <atomic>
#include <chrono>
#include <thread>

#include "receiver/frontend.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

const std::string kWatched = "/ProgramFiles/Settings/x.lst";

// A fake TAP that reads the watched file at its start, covers the screen
// on the menu key, takes that region away on exit, and opens a small
// region at the bottom on the info key.
class RxWatchTest : public RxTest {
 protected:
  void SetUp() override {
    RxTest::SetUp();
    WriteFile(kWatched, "one");
    rxtest::fakeMain = [] {
      TAP_Hdd_ChangeDir("ProgramFiles");
      TAP_Hdd_ChangeDir("Settings");
      TAP_Hdd_Fclose(TAP_Hdd_FopenRead("x.lst"));
      return 1;
    };
    rxtest::fakeHandler = [this](uint32_t event, uint32_t key, uint32_t) -> uint32_t {
      if ((event & 0xFFFF) != EVT_KEY) return key;
      if (key == RKEY_Menu) menu = TAP_Osd_Create(0, 0, 720, 576, 0, OSD_Flag_Plane);
      if (key == RKEY_Exit) TAP_Osd_Delete(menu);
      if (key == RKEY_Info) TAP_Osd_Create(0, 500, 720, 76, 0, OSD_Flag_Plane);
      return 0;
    };
  }
  int Count(const std::string &part) {
    int n = 0;
    for (const std::string &line : rx::Journal()) n += line.find(part) != std::string::npos;
    return n;
  }
  uint16_t menu = 0;
};

TEST_F(RxWatchTest, AChangeByAnotherProgramLoadsTheTapAgain) {
  rx::WatchForTap(kWatched);
  WriteFile(kWatched, "two");  // before the TAP loads: it reads this
  ASSERT_TRUE(Load());
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  // The TAP's own save, and another program writing the same bytes again.
  ASSERT_EQ(TAP_Hdd_SaveFile("x.lst", "three", 5), 1);
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  WriteFile(kWatched, "three");
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());

  // While a region covers the screen (a menu), a change waits.
  rx::Key(RKEY_Menu);
  WriteFile(kWatched, "four");
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  EXPECT_EQ(Count("changed on the disk; the TAP is loaded again when its menu closes"), 1);
  EXPECT_TRUE(rx::TapLoaded());
  // A smaller region does not hold it; the menu's end lets it through. The
  // receiver then loads the TAP from its disk, which has none here.
  rx::Key(RKEY_Exit);
  rx::Key(RKEY_Info);
  EXPECT_TRUE(rx::ReloadIfWatchedFileChanged());
  EXPECT_EQ(Count("reload: " + kWatched + " changed on the disk"), 2);
  EXPECT_TRUE(Logged("loader: no /ProgramFiles/NOVTI.tap on the disk"));
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged()) << "a TAP that is not running is not loaded";
}

TEST_F(RxWatchTest, AFileThatGoesOrComesIsAChange) {
  rx::WatchForTap(kWatched);
  ASSERT_TRUE(Load());
  std::remove(Host(kWatched).c_str());
  EXPECT_TRUE(rx::ReloadIfWatchedFileChanged());

  rx::Boot(config);
  rx::WatchForTap(kWatched);
  ASSERT_TRUE(Load());  // the file is missing when the TAP reads it
  EXPECT_FALSE(rx::ReloadIfWatchedFileChanged());
  WriteFile(kWatched, "new");
  EXPECT_TRUE(rx::ReloadIfWatchedFileChanged());
}

// The live loop makes the check by itself: a change made while it runs
// loads the TAP again (which ends it here, for want of a TAP on the disk).
// The guard ends the fake TAP after 30 s, and then the journal lacks the
// reload.
TEST_F(RxWatchTest, TheLiveLoopLooksByItself) {
  config.manualClock = false;
  rx::Boot(config);
  rx::WatchForTap(kWatched);
  std::atomic<int> idles{0};
  auto handler = rxtest::fakeHandler;
  rxtest::fakeHandler = [&](uint32_t event, uint32_t key, uint32_t p2) -> uint32_t {
    if ((event & 0xFFFF) == EVT_IDLE) idles++;
    if ((event & 0xFFFF) == EVT_KEY && key == RKEY_Ok) TAP_Exit();
    return handler(event, key, p2);
  };
  ASSERT_TRUE(Load());
  std::atomic<bool> over{false};
  std::thread other([&] {
    for (int i = 0; i < 3000 && idles < 3; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    WriteFile(kWatched, "changed");
    for (int i = 0; i < 3000 && !over; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!over) rx::PostKey(RKEY_Ok);
  });
  rx::RunLive();
  over = true;
  other.join();
  EXPECT_EQ(Count("reload: " + kWatched + " changed on the disk"), 1);
}

}  // namespace
