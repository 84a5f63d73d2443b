/*
 * parse.h - what the RSS reader (parser.cpp) and the Atom reader (atom.cpp)
 * share: the working texts of one feed, the element helpers, the walk over
 * the items and the step that tests and stores one item. Only the feed
 * parser includes it.
 */
#ifndef NOVTI_FEEDS_PARSE_H
#define NOVTI_FEEDS_PARSE_H

#include <mxml.h>
#include <stdint.h>
#include <string.h>

/* The joined UTF-8 text of one element. The text keeps 10239 characters
 * after the conversion, and a character is at most four bytes of UTF-8, so
 * 40956 bytes hold all that could be kept even in the longest encoding;
 * the rest is room for what the conversion removes (emoji, scripts the
 * fonts cannot show) before the cut comes earlier than the store's. */
#define JOINSIZE 65536

/* The working texts of one feed, taken from the heap once per feed. */
typedef struct {
  char source[256];
  char title[256];
  char text[10240];
  char ttl[10];
  char join[JOINSIZE];
} ParseTexts;

/* IsNamed - name is wanted; the first letters are compared before the
 * call, as most names that an item's children have differ there. */
static inline int IsNamed(const char *name, const char *wanted) {
  return name[0] == wanted[0] && strcmp(name, wanted) == 0;
}

/* FindElement - the first element called name after node, in document order. */
mxml_node_t *FindElement(mxml_node_t *node, mxml_node_t *tree, const char *name);

/* ChildElement - the element's first child element called name, NULL when none. */
mxml_node_t *ChildElement(mxml_node_t *element, const char *name);

/* ElementISO - the whole content of element (NULL: none) in ISO 8859-1 in
 * dst of size bytes, cut to size - 1 characters: its text runs and CDATA
 * sections as they are and its child elements as markup, joined in
 * document order before the conversion. */
void ElementISO(mxml_node_t *element, ParseTexts *texts, char *dst, uint32_t size);

/* SourceName - the feed's name into texts->source: name (the title's text
 * in ISO 8859-1, as for an item title) cleaned like an item title, or the
 * address when nothing is left of it. */
void SourceName(ParseTexts *texts, const char *name, const char *url);

/* StoreItem - one item from its title element and the elements its text
 * may come from, in order of preference (NULL for one it lacks): the first
 * whose text is not empty after cleaning is the text. An item with neither
 * title nor text is left out and gives 0. Otherwise it is tested with
 * isNew, stored when the search takes it (every item in mode 0, new ones
 * in mode 1), and gives 1, as it counts towards the 30. */
int StoreItem(ParseTexts *texts, mxml_node_t *title, mxml_node_t *const *candidates, int n,
              int mode);

/* An item's reader: 1 when the item counts towards the 30 (StoreItem). */
typedef int (*ItemReader)(mxml_node_t *item, int mode, ParseTexts *texts);

/* StoreItems - every element called name inside root, in document order,
 * read by read; one inside another is not looked at. Stops at the 30 of a
 * feed and the 300 of the store. */
void StoreItems(mxml_node_t *root, const char *name, ItemReader read, int mode, ParseTexts *texts);

/* ReadAtom - the Atom walk (atom.cpp): the name of the feed element and
 * its entries into Feed. */
void ReadAtom(mxml_node_t *feed, const char *url, int mode, ParseTexts *texts);

#endif
