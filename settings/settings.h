/*
 * settings.h - the eight options, their table, and the options file
 * NOVTI.ini. Each option is a variable defined beside the option table
 * (options.cpp); everything else about an option is its row of
 * `optiontable`: load, save, the range kept at load, the menu's rows,
 * values and keys, and the start values all read it.
 */
#ifndef NOVTI_SETTINGS_SETTINGS_H
#define NOVTI_SETTINGS_SETTINGS_H

#include <stdint.h>

#include "state/textrows.h"

/* [SECTION] The options, as the application reads them */
extern int32_t autostart;      /* start the ticker at load */
extern int32_t activemode;     /* 1 Active, 0 Passive */
extern int32_t scrollmode;     /* 1 Endless, 0 Onetime */
extern int32_t scrollspeed;    /* 0..9; an item stays scrollspeed + 1 s */
extern int32_t doupdate;       /* 0 off, 1 badge, 2 show at once */
extern int32_t updateduration; /* 0..6 fixed intervals, 7 Automatic */
extern int32_t searchsymbol;   /* 1 show the search symbol */
extern int32_t timeout;        /* 2..9; wget gets timeout + 1 s */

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

/* [SECTION] The option table */

/* How the menu writes an option's value. */
typedef enum {
  OPTIONVIEW_TEXTS,        /* texts[value] for 0..2, otherText for any other value */
  OPTIONVIEW_SECONDS,      /* value + 1 and "Seconds" ("Second" for one) */
  OPTIONVIEW_SHORTSECONDS, /* value + 1 and "Sec." */
  OPTIONVIEW_INTERVAL      /* the interval's minutes and "Min.", or Automatic (defaultttl) */
} OptionView;

/* What a load does with a stored value outside low..high. */
typedef enum {
  OPTIONLOAD_NEARER,      /* the nearer end of the range */
  OPTIONLOAD_KEEP,        /* kept: the option's own rule reads it (interval: Automatic) */
  OPTIONLOAD_LOWISDEFAULT /* below low the default, above high the high end */
} OptionLoad;

typedef struct {
  const char *name; /* the option's name, its variable's */
  int32_t *value;
  uint32_t byte; /* offset in OptionsRecord, the byte of NOVTI.ini */
  int32_t low;   /* range of the menu's value keys; 0..1 is a toggle */
  int32_t high;
  int32_t start;    /* start value and default, what a new NOVTI.ini holds */
  int32_t labelRow; /* its row of the options page and of menuoptions (MenuRow) */
  OptionView view;
  int32_t texts[3];  /* OPTIONVIEW_TEXTS: the TextRow of the values 0, 1, 2 */
  int32_t otherText; /* OPTIONVIEW_TEXTS: the TextRow of every other value */
  OptionLoad load;
} OptionEntry;

/* The options in file order; OPTION_* index the table. */
enum OptionIndex {
  OPTION_AUTOSTART,
  OPTION_ACTIVEMODE,
  OPTION_SCROLLMODE,
  OPTION_SCROLLSPEED,
  OPTION_DOUPDATE,
  OPTION_UPDATEDURATION,
  OPTION_SEARCHSYMBOL,
  OPTION_TIMEOUT,
  OPTIONCOUNT
};

extern const OptionEntry optiontable[OPTIONCOUNT];

/* The option shown on menu row `row`, or 0 for a row without one. */
const OptionEntry *OptionAtRow(int row);
/* Every option back to its start value. */
void ResetOptions(void);
/* The minutes of the fixed intervals, updateduration 0..6; -1 for any
 * other value (Automatic). */
int32_t IntervalMinutes(int32_t updateduration);

/* [SECTION] The options file */
void LoadOptions(void);
void SaveOptions(void);
/* updatedurationtime from updateduration (and defaultttl for Automatic). */
void DeriveUpdateDuration(void);

#endif
