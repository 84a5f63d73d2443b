/*
 * feeds.h - feed acquisition: the feed list, the download cycle, the RSS
 * parser, text cleaning and new-item detection. The stores (Feed, feedlist,
 * newslist, cmpnews) are in the state table (app/state.h).
 */
#ifndef NOVTI_FEEDS_FEEDS_H
#define NOVTI_FEEDS_FEEDS_H

#include <stdint.h>

#define FEEDLISTFILE "feed.lst"

/* [SECTION] Feed list (feedlist.cpp) */
int LoadList(void);
void SaveList(void);

/* [SECTION] Download cycle (download.cpp) */
void ReceiveRSS(int mode);
int RSStoArray(char *url, int feedIndex, int storeIndex, int mode);
void stripfilename(char *url, char *folder, char *file, char *query);

/* [SECTION] Parser (parser.cpp): the parse half of RSStoArray. `text` is
 * zero-terminated in a buffer from TAP_MemAlloc of at least 2 * length + 2
 * bytes; the function frees it. 1 when parsed, 0 when not usable. */
int ParseFeed(char *text, const char *url, int mode);

/* [SECTION] Text cleaning (clean.cpp) */
void cleanXML(char *dst, const char *src);
int strReplace(char *str, const char *pattern, const char *replacement);
void stripTags(char *str);
void trim(char *str);

/* [SECTION] New-item detection (newitems.cpp) */
int isNew(const char *title, const char *text);
/* Copies all of newslist into cmpnews (ShowTicker(0) does this). */
void CopyNewsSignatures(void);

#endif
