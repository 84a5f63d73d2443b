/*
 * convert.cpp - the feed path's one conversion of a text into ISO 8859-1:
 * every title, text and feed name that the parser takes from a feed's tree
 * (UTF-8) goes through FeedToISO before it is cleaned and stored.
 */
#include "feeds/feeds.h"
#include "platform/tap.h"

/* [SECTION] Global functions */

/* FeedToISO - the UTF-8 text in ISO 8859-1 in dst of size bytes, cut to
 * size - 1 characters and zero-terminated. */
void FeedToISO(const char *utf8, char *dst, uint32_t size) {
  StrToISO(utf8, dst, size);
}
