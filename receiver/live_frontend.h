// live_frontend.h - the receiver's command-line options, the set-up they
// ask for, and the live receiver's front end with its web page
// (receiver/live_frontend.cpp), which novti-receiver starts when it runs
// without --script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "receiver/receiver.h"

struct LiveOptions {
  std::string disk;  // empty: ./novti-disk, or a new temporary folder for the demo
  int lang = LAN_English;
  double uptime = 60.0;
  std::optional<uint32_t> startTick;  // the script runner's first tick (default: from the uptime)
  std::string picture;
  int port = 8080;
  std::string bind = "127.0.0.1";
  bool noWget = false;
  bool demo = false;
};

// The receiver's set-up for the options, on the manual clock or the real
// one. An empty disk becomes ./novti-disk (the live demo makes its own
// disk before it boots).
rx::Config ConfigFor(const LiveOptions &options, bool manualClock);

int RunLiveMode(const LiveOptions &options);  // in receiver/live_frontend.cpp
