/*
 * osd.h - the screens: ticker bar, info window, settings menu, status
 * indicators and notices, and the texts they show.
 */
#ifndef NOVTI_OSD_OSD_H
#define NOVTI_OSD_OSD_H

#include <stdint.h>

#include "state/textrows.h"

/* [SECTION] Ticker bar (ticker.cpp) */

/* ShowTicker's item values besides an index into the store. */
#define TICKER_WAIT -1   /* the wait notice during a search */
#define TICKER_NONEWS -2 /* the no-news notice */
/* What ShowTicker did: drew the bar, or, for an index past the end of the
 * store, began it (background and icon, not yet on screen) and left the
 * end of the pass to its caller: HideTicker, or ShowPassStart after the
 * pass's search. */
#define TICKER_SHOWN 1
#define TICKER_PASSEND 2

int ShowTicker(int item);
/* A new pass at item 0 on the bar ShowTicker began; over the no-news
 * notice (nonews 1) without an item drawn. */
void ShowPassStart(int nonews);
void HideTicker(void);
/* The feed icon in colour (action mode on) or black and white, synced. */
void ShowTickerIcon(int colour);
/* The search's progress bar in the ticker, `length` pixels of 200. */
void ShowProgress(int32_t length);

/* [SECTION] Info window (info.cpp) */

/* ShowInfo's paging value (moreinfo): 0 the text fits on one page; from 1
 * to INFO_LASTPAGE - 1 the first line of the next page; INFO_LASTPAGE + n
 * the page shown starts at line n and is the last. A page holds
 * INFO_PAGELINES text lines under a one-line title and one less for each
 * further line of the title (InfoPageLines). */
#define INFO_PAGELINES 12
#define INFO_LASTPAGE 1000

int ShowInfo(int item, int firstLine);
/* The text lines a page of the item's window holds: 12, 11 or 10. */
int InfoPageLines(int item);
void HideInfo(void);
int texttolines(char *buffer);

/* [SECTION] Settings menu (menu.cpp) */
void ShowMenu(int row);
void HideMenu(void);

/* [SECTION] Status indicators and notices (status.cpp) */
int ShowSearch(int frame);
void HideSearch(void);
int ShowUpdate(int number);
void HideUpdate(void);
void ShowLog(const char *text);
void HideLog(void);
/* Closes the notice of a failed download before its 3 s are over; a
 * start-up error's notice stays (its close ends the TAP). */
void HideDownloadNotice(void);
/* The notices, in the current language, on the notice line. */
void ShowStartError(int notice); /* NOTICE_WGETMISSING or NOTICE_WGETRIGHTS */
void ShowLoadFailed(int feedNumber, int32_t status);
void ShowReadFailed(const char *file);

#endif
