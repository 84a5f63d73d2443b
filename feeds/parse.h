/*
 * parse.h - what the RSS reader (parser.cpp) and the Atom reader (atom.cpp)
 * share: the working texts of one feed, the element helpers and the step
 * that tests and stores one item. Only the feed parser includes it.
 */
#ifndef NOVTI_FEEDS_PARSE_H
#define NOVTI_FEEDS_PARSE_H

#include <mxml.h>
#include <stdint.h>

/* The working texts of one feed, taken from the heap once per feed. */
typedef struct {
  char source[256];
  char title[256];
  char text[10240];
  char ttl[10];
} ParseTexts;

/* FindElement - the first element called name after node, in document order. */
mxml_node_t *FindElement(mxml_node_t *node, mxml_node_t *tree, const char *name);

/* ElementText - the value of the element's first child, 0 when it has
 * none; *cdata tells whether that child is a CDATA section. */
const char *ElementText(mxml_node_t *element, int *cdata);

/* ToISO - an element text in ISO 8859-1 in dst, cut to size - 1 characters,
 * a CDATA section with its closing "]]". */
void ToISO(const char *value, int cdata, char *dst, uint32_t size);

/* SourceName - the feed's name into texts->source: name (the title's text
 * in ISO 8859-1, as for an item title) cleaned like an item title, or the
 * address when nothing is left of it. */
void SourceName(ParseTexts *texts, const char *name, const char *url);

/* StoreItem - tests the item in texts->title and texts->text with isNew
 * and stores it when the search takes it (every item in mode 0, new ones
 * in mode 1). */
void StoreItem(ParseTexts *texts, int mode);

/* ReadAtom - the Atom walk (atom.cpp): the feed's name and its entries
 * into Feed; 0 when the tree holds no Atom feed element. */
int ReadAtom(mxml_node_t *tree, const char *url, int mode, ParseTexts *texts);

#endif
