// live_frontend.h - the live receiver's front end with its web page
// (receiver/live_frontend.cpp), which novti-receiver starts when it runs
// without --script.
#pragma once

#include <string>

struct LiveOptions {
  std::string disk;
  int lang;
  double uptime;
  std::string picture;
  int port = 8080;
  std::string bind = "127.0.0.1";
  bool noWget = false;
  bool demo = false;
};

int RunLiveMode(const LiveOptions &options);  // in receiver/live_frontend.cpp
