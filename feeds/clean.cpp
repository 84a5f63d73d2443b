/*
 * clean.cpp - text cleaning: cleanXML turns a title or text from a feed into
 * plain ISO 8859-1 with "\n " as the line-break marker; strReplace,
 * stripTags and trim are the string operations it is built from.
 *
 * cleanXML runs twice for every stored item, so it works in two fixed
 * buffers of its own and never touches the heap: every replacement it makes
 * is at most as long as its pattern, and strReplace then works in place.
 */
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"
#include "platform/tap.h"

/* [SECTION] Static variables */

#define CLEANBUFSIZE 65536

/* The text being cleaned, and the copy a rewriting pass reads from. */
static char cleanwork[CLEANBUFSIZE];
static char cleancopy[CLEANBUFSIZE];

/* The replacements before the tags are removed, in this order. */
static const char *const beforetags[][2] = {
    {"\r\n", "\n "},        {"<br>", "\n "},        {"<br />", "\n "},
    {"&quot;", "\""},       {"&#34;", "\""},        {"&#8220;", "\""},
    {"&#8221;", "\""},      {"\xE2\x80\x9E", "\""}, /* low double quotation mark */
    {"\xE2\x80\x9C", "\""},                         /* left double quotation mark */
    {"\xE2\x80\x93", "-"},                          /* en dash */
    {"&nbsp;", " "},        {"&#38;", "&"},         {"&#8230;", "..."},
    {"&#8211;", "-"},       {"&#8217;", "'"},       {"&amp;", "&"},
};

/* The replacements after the tags are removed: escaped angle brackets only
 * now, so that an escaped tag stays visible as text. */
static const char *const aftertags[][2] = {
    {"&gt;", ">"},
    {"&lt;", "<"},
    {"\t", ""},
    {"\n \n ", "\n "},
};

/* [SECTION] Static functions */

/* FindText - the first occurrence of pattern (plen > 0 characters) at or
 * after from. Each position is looked at once, past the first character
 * only for a few bytes, so a pass over a long text stays linear (strstr
 * may measure the whole rest of the text again on every call); strchr
 * skips the runs without the first character at the library's speed. */
static char *FindText(char *from, const char *pattern, size_t plen) {
  for (char *p = strchr(from, pattern[0]); p != 0; p = strchr(p + 1, pattern[0])) {
    /* The text's zero byte differs from every pattern byte, so the
     * comparison stops at the end of the text. */
    size_t k = 1;
    while (k < plen && p[k] == pattern[k]) k++;
    if (k == plen) return p;
  }
  return 0;
}

/* CopyUpTo - copies cleancopy from position j up to the next byte `mark`
 * (or to len) to cleanwork at *wr; returns the position of that byte. The
 * rewriting passes change the text only at their mark byte, so the runs
 * between go over whole. */
static size_t CopyUpTo(size_t j, size_t len, char mark, size_t *wr) {
  const char *at = (const char *)memchr(cleancopy + j, mark, len - j);
  size_t run = at != 0 ? (size_t)(at - (cleancopy + j)) : len - j;
  memcpy(cleanwork + *wr, cleancopy + j, run);
  *wr += run;
  return j + run;
}

/* [SECTION] Global functions */

/* strReplace - replaces every occurrence of pattern in str, left to right. */
int strReplace(char *str, const char *pattern, const char *replacement) {
  if (str == 0 || pattern == 0 || replacement == 0 || str[0] == 0 || pattern[0] == 0) return 0;
  size_t plen = strlen(pattern);
  size_t rlen = strlen(replacement);
  char *hit = FindText(str, pattern, plen);
  if (hit == 0) return 0;

  if (plen >= rlen) {
    /* One pass with a read and a write position: the text between two
     * occurrences moves left once, so the cost stays linear in the text. */
    char *rd = str;
    char *wr = str;
    while (hit != 0) {
      size_t keep = (size_t)(hit - rd);
      if (wr != rd) memmove(wr, rd, keep);
      wr += keep;
      memcpy(wr, replacement, rlen);
      wr += rlen;
      rd = hit + plen;
      hit = FindText(rd, pattern, plen);
    }
    memmove(wr, rd, strlen(rd) + 1);
    return 1;
  }

  size_t occurrences = 0;
  for (char *p = hit; p != 0; p = FindText(p + plen, pattern, plen)) occurrences++;
  size_t len = strlen(str);
  char *grown = (char *)TAP_MemAlloc((uint32_t)(len + occurrences * (rlen - plen) + 1));
  if (grown == 0) return 0; /* the text stays as it was */
  char *wr = grown;
  char *rd = str;
  for (char *p = hit; p != 0; p = FindText(rd, pattern, plen)) {
    memcpy(wr, rd, (size_t)(p - rd));
    wr += p - rd;
    memcpy(wr, replacement, rlen);
    wr += rlen;
    rd = p + plen;
  }
  strcpy(wr, rd);
  strcpy(str, grown);
  TAP_MemFree(grown);
  return 1;
}

/* stripTags - drops everything from each "<" up to and including the next ">". */
void stripTags(char *str) {
  if (str == 0) return;
  char *wr = str;
  const char *rd = str;
  for (;;) {
    /* Outside a tag every character stays, a ">" included. */
    const char *open = strchr(rd, '<');
    size_t keep = open != 0 ? (size_t)(open - rd) : strlen(rd);
    if (wr != rd) memmove(wr, rd, keep);
    wr += keep;
    if (open == 0) break;
    /* The first ">" after the "<" ends the tag; without one, the rest goes. */
    const char *close = strchr(open + 1, '>');
    if (close == 0) break;
    rd = close + 1;
  }
  *wr = 0;
}

/* trim - removes line feeds, carriage returns and blanks at both ends. */
void trim(char *str) {
  if (str == 0) return;
  size_t start = 0;
  while (str[start] == '\n' || str[start] == '\r' || str[start] == ' ') start++;
  size_t end = strlen(str + start) + start;
  while (end > start && (str[end - 1] == '\n' || str[end - 1] == '\r' || str[end - 1] == ' ')) {
    end--;
  }
  memmove(str, str + start, end - start);
  str[end - start] = 0;
}

/* cleanXML - writes the cleaned copy of src into dst. */
void cleanXML(char *dst, const char *src) {
  size_t len = strlen(src);
  if (len >= CLEANBUFSIZE) len = CLEANBUFSIZE - 1;

  /* The parser hands a CDATA section on as "![CDATA[" + content + "]]":
   * drop those first 8 and last 2 characters. A shorter text holds no
   * content inside a whole wrapper and becomes empty. */
  if (strstr(src, "[CDATA[") != 0) {
    len = len < 10 ? 0 : len - 10;
    memcpy(cleanwork, src + (len > 0 ? 8 : 0), len);
  } else {
    memcpy(cleanwork, src, len);
  }
  cleanwork[len] = 0;

  for (size_t i = 0; i < sizeof beforetags / sizeof beforetags[0]; i++) {
    strReplace(cleanwork, beforetags[i][0], beforetags[i][1]);
  }
  stripTags(cleanwork);
  for (size_t i = 0; i < sizeof aftertags / sizeof aftertags[0]; i++) {
    strReplace(cleanwork, aftertags[i][0], aftertags[i][1]);
  }

  /* Numeric references of exactly three characters between "&#" and ";",
   * read as decimal. One that gives no character of ISO 8859-1 (no digit,
   * 0, above 255) is dropped rather than written as a byte that would end
   * the text or stand for another character. */
  len = strlen(cleanwork);
  memcpy(cleancopy, cleanwork, len + 1);
  size_t wr = 0;
  for (size_t j = 0; j < len;) {
    j = CopyUpTo(j, len, '&', &wr);
    if (j >= len) break;
    if (j + 5 < len && cleancopy[j + 1] == '#' && cleancopy[j + 5] == ';') {
      int value = 0;
      for (size_t k = j + 2; k <= j + 4 && cleancopy[k] >= '0' && cleancopy[k] <= '9'; k++) {
        value = value * 10 + (cleancopy[k] - '0');
      }
      if (value >= 1 && value <= 255) cleanwork[wr++] = (char)value;
      j += 6;
    } else {
      cleanwork[wr++] = cleancopy[j++];
    }
  }
  cleanwork[wr] = 0;

  /* The dagger followed by a no-break space becomes "+". */
  len = wr;
  memcpy(cleancopy, cleanwork, len + 1);
  wr = 0;
  for (size_t j = 0; j < len;) {
    j = CopyUpTo(j, len, '\xE2', &wr);
    if (j >= len) break;
    if (j + 4 <= len && memcmp(cleancopy + j, "\xE2\x80\xA0\xA0", 4) == 0) {
      cleanwork[wr++] = '+';
      j += 4;
    } else {
      cleanwork[wr++] = cleancopy[j++];
    }
  }
  cleanwork[wr] = 0;

  /* The other three-byte sequences of U+2000 to U+2FFF go; the zero byte at
   * the end fails the range test, so the test never reads past the text. */
  len = wr;
  memcpy(cleancopy, cleanwork, len + 1);
  wr = 0;
  for (size_t j = 0; j < len;) {
    j = CopyUpTo(j, len, '\xE2', &wr);
    if (j >= len) break;
    unsigned char b1 = (unsigned char)cleancopy[j + 1];
    unsigned char b2 = b1 != 0 ? (unsigned char)cleancopy[j + 2] : 0;
    if (b1 >= 0x80 && b1 <= 0xE1 && b2 >= 0x80 && b2 <= 0xE1) {
      j += 3;
    } else {
      cleanwork[wr++] = cleancopy[j++];
    }
  }
  cleanwork[wr] = 0;

  trim(cleanwork);
  strcpy(dst, cleanwork);
}
