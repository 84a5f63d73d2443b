/*
 * parser.cpp - the parse half of RSStoArray: one downloaded feed text
 * becomes news items in Feed. The text is decoded into UTF-8 (encoding.cpp)
 * before anything else reads it, prepared (indentation after tags),
 * checked for the marks of a feed and for its cost, parsed with Mini-XML,
 * and walked for the channel's name, its time-to-live and the items; each
 * item is tested with isNew, cleaned and stored.
 *
 * RSS 2.0 (items inside the channel) and RSS 1.0 / RDF (items beside it)
 * read alike, since every search for an element runs on over the whole
 * rest of the document, continuing from the element found last. A text
 * without the RSS marks that holds "<feed" and "<entry" is read as Atom
 * (atom.cpp) with the same tree and the same store step.
 */
#include <mxml.h>
#include <stdlib.h>
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"
#include "feeds/parse.h"
#include "platform/tap.h"

/* [SECTION] Defines and types */

#define CDATAMARK "![CDATA["

/* [SECTION] Static variables */

static int32_t lastparse = PARSE_NONE;
static FeedEncoding lastread;

/* [SECTION] Shared with the Atom reader (parse.h) */

/* FindElement - the first element called name after node, in document order. */
mxml_node_t *FindElement(mxml_node_t *node, mxml_node_t *tree, const char *name) {
  return mxmlFindElement(node, tree, name, NULL, NULL, MXML_DESCEND);
}

/* WhiteSpaceOnly - the text holds nothing but blanks, tabs, CR and LF. */
static int WhiteSpaceOnly(const char *text) {
  return text[strspn(text, " \t\r\n")] == 0;
}

/* IsCdata - the node is a CDATA section (an element named "![CDATA[..."). */
static int IsCdata(mxml_node_t *node) {
  const char *name = node != NULL && mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
  return name != 0 && strncmp(name, CDATAMARK, strlen(CDATAMARK)) == 0;
}

/* TextChild - the child whose value is the element's text: the first one,
 * or the CDATA section after a first child of white space only, as a CDATA
 * section indented on a line of its own arrives. */
static mxml_node_t *TextChild(mxml_node_t *element) {
  mxml_node_t *child = mxmlGetFirstChild(element);
  if (child != NULL && mxmlGetType(child) == MXML_OPAQUE) {
    const char *value = mxmlGetOpaque(child);
    mxml_node_t *next = mxmlGetNextSibling(child);
    if ((value == 0 || WhiteSpaceOnly(value)) && IsCdata(next)) return next;
  }
  return child;
}

/* ElementText - the value of the element's text child: a text node's
 * characters, or the name of a child element; 0 when there is none.
 * *cdata tells whether the child is a CDATA section. */
const char *ElementText(mxml_node_t *element, int *cdata) {
  mxml_node_t *child = TextChild(element);
  const char *value = 0;
  *cdata = 0;
  if (child != NULL && mxmlGetType(child) == MXML_OPAQUE) value = mxmlGetOpaque(child);
  if (child != NULL && mxmlGetType(child) == MXML_ELEMENT) {
    value = mxmlGetElement(child);
    *cdata = IsCdata(child);
  }
  return value != 0 && value[0] != 0 ? value : 0;
}

/* ToISO - the element text in ISO 8859-1, cut to size - 1 characters. A
 * CDATA section gets back the closing "]]" that this Mini-XML leaves out
 * of its name, so that cleanXML removes exactly the wrapper. */
void ToISO(const char *value, int cdata, char *dst, uint32_t size) {
  FeedToISO(value, dst, size);
  if (cdata) {
    size_t n = strlen(dst);
    for (int i = 0; i < 2 && n + 1 < size; i++) dst[n++] = ']';
    dst[n] = 0;
  }
}

/* SourceName - the feed's name, cleaned like an item title, or the address
 * when nothing is left of it. */
void SourceName(ParseTexts *texts, const char *name, const char *url) {
  cleanXML(texts->source, name);
  if (texts->source[0] == 0) TAP_SPrint(texts->source, "%s", url);
}

/* StoreItem - isNew for every complete item; stored in mode 0, and in
 * mode 1 when new. */
void StoreItem(ParseTexts *texts, int mode) {
  if (isNew(texts->title, texts->text) || mode == 0) {
    NewsItem *item = &Feed[availablefeeds];
    cleanXML(item->title, texts->title);
    cleanXML(item->text, texts->text);
    strcpy(item->source, texts->source);
    availablefeeds++;
  }
}

/* [SECTION] Static functions */

/* ParserError - Mini-XML's messages about a bad feed go to the journal,
 * never to the user's screen or console. */
static void ParserError(const char *message) {
  TAP_Print("feed parser: %s", message);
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
  mxml_node_t *top = mxmlNewElement(MXML_NO_PARENT, FEEDTOPNAME);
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
  FeedToISO(value, texts->ttl, sizeof texts->ttl);
  /* Base 0, as strtol reads it: "0x" hexadecimal, a leading 0 octal, no
   * digits 0. Nine characters cannot leave the range of int32_t. */
  int32_t minutes = (int32_t)strtol(texts->ttl, NULL, 0);
  /* Below 1 minute would make the update searches follow each other
   * without a pause: such a time-to-live is not used. */
  if (minutes >= 1 && minutes < defaultttl) {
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
        StoreItem(texts, mode);
        looked++;
      }
    }
    if (availablefeeds >= MAXFEEDS || looked >= MAXPERFEED) return;
    node = FindElement(node, tree, "item");
  }
}

/* RootName - the name of the document's root element, "" when none. */
static const char *RootName(mxml_node_t *tree) {
  for (mxml_node_t *node = mxmlGetFirstChild(tree); node != NULL; node = mxmlGetNextSibling(node)) {
    const char *name = mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
    /* The declaration, comments and the doctype are elements to Mini-XML. */
    if (name != 0 && name[0] != '?' && name[0] != '!') return name;
  }
  return "";
}

/* ReadRss - the channel's name, its time-to-live and the items of an RSS
 * or RDF feed. */
static void ReadRss(mxml_node_t *tree, const char *url, int mode, int contentencoded, int hasttl,
                    ParseTexts *texts) {
  /* Without a channel title, the address names the feed; a document
   * without a channel element is read the same way. */
  mxml_node_t *channel = FindElement(tree, tree, "channel");
  mxml_node_t *channeltitle = channel != NULL ? FindElement(channel, tree, "title") : NULL;
  int cdata = 0;
  const char *name = channeltitle != NULL ? ElementText(channeltitle, &cdata) : 0;
  texts->title[0] = 0;
  if (name != 0) ToISO(name, cdata, texts->title, sizeof texts->title);
  SourceName(texts, texts->title, url);

  if (hasttl) {
    mxml_node_t *start = channeltitle != NULL ? channeltitle : channel != NULL ? channel : tree;
    ReadTtl(start, tree, texts);
  }
  if (availablefeeds >= 0 && availablefeeds < MAXFEEDS) {
    StoreItems(tree, contentencoded, mode, texts);
  }
}

/* [SECTION] Global functions */

/* FeedBuffer - the buffer of a download's text, as ParseFeed takes it. */
char *FeedBuffer(const char *bytes, uint32_t length) {
  char *text = (char *)TAP_MemAlloc(3u * length + 3u);
  if (text == 0) return 0;
  if (bytes != 0 && length > 0) memcpy(text, bytes, length);
  text[bytes != 0 ? length : 0] = 0;
  return text;
}

/* ParseFeed - parses one downloaded feed text into Feed and frees the text;
 * 1 when parsed (even without items), 0 when it is not a usable feed. */
int ParseFeed(char *text, uint32_t download, const char *url, int mode) {
  lastparse = PARSE_NOTAFEED;
  /* Every text is read in UTF-8 from here on: the decoding decides the
   * encoding from the bytes before anything else looks at them. */
  DecodeFeed(text, download, &lastread);
  if (lastread.why == READ_NOTREAD) {
    TAP_Print("feed parser: encoding %s is not read", lastread.declared);
    TAP_MemFree(text);
    lastparse = PARSE_NOTREAD;
    return 0;
  }

  strReplace(text, ">\r\n    ", ">");

  int contentencoded = strstr(text, "content:encoded") != 0;
  int descriptions = CountsTwice(text, "<description>");
  int hasttl = strstr(text, "<ttl>") != 0;
  int atom =
      !contentencoded && !descriptions && strstr(text, "<feed") != 0 && strstr(text, "<entry") != 0;
  size_t length = strlen(text);
  if (!contentencoded && !descriptions && !atom) {
    TAP_MemFree(text);
    return 0;
  }
  /* Mini-XML can read up to two bytes past the end of its text (bytes FE
   * FF or FF FE switch it to reading byte pairs), so the text ends in three
   * zero bytes; the decoding left room for them, and the replacement above
   * only shortened the text. */
  text[length + 1] = 0;
  text[length + 2] = 0;

  /* A text whose tree would cost more than a feed needs never reaches
   * Mini-XML: the journal says which bound it passed. The allowance is the
   * download's, so a text that decoding made longer gets no more nodes. */
  char why[128];
  if (!CheckFeedCostOf(text, (uint32_t)length, download, why, sizeof why)) {
    ParserError(why);
    TAP_MemFree(text);
    lastparse = PARSE_TOOCOSTLY;
    return 0;
  }

  mxmlSetErrorCallback(ParserError);
  mxml_node_t *tree = LoadTree(text);
  TAP_MemFree(text);
  lastparse = PARSE_BADXML;
  if (tree == NULL) return 0;

  ParseTexts *texts = (ParseTexts *)TAP_MemAlloc(sizeof(ParseTexts));
  if (texts == 0) {
    mxmlDelete(tree);
    lastparse = PARSE_NOMEMORY;
    return 0;
  }

  int result = 1;
  if (atom) {
    result = ReadAtom(tree, url, mode, texts);
    lastparse = result ? PARSE_ATOM : PARSE_NOTAFEED;
  } else {
    ReadRss(tree, url, mode, contentencoded, hasttl, texts);
    lastparse = strcmp(RootName(tree), "rdf:RDF") == 0 ? PARSE_RDF : PARSE_RSS;
  }

  mxmlDelete(tree);
  TAP_MemFree(texts);
  return result;
}

/* LastParse - how the last ParseFeed ended, and the encoding it read. */
int LastParse(int32_t *encoding) {
  if (encoding != 0) *encoding = lastread.encoding;
  return lastparse;
}

/* LastEncoding - what the last ParseFeed read, and why. */
void LastEncoding(FeedEncoding *read) {
  if (read != 0) *read = lastread;
}
