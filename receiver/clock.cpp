// clock.cpp - TAP_GetTick, the uptime file, and the receiver time that
// scripts and tests move on; the receiver's own temporary folder, which
// holds the uptime file.
//
// Two clocks: the live one counts hundredths of the monotonic clock; the
// manual one moves only when a script or test advances it, and by one tick
// after every 64 reads without a change, so that code that busy-waits on the
// tick (the ticker's roll-in) cannot hang; on the live clock such code
// sleeps to the next tick instead of spinning. Both start at the uptime,
// since the tick counts from the receiver's boot.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "receiver/internal.h"

namespace rx {

static constexpr int kReadsPerTick = 64;
// A TAP that waits for the live tick by reading it in a loop (the ticker's
// roll-in) would keep a host core busy for the whole wait. After this many
// reads in a row that find the same tick, the next read sleeps until the
// tick moves on; no other code reads the tick that often within 10 ms.
// Kept for bench/run's "receiver CPU, live mode" figures; its plain twin is
// LiveTick itself (rx::Now), the reference of its test.
static constexpr int kLiveSpinReads = 256;

static bool manual = true;
static uint32_t manualTick = 0;
static int readsWithoutChange = 0;
static std::chrono::steady_clock::time_point liveStart;
static uint32_t liveBase = 0;   // tick at liveStart, plus every AdvanceTicks
static std::string tempFolder;  // the receiver's own, not on the disk
static std::string uptimePath;
// The folder's files as plain texts, so that a signal handler can remove
// them without allocating.
static char removeFolder[4096], removeUptime[4096], removeNoConfig[4096];

void RemoveTemporaryFiles() {
  if (!removeFolder[0]) return;
  unlink(removeUptime);
  unlink(removeNoConfig);
  rmdir(removeFolder);
}

const std::string &OwnFolder() {
  if (tempFolder.empty()) {
    if (!MakeTempFolder("novti-receiver", &tempFolder)) {
      tempFolder = "/tmp";
      return tempFolder;
    }
    snprintf(removeFolder, sizeof removeFolder, "%s", tempFolder.c_str());
    snprintf(removeUptime, sizeof removeUptime, "%s/uptime", tempFolder.c_str());
    snprintf(removeNoConfig, sizeof removeNoConfig, "%s/%s", tempFolder.c_str(), kNoConfigFile);
    atexit(RemoveTemporaryFiles);
  }
  return tempFolder;
}

// LiveTick - hundredths since liveStart, on top of liveBase.
static uint32_t LiveTick() {
  auto elapsed = std::chrono::steady_clock::now() - liveStart;
  auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10;
  return liveBase + (uint32_t)hundredths;
}

// PolledLiveTick - the live tick as TAP_GetTick reads it: the true tick,
// after a sleep to its next step when the caller is polling it.
static uint32_t PolledLiveTick() {
  thread_local uint32_t lastRead = 0;
  thread_local int sameReads = 0;
  uint32_t tick = LiveTick();
  if (tick != lastRead) {
    lastRead = tick;
    sameReads = 0;
    return tick;
  }
  if (++sameReads < kLiveSpinReads) return tick;
  sameReads = 0;
  auto next =
      liveStart + std::chrono::milliseconds(10 * ((uint64_t)(uint32_t)(tick - liveBase) + 1));
  std::this_thread::sleep_until(next);
  return LiveTick();
}

// ResetClock - a clock at the uptime (or the start tick given) and a fresh
// uptime file.
void ResetClock(const Config &config) {
  manual = config.manualClock;
  double uptime = config.uptime < 0 ? 0 : config.uptime;
  manualTick = config.startTick ? *config.startTick : (uint32_t)(uint64_t)(uptime * 100.0 + 0.5);
  readsWithoutChange = 0;
  liveStart = std::chrono::steady_clock::now();
  liveBase = manualTick;

  std::string file = OwnFolder() + "/uptime";
  unlink(file.c_str());
  if (config.uptimeReadable) {
    FILE *out = fopen(file.c_str(), "we");
    if (out) {
      fprintf(out, "%.2f 0.00\n", uptime);
      fclose(out);
    }
    uptimePath = file;
  } else {
    uptimePath = tempFolder + "/uptime-unreadable";
  }
}

// MoveClock - the clock on by some ticks (Wait's step; no events).
void MoveClock(uint32_t ticks) {
  if (manual) {
    manualTick += ticks;
    readsWithoutChange = 0;
  } else {
    liveBase += ticks;
  }
}

bool ClockIsManual() {
  return manual;
}

uint32_t Now() {
  return manual ? manualTick : LiveTick();
}

void SetTick(uint32_t tick) {
  if (!manual) return;
  manualTick = tick;
  readsWithoutChange = 0;
}

// FirmwareTime - the receiver's wall clock: 20:15 at boot plus the tick.
std::string FirmwareTime() {
  uint32_t minutes = (20 * 60 + 15 + Now() / 6000) % (24 * 60);
  char text[8];
  snprintf(text, sizeof text, "%02u:%02u", minutes / 60, minutes % 60);
  return text;
}

}  // namespace rx

// [SECTION] Firmware operations

uint32_t TAP_GetTick(void) {
  using namespace rx;
  if (!manual) return PolledLiveTick();
  if (++readsWithoutChange >= kReadsPerTick) {
    manualTick++;
    readsWithoutChange = 0;
  }
  return manualTick;
}

const char *TAP_GetUptimeFile(void) {
  return rx::uptimePath.c_str();
}
