/*
 * atom.cpp - the Atom walk of the parser: the feed's name is the title
 * that is a child of the feed element, and each entry in document order
 * gives one item from its own children: its title, and as its text the
 * first of its content, its summary, its media group's description and its
 * media description that has text after cleaning. Everything else is the
 * RSS reader's: the element texts, the conversion, the cleaning, the
 * new-item test and the limits.
 *
 * Only an entry's own children are read, so a title inside an entry's
 * source element, or an entry without a title of its own, borrows nothing
 * from elsewhere. Content of every type is read as its whole content (xhtml
 * and Atom 0.3's xml mode as markup, html and escaped text decoded), which
 * the cleaning reads as HTML; Atom 0.3's base64 mode counts as no text.
 */
#include <mxml.h>
#include <string.h>

#include "feeds/feeds.h"
#include "feeds/parse.h"
#include "platform/tap.h"
#include "state/state.h"

/* [SECTION] Static functions */

/* Readable - the text construct itself, or NULL when it holds base64,
 * which is no text to show. */
static mxml_node_t *Readable(mxml_node_t *construct) {
  if (construct == NULL) return NULL;
  const char *mode = mxmlElementGetAttr(construct, "mode");
  return mode != 0 && strcmp(mode, "base64") == 0 ? NULL : construct;
}

/* AtomEntry - one entry from its own children, the first of each name. */
static int AtomEntry(mxml_node_t *entry, int mode, ParseTexts *texts) {
  mxml_node_t *title = NULL;
  mxml_node_t *group = NULL;
  /* content, summary, media:group/media:description, media:description */
  mxml_node_t *candidates[4] = {NULL, NULL, NULL, NULL};
  for (mxml_node_t *child = mxmlGetFirstChild(entry); child != NULL;
       child = mxmlGetNextSibling(child)) {
    const char *name = mxmlGetType(child) == MXML_ELEMENT ? mxmlGetElement(child) : 0;
    if (name == 0) continue;
    if (title == NULL && IsNamed(name, "title")) title = child;
    if (candidates[0] == NULL && IsNamed(name, "content")) candidates[0] = child;
    if (candidates[1] == NULL && IsNamed(name, "summary")) candidates[1] = child;
    if (group == NULL && IsNamed(name, "media:group")) group = child;
    if (candidates[3] == NULL && IsNamed(name, "media:description")) candidates[3] = child;
  }
  if (group != NULL) candidates[2] = ChildElement(group, "media:description");
  candidates[0] = Readable(candidates[0]);
  candidates[1] = Readable(candidates[1]);
  return StoreItem(texts, Readable(title), candidates, 4, mode);
}

/* [SECTION] Global functions */

/* ReadAtom - the feed's name and its entries into Feed. */
void ReadAtom(mxml_node_t *feed, const char *url, int mode, ParseTexts *texts) {
  /* The name goes through the item title's working text, free until the
   * first entry. */
  ElementISO(Readable(ChildElement(feed, "title")), texts, texts->title, sizeof texts->title);
  SourceName(texts, texts->title, url);
  StoreItems(feed, "entry", AtomEntry, mode, texts);
}
