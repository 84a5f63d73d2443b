// main.cpp - novti-receiver's command line: the headless script runner
// (--script) on the manual clock, or the live receiver with its web page
// (RunLiveMode, receiver/live_frontend.cpp).
//
//   novti-receiver [--disk DIR] [--lang en|de|N] [--uptime SECONDS]
//                  [--tick N] [--picture FILE.png] [--port N] [--no-wget]
//                  [--script FILE|-] [--demo]
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>

#include "receiver/frontend.h"
#include "receiver/live_frontend.h"

static const char kUsage[] =
    "usage: novti-receiver [--disk DIR] [--lang en|de|N] [--uptime SECONDS] [--tick N]\n"
    "                      [--picture FILE.png] [--port N] [--bind ADDR] [--no-wget]\n"
    "                      [--script FILE|-] [--demo]\n"
    "  --script runs the commands of FILE (- for standard input) headless on the\n"
    "  manual clock; without it the live receiver serves its web page on\n"
    "  127.0.0.1:PORT (default 8080); --bind serves it on another address (the\n"
    "  page has no password: only on a network you trust). The disk defaults to\n"
    "  ./novti-disk. --tick starts the script runner's clock at tick N (0 to\n"
    "  4294967295) instead of at the uptime.\n";

// Fail - a usage error.
static int Fail(const std::string &message) {
  std::cerr << "novti-receiver: " << message << "\n" << kUsage;
  return 2;
}

int main(int argc, char **argv) {
  LiveOptions options;
  options.lang = LAN_English;
  options.uptime = 60.0;
  std::string script;
  bool diskGiven = false;
  std::optional<uint32_t> startTick;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](std::string *out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--disk") {
      if (!value(&options.disk)) return Fail("--disk needs a folder");
      diskGiven = true;
    } else if (arg == "--lang") {
      if (!value(&v)) return Fail("--lang needs en, de or a number");
      char *end;
      long n = strtol(v.c_str(), &end, 0);
      if (v == "en")
        options.lang = LAN_English;
      else if (v == "de")
        options.lang = LAN_German;
      else if (!v.empty() && *end == 0)
        options.lang = (int)n;
      else
        return Fail("--lang needs en, de or a number");
    } else if (arg == "--uptime") {
      char *end;
      if (!value(&v)) return Fail("--uptime needs seconds");
      options.uptime = strtod(v.c_str(), &end);
      if (v.empty() || *end != 0 || options.uptime < 0) return Fail("--uptime needs seconds");
    } else if (arg == "--tick") {
      char *end;
      if (!value(&v)) return Fail("--tick needs a number");
      errno = 0;
      unsigned long long tick = strtoull(v.c_str(), &end, 0);
      if (v.empty() || v[0] == '-' || *end != 0 || errno != 0 || tick > 0xFFFFFFFFull)
        return Fail("--tick needs a number from 0 to 4294967295");
      startTick = (uint32_t)tick;
    } else if (arg == "--picture") {
      if (!value(&options.picture)) return Fail("--picture needs a PNG file");
    } else if (arg == "--port") {
      char *end;
      if (!value(&v)) return Fail("--port needs a number");
      long port = strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != 0 || port < 1 || port > 65535) return Fail("--port needs a number");
      options.port = (int)port;
    } else if (arg == "--bind") {
      if (!value(&options.bind) || options.bind.empty()) return Fail("--bind needs an address");
    } else if (arg == "--no-wget") {
      options.noWget = true;
    } else if (arg == "--script") {
      if (!value(&script)) return Fail("--script needs a file or -");
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      return Fail("unknown option " + arg);
    }
  }
  if (!diskGiven && !options.demo) options.disk = "novti-disk";

  if (script.empty()) {
    if (startTick) return Fail("--tick needs --script");
    return RunLiveMode(options);
  }

  std::ifstream file;
  if (script != "-") {
    file.open(script);
    if (!file) return Fail("cannot read " + script);
  }
  std::istream &in = script == "-" ? std::cin : file;
  rx::Config config;
  config.disk = options.disk.empty() ? "novti-disk" : options.disk;
  config.lang = options.lang;
  config.uptime = options.uptime;
  config.startTick = startTick;
  config.picture = options.picture;
  config.manualClock = true;
  config.installWget = !options.noWget;
  rx::Boot(config);
  bool loaded = rx::LoadTapFromDisk();
  int status = loaded ? rx::RunScript(in, std::cout) : 1;
  if (!loaded) {
    for (const std::string &line : rx::TakeLog()) std::cout << line << "\n";
  }
  rx::Shutdown();
  return status;
}
