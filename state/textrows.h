/*
 * textrows.h - the rows and columns of the text tables in texts.cpp, by
 * name. Names only, no data: the option table (settings/settings.h) names
 * its labels and value texts with them too.
 */
#ifndef NOVTI_STATE_TEXTROWS_H
#define NOVTI_STATE_TEXTROWS_H

/* Columns of every table. They are the firmware's on-screen language
 * numbers (LAN_English 0, LAN_German 2, platform/tap.h), so that `lang`
 * indexes them directly; column 1 is empty. */
#define COLUMN_ENGLISH 0
#define COLUMN_GERMAN 2
#define TEXTCOLUMNS 3

/* Rows of `translations`: the menu's value words and the ticker's notices.
 * Rows 0 to 14 are the original table; the later rows were added for the
 * singular and the unit words that used to be written into the code, and
 * for the feed list's mark of a switched-off feed. */
enum TextRow {
  TEXT_SETTINGS, /* the menu's heading */
  TEXT_ENABLED,
  TEXT_DISABLED,
  TEXT_ACTIVE,
  TEXT_PASSIVE,
  TEXT_ONETIME,
  TEXT_ENDLESS,
  TEXT_SECONDS,
  TEXT_OK,        /* the value of the two action rows */
  TEXT_WAIT,      /* the ticker's wait notice during a search */
  TEXT_NOTICE,    /* doupdate 1: the badge */
  TEXT_DISPLAY,   /* doupdate 2: show at once */
  TEXT_ERROR,     /* first line of the no-news notice */
  TEXT_NONEWS,    /* second line of the no-news notice */
  TEXT_AUTOMATIC, /* the interval that follows the feeds' time-to-live */
  TEXT_SECOND,    /* TEXT_SECONDS for exactly one */
  TEXT_SEC,       /* the timeout row's unit */
  TEXT_MIN,       /* the interval row's unit */
  TEXT_FEEDOFF,   /* the mark before a switched-off feed's address */
  TEXTROWS
};

/* Rows of `notices`: printf formats of the notice line (ShowLog). */
enum NoticeRow {
  NOTICE_WGETMISSING, /* start-up: no wget in /ProgramFiles */
  NOTICE_WGETRIGHTS,  /* start-up: chmod of wget failed */
  NOTICE_LOADFAILED,  /* %d feed number from 1, %d wget's exit status */
  NOTICE_READFAILED,  /* %s the download's file name */
  NOTICEROWS
};

/* Rows of `menuoptions`: the options page's rows, top to bottom. Rows 0 to
 * 7 each show one option (settings/settings.h, the option table); the last
 * two are actions. */
enum MenuRow {
  MENU_AUTOSTART,
  MENU_ACTIVEMODE,
  MENU_SCROLLMODE,
  MENU_SCROLLSPEED,
  MENU_DOUPDATE,
  MENU_UPDATEDURATION,
  MENU_SEARCHSYMBOL,
  MENU_TIMEOUT,
  MENU_RELOAD,   /* "Reload Feedlist": read feed.lst again and search */
  MENU_FEEDLIST, /* "Show Feedlist": the feed-list page */
  MENUROWS
};

#endif
