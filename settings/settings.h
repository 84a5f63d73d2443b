/*
 * settings.h - the eight options and the options file NOVTI.ini.
 * The option variables themselves are in the state table (app/state.h).
 */
#ifndef NOVTI_SETTINGS_SETTINGS_H
#define NOVTI_SETTINGS_SETTINGS_H

#include <stdint.h>

/* The content of NOVTI.ini: eight signed option bytes, 120 zero bytes. */
typedef struct {
  int8_t autostart;
  int8_t activemode;
  int8_t scrollmode;
  int8_t scrollspeed;
  int8_t doupdate;
  int8_t updateduration;
  int8_t searchsymbol;
  int8_t timeout;
  uint8_t reserved[120];
} OptionsRecord;
static_assert(sizeof(OptionsRecord) == 128, "OptionsRecord is 128 bytes");

#define SETTINGSDIR "/ProgramFiles/Settings/NOVTI"
#define OPTIONSFILE "NOVTI.ini"

void LoadOptions(void);
void SaveOptions(void);
/* updatedurationtime from updateduration (and defaultttl for Automatic). */
void DeriveUpdateDuration(void);

#endif
