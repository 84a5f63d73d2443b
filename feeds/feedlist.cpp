/*
 * feedlist.cpp - the feed list: LoadList reads feed.lst from the settings
 * folder into feedlist, SaveList writes feedlist back (or the default feed
 * when the list is empty).
 *
 * feed.lst holds one feed a line, the address, ";" and the flag character;
 * CR and LF both separate lines, and a line of 10 characters or fewer is
 * ignored.
 */
#include <string.h>

#include "feeds/feeds.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Defines */

/* A list that holds bytes but no usable line is kept under this name
 * before the default replaces it: the user's file is never simply lost. */
#define FEEDLISTBACKUP "feed.bak"

/* One written entry at most: address, ";", flag, "\n". */
#define ENTRYTEXTSIZE (sizeof feedlist[0].url + 1 + sizeof feedlist[0].enabled + 1)

/* [SECTION] Static functions */

/* IsLineEnd - CR, LF and the end of the text end a line. */
static int IsLineEnd(char c) {
  return c == '\r' || c == '\n' || c == 0;
}

/* TakeLine - fills the next entry from one line; 0 when the line is not used. */
static int TakeLine(const char *line, size_t length, FeedListEntry *entry) {
  if (length <= 10) return 0;
  const char *semicolon = (const char *)memchr(line, ';', length);
  size_t urllength = semicolon != 0 ? (size_t)(semicolon - line) : length;
  /* A cut address would name another feed: such a line is not used. */
  if (urllength >= sizeof entry->url) return 0;
  int wasoff = strcmp(entry->enabled, "0") == 0;
  memcpy(entry->url, line, urllength);
  entry->url[urllength] = 0;
  if (semicolon == 0) {
    strcpy(entry->enabled, "1");
  } else if ((size_t)(semicolon - line) + 1 < length) {
    entry->enabled[0] = semicolon[1];
    entry->enabled[1] = 0;
  } else {
    entry->enabled[0] = 0; /* a line ending in ";" counts as enabled */
  }
  /* A feed that the reload switches on starts afresh: with a count left
   * between 3 and 5 it would never reach 3 again, and fail unseen. */
  if (wasoff && strcmp(entry->enabled, "0") != 0) entry->failures = 0;
  return 1;
}

/* KeepUnusable - renames a feed.lst without a usable line to feed.bak
 * (the newest such file replaces an older one), so that the default the
 * caller writes next does not destroy it; 0 when it could not be kept. */
static int KeepUnusable(void) {
  if (TAP_Hdd_Exist(FEEDLISTBACKUP)) TAP_Hdd_Delete(FEEDLISTBACKUP);
  if (!TAP_Hdd_Rename(FEEDLISTFILE, FEEDLISTBACKUP)) {
    TAP_Print("feed list: " FEEDLISTFILE " has no usable line and cannot be kept as " FEEDLISTBACKUP
              ", left as it is");
    return 0;
  }
  TAP_Print("feed list: " FEEDLISTFILE " has no usable line, kept as " FEEDLISTBACKUP);
  return 1;
}

/* [SECTION] Global functions */

/* LoadList - reads feed.lst into feedlist; 1 when at least one entry was
 * read, or when the file is there but cannot be read, or has no usable
 * line and cannot be kept (then with no entries, and the caller leaves it
 * alone). */
int LoadList(void) {
  availablelists = 0;
  int leftasitis = 0;
  /* Without the settings folder there is no list to read here. A list that
   * may be read but not written is read all the same. */
  int inSettings = HDD_ChangeDir(SETTINGSDIR);
  TYPE_File *file = inSettings ? TAP_Hdd_FopenRead(FEEDLISTFILE) : 0;
  if (file == 0 && inSettings && TAP_Hdd_Exist(FEEDLISTFILE)) {
    /* The user's list is there but cannot be read (no permission, not a
     * plain file): no default is written over it. */
    TAP_Print("feed list: " FEEDLISTFILE " is there but cannot be read, left as it is");
    leftasitis = 1;
  }
  if (file != 0) {
    uint32_t length = TAP_Hdd_Flen(file);
    char *text = (char *)TAP_MemAlloc(length + 1);
    if (text == 0) {
      /* The list is there but cannot be read for want of memory. It counts
       * as loaded, with no entries, so that the caller does not write the
       * default over the user's list; the next reload reads it. */
      TAP_Hdd_Fclose(file);
      return 1;
    }
    uint32_t got = length > 0 ? TAP_Hdd_Fread(text, 1, length, file) : 0;
    TAP_Hdd_Fclose(file);
    text[got] = 0;
    /* A NUL byte ends its line like a line feed, not the whole list. */
    const char *p = text;
    const char *end = text + got;
    while (p < end && availablelists < MAXLISTS) {
      while (p < end && IsLineEnd(*p)) p++;
      const char *line = p;
      while (p < end && !IsLineEnd(*p)) p++;
      if (TakeLine(line, (size_t)(p - line), &feedlist[availablelists])) availablelists++;
    }
    TAP_MemFree(text);
    /* A list that cannot be kept counts as loaded, with no entries, like
     * one that cannot be read: the caller must not write the default over
     * it. */
    if (got > 0 && availablelists == 0 && !KeepUnusable()) leftasitis = 1;
  }
  /* Entries of an earlier, longer list would be written back by the next
   * save: every entry past those read is emptied. */
  for (int32_t i = availablelists; i < MAXLISTS; i++) memset(&feedlist[i], 0, sizeof feedlist[i]);

  if (availablelists > 0 || leftasitis) return 1;
  feedlist[0].url[0] = 0;
  return 0;
}

/* SaveList - writes feedlist to feed.lst; an empty list becomes the default feed. */
void SaveList(void) {
  /* The list is never written into another folder. */
  int inSettings = HDD_ChangeDir(SETTINGSDIR);

  char *text = (char *)TAP_MemAlloc((uint32_t)(MAXLISTS * ENTRYTEXTSIZE + 1));
  if (text == 0) return;
  size_t length = 0;
  if (feedlist[0].url[0] == 0) {
    strcpy(feedlist[0].url, DEFAULTFEED);
    availablelists = 1;
    strcpy(text, DEFAULTFEED);
    length = strlen(text);
  } else {
    for (int32_t i = 0; i < MAXLISTS && feedlist[i].url[0] != 0; i++) {
      /* url and enabled are bounded by their fields even when a caller
       * forgot a terminator. */
      if (i > 0) text[length++] = '\n';
      size_t n = strnlen(feedlist[i].url, sizeof feedlist[i].url - 1);
      memcpy(text + length, feedlist[i].url, n);
      length += n;
      text[length++] = ';';
      n = strnlen(feedlist[i].enabled, sizeof feedlist[i].enabled - 1);
      memcpy(text + length, feedlist[i].enabled, n);
      length += n;
    }
  }

  /* Only a complete new list replaces the old one; the platform's save
   * never replaces a list that may not be written. */
  if (inSettings) TAP_Hdd_SaveFile(FEEDLISTFILE, text, (uint32_t)length);
  TAP_MemFree(text);
}
