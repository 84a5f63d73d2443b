/*
 * encoding.cpp - how the parser decides a feed's encoding: the XML
 * declaration says whether the text is ISO 8859-1; a text that Mini-XML
 * rejects and that is not valid UTF-8 is read once more as Windows-1252,
 * the encoding of most feeds that are neither.
 */
#include <string.h>

#include "feeds/feeds.h"

/* [SECTION] Static variables */

/* The characters Windows-1252 gives to 0x80 to 0x9F; 0 for its five
 * unassigned bytes, which are dropped. */
static const uint16_t cp1252high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

/* [SECTION] Global functions */

/* DeclaresISO8859 - 1 when the text's XML declaration names an ISO 8859
 * encoding ("-8859-" between "<?xml" and the first "?>"); the declaration
 * may follow a UTF-8 byte-order mark and white space. */
int DeclaresISO8859(const char *text) {
  if (strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') text++;
  if (strncmp(text, "<?xml", 5) != 0) return 0;
  const char *end = strstr(text, "?>");
  if (end == 0) return 0;
  for (const char *p = text + 5; p + 6 <= end; p++) {
    if (memcmp(p, "-8859-", 6) == 0) return 1;
  }
  return 0;
}

/* IsUTF8 - 1 when the text is well-formed UTF-8: no stray continuation
 * byte, no sequence cut short, no overlong form, no surrogate, nothing
 * above U+10FFFF. */
int IsUTF8(const char *text) {
  const unsigned char *p = (const unsigned char *)text;
  while (*p != 0) {
    unsigned char c = *p;
    if (c < 0x80) {
      p++;
      continue;
    }
    int more;
    uint32_t min;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, min = 0x80, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, min = 0x800, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, min = 0x10000, code = c & 0x07;
    } else {
      return 0;
    }
    /* The zero byte at the end is no continuation byte, so a sequence cut
     * short stops here without reading past the text. */
    for (int k = 1; k <= more; k++) {
      if ((p[k] & 0xC0) != 0x80) return 0;
      code = (code << 6) | (p[k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    p += more + 1;
  }
  return 1;
}

/* Win1252ToUTF8 - writes src, read as Windows-1252, into dst as UTF-8 and
 * returns the length written. dst holds at least 3 * strlen(src) + 1
 * bytes: no character takes more than three. */
uint32_t Win1252ToUTF8(const char *src, char *dst) {
  uint32_t out = 0;
  for (const unsigned char *p = (const unsigned char *)src; *p != 0; p++) {
    uint32_t code = *p;
    if (code >= 0x80 && code <= 0x9F) {
      code = cp1252high[code - 0x80];
      if (code == 0) continue;
    }
    if (code < 0x80) {
      dst[out++] = (char)code;
    } else if (code < 0x800) {
      dst[out++] = (char)(0xC0 | (code >> 6));
      dst[out++] = (char)(0x80 | (code & 0x3F));
    } else {
      dst[out++] = (char)(0xE0 | (code >> 12));
      dst[out++] = (char)(0x80 | ((code >> 6) & 0x3F));
      dst[out++] = (char)(0x80 | (code & 0x3F));
    }
  }
  dst[out] = 0;
  return out;
}
