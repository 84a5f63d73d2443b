/*
 * clean.h - what the files of the text cleaning share: the rule tables
 * (cleanrules.cpp), the engine that runs a table of replacement rows and
 * skips the rows that cannot change the text (rowskip.cpp), and the
 * decoding of references (references.cpp); clean.cpp runs them in turn
 * over its working text (cleanXML). Only these files include it.
 */
#ifndef NOVTI_FEEDS_CLEAN_H
#define NOVTI_FEEDS_CLEAN_H

#include <stddef.h>
#include <stdint.h>

/* [SECTION] Tables of replacement rows and their engine (rowskip.cpp) */

/* The most rows of one table (a bit each in the masks of RowSkips). */
#define MAXTABLEROWS 16

/* What the skipping needs of a table of rows, filled at its first use:
 * the distinct first bytes of the patterns with their rows (bit i for row
 * i), the rows that each row's replacements can make, and the rows that
 * can run together in one walk. */
typedef struct {
  int ready;
  size_t firsts;                 /* distinct first bytes */
  char first[MAXTABLEROWS];      /* each of them */
  uint32_t ofbyte[MAXTABLEROWS]; /* its rows */
  uint32_t single[MAXTABLEROWS]; /* its rows of that one byte alone */
  uint32_t made[MAXTABLEROWS];   /* RowsMadeBy of each row */
  uint32_t together;             /* RowsTogether */
} RowSkips;

/* A table of rows {pattern, replacement}, each replacement at most as long
 * as its pattern, and its RowSkips. */
typedef struct {
  const char *const (*rows)[2];
  size_t n;
  RowSkips skips;
} RowTable;

/* Every row of the table over text, in order, each replacing every
 * occurrence of its pattern; skipping 1 leaves out the rows that cannot
 * replace anything, skipping 0 runs each (cleanXMLPlain's reference). */
void ApplyTable(RowTable *table, char *text, int skipping);

/* [SECTION] The rule tables (cleanrules.cpp) */

/* The replacement rows, in the order the cleaning runs them: the line
 * breaks first, the references and quotation marks after the line-break
 * tags, the escaped angle brackets and the blanks after the tags are gone. */
extern RowTable breaktable;
extern RowTable referencetable;
extern RowTable aftertable;

/* The closing tags that end a line or a block (the line-break tag has a
 * rule of its own), and those of table cells, which become a blank. */
extern const char *const breaktags[];
extern const size_t breaktagcount;
extern const char *const celltags[];
extern const size_t celltagcount;

/* The block elements whose opening tag starts a new line after text, their
 * names run together by length: row n holds the names of n letters. */
#define MAXBLOCKNAME 10                /* the longest of them, "blockquote" */
extern const char *const blocknames[]; /* MAXBLOCKNAME + 1 rows */

/* Typographic characters outside ISO 8859-1 as UTF-8, and what the fonts
 * draw for them. */
typedef struct {
  char utf8[4];
  char text[4];
} TypoChar;
extern const TypoChar typochars[];
extern const size_t typocharcount;

/* [SECTION] References (references.cpp) */

/* Decodes every reference of the text in work (its copy for a pass made in
 * copy, both CLEANBUFSIZE bytes): each character goes through the
 * conversion of the feed path; passes run again while one could have made
 * a new reference. The text never grows. */
void DecodeReferences(char *work, char *copy);

/* The size of the cleaning's working texts. */
#define CLEANBUFSIZE 65536

#endif
