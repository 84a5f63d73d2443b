/*
 * main.cpp - the application's entry: the identification record the
 * firmware reads from NOVTI.tap, the registration of the two entry points,
 * TAP_Main (run once at load), GetUptime (time since boot), and ResetState,
 * the fresh start that the tests and tools make between runs.
 */
#include <locale.h>
#include <stdio.h>

#include "app/app.h"
#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Identification record */

/* BuildDateChar - character i of the build date "Sep 5 2010": __DATE__ pads
 * a one-digit day with a blank ("Sep  5 2010"), which the listing drops. */
static constexpr char BuildDateChar(int i) {
  const char *date = __DATE__;
  int skip = date[4] == ' ' ? 1 : 0;
  if (i < 4) return date[i];
  return i + skip < 11 ? date[i + skip] : '\0';
}

extern "C" const char __tap_program_name__[64] = "NOVTI 1.14";
extern "C" const char __tap_description__[128] =
    "f\xFC"
    "r TMS / for TMS";
extern "C" const char __tap_author_name__[64] = "NOVTI developers";
extern "C" const char __tap_etc_str__[64] = {BuildDateChar(0), BuildDateChar(1), BuildDateChar(2),
                                             BuildDateChar(3), BuildDateChar(4), BuildDateChar(5),
                                             BuildDateChar(6), BuildDateChar(7), BuildDateChar(8),
                                             BuildDateChar(9), BuildDateChar(10)};
extern "C" const uint32_t __tap_ud__ = 0x80A0B514u;
extern "C" const TAP_HeaderBlock __tap_Header__ = {TAP_HEADER_MAGIC, TAP_API_VERSION, 32, {0}};

/* The ticker starts by itself once the receiver has run 20 s. */
#define AUTOSTART_UPTIME (20 * TICKS_PER_SECOND)

/* [SECTION] Entry points */

/* __TAP_Init_ - hands the firmware the two entry points. */
extern "C" int32_t __TAP_Init_(TAP_EntrySlots *slots) {
  if (slots) {
    slots->main = TAP_Main;
    slots->eventHandler = TAP_EventHandler;
  }
  return 0;
}

/* FailStart - shows a fatal start-up error (a NoticeRow) and marks the TAP
 * to end when the notice closes (tapexit). */
static int32_t FailStart(int notice) {
  ShowStartError(notice);
  tapexit = 1;
  return 1;
}

/* TAP_Main - checks wget, prepares the settings folder, loads the feed list
 * and the options and starts the ticker now or 20 s after boot. */
extern "C" int32_t TAP_Main(void) {
  WireSearchHooks();
  lang = TAP_GetSystemVar(SYSVAR_OsdLan) == LAN_German ? LAN_German : LAN_English;
  actmenuoptions = activeoptions;

  HDD_ChangeDir("/ProgramFiles");
  if (!TAP_Hdd_Exist("wget")) return FailStart(NOTICE_WGETMISSING);

  /* chmod runs as a program of its own with fixed words; no shell is
   * involved. A status other than 0, or -1 when it cannot start, fails. */
  static const char *const chmodArgs[] = {"chmod", "555", "wget", NULL};
  if (TAP_Proc_Run("/ProgramFiles", chmodArgs, 0, 10) != 0) return FailStart(NOTICE_WGETRIGHTS);

  /* The feed list and options functions change into the settings folder
   * themselves; NOVTI is only made where Settings really is. */
  if (!TAP_Hdd_Exist("Settings")) TAP_Hdd_Create("Settings", ATTR_FOLDER);
  if (HDD_ChangeDir("Settings") && !TAP_Hdd_Exist("NOVTI")) TAP_Hdd_Create("NOVTI", ATTR_FOLDER);

  if (!LoadList()) SaveList();
  LoadOptions();

  if (autostart != 1) return 1;

  if (GetUptime() < AUTOSTART_UPTIME) {
    /* The tick runs from boot as well: this is the tick 20 s after boot. */
    uint32_t now = TAP_GetTick();
    autostarttick = TickAfter(now - GetUptime(), AUTOSTART_UPTIME);
    return 1;
  }

  SearchAndShowTicker();
  return 1;
}

/* [SECTION] Uptime */

/* HundredthsToTicks - seconds * 100 as an unsigned tick count. */
static uint32_t HundredthsToTicks(double hundredths) {
  if (!(hundredths >= 0.0)) return 0; /* negative or NaN: no usable uptime */
  /* 2^32 hundredths are 497 days. Beyond that the count is held at its
   * largest value: wrapping it round would make a long-running receiver
   * look freshly booted and delay the autostart. */
  if (hundredths >= 4294967296.0) return 0xFFFFFFFFu;
  if (hundredths >= 2147483648.0)
    return (uint32_t)(int32_t)(hundredths - 2147483648.0) | 0x80000000u;
  return (uint32_t)(int32_t)hundredths;
}

/* GetUptime - time since the receiver booted in hundredths of a second,
 * 0 when the uptime file cannot be opened, read or converted. */
uint32_t GetUptime(void) {
  const char *path = TAP_GetUptimeFile();
  FILE *file = path ? fopen(path, "r") : NULL;
  if (!file) return 0;

  static char line[4096];
  if (!fgets(line, sizeof line, file)) {
    fclose(file);
    return 0;
  }

  /* The file always writes a full stop, whatever the environment's locale. */
  double seconds = 0.0;
  setlocale(LC_NUMERIC, "C");
  int converted = sscanf(line, "%lf", &seconds);
  setlocale(LC_NUMERIC, "");
  if (converted != 1) {
    fclose(file);
    return 0;
  }

  uint32_t uptime = HundredthsToTicks(seconds * 100.0);
  fclose(file);
  return uptime;
}

/* [SECTION] A fresh start (a hook of the tests and tools, feeds/twins.h) */

/* ResetState - everything a fresh load of the TAP starts with: the state
 * table, the options, the cleaning's row tables and the toolkit's record
 * of the current folder; and the searches wired to the screens, as
 * TAP_Main wires them first, so that feed code run without TAP_Main shows
 * what a search shows. */
void ResetState(void) {
  ResetStateTable();
  ResetOptions();
  ResetRowTables();
  HDD_ResetDir();
  WireSearchHooks();
}
