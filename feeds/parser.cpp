/*
 * parser.cpp - the parse half of RSStoArray: one downloaded feed text
 * becomes news items in Feed. The text is prepared (indentation after tags,
 * ISO 8859-1 to UTF-8), checked for the marks of a feed, parsed with
 * Mini-XML, and walked for the channel's name, its time-to-live and the
 * items; each item is tested with isNew, cleaned and stored.
 *
 * RSS 2.0 (items inside the channel) and RSS 1.0 / RDF (items beside it)
 * read alike, since every search for an element runs on over the whole
 * rest of the document, continuing from the element found last.
 */
#include <mxml.h>
#include <stdlib.h>
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"
#include "platform/tap.h"

/* [SECTION] Defines and types */

#define CDATAMARK "![CDATA["

/* The working texts of one feed, taken from the heap once per feed. */
typedef struct {
  char source[256];
  char title[256];
  char text[10240];
  char ttl[10];
} ParseTexts;

/* [SECTION] Static functions */

/* ParserError - Mini-XML's messages about a bad feed go to the journal,
 * never to the user's screen or console. */
static void ParserError(const char *message) {
  TAP_Print("feed parser: %s", message);
}

/* FindElement - the first element called name after node, in document order. */
static mxml_node_t *FindElement(mxml_node_t *node, mxml_node_t *tree, const char *name) {
  return mxmlFindElement(node, tree, name, NULL, NULL, MXML_DESCEND);
}

/* ElementText - the value of the element's first child: a text node's
 * characters, or the name of a child element; 0 when there is none.
 * *cdata tells whether the child is a CDATA section. */
static const char *ElementText(mxml_node_t *element, int *cdata) {
  mxml_node_t *child = mxmlGetFirstChild(element);
  const char *value = 0;
  *cdata = 0;
  if (child != NULL && mxmlGetType(child) == MXML_OPAQUE) value = mxmlGetOpaque(child);
  if (child != NULL && mxmlGetType(child) == MXML_ELEMENT) {
    value = mxmlGetElement(child);
    *cdata = value != 0 && strncmp(value, CDATAMARK, strlen(CDATAMARK)) == 0;
  }
  return value != 0 && value[0] != 0 ? value : 0;
}

/* ToISO - the element text in ISO 8859-1, cut to size - 1 characters. A
 * CDATA section gets back the closing "]]" that this Mini-XML leaves out
 * of its name, so that cleanXML removes exactly the wrapper. */
static void ToISO(const char *value, int cdata, char *dst, uint32_t size) {
  StrToISO(value, dst, size);
  if (cdata) {
    size_t n = strlen(dst);
    for (int i = 0; i < 2 && n + 1 < size; i++) dst[n++] = ']';
    dst[n] = 0;
  }
}

/* LoadTree - the document as a tree, or NULL when it is not well-formed.
 * It is read under a top node of our own: read without a parent, Mini-XML
 * loses the root element of a document whose root start tag is broken (a
 * quote never closed), one node for every such feed and never freed, while
 * under a parent every node of a rejected document goes with the parent.
 * Under a parent it also takes white space or a comment before the root,
 * as many feeds start, and it rejects a document without the root's
 * closing tag like any other document cut short. */
static mxml_node_t *LoadTree(const char *text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') text++;
  mxml_node_t *top = mxmlNewElement(MXML_NO_PARENT, "novti");
  if (top == NULL) return NULL;
  if (mxmlLoadString(top, text, MXML_OPAQUE_CALLBACK) == NULL) {
    mxmlDelete(top);
    return NULL;
  }
  return top;
}

/* CountsTwice - the text holds mark at least twice. */
static int CountsTwice(const char *text, const char *mark) {
  const char *first = strstr(text, mark);
  return first != 0 && strstr(first + strlen(mark), mark) != 0;
}

/* ReadTtl - lowers defaultttl (and with Automatic the update interval) to
 * the feed's time-to-live. */
static void ReadTtl(mxml_node_t *start, mxml_node_t *tree, ParseTexts *texts) {
  mxml_node_t *ttl = FindElement(start, tree, "ttl");
  int cdata;
  const char *value = ttl != NULL ? ElementText(ttl, &cdata) : 0;
  if (value == 0) return;
  StrToISO(value, texts->ttl, sizeof texts->ttl);
  /* Base 0, as strtol reads it: "0x" hexadecimal, a leading 0 octal, no
   * digits 0. Nine characters cannot leave the range of int32_t. */
  int32_t minutes = (int32_t)strtol(texts->ttl, NULL, 0);
  if (minutes < defaultttl) {
    defaultttl = minutes;
    if (updateduration == 7) updatedurationtime = minutes;
  }
}

/* StoreItems - walks the items from the first one on and stores them. */
static void StoreItems(mxml_node_t *tree, int contentencoded, int mode, ParseTexts *texts) {
  const char *textname = contentencoded ? "content:encoded" : "description";
  int32_t looked = 0;
  mxml_node_t *node = FindElement(tree, tree, "item");
  while (node != NULL) {
    mxml_node_t *title = FindElement(node, tree, "title");
    if (title == NULL) return;
    node = title;
    int cdata;
    const char *value = ElementText(title, &cdata);
    if (value != 0) {
      ToISO(value, cdata, texts->title, sizeof texts->title);
      mxml_node_t *text = FindElement(node, tree, textname);
      if (text == NULL) return;
      node = text;
      value = ElementText(text, &cdata);
      if (value != 0) {
        ToISO(value, cdata, texts->text, sizeof texts->text);
        if (isNew(texts->title, texts->text) || mode == 0) {
          NewsItem *item = &Feed[availablefeeds];
          cleanXML(item->title, texts->title);
          cleanXML(item->text, texts->text);
          strcpy(item->source, texts->source);
          availablefeeds++;
        }
        looked++;
      }
    }
    if (availablefeeds >= MAXFEEDS || looked >= MAXPERFEED) return;
    node = FindElement(node, tree, "item");
  }
}

/* [SECTION] Global functions */

/* FeedBuffer - the buffer of a download's text, as ParseFeed takes it. */
char *FeedBuffer(const char *bytes, uint32_t length) {
  char *text = (char *)TAP_MemAlloc(2u * length + 2u);
  if (text == 0) return 0;
  if (bytes != 0 && length > 0) memcpy(text, bytes, length);
  text[bytes != 0 ? length : 0] = 0;
  return text;
}

/* ParseFeed - parses one downloaded feed text into Feed and frees the text;
 * 1 when parsed (even without items), 0 when it is not a usable feed. */
int ParseFeed(char *text, const char *url, int mode) {
  /* The buffer holds at least 2 * length + 2 bytes of the text as given. */
  size_t capacity = 2 * strlen(text) + 2;

  strReplace(text, ">\r\n    ", ">");
  if (strstr(text, "-8859-") != 0) StrMkUTF8(text);

  int contentencoded = strstr(text, "content:encoded") != 0;
  int descriptions = CountsTwice(text, "<description>");
  int hasttl = strstr(text, "<ttl>") != 0;
  size_t length = strlen(text);
  /* Mini-XML can read up to two bytes past the end of its text (bytes FE
   * FF or FF FE switch it to reading byte pairs), so the text ends in three
   * zero bytes. A text that passed the marks test holds ASCII, so it did
   * not double in the conversion and these bytes fit. */
  if ((!contentencoded && !descriptions) || length + 3 > capacity) {
    TAP_MemFree(text);
    return 0;
  }
  text[length + 1] = 0;
  text[length + 2] = 0;

  mxmlSetErrorCallback(ParserError);
  mxml_node_t *tree = LoadTree(text);
  TAP_MemFree(text);
  if (tree == NULL) return 0;

  ParseTexts *texts = (ParseTexts *)TAP_MemAlloc(sizeof(ParseTexts));
  if (texts == 0) {
    mxmlDelete(tree);
    return 0;
  }

  /* Without a channel title, the address names the feed; a document
   * without a channel element is read the same way. */
  mxml_node_t *channel = FindElement(tree, tree, "channel");
  mxml_node_t *channeltitle = channel != NULL ? FindElement(channel, tree, "title") : NULL;
  int cdata = 0;
  const char *name = channeltitle != NULL ? ElementText(channeltitle, &cdata) : 0;
  texts->source[0] = 0;
  /* The name is shown as it is, uncleaned: a CDATA wrapper is left out. */
  if (name != 0)
    StrToISO(cdata ? name + strlen(CDATAMARK) : name, texts->source, sizeof texts->source);
  if (texts->source[0] == 0) TAP_SPrint(texts->source, "%s", url);

  if (hasttl) {
    mxml_node_t *start = channeltitle != NULL ? channeltitle : channel != NULL ? channel : tree;
    ReadTtl(start, tree, texts);
  }
  if (availablefeeds >= 0 && availablefeeds < MAXFEEDS) {
    StoreItems(tree, contentencoded, mode, texts);
  }

  mxmlDelete(tree);
  TAP_MemFree(texts);
  return 1;
}
