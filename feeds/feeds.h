/*
 * feeds.h - feed acquisition: the feed list, the download cycle, the RSS
 * parser, text cleaning and new-item detection. The stores (Feed, feedlist,
 * newslist, cmpnews) and how the last download and parse went are in the
 * state table (state/state.h); the twins of the fast paths and the hooks of
 * the tools are in feeds/twins.h.
 */
#ifndef NOVTI_FEEDS_FEEDS_H
#define NOVTI_FEEDS_FEEDS_H

#include <stddef.h>
#include <stdint.h>

#include "state/state.h"

#define FEEDLISTFILE "feed.lst"
/* The feed SaveList writes when the list is empty: a news service's ticker
 * feed, "http://" + host + "/newsticker.rdf". */
#define DEFAULTFEED "http://news.example.com/newsticker.rdf"

/* [SECTION] Feed list (feedlist.cpp) */
int LoadList(void);
void SaveList(void);

/* [SECTION] Download cycle (download.cpp) */
/* What a search tells while it runs, for whoever runs the searches to
 * show: app/ supplies the hooks (SetSearchHooks), the screens draw. */
typedef struct {
  /* Before feed `feed` (from 0) of the `feeds` in the list: the progress
   * of a search in mode `mode`. */
  void (*progress)(int32_t feed, int32_t feeds, int mode);
  /* Feed `feedNumber` (from 1) could not be downloaded (wget's exit status,
   * -1 when it did not run); told for the first failure of a row. */
  void (*loadFailed)(int feedNumber, int32_t status);
  /* A download (the file part of its address) could not be read. */
  void (*readFailed)(const char *file);
  /* The search is over. */
  void (*done)(void);
} SearchHooks;
/* The hooks of every search from now on; 0: none, nothing is shown. */
void SetSearchHooks(const SearchHooks *hooks);

void ReceiveRSS(int mode);
int RSStoArray(char *url, int feedIndex, int storeIndex, int mode);
void stripfilename(char *url, char *folder, char *file, char *query);
/* How the last RSStoArray ended (lastdownload, state/state.h). */
#define DOWNLOAD_NONE 0
#define DOWNLOAD_PARSED 1     /* result 1 */
#define DOWNLOAD_FAILED 2     /* wget failed, or the address is unusable */
#define DOWNLOAD_UNREADABLE 3 /* the downloaded file could not be read */
#define DOWNLOAD_TOOLARGE 4   /* the download was larger than 4 MiB */
#define DOWNLOAD_UNUSABLE 5   /* the text is not a usable feed */
#define DOWNLOAD_ADDRESS 6    /* the address cannot be fetched: no "/", a part too long */

/* [SECTION] Parser (parser.cpp, atom.cpp): the parse half of RSStoArray,
 * for RSS 2.0, RSS 1.0 / RDF and Atom 1.0. `text` holds the `length` bytes
 * of a download (a zero after them) in a buffer from FeedBuffer; the
 * function frees it. 1 when parsed, 0 when not usable. */
int ParseFeed(char *text, uint32_t length, const char *url, int mode);
/* A buffer from TAP_MemAlloc as ParseFeed takes it: room for `length`
 * bytes of a download, their decoding into UTF-8 (at most three bytes for
 * one) and the parser's end bytes (3 * length + 3). The `length` bytes at
 * `bytes` are copied in (none when `bytes` is 0) and a zero follows them;
 * 0 when there is no memory. */
char *FeedBuffer(const char *bytes, uint32_t length);
/* The name of the parser's own top node, under which every document is
 * read. The library reads a close tag's name up to a blank, so no text can
 * close a node whose name holds one (and leave the rest of its nodes
 * without a parent, never freed). Mini-XML's complaints name it. */
#define FEEDTOPNAME "novti top"
/* How the last ParseFeed ended (lastparse, state/state.h). */
#define PARSE_NONE 0
#define PARSE_RSS 1       /* parsed: RSS 2.0 or an older RSS */
#define PARSE_RDF 2       /* parsed: RSS 1.0 / RDF */
#define PARSE_ATOM 3      /* parsed: Atom 1.0 */
#define PARSE_NOTAFEED 4  /* not RSS, RDF or Atom */
#define PARSE_BADXML 5    /* not well-formed XML */
#define PARSE_NOMEMORY 6  /* no memory for the parse */
#define PARSE_TOOCOSTLY 7 /* refused by the cost check before Mini-XML */
#define PARSE_ENCODING 8  /* declares an encoding that is not read (lastread.declared) */

/* [SECTION] Encodings (encoding.cpp): how a download is read. Its
 * byte-order mark decides, else the encoding its XML declaration names, else
 * UTF-8; a text to be read as UTF-8 that is not valid UTF-8 is read as
 * windows-1252, and one declared single-byte that is valid UTF-8 with
 * multi-byte characters as UTF-8. */
#define READ_DEFAULT 0  /* UTF-8: no encoding declared, or UTF-16 without a byte-order mark */
#define READ_BOM 1      /* its byte-order mark */
#define READ_DECLARED 2 /* the encoding its declaration names */
#define READ_UTF8 3     /* declared single-byte, but the text is UTF-8 */
#define READ_FALLBACK 4 /* to be read as UTF-8, but not valid UTF-8: windows-1252 */
#define READ_NOTREAD 5  /* its declaration names an encoding that is not read */
/* What was read is told in a FeedEncoding (state/state.h). */
/* Decodes the `length` bytes at text into UTF-8 in place, in a buffer of
 * 3 * length + 3 bytes: C0 control bytes other than tab, line feed and
 * carriage return go, bytes an encoding leaves undefined go, and three
 * zero bytes end the text. Its length, and in *read what was read and why
 * (READ_NOTREAD: nothing decoded, 0). */
uint32_t DecodeFeed(char *text, uint32_t length, FeedEncoding *read);
/* The name of an encoding's number ("UTF-8", "windows-1251"). */
const char *EncodingName(int32_t encoding);
/* 1 when the zero-terminated text is well-formed UTF-8. */
int IsUTF8(const char *text);

/* [SECTION] Conversion into ISO 8859-1 (convert.cpp) */
/* Every title, text and feed name from a feed's tree (UTF-8): composed
 * (NFC), each character converted, cut to size - 1 bytes, zero-terminated. */
void FeedToISO(const char *utf8, char *dst, uint32_t size);
/* What the character of a numeric or named reference becomes: at most four
 * bytes into out, zero-terminated, and their number. nextlower: the
 * character after the reference is a lower-case letter. */
uint32_t CodeToISO(uint32_t code, int nextlower, char out[5]);

/* [SECTION] Cost check (precheck.cpp): one linear pass before Mini-XML.
 * A text is refused when one tag has more than FEEDMAXATTRS attributes or
 * the text would make more than FeedNodeLimit(length) nodes. */
#define FEEDMAXATTRS 64
#define FEEDMAXNODES 1024
#define FEEDBYTESPERNODE 8
uint32_t FeedNodeLimit(uint32_t length);
int CheckFeedCost(const char *text, uint32_t length, char *why, uint32_t whySize);
/* The same with the node limit of `allowed` bytes: a download's, whose
 * decoding may have made the text longer. */
int CheckFeedCostOf(const char *text, uint32_t length, uint32_t allowed, char *why,
                    uint32_t whySize);

/* [SECTION] Text cleaning (clean.cpp) */
void cleanXML(char *dst, const char *src);
int strReplace(char *str, const char *pattern, const char *replacement);
void stripTags(char *str);
void trim(char *str);
/* [SECTION] Fast paths of the cleaning (their twins: feeds/twins.h) */
/* The first occurrence of pattern (plen > 0) at or after from, or 0. */
char *FindText(char *from, const char *pattern, size_t plen);
/* The same for a pattern of two bytes or more, looked for by its second. */
char *FindTextBySecond(char *from, const char *pattern, size_t plen);
/* Copies src[j..] up to the next byte mark (or len) to dst at *wr, moves
 * *wr on; the position of that byte. */
size_t CopyRun(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr);
/* The first continuation byte of UTF-8 (0x80 to 0xBF) in text[from, len),
 * or len. */
size_t ContinuationWords(const char *text, size_t from, size_t len);

/* [SECTION] New-item detection (newitems.cpp) */
int isNew(const char *title, const char *text);
/* The sum of at most limit bytes of text, each read as signed, eight bytes
 * at a time. */
int32_t ByteSumWords(const char *text, int32_t limit);
/* Copies all of newslist into cmpnews (ShowTicker(0) does this). */
void CopyNewsSignatures(void);

#endif
