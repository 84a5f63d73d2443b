/*
 * atom.cpp - the Atom 1.0 walk of the parser: the feed's name is its first
 * title before the first entry, and each entry in document order gives one
 * item, its title and its content (or, without content that has text, its
 * summary). Everything after the walk is the RSS reader's: the same
 * conversion, cleaning, new-item test and limits.
 *
 * Only an entry's own children are read, so a title inside an entry's
 * source element, or an entry without a title of its own, borrows nothing
 * from elsewhere. Content of type "xhtml" is markup in the tree: it is
 * written back as text so that the cleaning removes its tags as in HTML.
 */
#include <mxml.h>
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"
#include "feeds/parse.h"
#include "platform/tap.h"

/* [SECTION] Defines */

/* The markup of one xhtml element, as long as an item's text can be. */
#define MARKUPSIZE 10240

/* [SECTION] Static functions */

/* ChildElement - the element's first child element called name, NULL when none. */
static mxml_node_t *ChildElement(mxml_node_t *element, const char *name) {
  return mxmlFindElement(element, element, name, NULL, NULL, MXML_DESCEND_FIRST);
}

/* WriteMarkup - the children of an xhtml element written back as UTF-8
 * markup into markup; its length (cut to MARKUPSIZE - 1). */
static size_t WriteMarkup(mxml_node_t *element, char *markup) {
  size_t length = 0;
  markup[0] = 0;
  /* Long lines stay whole: no line breaks are added. */
  mxmlSetWrapMargin(0);
  for (mxml_node_t *child = mxmlGetFirstChild(element); child != NULL;
       child = mxmlGetNextSibling(child)) {
    if (length + 1 >= MARKUPSIZE) break;
    int n = mxmlSaveString(child, markup + length, (int)(MARKUPSIZE - length), MXML_NO_CALLBACK);
    if (n < 0) break;
    length += (size_t)n < MARKUPSIZE - length ? (size_t)n : MARKUPSIZE - length - 1;
  }
  markup[length] = 0;
  return length;
}

/* AtomText - a text construct (title, content, summary) in ISO 8859-1 in
 * dst of size bytes: xhtml as its markup, text and html as they come.
 * 1 when it has text. */
static int AtomText(mxml_node_t *element, char *markup, char *dst, uint32_t size) {
  dst[0] = 0;
  if (element == NULL) return 0;
  const char *type = mxmlElementGetAttr(element, "type");
  if (type != 0 && strcmp(type, "xhtml") == 0) {
    if (WriteMarkup(element, markup) > 0) FeedToISO(markup, dst, size);
  } else {
    int cdata;
    const char *value = ElementText(element, &cdata);
    if (value != 0) ToISO(value, cdata, dst, size);
  }
  return dst[0] != 0;
}

/* FeedTitle - the feed's first title before its first entry, NULL when an
 * entry or the end of the feed comes first. */
static mxml_node_t *FeedTitle(mxml_node_t *feed) {
  for (mxml_node_t *node = mxmlWalkNext(feed, feed, MXML_DESCEND); node != NULL;
       node = mxmlWalkNext(node, feed, MXML_DESCEND)) {
    const char *name = mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
    if (name == 0) continue;
    if (strcmp(name, "entry") == 0) return NULL;
    if (strcmp(name, "title") == 0) return node;
  }
  return NULL;
}

/* [SECTION] Global functions */

/* ReadAtom - the feed's name and its entries into Feed; 0 when the tree
 * holds no feed element. */
int ReadAtom(mxml_node_t *tree, const char *url, int mode, ParseTexts *texts) {
  mxml_node_t *feed = FindElement(tree, tree, "feed");
  if (feed == NULL) return 0;
  char *markup = (char *)TAP_MemAlloc(MARKUPSIZE);
  if (markup == 0) return 0;

  /* The name goes through the item title's working text, free until the
   * first entry. */
  AtomText(FeedTitle(feed), markup, texts->title, sizeof texts->title);
  SourceName(texts, texts->title, url);

  int32_t looked = 0;
  for (mxml_node_t *entry = ChildElement(feed, "entry");
       entry != NULL && availablefeeds >= 0 && availablefeeds < MAXFEEDS && looked < MAXPERFEED;
       entry = mxmlFindElement(entry, feed, "entry", NULL, NULL, MXML_NO_DESCEND)) {
    if (!AtomText(ChildElement(entry, "title"), markup, texts->title, sizeof texts->title)) {
      continue;
    }
    if (!AtomText(ChildElement(entry, "content"), markup, texts->text, sizeof texts->text) &&
        !AtomText(ChildElement(entry, "summary"), markup, texts->text, sizeof texts->text)) {
      continue;
    }
    StoreItem(texts, mode);
    looked++;
  }

  TAP_MemFree(markup);
  return 1;
}
