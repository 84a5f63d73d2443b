/*
 * state.h - the application's state: one table of fixed-size globals.
 *
 * The application runs on the firmware's one thread and keeps all of its
 * state here, in plain globals with their start values, instead of in heap
 * objects: the firmware loads the TAP once, and every screen, key and search
 * reads and writes the same few variables. It is the ground floor of the
 * application: every other folder of it (app/, feeds/, osd/, settings/)
 * includes it, and it includes nothing of theirs, only platform/. It
 * declares data, no behaviour. The definitions and start values are in
 * state.cpp, in the same order. The eight options are not here: each is
 * defined beside its row of the option table (settings/settings.h).
 *
 * Ticks are unsigned hundredths of a second from TAP_GetTick; a tick variable
 * holding 0 is not armed. Flags hold 0 or 1. Texts are ISO 8859-1.
 *
 * Glossary: names that mean something else than they say.
 *   availablefeeds  the number of news items in the store Feed, not of feeds
 *   availablelists  the number of feeds in feedlist
 *   Feed            the news store (items), not the feed list
 *   debugtick       the notice line's closing time (non-zero while shown)
 *   ShowLog/HideLog the notice line (there is no log file)
 *   titleinfo       the ticker bar is shown; fullinfo the info window is
 *   tmscmenu        the menu was opened from the host menu's launcher
 *   moreinfo        ShowInfo's paging value (osd/osd.h), not a flag
 *
 * The tick wraps round to 0 after 2^32 hundredths (497 days), and receivers
 * run for years. A deadline is therefore compared as the signed difference
 * of two ticks (TickReached, TickPassed), which holds across the wrap for
 * any delay below 248 days, and a timer is never armed with 0, which would
 * mean "not armed" (TickAfter).
 */
#ifndef NOVTI_STATE_STATE_H
#define NOVTI_STATE_STATE_H

#include <stdint.h>

#include "platform/tap.h"

/* [SECTION] Records and their limits */

#define MAXFEEDS 300  /* records of the news store Feed */
#define MAXPERFEED 30 /* complete items looked at per feed */
#define MAXLISTS 10   /* entries of the feed list */
#define MAXSIGNATURES 3000
#define COUNTWRAP 2700 /* count restarts at 0 from here at the end of a search */
#define MAXLINES 220   /* lines of the info window's word wrap */
#define LINESIZE 100   /* bytes of one wrapped line (99 characters) */

typedef struct {
  char title[256];
  char text[10240];
  char source[256];
} NewsItem;

typedef struct {
  char url[1024];
  int32_t firstItem;
  char enabled[4];
  int32_t failures;
} FeedListEntry;

typedef struct {
  int32_t titleSum;
  int32_t textSum;
} NewsSignature;

/* What a download was read as (DecodeFeed, feeds/feeds.h). */
typedef struct {
  int32_t encoding;  /* the encoding's number (EncodingName) */
  int32_t why;       /* READ_... */
  char declared[40]; /* the declaration's encoding as written, "" without one */
} FeedEncoding;

static_assert(sizeof(NewsItem) == 10752, "NewsItem is 10752 bytes");
static_assert(sizeof(FeedListEntry) == 1036, "FeedListEntry is 1036 bytes");
static_assert(sizeof(NewsSignature) == 8, "NewsSignature is 8 bytes");

/* [SECTION] Timers */
extern uint32_t autostarttick;  /* delayed autostart runs when strictly past */
extern uint32_t updatetick;     /* next update search */
extern uint32_t debugtick;      /* notice line hidden; non-zero while shown */
extern uint32_t showupdatetick; /* new-items badge hidden */
extern uint32_t hidetick;       /* ticker hidden (no-news notice) */
extern uint32_t showtick;       /* next ticker step, when strictly past */
extern uint32_t actiontick;     /* end of action mode */
extern uint32_t sendtick;       /* until here a second ticker key is handed on */

#define TICKS_PER_SECOND 100u /* TAP_GetTick counts hundredths of a second */
#define TICKS_PER_MINUTE 6000u

/* TickAfter - the deadline `delay` ticks after `now`, never 0. */
static inline uint32_t TickAfter(uint32_t now, uint32_t delay) {
  uint32_t deadline = now + delay;
  return deadline != 0 ? deadline : 1;
}

/* TickReached - `now` is at or past `deadline`, across the wrap. */
static inline int TickReached(uint32_t now, uint32_t deadline) {
  return (int32_t)(now - deadline) >= 0;
}

/* TickPassed - `now` is strictly past `deadline`, across the wrap. */
static inline int TickPassed(uint32_t now, uint32_t deadline) {
  return (int32_t)(now - deadline) > 0;
}

/* [SECTION] Flags */
extern int32_t titleinfo;    /* ticker bar shown */
extern int32_t fullinfo;     /* info window shown */
extern int32_t menuisActive; /* settings menu shown */
extern int32_t actionmode;   /* the application takes the keys */
extern int32_t tickupdate;   /* the store holds only an update search's new items */
extern int32_t showupdate;   /* new items found and not shown yet */
extern int32_t updateinfo;   /* new-items badge shown */
extern int32_t searchinfo;   /* search symbol shown */
extern int32_t sendkey;      /* hand the ticker key on once action mode ends */
extern int32_t reloadfeeds;  /* feeds switched on/off: search when the menu closes */
extern int32_t tmscmenu;     /* the menu was opened by the host-menu event */
extern int32_t tapexit;      /* end when the notice line closes */

/* [SECTION] Counters, indices and settings held at run time */
extern int32_t availablefeeds;     /* items in Feed (0..300) */
extern int32_t currenttitle;       /* item the ticker shows */
extern int32_t moreinfo;           /* paging value of the info window */
extern int32_t availablelists;     /* entries in feedlist (0..10) */
extern int32_t selecteditem;       /* highlighted menu row */
extern int32_t menulevel;          /* 0 options page, 1 feed-list page */
extern int32_t activeoptions;      /* rows of the current menu page; starts at MENUROWS */
extern int32_t actmenuoptions;     /* rows of the options page */
extern int32_t updatedurationtime; /* search interval in minutes */
extern int32_t count;              /* next free record of newslist */
extern int32_t lang;               /* text column: 2 German, 0 English */
extern char LogBuffer[256];        /* notice text for ShowLog */

/* [SECTION] How the last download and parse went: the feed report reads
 * them, the feed check tools through their hooks (feeds/twins.h) */
extern int32_t lastdownload;  /* DOWNLOAD_* (feeds/feeds.h) of the last RSStoArray */
extern int32_t laststatus;    /* its wget's exit status (-1 not started, 128 + n signal n) */
extern int32_t lastparse;     /* PARSE_* of the last ParseFeed */
extern FeedEncoding lastread; /* what that parse read the text as */

/* [SECTION] Screen regions */
extern uint16_t tickerregion;
extern uint16_t inforegion;
extern uint16_t logregion;
extern uint16_t listregion;
extern uint16_t searchregion;
extern uint16_t updateregion;

/* [SECTION] Derived from the options (settings/settings.h) */
#define DEFAULTTTL 60      /* minutes of Automatic until a feed announces fewer */
extern int32_t defaultttl; /* DEFAULTTTL; lowered by a feed's ttl */

/* [SECTION] Stores */
extern NewsItem Feed[MAXFEEDS];
extern FeedListEntry feedlist[MAXLISTS];
extern NewsSignature newslist[MAXSIGNATURES];
extern NewsSignature cmpnews[MAXSIGNATURES];
extern char lines[MAXLINES][LINESIZE];

/* Puts every variable above back to its start value, as a fresh load of the
 * TAP would find it. ResetState (app/app.h) calls it, with the resets of the
 * options and of the toolkit. */
void ResetStateTable(void);

#endif
