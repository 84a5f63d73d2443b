/*
 * options.cpp - the eight options in NOVTI.ini (one 128-byte OptionsRecord
 * in the settings folder) and the search interval derived from them.
 */
#include "app/state.h"
#include "platform/tap.h"
#include "settings/settings.h"

/* Written first and then renamed over NOVTI.ini, so that a failed save
 * leaves the old file whole. */
#define OPTIONSTEMPFILE "NOVTI.tmp"

/* DeriveUpdateDuration - the search interval in minutes from updateduration;
 * Automatic, and any value outside the table, takes defaultttl. */
void DeriveUpdateDuration(void) {
  static const int32_t minutes[7] = {1, 3, 5, 10, 15, 30, 60};
  if (updateduration >= 0 && updateduration <= 6) {
    updatedurationtime = minutes[updateduration];
  } else {
    updatedurationtime = defaultttl;
  }
}

/* Within - value brought to the nearer end of low..high when outside. */
static int32_t Within(int32_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  return value > high ? high : value;
}

/* KeepInRange - every option outside its range goes to the nearer end of
 * it, as the menu's value keys would bring it; the interval keeps its
 * rule (any value outside 0..6 is Automatic). A timeout below 2 is 9. */
static void KeepInRange(void) {
  autostart = Within(autostart, 0, 1);
  activemode = Within(activemode, 0, 1);
  scrollmode = Within(scrollmode, 0, 1);
  scrollspeed = Within(scrollspeed, 0, 9);
  doupdate = Within(doupdate, 0, 2);
  searchsymbol = Within(searchsymbol, 0, 1);
  if (timeout < 2) timeout = 9;
  timeout = Within(timeout, 2, 9);
}

/* LoadOptions - reads NOVTI.ini, or creates it from the current values when
 * it cannot be opened. Values outside their ranges are used as the nearer
 * end of the range; the file keeps them until the next save. */
void LoadOptions(void) {
  if (!HDD_ChangeDir(SETTINGSDIR)) {
    /* No settings folder: the defaults stay in force for this run. */
    DeriveUpdateDuration();
    return;
  }

  TYPE_File *file = TAP_Hdd_Fopen(OPTIONSFILE);
  if (!file) {
    SaveOptions();
    return;
  }

  OptionsRecord record;
  TAP_MemSet(&record, 0, sizeof record);
  /* A file shorter than one record reads as 0 blocks and changes nothing. */
  if (TAP_Hdd_Fread(&record, sizeof record, 1, file) != 0) {
    autostart = record.autostart;
    activemode = record.activemode;
    scrollmode = record.scrollmode;
    scrollspeed = record.scrollspeed;
    doupdate = record.doupdate;
    updateduration = record.updateduration;
    searchsymbol = record.searchsymbol;
    timeout = record.timeout;
  }
  TAP_Hdd_Fclose(file);

  KeepInRange();
  DeriveUpdateDuration();
}

/* WriteOptionsFile - writes the record over NOVTI.ini through its
 * temporary file; on any failure NOVTI.ini stays as it was. 1 when NOVTI.ini
 * holds the new record. */
static int WriteOptionsFile(void) {
  OptionsRecord record;
  TAP_MemSet(&record, 0, sizeof record);
  record.autostart = (int8_t)autostart;
  record.activemode = (int8_t)activemode;
  record.scrollmode = (int8_t)scrollmode;
  record.scrollspeed = (int8_t)scrollspeed;
  record.doupdate = (int8_t)doupdate;
  record.updateduration = (int8_t)updateduration;
  record.searchsymbol = (int8_t)searchsymbol;
  record.timeout = (int8_t)timeout;
  return HDD_SaveFile(OPTIONSFILE, OPTIONSTEMPFILE, &record, sizeof record);
}

/* SaveOptions - stores the options in NOVTI.ini (failures are silent: the
 * values in memory stay in force) and derives the search interval. */
void SaveOptions(void) {
  if (HDD_ChangeDir(SETTINGSDIR)) WriteOptionsFile();
  DeriveUpdateDuration();
}
