/*
 * feeds.h - feed acquisition: the feed list, the download cycle, the RSS
 * parser, text cleaning and new-item detection. The stores (Feed, feedlist,
 * newslist, cmpnews) are in the state table (app/state.h).
 */
#ifndef NOVTI_FEEDS_FEEDS_H
#define NOVTI_FEEDS_FEEDS_H

#include <stddef.h>
#include <stdint.h>

#define FEEDLISTFILE "feed.lst"
/* The feed SaveList writes when the list is empty: a news service's ticker
 * feed, "http://" + host + "/newsticker.rdf". */
#define DEFAULTFEED "http://news.example.com/newsticker.rdf"

/* [SECTION] Feed list (feedlist.cpp) */
int LoadList(void);
void SaveList(void);

/* [SECTION] Download cycle (download.cpp) */
void ReceiveRSS(int mode);
int RSStoArray(char *url, int feedIndex, int storeIndex, int mode);
void stripfilename(char *url, char *folder, char *file, char *query);
/* How the last RSStoArray ended (for the feed check tool), and the exit
 * status of its wget run (-1: not started, 128 + n: ended by signal n). */
#define DOWNLOAD_NONE 0
#define DOWNLOAD_PARSED 1     /* result 1 */
#define DOWNLOAD_FAILED 2     /* wget failed, or the address is unusable */
#define DOWNLOAD_UNREADABLE 3 /* the downloaded file could not be read */
#define DOWNLOAD_TOOLARGE 4   /* the download was larger than 4 MiB */
#define DOWNLOAD_UNUSABLE 5   /* the text is not a usable feed */
#define DOWNLOAD_ADDRESS 6    /* the address cannot be fetched: no "/", a part too long */
int LastDownload(int32_t *status);

/* [SECTION] Parser (parser.cpp, atom.cpp): the parse half of RSStoArray,
 * for RSS 2.0, RSS 1.0 / RDF and Atom 1.0. `text` is
 * zero-terminated in a buffer from TAP_MemAlloc of at least 2 * length + 2
 * bytes; the function frees it. 1 when parsed, 0 when not usable. */
int ParseFeed(char *text, const char *url, int mode);
/* A buffer from TAP_MemAlloc as ParseFeed takes it: room for `length`
 * bytes of a download, their conversion to UTF-8 and the parser's end bytes
 * (2 * length + 2). The `length` bytes at `bytes` are copied in (none when
 * `bytes` is 0) and a zero follows them; 0 when there is no memory. */
char *FeedBuffer(const char *bytes, uint32_t length);
/* The name of the parser's own top node, under which every document is
 * read. The library reads a close tag's name up to a blank, so no text can
 * close a node whose name holds one (and leave the rest of its nodes
 * without a parent, never freed). Mini-XML's complaints name it. */
#define FEEDTOPNAME "novti top"
/* How the last ParseFeed ended (for the feed check tool), and in which
 * encoding it read the text. */
#define PARSE_NONE 0
#define PARSE_RSS 1       /* parsed: RSS 2.0 or an older RSS */
#define PARSE_RDF 2       /* parsed: RSS 1.0 / RDF */
#define PARSE_ATOM 3      /* parsed: Atom 1.0 */
#define PARSE_NOTAFEED 4  /* not RSS, RDF or Atom */
#define PARSE_BADXML 5    /* not well-formed XML */
#define PARSE_NOMEMORY 6  /* no memory, or no room for the end bytes */
#define PARSE_TOOCOSTLY 7 /* refused by the cost check before Mini-XML */
#define PARSE_ENCODING 8  /* declares an encoding that is not read (LastParseEncoding) */
#define TEXT_UTF8 0
#define TEXT_ISO8859 1 /* converted from ISO 8859-1, as declared */
#define TEXT_CP1252 2  /* not UTF-8: read as Windows-1252 */
int LastParse(int32_t *encoding);
/* The encoding the last text declared when its parse ended as
 * PARSE_ENCODING, as the declaration names it; "" otherwise. */
const char *LastParseEncoding(void);

/* [SECTION] Conversion into ISO 8859-1 (convert.cpp): every title, text
 * and feed name from a feed's tree, cut to size - 1 characters. */
void FeedToISO(const char *utf8, char *dst, uint32_t size);

/* [SECTION] Encodings (encoding.cpp) */
int DeclaresISO8859(const char *text);
int IsUTF8(const char *text);
uint32_t Win1252ToUTF8(const char *src, char *dst);

/* [SECTION] Cost check (precheck.cpp): one linear pass before Mini-XML.
 * A text is refused when one tag has more than FEEDMAXATTRS attributes or
 * the text would make more than FeedNodeLimit(length) nodes. */
#define FEEDMAXATTRS 64
#define FEEDMAXNODES 1024
#define FEEDBYTESPERNODE 8
uint32_t FeedNodeLimit(uint32_t length);
int CheckFeedCost(const char *text, uint32_t length, char *why, uint32_t whySize);

/* [SECTION] Text cleaning (clean.cpp) */
void cleanXML(char *dst, const char *src);
int strReplace(char *str, const char *pattern, const char *replacement);
void stripTags(char *str);
void trim(char *str);
/* [SECTION] Fast paths of the cleaning and their byte-wise twins, which
 * the tests take as the reference and bench/run measures against them. */
/* The first occurrence of pattern (plen > 0) at or after from, or 0. */
char *FindText(char *from, const char *pattern, size_t plen);
char *FindTextPlain(char *from, const char *pattern, size_t plen);
/* Copies src[j..] up to the next byte mark (or len) to dst at *wr, moves
 * *wr on; the position of that byte. */
size_t CopyRun(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr);
size_t CopyRunPlain(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr);
/* The first continuation byte of UTF-8 (0x80 to 0xBF) in text[from, len),
 * or len. */
size_t ContinuationWords(const char *text, size_t from, size_t len);
size_t ContinuationPlain(const char *text, size_t from, size_t len);
/* cleanXML with every replacement row run, also those that cannot change
 * the text: the reference of cleanXML's skipping. */
void cleanXMLPlain(char *dst, const char *src);

/* [SECTION] New-item detection (newitems.cpp) */
int isNew(const char *title, const char *text);
/* The sum of at most limit bytes of text, each read as signed: eight bytes
 * at a time, and its byte-wise twin (the tests' reference). */
int32_t ByteSumWords(const char *text, int32_t limit);
int32_t ByteSumPlain(const char *text, int32_t limit);
/* Copies all of newslist into cmpnews (ShowTicker(0) does this). */
void CopyNewsSignatures(void);

#endif
