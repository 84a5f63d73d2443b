// loader.cpp - booting a receiver and loading the TAP: installs NOVTI.tap
// and wget on a disk that lacks them, opens /ProgramFiles/NOVTI.tap with
// dlopen, checks its identification record and header block, registers
// the entry points, runs TAP_Main, and ends and unloads the TAP.
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "receiver/internal.h"

namespace rx {

static bool loaded = false;
static bool ended = false;
static void *handle = nullptr;

bool TapLoaded() {
  return loaded;
}
bool TapEnded() {
  return ended;
}
bool TapRunning() {
  return loaded && !ended;
}

// Exists - a host path names something (a link counts, even a broken one).
static bool Exists(const std::string &host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

// ExecutableFolder - the folder of this program (for the built NOVTI.tap).
static std::string ExecutableFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, n);
  return exe.substr(0, exe.rfind('/'));
}

// Where an installed receiver's TAP lies, relative to its program folder.
#ifndef NOVTI_TAP_FROM_BINDIR
#define NOVTI_TAP_FROM_BINDIR "../lib/novti"
#endif

std::string BuiltTapPath() {
  std::string folder = ExecutableFolder();
  std::string built = folder + "/NOVTI.tap";
  if (Exists(built)) return built;
  std::string installed = folder + "/" + NOVTI_TAP_FROM_BINDIR + "/NOVTI.tap";
  return Exists(installed) ? installed : built;
}

bool ReadTapIdentity(const std::string &path, std::string *programName, std::string *buildDate,
                     std::string *why) {
  // Opened on its own, never run: only the record's texts are read.
  dlerror();
  void *tap = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!tap) {
    const char *error = dlerror();
    *why = "cannot open " + path + ": " + (error ? error : "?");
    return false;
  }
  const char *name = (const char *)dlsym(tap, "__tap_program_name__");
  const char *date = (const char *)dlsym(tap, "__tap_etc_str__");
  if (name && date) {
    *programName = Latin1ToUtf8(std::string(name, strnlen(name, 64)));
    *buildDate = Latin1ToUtf8(std::string(date, strnlen(date, 64)));
  } else {
    *why = path + " has no identification record";
  }
  dlclose(tap);
  return name && date;
}

// InstallProgram - copies the host's program `host` (its file, links
// followed) to `target` at mode 0644: the disk then holds the very GNU wget
// the host runs, started by the process call without a launcher or a shell
// in between. Like any program a user copies onto the disk, it is not
// executable until the TAP's start-up makes it so. False when it cannot be
// copied, and the caller writes a script that runs the host's program.
static bool InstallProgram(const std::string &host, const std::string &target) {
  std::error_code error;
  std::filesystem::path source = std::filesystem::canonical(host, error);
  if (error || !std::filesystem::copy_file(source, target, error) || error) {
    unlink(target.c_str());
    return false;
  }
  chmod(target.c_str(), 0644);
  return true;
}

// Install - NOVTI.tap and wget into /ProgramFiles when they are missing.
static void Install(const Config &config) {
  if (config.readOnlyDisk) return;
  std::string folder = HostPath("/ProgramFiles");
  mkdir(folder.c_str(), 0755);
  std::string tap = folder + "/NOVTI.tap";
  if (config.installTap && !Exists(tap)) {
    std::string source = config.tapSource.empty() ? BuiltTapPath() : config.tapSource;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(tap, std::ios::binary);
    if (in && out && (out << in.rdbuf())) {
      Record("installed /ProgramFiles/NOVTI.tap from " + source);
    } else {
      out.close();
      unlink(tap.c_str());
      LogLine(LogKind::kInstall, "install: no NOVTI.tap to install (looked for " + source + ")",
              {{"program", "NOVTI.tap"}, {"why", "no NOVTI.tap at " + source}});
    }
  }
  std::string wget = folder + "/wget";
  if (config.installWget && !Exists(wget)) {
    std::string host = FindOnPath("wget");
    if (host.empty()) {
      LogLine(LogKind::kInstall, "install: the host has no wget",
              {{"program", "wget"}, {"why", "the host has no wget"}});
    } else if (InstallProgram(host, wget)) {
      Record("installed /ProgramFiles/wget (a copy of " + host + ")");
    } else {
      std::ofstream out(wget);
      out << "#!/bin/sh\n# The receiver's wget: runs the host's GNU wget.\nexec " << host
          << " \"$@\"\n";
      out.close();
      chmod(wget.c_str(), 0644);
      Record("installed /ProgramFiles/wget (runs " + host + ")");
    }
  }
}

// Refuse - a TAP that will not run: journal line, ended.
static bool Refuse(const std::string &why) {
  LogLine(LogKind::kTapRefused, "loader: " + why, {{"why", why}});
  if (handle) dlclose(handle);
  handle = nullptr;
  loaded = false;
  ended = true;
  return false;
}

// Start - checks the record, registers the entry points and runs TAP_Main.
static bool Start(const TapSymbols &tap, const std::string &label) {
  const char *missing = !tap.programName   ? "__tap_program_name__"
                        : !tap.description ? "__tap_description__"
                        : !tap.authorName  ? "__tap_author_name__"
                        : !tap.etcStr      ? "__tap_etc_str__"
                        : !tap.ud          ? "__tap_ud__"
                        : !tap.header      ? "__tap_Header__"
                        : !tap.init        ? "__TAP_Init_"
                                           : nullptr;
  if (missing) return Refuse(label + " refused: it has no " + missing);
  char magic[8] = {0};
  memcpy(magic, TAP_HEADER_MAGIC, strlen(TAP_HEADER_MAGIC));
  if (memcmp(tap.header->magic, magic, sizeof magic) != 0)
    return Refuse(label + " refused: its header is not a TMS-TAP header");
  if (tap.header->apiVersion != TAP_API_VERSION)
    return Refuse(label + " refused: API version " + Hex(tap.header->apiVersion) + ", not " +
                  Hex(TAP_API_VERSION));
  if (tap.header->headerSize != sizeof(TAP_HeaderBlock))
    return Refuse(label + " refused: header size " + std::to_string(tap.header->headerSize));
  TAP_EntrySlots slots = {nullptr, nullptr};
  int32_t init = tap.init(&slots);
  if (init != 0 || !slots.main || !slots.eventHandler)
    return Refuse(label + " refused: __TAP_Init_ did not register TAP_Main and TAP_EventHandler");

  loaded = true;
  ended = false;
  SetEntry(slots.eventHandler);
  std::string name(tap.programName, strnlen(tap.programName, 64));
  std::string date(tap.etcStr, strnlen(tap.etcStr, 64));
  LogLine(LogKind::kTapLoaded, "loaded " + Latin1ToUtf8(name) + " (" + Latin1ToUtf8(date) + ")",
          {{"name", Latin1ToUtf8(name)}, {"date", Latin1ToUtf8(date)}});
  // A new TAP reads its settings afresh: what they hold now is no change.
  NoteWatchedBaseline();
  int32_t result = slots.main();
  Record("TAP_Main returned " + std::to_string(result));
  if (ExitRequested()) EndTap();
  return true;
}

// Unload - ends a TAP that still runs, removes what it left, closes it.
static void Unload() {
  if (loaded && !ended) {
    ended = true;
    LogLine(LogKind::kTapUnloaded, "TAP unloaded");
    ReportMemoryLeaks();
    ReportOpenFiles();
  }
  DeleteAllRegions();
  if (handle) dlclose(handle);
  handle = nullptr;
  loaded = false;
  SetEntry(nullptr);
}

void EndTap() {
  if (!loaded || ended) return;
  ended = true;
  LogLine(LogKind::kTapEnded, "TAP ended");
  ReportMemoryLeaks();
  ReportOpenFiles();
  DeleteAllRegions();
  PublishFrame();
}

void Boot(const Config &config) {
  Shutdown();
  ResetJournal();
  ResetClock(config);
  ResetDisk(config);
  ResetMemory();
  ResetTexts();
  ResetScreen(config);
  ResetEvents(config);
  ResetLive();
  ResetProcesses();
  ResetFeedRecords();
  loaded = false;
  ended = false;
  Install(config);
  Record("boot: disk " + DiskRoot() + ", language " + std::to_string(config.lang) + ", uptime " +
         std::to_string(config.uptime) + (config.manualClock ? ", manual clock" : ", live clock"));
}

bool BootWithWget(const std::string &disk) {
  Config config;
  config.disk = disk;
  config.installTap = false;
  config.installWget = true;
  config.manualClock = true;
  Boot(config);
  const char *chmod[] = {"chmod", "555", "wget", nullptr};
  return TAP_Proc_Run("/ProgramFiles", chmod, 0, 10) == 0;
}

bool MakeTempFolder(const std::string &name, std::string *path) {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  const char *made = mkdtemp(buf.data());
  *path = made ? made : pattern;
  return made != nullptr;
}

void Shutdown() {
  if (loaded || handle) Unload();
}

bool LoadTapFromDisk() {
  if (loaded || handle) Unload();
  std::string path = HostPath("/ProgramFiles/NOVTI.tap");
  if (!Exists(path)) return Refuse("no /ProgramFiles/NOVTI.tap on the disk");
  dlerror();
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *error = dlerror();
    return Refuse(std::string("cannot load NOVTI.tap: ") + (error ? error : "?"));
  }
  // The shared libraries a TAP brings in belong to the firmware's process
  // for good, as the system libraries do on a receiver: Mini-XML keeps
  // per-thread data whose destructor must still be mapped when the TAP's
  // thread ends after an unload, so it is pinned once it is loaded.
  dlopen("libmxml.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  TapSymbols tap;
  tap.programName = (const char *)dlsym(handle, "__tap_program_name__");
  tap.description = (const char *)dlsym(handle, "__tap_description__");
  tap.authorName = (const char *)dlsym(handle, "__tap_author_name__");
  tap.etcStr = (const char *)dlsym(handle, "__tap_etc_str__");
  tap.ud = (const uint32_t *)dlsym(handle, "__tap_ud__");
  tap.header = (const TAP_HeaderBlock *)dlsym(handle, "__tap_Header__");
  tap.init = (int32_t(*)(TAP_EntrySlots *))dlsym(handle, "__TAP_Init_");
  return Start(tap, "NOVTI.tap");
}

bool LoadTapLinked(const TapSymbols &symbols) {
  if (loaded || handle) Unload();
  return Start(symbols, "the linked TAP");
}

}  // namespace rx
