/*
 * rowskip.cpp - the engine of the cleaning's replacement rows: a table of
 * rows runs in order over a text, each row replacing every occurrence of
 * its pattern (strReplace), and the rows that cannot replace anything are
 * left out. One walk over the text finds the rows whose pattern occurs;
 * a row that an earlier row's replacement can complete runs once that one
 * has replaced something. The tables are the rules' (cleanrules.cpp).
 */
#include <string.h>

#include "feeds/clean.h"
#include "feeds/feeds.h"

/* [SECTION] Static functions */

/* ApplyRowsPlain - one strReplace call for each row, in order, over the
 * text. */
static void ApplyRowsPlain(const char *const rows[][2], size_t n, char *text) {
  for (size_t i = 0; i < n; i++) strReplace(text, rows[i][0], rows[i][1]);
}

/* RowsMadeBy - the rows after row i whose pattern a replacement of row i
 * can give a new occurrence of: those that hold a byte of the replacement,
 * and with an empty replacement (the pieces around it then touch) every
 * later row. Bit j for row j. */
static uint32_t RowsMadeBy(const char *const rows[][2], size_t n, size_t i) {
  uint32_t made = 0;
  for (size_t j = i + 1; j < n; j++) {
    int shares = rows[i][1][0] == 0;
    for (const char *b = rows[j][0]; *b != 0 && !shares; b++) shares = strchr(rows[i][1], *b) != 0;
    if (shares) made |= 1u << j;
  }
  return made;
}

/* RowsTogether - the rows that can run in one walk with any others of
 * theirs that share their first byte: their replacements make no row
 * (so running them one after the other adds none), their first byte
 * stands nowhere else in their pattern (so no two occurrences overlap)
 * and no pattern of that byte begins another. Bit i for row i. */
static uint32_t RowsTogether(const char *const rows[][2], size_t n, uint32_t made[]) {
  uint32_t together = 0;
  for (size_t i = 0; i < n; i++) {
    const char *pattern = rows[i][0];
    int alone = made[i] == 0 && strchr(pattern + 1, pattern[0]) == 0;
    for (size_t j = 0; j < n && alone; j++) {
      const char *other = rows[j][0];
      if (j == i || other[0] != pattern[0]) continue;
      size_t a = strlen(pattern), b = strlen(other);
      alone = strncmp(pattern, other, a < b ? a : b) != 0;
    }
    if (alone) together |= 1u << i;
  }
  return together;
}

/* PrepareTable - fills what the skipping needs of the table. */
static void PrepareTable(RowTable *table) {
  const char *const(*rows)[2] = table->rows;
  RowSkips *skips = &table->skips;
  for (size_t i = 0; i < table->n; i++) {
    const char *pattern = rows[i][0];
    size_t f = 0;
    while (f < skips->firsts && skips->first[f] != pattern[0]) f++;
    if (f == skips->firsts) skips->first[skips->firsts++] = pattern[0];
    skips->ofbyte[f] |= 1u << i;
    if (pattern[1] == 0) skips->single[f] |= 1u << i;
    skips->made[i] = RowsMadeBy(rows, table->n, i);
  }
  skips->together = RowsTogether(rows, table->n, skips->made);
  skips->ready = 1;
}

/* RowsOccurring - the rows whose pattern occurs in the text now, bit i
 * for row i. One walk for each distinct first byte of the patterns, from
 * one of its positions to the next; at each, only the rows of that byte
 * whose second byte stands next are compared, and the walk ends once
 * every row of the byte is found. */
static uint32_t RowsOccurring(const RowTable *table, const char *text) {
  /* The rows of the walk's first byte by their second byte, emptied
   * again after each walk. */
  static uint32_t bysecond[256];
  const char *const(*rows)[2] = table->rows;
  const RowSkips *skips = &table->skips;
  uint32_t found = 0;
  for (size_t f = 0; f < skips->firsts; f++) {
    uint32_t ofbyte = skips->ofbyte[f], single = skips->single[f];
    for (uint32_t m = ofbyte & ~single; m != 0; m &= m - 1) {
      bysecond[(unsigned char)rows[__builtin_ctz(m)][0][1]] |= m & -m;
    }
    for (const char *p = strchr(text, skips->first[f]); p != 0 && (found & ofbyte) != ofbyte;
         p = strchr(p + 1, skips->first[f])) {
      uint32_t candidates = (bysecond[(unsigned char)p[1]] | single) & ~found;
      for (; candidates != 0; candidates &= candidates - 1) {
        size_t j = (size_t)__builtin_ctz(candidates);
        const char *pattern = rows[j][0];
        size_t k = 1;
        /* The text's zero byte differs from every pattern byte. */
        while (pattern[k] != 0 && p[k] == pattern[k]) k++;
        if (pattern[k] == 0) found |= 1u << j;
      }
    }
    for (uint32_t m = ofbyte & ~single; m != 0; m &= m - 1) {
      bysecond[(unsigned char)rows[__builtin_ctz(m)][0][1]] = 0;
    }
  }
  return found;
}

/* ApplyTogether - the rows of run, all of first byte c and all of
 * RowsTogether, in one walk from one c to the next: their occurrences do
 * not overlap and no replacement makes one, so this gives what they give
 * one after the other. Each replacement is at most as long as its
 * pattern, so the text is written in place behind where it is read. */
static void ApplyTogether(const RowTable *table, uint32_t run, char c, char *text) {
  const char *const(*rows)[2] = table->rows;
  char *rd = strchr(text, c);
  char *wr = rd;
  while (rd != 0) {
    size_t step = 1;
    for (uint32_t m = run; m != 0; m &= m - 1) {
      size_t j = (size_t)__builtin_ctz(m);
      const char *pattern = rows[j][0];
      size_t k = 1;
      /* The text's zero byte differs from every pattern byte. */
      while (pattern[k] != 0 && rd[k] == pattern[k]) k++;
      if (pattern[k] != 0) continue;
      size_t r = strlen(rows[j][1]);
      memcpy(wr, rows[j][1], r);
      wr += r;
      rd += k;
      step = 0;
      break;
    }
    if (step != 0) *wr++ = *rd++;
    /* Up to the next c the text stays. */
    char *next = strchr(rd, c);
    size_t keep = next != 0 ? (size_t)(next - rd) : strlen(rd);
    if (wr != rd) memmove(wr, rd, keep);
    wr += keep;
    rd = next;
  }
  if (wr != 0) *wr = 0;
}

/* ApplyRows - the same as ApplyRowsPlain, without the calls that cannot
 * replace anything. A row runs when its pattern occurred in the text
 * before the first row, or when an earlier row that can make an
 * occurrence of it (RowsMadeBy) replaced something. That is exact: after
 * non-empty replacements the text is pieces of the text as it was, each
 * two apart held by a replacement between them, so an occurrence without
 * a byte of a replacement lies inside one piece and was in the text
 * before. */
static void ApplyRows(RowTable *table, char *text) {
  if (!table->skips.ready) PrepareTable(table);
  uint32_t run = RowsOccurring(table, text);
  /* Two or more rows of one first byte that can go together: one walk. */
  if ((run & (run - 1)) != 0 && (run & ~table->skips.together) == 0) {
    for (size_t f = 0; f < table->skips.firsts; f++) {
      if ((run & ~table->skips.ofbyte[f]) != 0) continue;
      ApplyTogether(table, run, table->skips.first[f], text);
      return;
    }
  }
  for (size_t i = 0; i < table->n; i++) {
    if (((run >> i) & 1u) && strReplace(text, table->rows[i][0], table->rows[i][1])) {
      run |= table->skips.made[i];
    }
  }
}

/* [SECTION] Global functions */

/* ApplyTable - one table's rows over the text, with or without the
 * skipping. */
void ApplyTable(RowTable *table, char *text, int skipping) {
  if (skipping) {
    ApplyRows(table, text);
  } else {
    ApplyRowsPlain(table->rows, table->n, text);
  }
}
