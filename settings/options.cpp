/*
 * options.cpp - the option table and the eight options' variables, the
 * options in NOVTI.ini (one 128-byte OptionsRecord in the settings folder)
 * and the search interval derived from them.
 */
#include <stddef.h>

#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] The option table */

/* One row per option, in file order. A two-valued option shows texts[1]
 * for 1 and texts[0] for every other value. */
const OptionEntry optiontable[OPTIONCOUNT] = {
    {.name = "autostart",
     .value = &autostart,
     .byte = offsetof(OptionsRecord, autostart),
     .low = 0,
     .high = 1,
     .start = 1,
     .labelRow = MENU_AUTOSTART,
     .view = OPTIONVIEW_TEXTS,
     .texts = {TEXT_DISABLED, TEXT_ENABLED, -1},
     .otherText = TEXT_DISABLED,
     .load = OPTIONLOAD_NEARER},
    {.name = "activemode",
     .value = &activemode,
     .byte = offsetof(OptionsRecord, activemode),
     .low = 0,
     .high = 1,
     .start = 1,
     .labelRow = MENU_ACTIVEMODE,
     .view = OPTIONVIEW_TEXTS,
     .texts = {TEXT_PASSIVE, TEXT_ACTIVE, -1},
     .otherText = TEXT_PASSIVE,
     .load = OPTIONLOAD_NEARER},
    {.name = "scrollmode",
     .value = &scrollmode,
     .byte = offsetof(OptionsRecord, scrollmode),
     .low = 0,
     .high = 1,
     .start = 1,
     .labelRow = MENU_SCROLLMODE,
     .view = OPTIONVIEW_TEXTS,
     .texts = {TEXT_ONETIME, TEXT_ENDLESS, -1},
     .otherText = TEXT_ONETIME,
     .load = OPTIONLOAD_NEARER},
    /* An item stays scrollspeed + 1 seconds. */
    {.name = "scrollspeed",
     .value = &scrollspeed,
     .byte = offsetof(OptionsRecord, scrollspeed),
     .low = 0,
     .high = 9,
     .start = 4,
     .labelRow = MENU_SCROLLSPEED,
     .view = OPTIONVIEW_SECONDS,
     .texts = {-1, -1, -1},
     .otherText = -1,
     .load = OPTIONLOAD_NEARER},
    /* 0 off, 1 the badge announces new items, 2 the ticker shows them. */
    {.name = "doupdate",
     .value = &doupdate,
     .byte = offsetof(OptionsRecord, doupdate),
     .low = 0,
     .high = 2,
     .start = 1,
     .labelRow = MENU_DOUPDATE,
     .view = OPTIONVIEW_TEXTS,
     .texts = {TEXT_DISABLED, TEXT_NOTICE, TEXT_DISPLAY},
     .otherText = TEXT_DISABLED,
     .load = OPTIONLOAD_NEARER},
    /* 0..6 the fixed intervals, 7 (and any other stored value) Automatic. */
    {.name = "updateduration",
     .value = &updateduration,
     .byte = offsetof(OptionsRecord, updateduration),
     .low = 0,
     .high = 7,
     .start = 7,
     .labelRow = MENU_UPDATEDURATION,
     .view = OPTIONVIEW_INTERVAL,
     .texts = {-1, -1, -1},
     .otherText = -1,
     .load = OPTIONLOAD_KEEP},
    {.name = "searchsymbol",
     .value = &searchsymbol,
     .byte = offsetof(OptionsRecord, searchsymbol),
     .low = 0,
     .high = 1,
     .start = 1,
     .labelRow = MENU_SEARCHSYMBOL,
     .view = OPTIONVIEW_TEXTS,
     .texts = {TEXT_DISABLED, TEXT_ENABLED, -1},
     .otherText = TEXT_DISABLED,
     .load = OPTIONLOAD_NEARER},
    /* wget gets timeout + 1 seconds; a stored value below 2 loads as 9. */
    {.name = "timeout",
     .value = &timeout,
     .byte = offsetof(OptionsRecord, timeout),
     .low = 2,
     .high = 9,
     .start = 9,
     .labelRow = MENU_TIMEOUT,
     .view = OPTIONVIEW_SHORTSECONDS,
     .texts = {-1, -1, -1},
     .otherText = -1,
     .load = OPTIONLOAD_LOWISDEFAULT},
};

/* The options themselves, each starting at its row's start value. */
int32_t autostart = optiontable[OPTION_AUTOSTART].start;
int32_t activemode = optiontable[OPTION_ACTIVEMODE].start;
int32_t scrollmode = optiontable[OPTION_SCROLLMODE].start;
int32_t scrollspeed = optiontable[OPTION_SCROLLSPEED].start;
int32_t doupdate = optiontable[OPTION_DOUPDATE].start;
int32_t updateduration = optiontable[OPTION_UPDATEDURATION].start;
int32_t searchsymbol = optiontable[OPTION_SEARCHSYMBOL].start;
int32_t timeout = optiontable[OPTION_TIMEOUT].start;

/* OptionAtRow - the option of a menu row, or 0. */
const OptionEntry *OptionAtRow(int row) {
  for (int i = 0; i < OPTIONCOUNT; i++) {
    if (optiontable[i].labelRow == row) return &optiontable[i];
  }
  return 0;
}

/* ResetOptions - every option to its start value. */
void ResetOptions(void) {
  for (int i = 0; i < OPTIONCOUNT; i++) *optiontable[i].value = optiontable[i].start;
}

/* IntervalMinutes - the fixed interval of updateduration 0..6, else -1. */
int32_t IntervalMinutes(int32_t value) {
  static const int32_t minutes[7] = {1, 3, 5, 10, 15, 30, 60};
  return value >= 0 && value <= 6 ? minutes[value] : -1;
}

/* DeriveUpdateDuration - the search interval in minutes from updateduration;
 * Automatic, and any value outside the table, takes defaultttl. */
void DeriveUpdateDuration(void) {
  int32_t minutes = IntervalMinutes(updateduration);
  updatedurationtime = minutes >= 0 ? minutes : defaultttl;
}

/* [SECTION] The options file */

/* InRange - a loaded value as its option's load rule keeps it. */
static int32_t InRange(const OptionEntry *option, int32_t value) {
  if (option->load == OPTIONLOAD_KEEP) return value;
  if (value < option->low) {
    return option->load == OPTIONLOAD_LOWISDEFAULT ? option->start : option->low;
  }
  return value > option->high ? option->high : value;
}

/* LoadOptions - reads NOVTI.ini, or creates it from the current values when
 * there is none. Values outside their ranges are used as their load rule
 * says (InRange); the file keeps them until the next save. */
void LoadOptions(void) {
  if (!HDD_ChangeDir(SETTINGSDIR)) {
    /* No settings folder: the defaults stay in force for this run. */
    DeriveUpdateDuration();
    return;
  }

  /* A file that may be read but not written is read all the same. */
  TYPE_File *file = TAP_Hdd_FopenRead(OPTIONSFILE);
  if (!file) {
    if (TAP_Hdd_Exist(OPTIONSFILE)) {
      /* The user's file is there but cannot be read: the values in memory
       * stay in force and no new file is written over it here. */
      TAP_Print("options: " OPTIONSFILE " is there but cannot be read, left as it is");
      DeriveUpdateDuration();
      return;
    }
    SaveOptions();
    return;
  }

  OptionsRecord record;
  TAP_MemSet(&record, 0, sizeof record);
  /* A file shorter than one record reads as 0 blocks and changes nothing. */
  if (TAP_Hdd_Fread(&record, sizeof record, 1, file) != 0) {
    const int8_t *bytes = (const int8_t *)&record;
    for (int i = 0; i < OPTIONCOUNT; i++) *optiontable[i].value = bytes[optiontable[i].byte];
  }
  TAP_Hdd_Fclose(file);

  for (int i = 0; i < OPTIONCOUNT; i++) {
    *optiontable[i].value = InRange(&optiontable[i], *optiontable[i].value);
  }
  DeriveUpdateDuration();
}

/* WriteOptionsFile - writes the record over NOVTI.ini with the platform's
 * whole-file save; on any failure, and for a file that may not be written,
 * NOVTI.ini stays as it was. 1 when NOVTI.ini holds the new record. */
static int WriteOptionsFile(void) {
  OptionsRecord record;
  TAP_MemSet(&record, 0, sizeof record);
  int8_t *bytes = (int8_t *)&record;
  for (int i = 0; i < OPTIONCOUNT; i++) bytes[optiontable[i].byte] = (int8_t)*optiontable[i].value;
  return TAP_Hdd_SaveFile(OPTIONSFILE, &record, sizeof record);
}

/* SaveOptions - stores the options in NOVTI.ini (failures are silent: the
 * values in memory stay in force) and derives the search interval
 * (updatedurationtime). */
void SaveOptions(void) {
  if (HDD_ChangeDir(SETTINGSDIR)) WriteOptionsFile();
  DeriveUpdateDuration();
}
