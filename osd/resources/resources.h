/*
 * resources.h - the built-in texts, images and fonts of the screens.
 * Images and fonts are generated data (tools/imagegen, tools/fontgen).
 */
#ifndef NOVTI_OSD_RESOURCES_H
#define NOVTI_OSD_RESOURCES_H

#include "platform/tap.h"
#include "state/textrows.h"

/* [SECTION] Text tables: cells of 256 bytes, column 0 English, 1 empty,
 * 2 German; a text is table[row][lang], rows and columns named in
 * textrows.h. Screens take their texts through Text() and TextColumn(). */
extern const char translations[TEXTROWS][TEXTCOLUMNS][256];
extern const char notices[NOTICEROWS][TEXTCOLUMNS][256];
extern const char menuoptions[MENUROWS][TEXTCOLUMNS][256];

/* The column of the current language: German when `lang` is LAN_German,
 * else English. */
int TextColumn(void);
/* A row of `translations` (TextRow) in the current language; "" for a row
 * that does not exist. */
const char *Text(int row);

/* [SECTION] Images */
extern const ImageHeader _ticker_bg_Gd;
extern const ImageHeader _feedGd;
extern const ImageHeader _feed_bwGd;
extern const ImageHeader _progressGd;
extern const ImageHeader _update_1Gd;
extern const ImageHeader _update_2Gd;
extern const ImageHeader _update_3Gd;
extern const ImageHeader _updateGd;
extern const ImageHeader _info_bg_Gd;
extern const ImageHeader _bluebarGd;
extern const ImageHeader _pfeil_lGd;
extern const ImageHeader _pfeil_rGd;
extern const ImageHeader _submenu_enGd;
extern const ImageHeader _submenuGd;
extern const ImageHeader _seldesel_enGd;
extern const ImageHeader _seldesel_deGd;
extern const ImageHeader _novtilogo_Gd;

/* [SECTION] Fonts */
extern "C" const FM_Font Franklin_Gothic_Medium_13_FontData;
extern "C" const FM_Font Franklin_Gothic_Medium_14_FontData;
extern "C" const FM_Font Franklin_Gothic_Medium_19_FontData;
extern "C" const uint8_t Franklin_Gothic_Medium_13_Bitmap[];
extern "C" const uint8_t Franklin_Gothic_Medium_14_Bitmap[];
extern "C" const uint8_t Franklin_Gothic_Medium_19_Bitmap[];

#endif
