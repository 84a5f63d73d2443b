/*
 * twins.h - the byte-wise twins of the fast paths of the decoding
 * (encoding.cpp) and the conversion into ISO 8859-1 (convert.cpp): the same
 * results a byte at a time, which the tests take as the reference and
 * bench/run measures the fast paths against. The TAP itself never calls
 * them.
 */
#ifndef NOVTI_FEEDS_TWINS_H
#define NOVTI_FEEDS_TWINS_H

#include <stdint.h>

#include "feeds/feeds.h"

/* The TAP does not export them. */
#define TWIN __attribute__((visibility("hidden")))

/* DecodeFeed without its runs of eight bytes at a time. */
TWIN uint32_t DecodeFeedPlain(char *text, uint32_t length, FeedEncoding *read);
/* FeedToISO without its runs of ASCII and ISO 8859-1 letters. */
TWIN void FeedToISOPlain(const char *utf8, char *dst, uint32_t size);

#endif
