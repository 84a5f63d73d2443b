/*
 * parser.cpp - the parse half of RSStoArray: one downloaded feed text
 * becomes news items in Feed. The text is decoded into UTF-8 (encoding.cpp)
 * before anything else reads it, prepared (indentation after tags),
 * checked for its cost, parsed with Mini-XML, and walked for the channel's
 * name, its time-to-live and the items; each item is cleaned, tested with
 * isNew and stored.
 *
 * The document's first element says what it is: rss with a channel, or
 * rdf:RDF, is RSS; feed is Atom (atom.cpp, with the same element texts and
 * the same store step). RSS 2.0 (items inside the channel) and RSS 1.0 /
 * RDF (items beside it) read alike, since the walk takes every item of the
 * document in order. Each item reads only its own children, so no item
 * takes anything from another, and the text of an element is its whole
 * content: text, CDATA sections and child elements written back as markup,
 * which the cleaning then reads as HTML.
 */
#include <mxml.h>
#include <stdlib.h>
#include <string.h>

#include "feeds/feeds.h"
#include "feeds/parse.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Defines and types */

/* Mini-XML hands a CDATA section over as an element of this name
 * followed by the section's content. */
#define CDATAMARK "![CDATA["
#define CDATALEN 8

/* [SECTION] Element texts */

/* IsCdata - the node is a CDATA section (an element named "![CDATA[..."). */
static int IsCdata(mxml_node_t *node) {
  const char *name = mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
  return name != 0 && strncmp(name, CDATAMARK, CDATALEN) == 0;
}

/* The join of one element into texts->join: where it writes, and whether
 * the buffer is full. */
typedef struct {
  char *buf;
  size_t length;
  int full;
} Join;

/* JoinPut - appends n bytes of s; what does not fit is cut before a whole
 * character, and the join is full. */
static void JoinPut(Join *join, const char *s, size_t n) {
  size_t room = JOINSIZE - 1 - join->length;
  if (n > room) {
    n = room;
    /* A continuation byte at the cut belongs to a character cut in two. */
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
    join->full = 1;
  }
  memcpy(join->buf + join->length, s, n);
  join->length += n;
}

/* JoinEscaped - appends s as markup's character data: "&", "<" and ">"
 * (and in an attribute value '"') as their references, so that the
 * cleaning shows them as text and never reads them as a tag. */
static void JoinEscaped(Join *join, const char *s, int attribute) {
  const char *specials = attribute ? "&<>\"" : "&<>";
  while (!join->full) {
    size_t n = strcspn(s, specials);
    JoinPut(join, s, n);
    if (s[n] == 0) return;
    const char *reference = s[n] == '&'   ? "&amp;"
                            : s[n] == '<' ? "&lt;"
                            : s[n] == '>' ? "&gt;"
                                          : "&quot;";
    JoinPut(join, reference, strlen(reference));
    s += n + 1;
  }
}

/* JoinStartTag - the start tag of a child element with its attributes;
 * "/>" when it has no content. */
static void JoinStartTag(Join *join, mxml_node_t *element, const char *name) {
  JoinPut(join, "<", 1);
  JoinPut(join, name, strlen(name));
  int attributes = mxmlElementGetAttrCount(element);
  for (int i = 0; i < attributes && !join->full; i++) {
    const char *attribute = 0;
    const char *value = mxmlElementGetAttrByIndex(element, i, &attribute);
    if (attribute == 0) continue;
    JoinPut(join, " ", 1);
    JoinPut(join, attribute, strlen(attribute));
    if (value == 0) continue;
    JoinPut(join, "=\"", 2);
    JoinEscaped(join, value, 1);
    JoinPut(join, "\"", 1);
  }
  if (mxmlGetFirstChild(element) != NULL) {
    JoinPut(join, ">", 1);
  } else {
    JoinPut(join, "/>", 2);
  }
}

/* JoinNode - one node of the element's content at the given depth (0: a
 * child of the element itself); the child to go down to, or NULL. Text
 * and CDATA of the element itself stay as they are; inside a child
 * element, where they are markup's content, they are escaped. Comments,
 * processing instructions and declarations go. */
static mxml_node_t *JoinNode(Join *join, mxml_node_t *node, int depth) {
  if (mxmlGetType(node) == MXML_OPAQUE) {
    const char *value = mxmlGetOpaque(node);
    if (value == 0) return NULL;
    if (depth == 0) {
      JoinPut(join, value, strlen(value));
    } else {
      JoinEscaped(join, value, 0);
    }
    return NULL;
  }
  if (mxmlGetType(node) != MXML_ELEMENT) return NULL;
  const char *name = mxmlGetElement(node);
  if (name == 0) return NULL;
  if (strncmp(name, CDATAMARK, CDATALEN) == 0) {
    if (depth == 0) {
      JoinPut(join, name + CDATALEN, strlen(name + CDATALEN));
    } else {
      JoinEscaped(join, name + CDATALEN, 0);
    }
    return NULL;
  }
  if (name[0] == '!' || name[0] == '?') return NULL;
  JoinStartTag(join, node, name);
  return mxmlGetFirstChild(node);
}

/* JoinedText - the whole content of the element as one UTF-8 text: in
 * texts->join, or, for a content of one text run or one CDATA section (as
 * most titles and texts are), that text where it stands. The markup is
 * written without line breaks of its own, and without recursion, so that
 * deep nesting costs no stack. */
static const char *JoinedText(mxml_node_t *element, ParseTexts *texts) {
  mxml_node_t *node = mxmlGetFirstChild(element);
  if (node == NULL) return "";
  if (mxmlGetNextSibling(node) == NULL) {
    if (mxmlGetType(node) == MXML_OPAQUE) {
      const char *value = mxmlGetOpaque(node);
      return value != 0 ? value : "";
    }
    if (IsCdata(node)) return mxmlGetElement(node) + CDATALEN;
  }
  Join join = {texts->join, 0, 0};
  int depth = 0;
  while (node != NULL && !join.full) {
    mxml_node_t *down = JoinNode(&join, node, depth);
    if (down != NULL) {
      node = down;
      depth++;
      continue;
    }
    /* On to the next node, closing each element that ends here. */
    while (mxmlGetNextSibling(node) == NULL && depth > 0) {
      node = mxmlGetParent(node);
      depth--;
      const char *name = mxmlGetElement(node);
      JoinPut(&join, "</", 2);
      JoinPut(&join, name, strlen(name));
      JoinPut(&join, ">", 1);
    }
    node = mxmlGetNextSibling(node);
  }
  texts->join[join.length] = 0;
  return texts->join;
}

/* [SECTION] Shared with the Atom reader (parse.h) */

/* FindElement - the first element called name after node, in document order. */
mxml_node_t *FindElement(mxml_node_t *node, mxml_node_t *tree, const char *name) {
  return mxmlFindElement(node, tree, name, NULL, NULL, MXML_DESCEND);
}

/* ChildElement - the element's first child element called name, NULL when none. */
mxml_node_t *ChildElement(mxml_node_t *element, const char *name) {
  return mxmlFindElement(element, element, name, NULL, NULL, MXML_DESCEND_FIRST);
}

/* ElementISO - the element's whole content in ISO 8859-1, cut to size - 1. */
void ElementISO(mxml_node_t *element, ParseTexts *texts, char *dst, uint32_t size) {
  if (element == NULL) {
    dst[0] = 0;
    return;
  }
  FeedToISO(JoinedText(element, texts), dst, size);
}

/* SourceName - the feed's name, cleaned like an item title, or the address
 * when nothing is left of it. The address is text like any other name:
 * UTF-8 in feed.lst gives its ISO 8859-1 letters. */
void SourceName(ParseTexts *texts, const char *name, const char *url) {
  cleanXML(texts->source, name);
  if (texts->source[0] == 0) FeedToISO(url, texts->source, sizeof texts->source);
}

/* StoreItem - cleans the item into the next record of Feed, where it stays
 * when the search takes it; 1 when it counts towards the 30. */
int StoreItem(ParseTexts *texts, mxml_node_t *title, mxml_node_t *const *candidates, int n,
              int mode) {
  NewsItem *item = &Feed[availablefeeds];
  ElementISO(title, texts, texts->title, sizeof texts->title);
  cleanXML(item->title, texts->title);
  /* isNew sums the text that is kept, as converted before cleaning; when
   * none has text, the last one read (an RSS item's description). */
  texts->text[0] = 0;
  item->text[0] = 0;
  for (int i = 0; i < n && item->text[0] == 0; i++) {
    if (candidates[i] == NULL) continue;
    ElementISO(candidates[i], texts, texts->text, sizeof texts->text);
    cleanXML(item->text, texts->text);
  }
  if (item->title[0] == 0) {
    if (item->text[0] == 0) return 0;
    /* The title is the text's first line; the title summed is empty. */
    size_t length = strcspn(item->text, "\n");
    if (length > sizeof item->title - 1) length = sizeof item->title - 1;
    memcpy(item->title, item->text, length);
    item->title[length] = 0;
    texts->title[0] = 0;
  }
  if (isNew(texts->title, texts->text) || mode == 0) {
    strcpy(item->source, texts->source);
    availablefeeds++;
  }
  return 1;
}

/* StoreItems - the items of root in document order, each read by read;
 * the walk does not go into an item, so one inside another is passed. */
void StoreItems(mxml_node_t *root, const char *name, ItemReader read, int mode, ParseTexts *texts) {
  int32_t looked = 0;
  mxml_node_t *node = mxmlWalkNext(root, root, MXML_DESCEND);
  while (node != NULL && availablefeeds >= 0 && availablefeeds < MAXFEEDS && looked < MAXPERFEED) {
    const char *element = mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
    if (element != 0 && strcmp(element, name) == 0) {
      looked += read(node, mode, texts);
      node = mxmlWalkNext(node, root, MXML_NO_DESCEND);
    } else {
      node = mxmlWalkNext(node, root, MXML_DESCEND);
    }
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

/* ReadTtl - lowers defaultttl (and with Automatic the update interval) to
 * the feed's time-to-live. */
static void ReadTtl(mxml_node_t *start, mxml_node_t *tree, ParseTexts *texts) {
  ElementISO(FindElement(start, tree, "ttl"), texts, texts->ttl, sizeof texts->ttl);
  if (texts->ttl[0] == 0) return;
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

/* RssItem - one item from its own children, in any order, the first of
 * each name: its title, and its content:encoded when that has text, else
 * its description. */
static int RssItem(mxml_node_t *item, int mode, ParseTexts *texts) {
  mxml_node_t *title = NULL;
  mxml_node_t *candidates[2] = {NULL, NULL}; /* content:encoded, description */
  for (mxml_node_t *child = mxmlGetFirstChild(item); child != NULL;
       child = mxmlGetNextSibling(child)) {
    const char *name = mxmlGetType(child) == MXML_ELEMENT ? mxmlGetElement(child) : 0;
    if (name == 0) continue;
    if (title == NULL && IsNamed(name, "title")) title = child;
    if (candidates[0] == NULL && IsNamed(name, "content:encoded")) candidates[0] = child;
    if (candidates[1] == NULL && IsNamed(name, "description")) candidates[1] = child;
  }
  return StoreItem(texts, title, candidates, 2, mode);
}

/* DocumentElement - the document's first element, NULL when it has none.
 * The declaration, processing instructions, comments and the doctype are
 * elements to Mini-XML; a document read without a parent hangs under its
 * declaration, so a declaration's children are looked at too. */
static mxml_node_t *DocumentElement(mxml_node_t *parent) {
  for (mxml_node_t *node = mxmlGetFirstChild(parent); node != NULL;
       node = mxmlGetNextSibling(node)) {
    const char *name = mxmlGetType(node) == MXML_ELEMENT ? mxmlGetElement(node) : 0;
    if (name == 0 || name[0] == '!') continue;
    if (name[0] != '?') return node;
    mxml_node_t *inside = DocumentElement(node);
    if (inside != NULL) return inside;
  }
  return NULL;
}

/* ReadRss - the channel's name, its time-to-live and the items of an RSS
 * or RDF feed whose root element is root. */
static void ReadRss(mxml_node_t *root, const char *url, int mode, ParseTexts *texts) {
  /* Without a channel title, the address names the feed; an RDF document
   * without a channel is read the same way. */
  mxml_node_t *channel = ChildElement(root, "channel");
  mxml_node_t *channeltitle = channel != NULL ? ChildElement(channel, "title") : NULL;
  ElementISO(channeltitle, texts, texts->title, sizeof texts->title);
  SourceName(texts, texts->title, url);

  mxml_node_t *start = channeltitle != NULL ? channeltitle : channel != NULL ? channel : root;
  ReadTtl(start, root, texts);
  StoreItems(root, "item", RssItem, mode, texts);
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
    lastparse = PARSE_ENCODING;
    return 0;
  }

  strReplace(text, ">\r\n    ", ">");

  size_t length = strlen(text);
  /* A text without a tag holds no element: not a feed. */
  if (strchr(text, '<') == 0) {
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

  /* What the document is, its first element says: rss with a channel,
   * rdf:RDF, or Atom's feed. */
  mxml_node_t *root = DocumentElement(tree);
  const char *rootname = root != NULL ? mxmlGetElement(root) : "";
  int result = 1;
  if (strcmp(rootname, "rss") == 0 && ChildElement(root, "channel") != NULL) {
    ReadRss(root, url, mode, texts);
    lastparse = PARSE_RSS;
  } else if (strcmp(rootname, "rdf:RDF") == 0) {
    ReadRss(root, url, mode, texts);
    lastparse = PARSE_RDF;
  } else if (strcmp(rootname, "feed") == 0) {
    ReadAtom(root, url, mode, texts);
    lastparse = PARSE_ATOM;
  } else {
    result = 0;
    lastparse = PARSE_NOTAFEED;
  }

  mxmlDelete(tree);
  TAP_MemFree(texts);
  return result;
}

/* [SECTION] Hooks of the feed check tools (feeds/twins.h) */

/* LastParse - how the last ParseFeed ended, and the encoding it read. */
int LastParse(int32_t *encoding) {
  if (encoding != 0) *encoding = lastread.encoding;
  return lastparse;
}

/* LastParseEncoding - the encoding named by a text that ended as
 * PARSE_ENCODING. */
const char *LastParseEncoding(void) {
  return lastparse == PARSE_ENCODING ? lastread.declared : "";
}

/* LastEncoding - what the last ParseFeed read, and why. */
void LastEncoding(FeedEncoding *read) {
  if (read != 0) *read = lastread;
}
