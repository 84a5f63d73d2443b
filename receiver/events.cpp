// events.cpp - the event queue and key routing: key and host-menu events
// from the front ends, TAP_GenerateEvent, idle events while the clock moves
// on (Wait), the firmware state, the firmware's own key handling, the
// on-screen language, and TAP_Exit.
//
// One FIFO queue. A key whose handler result is not 0 is handed on to the
// emulated firmware, which records it. After TAP_Exit no event is handed to
// the TAP any more; the current one finishes.
#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "receiver/internal.h"

namespace rx {

struct Event {
  uint32_t code, param1, param2;
};

static constexpr size_t kQueueLimit = 256;
static constexpr int kDrainLimit = 1000;  // a TAP that keeps generating events cannot hang

static std::deque<Event> queue;
static uint32_t firmwareState = STATE_Normal, firmwareSubState = SUBSTATE_Normal;
static bool firmwareKeys = true;  // the firmware handles the keys itself (EnterNormal)
static int language = LAN_English;
static TAP_EventHandlerFn handler = nullptr;
static bool exitRequested = false;

void ResetEvents(const Config &config) {
  queue.clear();
  firmwareState = STATE_Normal;
  firmwareSubState = SUBSTATE_Normal;
  firmwareKeys = true;
  language = config.lang;
  handler = nullptr;
  exitRequested = false;
}

void SetEntry(TAP_EventHandlerFn entry) {
  handler = entry;
  exitRequested = false;
  queue.clear();
}

bool ExitRequested() {
  return exitRequested;
}
void SetLanguage(int lang) {
  language = lang;
}

uint32_t DispatchEvent(uint32_t event, uint32_t param1, uint32_t param2) {
  if (!TapRunning() || !handler) return 0;
  if (exitRequested) {  // TAP_Exit outside an event: end before the next one
    EndTap();
    return 0;
  }
  uint32_t result = handler(event, param1, param2);
  if ((event & 0xFFFF) == EVT_KEY && result != 0)
    LogLine(LogKind::kKeyToFirmware, "key to firmware " + Hex(result), {{"code", Hex(result)}});
  if (exitRequested) EndTap();
  return result;
}

bool DispatchQueued() {
  if (queue.empty()) return false;
  Event event = queue.front();
  queue.pop_front();
  if (!TapRunning()) {
    queue.clear();
    return false;
  }
  DispatchEvent(event.code, event.param1, event.param2);
  return true;
}

void DrainQueue() {
  for (int i = 0; i < kDrainLimit && DispatchQueued(); i++) {
  }
}

void DispatchIdle() {
  DispatchEvent(EVT_IDLE, 0, 0);
}

// [SECTION] Driving it (receiver.h)

void Key(uint32_t code) {
  DrainQueue();
  Record("key " + Hex(code));
  DispatchEvent(EVT_KEY, code, 0);
  DrainQueue();
}

uint32_t Launcher(uint32_t subCommand) {
  DrainQueue();
  uint32_t result = DispatchEvent(EVT_HOSTMENU, subCommand, 0);
  Record("launcher " + std::to_string(subCommand) + " -> " + Hex(result));
  DrainQueue();
  return result;
}

void SetState(uint32_t state, uint32_t subState) {
  firmwareState = state;
  firmwareSubState = subState;
  Record("state " + Hex(state) + " " + Hex(subState));
}

// AdvanceTicks - the clock on by `ticks`: a queued event if one waits (no
// time passes), else one idle event and one tick.
void AdvanceTicks(uint32_t ticks) {
  uint32_t start = Now();
  int burst = 0;
  auto next = std::chrono::steady_clock::now();
  while ((uint32_t)(Now() - start) < ticks) {
    if (!TapRunning()) {
      if (ClockIsManual())
        MoveClock(ticks - (uint32_t)(Now() - start));
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (DispatchQueued() && ++burst < kDrainLimit) continue;
    burst = 0;
    DispatchIdle();
    if (ClockIsManual()) {
      MoveClock(1);
    } else {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  }
}

void Wait(double seconds) {
  if (!(seconds > 0)) return;
  AdvanceTicks((uint32_t)std::llround(seconds * 100.0));
}

}  // namespace rx

// [SECTION] Firmware operations

using namespace rx;

int32_t TAP_GenerateEvent(uint16_t evtCode, uint32_t param1, uint32_t param2) {
  if (queue.size() >= kQueueLimit) {
    Record("generated event " + Hex(evtCode) + ": queue full");
    return 0;
  }
  queue.push_back({evtCode, param1, param2});
  Record("generated event " + Hex(evtCode) + " " + Hex(param1));
  return 1;
}

void TAP_GetState(uint32_t *state, uint32_t *subState) {
  if (state) *state = firmwareState;
  if (subState) *subState = firmwareSubState;
}

void TAP_ExitNormal(void) {
  if (!firmwareKeys) return;
  firmwareKeys = false;
  Record("firmware key handling off");
}

void TAP_EnterNormal(void) {
  if (firmwareKeys) return;
  firmwareKeys = true;
  Record("firmware key handling on");
}

int32_t TAP_GetSystemVar(int32_t varId) {
  return varId == SYSVAR_OsdLan ? language : 0;
}

void TAP_Exit(void) {
  if (!exitRequested) Record("TAP_Exit");
  exitRequested = true;
}
