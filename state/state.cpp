/*
 * state.cpp - definitions and start values of the application state table
 * (see state.h for the meaning of each variable).
 */
#include "state/state.h"

#include <string.h>

#include "state/textrows.h"

/* [SECTION] Timers */
uint32_t autostarttick;
uint32_t updatetick;
uint32_t debugtick;
uint32_t showupdatetick;
uint32_t hidetick;
uint32_t showtick;
uint32_t actiontick;
uint32_t sendtick;

/* [SECTION] Flags */
int32_t titleinfo;
int32_t fullinfo;
int32_t menuisActive;
int32_t actionmode;
int32_t tickupdate;
int32_t showupdate;
int32_t updateinfo;
int32_t searchinfo;
int32_t sendkey;
int32_t reloadfeeds;
int32_t tmscmenu;
int32_t tapexit;

/* [SECTION] Counters, indices and settings */
int32_t availablefeeds;
int32_t currenttitle;
int32_t moreinfo;
int32_t availablelists;
int32_t selecteditem;
int32_t menulevel;
int32_t activeoptions = MENUROWS;
int32_t actmenuoptions;
int32_t updatedurationtime;
int32_t count;
int32_t lang;
char LogBuffer[256];

/* [SECTION] How the last download and parse went */
int32_t lastdownload;
int32_t laststatus;
int32_t lastparse;
FeedEncoding lastread;

/* [SECTION] Screen regions */
uint16_t tickerregion;
uint16_t inforegion;
uint16_t logregion;
uint16_t listregion;
uint16_t searchregion;
uint16_t updateregion;

/* [SECTION] Derived from the options */
int32_t defaultttl = DEFAULTTTL;

/* [SECTION] Stores */
NewsItem Feed[MAXFEEDS];
FeedListEntry feedlist[MAXLISTS];
NewsSignature newslist[MAXSIGNATURES];
NewsSignature cmpnews[MAXSIGNATURES];
char lines[MAXLINES][LINESIZE];

/* ResetStateTable - every variable back to its start value. */
void ResetStateTable(void) {
  autostarttick = updatetick = debugtick = showupdatetick = 0;
  hidetick = showtick = actiontick = sendtick = 0;

  titleinfo = fullinfo = menuisActive = actionmode = 0;
  tickupdate = showupdate = updateinfo = searchinfo = 0;
  sendkey = reloadfeeds = tmscmenu = tapexit = 0;

  availablefeeds = currenttitle = moreinfo = availablelists = 0;
  selecteditem = menulevel = 0;
  activeoptions = MENUROWS;
  actmenuoptions = updatedurationtime = count = lang = 0;
  memset(LogBuffer, 0, sizeof LogBuffer);

  lastdownload = laststatus = lastparse = 0;
  memset(&lastread, 0, sizeof lastread);

  tickerregion = inforegion = logregion = 0;
  listregion = searchregion = updateregion = 0;

  defaultttl = DEFAULTTTL;

  memset(Feed, 0, sizeof Feed);
  memset(feedlist, 0, sizeof feedlist);
  memset(newslist, 0, sizeof newslist);
  memset(cmpnews, 0, sizeof cmpnews);
  memset(lines, 0, sizeof lines);
}
