/*
 * clean.cpp - text cleaning: cleanXML turns a title or text from a feed into
 * plain ISO 8859-1 with "\n " as the line-break marker, pass by pass over
 * its working text: line breaks, the tables of replacement rows (their
 * rules in cleanrules.cpp, their engine in rowskip.cpp), the tags, the
 * characters that cannot be drawn, the references (references.cpp) and the
 * blanks; strReplace, stripTags and trim are the string operations it is
 * built from, with the fast paths FindText, CopyRun and ContinuationWords
 * and their twins.
 *
 * cleanXML runs twice for every stored item, so it works in two fixed
 * buffers of its own and never touches the heap: every replacement it makes
 * is at most as long as its pattern, and strReplace then works in place.
 */
#include "feeds/clean.h"

#include <string.h>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"

/* [SECTION] Static variables */

/* The text being cleaned, and the copy a rewriting pass reads from. */
static char cleanwork[CLEANBUFSIZE];
static char cleancopy[CLEANBUFSIZE];

/* [SECTION] Static functions */

/* FindTextPlain - the first occurrence of pattern (plen > 0 characters)
 * at or after from, looked for byte by byte; 0 when there is none. */
char *FindTextPlain(char *from, const char *pattern, size_t plen) {
  for (char *p = from; *p != 0; p++) {
    size_t k = 0;
    /* The text's zero byte differs from every pattern byte. */
    while (k < plen && p[k] == pattern[k]) k++;
    if (k == plen) return p;
  }
  return 0;
}

/* FindText - the same as FindTextPlain, the runs without the pattern's
 * first byte skipped by strchr at the library's speed. Each position is
 * looked at once, past the first byte only for a few bytes, so a pass
 * stays linear (strstr may measure the whole rest of the text again on
 * every call). bench/run's "fast path: FindText" measures it against its
 * twin (bench/mips-twins on 32-bit MIPS too). */
char *FindText(char *from, const char *pattern, size_t plen) {
  for (char *p = strchr(from, pattern[0]); p != 0; p = strchr(p + 1, pattern[0])) {
    size_t k = 1;
    while (k < plen && p[k] == pattern[k]) k++;
    if (k == plen) return p;
  }
  return 0;
}

/* FindTextBySecond - the same as FindTextPlain for a pattern of two
 * bytes or more (plen > 1), the runs without the pattern's second byte
 * skipped by strchr: for a pattern whose second byte a text holds fewer
 * of than its first, as the line end after a tag's end that ParseFeed
 * takes out (a feed holds fewer line ends than ends of tags). */
char *FindTextBySecond(char *from, const char *pattern, size_t plen) {
  /* The second byte of a match lies at from + 1 or later. */
  if (from[0] == 0) return 0;
  for (char *p = strchr(from + 1, pattern[1]); p != 0; p = strchr(p + 1, pattern[1])) {
    char *start = p - 1;
    size_t k = 0;
    while (k < plen && start[k] == pattern[k]) k++;
    if (k == plen) return start;
  }
  return 0;
}

/* CopyRunPlain - copies src from position j up to the next byte `mark`
 * (or to len) to dst at *wr, byte by byte; returns the position of that
 * byte. */
size_t CopyRunPlain(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr) {
  while (j < len && src[j] != mark) dst[(*wr)++] = src[j++];
  return j;
}

/* CopyRun - the same as CopyRunPlain with memchr and memcpy. bench/run's
 * "fast path: CopyRun" measures it against its twin: faster on both texts
 * here; on 32-bit MIPS (bench/mips-twins) faster on the plain text, as most
 * feed texts are, and slower on the dense one. */
size_t CopyRun(const char *src, size_t j, size_t len, char mark, char *dst, size_t *wr) {
  const char *at = (const char *)memchr(src + j, mark, len - j);
  size_t run = at != 0 ? (size_t)(at - (src + j)) : len - j;
  memcpy(dst + *wr, src + j, run);
  *wr += run;
  return j + run;
}

/* CopyUpTo - CopyRun from cleancopy to cleanwork. The rewriting passes
 * change the text only at their mark byte, so the runs between go over
 * whole. */
static size_t CopyUpTo(size_t j, size_t len, char mark, size_t *wr) {
  return CopyRun(cleancopy, j, len, mark, cleanwork, wr);
}

/* Lower - the byte in lower case (ASCII letters only). */
static char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

/* IsBlank - blank, tab or carriage return: white space within a line. */
static int IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

/* TagAt - the length of the tag in the list at p, any case; 0 if none. */
static size_t TagAt(const char *p, const char *const *tags, size_t n) {
  /* Every tag starts "</" and is told apart by its next letter. */
  if (p[1] != '/') return 0;
  char third = Lower(p[2]);
  for (size_t t = 0; t < n; t++) {
    const char *tag = tags[t];
    if (tag[2] != third) continue;
    size_t k = 0;
    /* The text's zero byte matches no tag byte, so this stops at the end. */
    while (tag[k] != 0 && Lower(p[k]) == tag[k]) k++;
    if (tag[k] == 0) return k;
  }
  return 0;
}

/* TagEnd - the length of the tag at p up to its first ">" after `from`
 * characters, or 0 when no ">" follows: then it is no tag, and the
 * removal of tags takes the rest of the text with it. */
static size_t TagEnd(const char *p, size_t from) {
  const char *close = strchr(p + from, '>');
  return close != 0 ? (size_t)(close - p) + 1 : 0;
}

/* BrTag - the length of a line-break tag at p, any case: "<br>", or "<br"
 * followed by white space or "/" and whatever attributes up to its ">";
 * 0 if none. */
static size_t BrTag(const char *p) {
  if (Lower(p[1]) != 'b' || Lower(p[2]) != 'r') return 0;
  char c = p[3];
  if (c == '>') return 4;
  if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/') return 0;
  return TagEnd(p, 3);
}

/* BlockTag - the length of the opening tag of a block element at p, any
 * case, with or without attributes, self-closing or not; 0 if none. */
static size_t BlockTag(const char *p) {
  char name[MAXBLOCKNAME + 1];
  size_t n = 0;
  while (n <= MAXBLOCKNAME &&
         ((p[1 + n] >= 'a' && p[1 + n] <= 'z') || (p[1 + n] >= 'A' && p[1 + n] <= 'Z') ||
          (n > 0 && p[1 + n] >= '1' && p[1 + n] <= '6'))) {
    name[n] = Lower(p[1 + n]);
    n++;
  }
  if (n == 0 || n > MAXBLOCKNAME) return 0;
  char c = p[1 + n];
  if (c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' && c != '\n') return 0;
  for (const char *names = blocknames[n]; *names != 0; names += n) {
    if (memcmp(name, names, n) == 0) return TagEnd(p, 1 + n);
  }
  return 0;
}

/* LineState - what the removal of tags will make of the text before a
 * point: whether that point lies inside a tag, and whether visible text
 * (any byte but white space, tags not counted) stands before it on its
 * line. It is brought up to date only where a block tag asks, from where
 * it was last brought, so each byte is looked at once at most. */
typedef struct {
  const char *upto;
  int intag;
  int visible;
} LineState;

/* AdvanceLine - brings the state up to `to`, reading the text as the
 * removal of tags does: a "<" opens a tag, the first ">" closes it. */
static void AdvanceLine(LineState *state, const char *to) {
  const char *p = state->upto;
  while (p < to) {
    if (state->intag) {
      const char *close = (const char *)memchr(p, '>', (size_t)(to - p));
      if (close == 0) break;
      state->intag = 0;
      p = close + 1;
      continue;
    }
    const char *open = (const char *)memchr(p, '<', (size_t)(to - p));
    const char *end = open != 0 ? open : to;
    /* Only the text after the run's last line feed is on this line. */
    for (const char *lf = (const char *)memchr(p, '\n', (size_t)(end - p)); lf != 0;
         lf = (const char *)memchr(p, '\n', (size_t)(end - p))) {
      state->visible = 0;
      p = lf + 1;
    }
    for (; p < end && !state->visible; p++) state->visible = !IsBlank(*p);
    if (open == 0) break;
    state->intag = 1;
    p = open + 1;
  }
  state->upto = to;
}

/* BareLineFeeds - a line feed that does not follow a carriage return is a
 * blank: only CR LF and the break tags make the text's line breaks. */
static void BareLineFeeds(void) {
  for (char *p = strchr(cleanwork, '\n'); p != 0; p = strchr(p + 1, '\n')) {
    if (p == cleanwork || p[-1] != '\r') *p = ' ';
  }
}

/* KeepUpTo - an in-place pass keeps the text from *rd (a byte it did not
 * replace) up to the next `mark` or the end: moves it to *wr and steps both. */
static void KeepUpTo(char **rd, char **wr, char mark) {
  const char *next = strchr(*rd + 1, mark);
  size_t keep = next != 0 ? (size_t)(next - *rd) : strlen(*rd);
  memmove(*wr, *rd, keep);
  *wr += keep;
  *rd += keep;
}

/* VisibleBefore - whether visible text stands before wr on its line,
 * outside a tag. Blanks back to a line feed or the start mean none, inside
 * a tag or not, as after a closing tag's line break; only otherwise is the
 * state brought up to wr, the text written so far being what the removal
 * of tags will read. */
static int VisibleBefore(LineState *line, const char *wr) {
  const char *p = wr;
  while (p > cleanwork && IsBlank(p[-1])) p--;
  if (p == cleanwork || p[-1] == '\n') return 0;
  AdvanceLine(line, wr);
  return !line->intag && line->visible;
}

/* BreakTags - the line-break tag and the closing tags of blocks become
 * the line-break marker, the opening tag of a block too when visible text
 * stands before it on its line (so that a block right after another adds
 * no empty line), and the closing tag of a table cell a blank. */
static void BreakTags(void) {
  char *rd = strchr(cleanwork, '<');
  if (rd == 0) return;
  char *wr = rd;
  LineState line = {cleanwork, 0, 0};
  while (*rd != 0) {
    const char *replacement = 0;
    size_t n = 0;
    if (*rd == '<' && rd[1] == '/') {
      if ((n = TagAt(rd, breaktags, breaktagcount)) > 0) {
        replacement = "\n ";
      } else if ((n = TagAt(rd, celltags, celltagcount)) > 0) {
        replacement = " ";
      }
    } else if (*rd == '<') {
      if ((n = BrTag(rd)) > 0) {
        replacement = "\n ";
      } else if ((n = BlockTag(rd)) > 0 && VisibleBefore(&line, wr)) {
        replacement = "\n ";
      }
    }
    if (replacement != 0) {
      size_t r = strlen(replacement);
      memcpy(wr, replacement, r);
      wr += r;
      rd += n;
      continue;
    }
    KeepUpTo(&rd, &wr, '<'); /* up to the next "<" the text stays */
  }
  *wr = 0;
}

/* TypographicChars - the UTF-8 typographic characters of typochars become
 * their ASCII (or ISO 8859-1) stand-ins; none is longer than its bytes. */
static void TypographicChars(void) {
  char *rd = strchr(cleanwork, '\xE2');
  if (rd == 0) return;
  char *wr = rd;
  while (*rd != 0) {
    const char *text = 0;
    if (*rd == '\xE2') {
      /* A match needs both following bytes, so the zero byte stops it. */
      for (size_t i = 0; i < typocharcount && text == 0; i++) {
        const char *u = typochars[i].utf8;
        if (rd[1] == u[1] && rd[2] == u[2]) text = typochars[i].text;
      }
    }
    if (text != 0) {
      size_t n = strlen(text);
      memmove(wr, text, n);
      wr += n;
      rd += 3;
      continue;
    }
    KeepUpTo(&rd, &wr, '\xE2');
  }
  *wr = 0;
}

/* Utf8Leftover - the length of the three- or four-byte UTF-8 sequence at
 * p (its continuation bytes all 0x80 to 0xBF); 0 when there is none. */
static size_t Utf8Leftover(const unsigned char *p) {
  size_t n = *p >= 0xE0 && *p <= 0xEF ? 3 : *p >= 0xF0 && *p <= 0xF4 ? 4 : 0;
  /* The zero byte fails the range test, so this stops at the end. */
  for (size_t k = 1; k < n; k++) {
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  }
  return n;
}

/* ContinuationPlain - the position of the first continuation byte (0x80
 * to 0xBF) of text at or after from, or len; byte by byte. */
size_t ContinuationPlain(const char *text, size_t from, size_t len) {
  while (from < len && ((unsigned char)text[from] & 0xC0) != 0x80) from++;
  return from;
}

/* ContinuationWords - the same as ContinuationPlain, eight bytes at a
 * time: a continuation byte has its top bit set and the next one clear
 * (bench/run's "fast path: ContinuationWords" measures it against its
 * twin, bench/mips-twins on 32-bit MIPS too). */
size_t ContinuationWords(const char *text, size_t from, size_t len) {
  while (from + 8 <= len) {
    uint64_t word;
    memcpy(&word, text + from, 8);
    /* Bit 7 of each byte after the shift is bit 6 of the same byte. */
    if ((word & ~(word << 1) & 0x8080808080808080ull) != 0) break;
    from += 8;
  }
  return ContinuationPlain(text, from, len);
}

/* RemoveUtf8Leftovers - the UTF-8 sequences that are still in the text
 * (emoji, other scripts, the byte-order mark) cannot be drawn and go. A
 * sequence's second byte is a continuation byte (0x80 to 0xBF), rare in
 * ISO 8859-1 text where the letters are 0xC0 and above: the pass looks
 * only at those, tests the byte before, and moves the text only from the
 * first sequence on, in runs. */
static void RemoveUtf8Leftovers(void) {
  size_t len = strlen(cleanwork);
  unsigned char *text = (unsigned char *)cleanwork;
  size_t rd = 0, wr = 0;
  for (size_t c = ContinuationWords(cleanwork, 1, len); c < len;
       c = ContinuationWords(cleanwork, c + 1, len)) {
    size_t n = Utf8Leftover(text + c - 1);
    if (n == 0) continue;
    size_t run = c - 1 - rd;
    if (wr != rd) memmove(text + wr, text + rd, run);
    wr += run;
    rd = c - 1 + n;
    c = rd; /* the next lead is at rd or later, its second byte after it */
  }
  if (wr != rd) memmove(text + wr, text + rd, len - rd);
  text[wr + len - rd] = 0;
}

/* NormaliseBlanks - line by line: no blank at the end of a line, exactly
 * the marker's blank at the start of a line after a line feed, one blank
 * for a run of them inside a line, and at most one empty line between two
 * lines. Nothing is added, so the text never grows. The line feeds and
 * the pairs of blanks are found with the C library's scans, and the text
 * between them moves as a whole run (or stays where it is). */
static void NormaliseBlanks(void) {
  char *rd = cleanwork;
  char *wr = cleanwork;
  char *linestart = cleanwork; /* where the current line's text begins */
  int emptylines = 0;          /* empty lines written just before it */
  char *pair = strstr(rd, "  ");
  for (;;) {
    char *lf = strchr(rd, '\n');
    char *end = lf != 0 ? lf : rd + strlen(rd);
    /* The line's text: a blank at its start goes (the marker's is
     * written), a run of blanks inside it is one. */
    while (*rd == ' ' && wr == linestart) rd++;
    while (rd < end) {
      if (pair != 0 && pair < rd) pair = strstr(rd, "  ");
      char *stop = pair != 0 && pair < end ? pair : end;
      size_t n = (size_t)(stop - rd);
      if (wr != rd) memmove(wr, rd, n);
      wr += n;
      rd = stop;
      if (rd < end) {
        *wr++ = ' ';
        while (*rd == ' ') rd++;
      }
    }
    /* No blank at the end of a line or of the text. */
    while (wr > linestart && wr[-1] == ' ') wr--;
    if (lf == 0) break;
    int blank = lf[1] == ' ';
    rd = lf + 1;
    while (*rd == ' ') rd++;
    if (wr == linestart && wr != cleanwork) {
      /* The line that ends here is empty: keep only the first of a row. */
      if (++emptylines > 1) continue;
    } else {
      emptylines = 0;
    }
    *wr++ = '\n';
    if (blank) *wr++ = ' ';
    linestart = wr;
  }
  *wr = 0;
}

/* Find - FindTextBySecond when bysecond, else FindText. */
static inline char *Find(int bysecond, char *from, const char *pattern, size_t plen) {
  return bysecond ? FindTextBySecond(from, pattern, plen) : FindText(from, pattern, plen);
}

/* ReplaceAll - strReplace of a pattern of plen > 0 bytes over a text that
 * is not empty, its occurrences found by FindTextBySecond when bysecond,
 * else by FindText. Built once for each. */
__attribute__((always_inline)) static inline int ReplaceAll(char *str, const char *pattern,
                                                            size_t plen, const char *replacement,
                                                            int bysecond) {
  size_t rlen = strlen(replacement);
  char *hit = Find(bysecond, str, pattern, plen);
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
      hit = Find(bysecond, rd, pattern, plen);
    }
    memmove(wr, rd, strlen(rd) + 1);
    return 1;
  }

  size_t occurrences = 0;
  for (char *p = hit; p != 0; p = Find(bysecond, p + plen, pattern, plen)) occurrences++;
  size_t len = strlen(str);
  char *grown = (char *)TAP_MemAlloc((uint32_t)(len + occurrences * (rlen - plen) + 1));
  if (grown == 0) return 0; /* the text stays as it was */
  char *wr = grown;
  char *rd = str;
  for (char *p = hit; p != 0; p = Find(bysecond, rd, pattern, plen)) {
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

/* [SECTION] Global functions */

/* strReplace - replaces every occurrence of pattern in str, left to right. */
int strReplace(char *str, const char *pattern, const char *replacement) {
  if (str == 0 || pattern == 0 || replacement == 0 || str[0] == 0 || pattern[0] == 0) return 0;
  size_t plen = strlen(pattern);
  /* A printable byte before a control byte: the control byte is the one
   * looked for, a text holding fewer of them. */
  if (plen > 1 && (unsigned char)pattern[0] >= 0x20 && (unsigned char)pattern[1] < 0x20) {
    return ReplaceAll(str, pattern, plen, replacement, 1);
  }
  return ReplaceAll(str, pattern, plen, replacement, 0);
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

/* CleanText - cleanXML, its replacement rows run with the engine's
 * skipping or without (ApplyTable). */
static void CleanText(char *dst, const char *src, int skipping) {
  size_t len = strlen(src);
  if (len >= CLEANBUFSIZE) len = CLEANBUFSIZE - 1;

  /* The parser hands a CDATA section on as "![CDATA[" + content + "]]":
   * a text that begins so loses those 8 characters, and its last 2 when
   * they are "]]". "[CDATA[" anywhere else is text. */
  size_t from = 0;
  if (strncmp(src, "![CDATA[", 8) == 0) {
    from = 8;
    if (len >= 10 && src[len - 2] == ']' && src[len - 1] == ']') len -= 2;
  }
  memcpy(cleanwork, src + from, len - from);
  cleanwork[len - from] = 0;

  BareLineFeeds();
  ApplyTable(&breaktable, cleanwork, skipping);
  BreakTags();
  ApplyTable(&referencetable, cleanwork, skipping);
  TypographicChars();
  stripTags(cleanwork);
  ApplyTable(&aftertable, cleanwork, skipping);

  /* The dagger followed by a no-break space becomes "+". */
  len = strlen(cleanwork);
  memcpy(cleancopy, cleanwork, len + 1);
  size_t wr = 0;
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
  RemoveUtf8Leftovers();

  /* References are decoded once no byte is removed any more, so that a
   * removed character can never join the pieces of one around it. */
  DecodeReferences(cleanwork, cleancopy);
  NormaliseBlanks();
  trim(cleanwork);
  strcpy(dst, cleanwork);
}

/* cleanXML - writes the cleaned copy of src into dst. */
void cleanXML(char *dst, const char *src) {
  CleanText(dst, src, 1);
}

/* cleanXMLPlain - the same as cleanXML, every replacement row run over the
 * whole text: the reference of cleanXML's row skipping for the tests, the
 * fuzz target clean and bench/run's "fast path: cleanXML's row skipping"
 * figures (bench/mips-twins on 32-bit MIPS too). */
void cleanXMLPlain(char *dst, const char *src) {
  CleanText(dst, src, 0);
}
