/*
 * twins.h - what only the tests, the benchmarks, the fuzz targets and the
 * user tools use of the application: the byte-wise twins of its fast
 * paths, and the hooks that tell how the last download went, list the
 * cleaning's rows, or put the application back to its start.
 *
 * A twin gives the same result as its fast path the plain way, a byte or a
 * character at a time. The fast paths are the product; the twins are kept
 * as their references: the tests compare each fast path with its twin,
 * and bench/run and bench/mips-twins measure it against it. The TAP never
 * calls a twin or a hook, and exports none. Of the product, only the files
 * that define one include this header.
 */
#ifndef NOVTI_FEEDS_TWINS_H
#define NOVTI_FEEDS_TWINS_H

#include <stddef.h>
#include <stdint.h>

#include "feeds/feeds.h"

/* The TAP does not export them. */
#define TWIN __attribute__((visibility("hidden")))
#define HOOK __attribute__((visibility("hidden")))

/* [SECTION] Twins of the toolkit's conversions (platform/strings.cpp) */
/* StrMkUTF8 and StrToISO byte by byte. */
TWIN void StrMkUTF8Plain(char *text);
TWIN void StrToISOPlain(const char *src, char *dst, uint32_t dstSize);

/* [SECTION] Twins of the feed code */
/* DecodeFeed without its runs of eight bytes at a time (encoding.cpp). */
TWIN uint32_t DecodeFeedPlain(char *text, uint32_t length, FeedEncoding *read);
/* FeedToISO without its runs of ASCII and ISO 8859-1 letters (convert.cpp). */
TWIN void FeedToISOPlain(const char *utf8, char *dst, uint32_t size);
/* FindText (and FindTextBySecond), CopyRun and ContinuationWords byte by
 * byte (clean.cpp). */
TWIN char *FindTextPlain(char *from, const char *pattern, size_t plen);
TWIN size_t CopyRunPlain(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr);
TWIN size_t ContinuationPlain(const char *text, size_t from, size_t len);
/* cleanXML with every replacement row run, also those that cannot change
 * the text: the reference of its row skipping (clean.cpp). */
TWIN void cleanXMLPlain(char *dst, const char *src);
/* ByteSumWords a byte at a time (newitems.cpp). */
TWIN int32_t ByteSumPlain(const char *text, int32_t limit);

/* [SECTION] The cleaning's rules (the tests and benchmarks) */
/* The pattern of every replacement row of the cleaning, in the order they
 * run, into patterns (at most size); their number (cleanrules.cpp). The
 * tests and benchmarks build their texts of row patterns from it. */
HOOK size_t CleanRowPatterns(const char **patterns, size_t size);
/* The row tables' skipping data back to empty, as at load; their next use
 * fills it again (cleanrules.cpp, for ResetState). */
HOOK void ResetRowTables(void);

/* [SECTION] How the last download and parse went (the feed check tools) */
/* How the last RSStoArray ended (DOWNLOAD_*, feeds.h), and the exit status
 * of its wget run (-1: not started, 128 + n: ended by signal n). */
HOOK int LastDownload(int32_t *status);
/* How the last ParseFeed ended (PARSE_*, feeds.h), and in which encoding it
 * read the text (an encoding's number, see EncodingName). */
HOOK int LastParse(int32_t *encoding);
/* The encoding the last text declared when its parse ended as
 * PARSE_ENCODING, as the declaration writes it; "" otherwise. */
HOOK const char *LastParseEncoding(void);
/* What the last ParseFeed read, as DecodeFeed said. */
HOOK void LastEncoding(FeedEncoding *read);

/* [SECTION] A fresh start (app/main.cpp) */
/* The whole application as a fresh load of the TAP finds it: the state
 * table, the options, the cleaning's row tables and the toolkit's record
 * of the current folder at their start values, the searches' hooks wired to the screens as TAP_Main
 * wires them. The tests, tools, benchmarks and fuzz targets call it
 * between runs. */
HOOK void ResetState(void);
/* The toolkit's record of the current folder back at the root, where the
 * firmware starts a TAP (platform/hdd.cpp). */
HOOK void HDD_ResetDir(void);

#endif
