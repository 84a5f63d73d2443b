/*
 * cleanrules.cpp - the rules of the text cleaning as tables: the
 * replacement rows (line breaks, references and quotation marks, escaped
 * angle brackets and blanks), the closing tags that end a line or a cell,
 * the block elements whose opening tag starts a line, and the typographic
 * characters and their stand-ins. A new rule of one of these kinds is a
 * row here; clean.cpp runs the tables in turn (cleanXML).
 */
#include <string.h>

#include "feeds/clean.h"
#include "feeds/twins.h"

/* [SECTION] Replacement rows */

/* The line-break rows: the first replacements of all. */
static const char *const breakrows[][2] = {
    {"\r\n", "\n "},
    {"<br>", "\n "},
    {"<br />", "\n "},
};

/* The reference and quotation rows, after the line-break tags. */
static const char *const referencerows[][2] = {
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

/* Each table is at most MAXTABLEROWS rows: the engine keeps a bit a row. */
static_assert(sizeof breakrows / sizeof breakrows[0] <= MAXTABLEROWS, "at most MAXTABLEROWS rows");
static_assert(sizeof referencerows / sizeof referencerows[0] <= MAXTABLEROWS,
              "at most MAXTABLEROWS rows");
static_assert(sizeof aftertags / sizeof aftertags[0] <= MAXTABLEROWS, "at most MAXTABLEROWS rows");

RowTable breaktable = {breakrows, sizeof breakrows / sizeof breakrows[0], {}};
RowTable referencetable = {referencerows, sizeof referencerows / sizeof referencerows[0], {}};
RowTable aftertable = {aftertags, sizeof aftertags / sizeof aftertags[0], {}};

/* [SECTION] Tags and characters */

/* The closing tags that end a line or a block of text, compared in any
 * case, in these exact forms. (The line-break tag has a rule of its own,
 * BrTag.) */
const char *const breaktags[] = {
    "</p>",      "</div>",        "</li>",     "</ul>",         "</ol>",      "</h1>",
    "</h2>",     "</h3>",         "</h4>",     "</h5>",         "</h6>",      "</tr>",
    "</table>",  "</blockquote>", "</figure>", "</figcaption>", "</section>", "</article>",
    "</header>", "</footer>",     "</pre>",    "</dt>",         "</dd>",
};
const size_t breaktagcount = sizeof breaktags / sizeof breaktags[0];

/* The closing tags of table cells: a blank between two cells. */
const char *const celltags[] = {"</td>", "</th>"};
const size_t celltagcount = sizeof celltags / sizeof celltags[0];

/* The block elements whose opening tag starts a new line after text,
 * their names run together by length (row n holds the names of n
 * letters), so that a tag's name is compared only with those as long. */
const char *const blocknames[] = {
    "",
    "p",
    "litrh1h2h3h4h5h6uloldldtdd", /* li tr h1-h6 ul ol dl dt dd */
    "divpre",
    "",
    "table",
    "figure",
    "sectionarticle",
    "",
    "",
    "blockquote",
};
static_assert(sizeof blocknames / sizeof blocknames[0] == MAXBLOCKNAME + 1, "a row per length");

/* Typographic characters outside ISO 8859-1, as UTF-8, and what the fonts
 * draw for them, for a text that still holds them (the feed path converts
 * them before; the low and left double quotation marks and the en dash
 * have rows of their own). */
const TypoChar typochars[] = {
    {"\xE2\x80\x98", "'"},   {"\xE2\x80\x99", "'"},    {"\xE2\x80\x9A", ","},
    {"\xE2\x80\x9D", "\""},  {"\xE2\x80\x90", "-"},    {"\xE2\x80\x91", "-"},
    {"\xE2\x80\x94", "-"},   {"\xE2\x88\x92", "-"},    {"\xE2\x80\xA6", "..."},
    {"\xE2\x82\xAC", "EUR"}, {"\xE2\x80\xA2", "\xB7"}, /* bullet: middle dot */
    {"\xE2\x80\x82", " "},   {"\xE2\x80\x83", " "},    {"\xE2\x80\x89", " "},
    {"\xE2\x80\xAF", " "},
};
const size_t typocharcount = sizeof typochars / sizeof typochars[0];

/* [SECTION] The rows for the tests and benchmarks (feeds/twins.h) */

/* CleanRowPatterns - the pattern of every replacement row, in the order
 * the cleaning runs them, into patterns (at most size); their number. */
size_t CleanRowPatterns(const char **patterns, size_t size) {
  const RowTable *tables[] = {&breaktable, &referencetable, &aftertable};
  size_t n = 0;
  for (const RowTable *table : tables) {
    for (size_t i = 0; i < table->n; i++) {
      if (n < size) patterns[n] = table->rows[i][0];
      n++;
    }
  }
  return n;
}

/* ResetRowTables - each table's skipping data emptied, to be filled again
 * at its next use, as a fresh load of the TAP finds them. */
void ResetRowTables(void) {
  RowTable *tables[] = {&breaktable, &referencetable, &aftertable};
  for (RowTable *table : tables) memset(&table->skips, 0, sizeof table->skips);
}
