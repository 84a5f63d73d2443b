// main.cpp - novti-receiver's command line: the headless script runner
// (--script) on the manual clock, or the live receiver with its web page
// (RunLiveMode, receiver/live_frontend.cpp).
//
//   novti-receiver [--disk DIR] [--lang en|de|N] [--uptime SECONDS] [--tick N]
//                  [--picture FILE.png] [--port N] [--bind ADDR] [--no-wget]
//                  [--script FILE|-] [--demo]
//   novti-receiver --help | --version
//
// An option is one row of kOptions, one item of man/novti-receiver.md (the
// manual page, which --help prints too) and one case of TakeOption.
#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "man/manpage.h"
#include "receiver/frontend.h"
#include "receiver/live_frontend.h"

namespace {

enum Option {
  kDisk = 256,
  kLang,
  kUptime,
  kTick,
  kPicture,
  kPort,
  kBind,
  kNoWget,
  kScript,
  kDemo,
  kHelp,
  kVersion
};

const option kOptions[] = {
    {"disk", required_argument, nullptr, kDisk},
    {"lang", required_argument, nullptr, kLang},
    {"uptime", required_argument, nullptr, kUptime},
    {"tick", required_argument, nullptr, kTick},
    {"picture", required_argument, nullptr, kPicture},
    {"port", required_argument, nullptr, kPort},
    {"bind", required_argument, nullptr, kBind},
    {"no-wget", no_argument, nullptr, kNoWget},
    {"script", required_argument, nullptr, kScript},
    {"demo", no_argument, nullptr, kDemo},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Fail - a usage error.
int Fail(const std::string &message) {
  std::cerr << "novti-receiver: " << message << "\n"
            << novti_man::Usage(novti_man::kPageSource)
            << "Try 'novti-receiver --help' for more.\n";
  return 2;
}

// Version - the TAP's name, version and build date, from the
// identification record of the TAP this receiver installs.
int Version() {
  std::string name, date, why;
  if (!rx::ReadTapIdentity(rx::BuiltTapPath(), &name, &date, &why)) {
    std::cerr << "novti-receiver: " << why << "\n";
    return 1;
  }
  std::cout << novti_man::VersionLine("novti-receiver", name, date) << "\n";
  return 0;
}

// Number - the whole of `text` as a number in [min, max].
bool Number(const char *text, long min, long max, int base, long *out) {
  char *end;
  *out = strtol(text, &end, base);
  return *text != 0 && *end == 0 && *out >= min && *out <= max;
}

// TakeOption - one option of the command line into `options` (or
// `script`); value is its argument (nullptr when it has none or is missing).
// "" when it is right, else what is wrong.
std::string TakeOption(int id, const char *value, LiveOptions *options, std::string *script) {
  const std::string v = value ? value : "";
  long n = 0;
  char *end = nullptr;
  switch (id) {
    case kDisk:
      options->disk = v;
      return value ? "" : "--disk needs a folder";
    case kLang:
      if (v == "en" || v == "de") {
        options->lang = v == "en" ? LAN_English : LAN_German;
        return "";
      }
      if (!value || !Number(value, LONG_MIN, LONG_MAX, 0, &n))
        return "--lang needs en, de or a number";
      options->lang = (int)n;
      return "";
    case kUptime:
      if (value) options->uptime = strtod(value, &end);
      return v.empty() || *end != 0 || options->uptime < 0 ? "--uptime needs seconds" : "";
    case kTick: {
      if (!value) return "--tick needs a number";
      errno = 0;
      unsigned long long tick = strtoull(value, &end, 0);
      if (v.empty() || v[0] == '-' || *end != 0 || errno != 0 || tick > 0xFFFFFFFFull)
        return "--tick needs a number from 0 to 4294967295";
      options->startTick = (uint32_t)tick;
      return "";
    }
    case kPicture:
      options->picture = v;
      return value ? "" : "--picture needs a PNG file";
    case kPort:
      if (!value || !Number(value, 1, 65535, 10, &n)) return "--port needs a number";
      options->port = (int)n;
      return "";
    case kBind:
      options->bind = v;
      return v.empty() ? "--bind needs an address" : "";
    case kNoWget:
      options->noWget = true;
      return "";
    case kScript:
      *script = v;
      return value ? "" : "--script needs a file or -";
    case kDemo:
      options->demo = true;
      return "";
    default:
      return "unknown option";
  }
}

// RunHeadless - the script runner on the manual clock.
int RunHeadless(const LiveOptions &options, const std::string &script) {
  std::ifstream file;
  if (script != "-") {
    file.open(script);
    if (!file) return Fail("cannot read " + script);
  }
  std::istream &in = script == "-" ? std::cin : file;
  rx::Boot(ConfigFor(options, true));
  bool loaded = rx::LoadTapFromDisk();
  int status = loaded ? rx::RunScript(in, std::cout) : 1;
  if (!loaded) {
    for (const std::string &line : rx::TakeLog()) std::cout << line << "\n";
  }
  rx::Shutdown();
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  LiveOptions options;
  std::string script;
  opterr = 0;  // the messages are ours
  // ":" first: a missing argument is told apart (':') from an unknown option.
  for (int id; (id = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (id == 'h' || id == kHelp) {
      std::cout << novti_man::Help(novti_man::kPageSource);
      return 0;
    }
    if (id == kVersion) return Version();
    if (id == '?') return Fail("unknown option " + std::string(argv[optind - 1]));
    std::string wrong = id == ':' ? TakeOption(optopt, nullptr, &options, &script)
                                  : TakeOption(id, optarg, &options, &script);
    if (!wrong.empty()) return Fail(wrong);
  }
  if (optind < argc) return Fail("unknown option " + std::string(argv[optind]));
  if (script.empty()) {
    if (options.startTick) return Fail("--tick needs --script");
    return RunLiveMode(options);
  }
  return RunHeadless(options, script);
}
