// opml.cpp - OPML, the subscription lists of news readers, read and written
// with Mini-XML: every outline with an xmlUrl is a feed, nested ones too.
#include <mxml.h>

#include <cstdlib>
#include <cstring>

#include "feeds/feeds.h"
#include "tools/feedlist/feeds_tool.h"

namespace feeds_tool {
namespace {

// DeclaresISO8859 - the list's XML declaration (at its start, after a UTF-8
// byte-order mark and white space, up to the first "?>") names an ISO 8859
// encoding.
bool DeclaresISO8859(const char *text) {
  if (strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') text++;
  if (strncmp(text, "<?xml", 5) != 0) return false;
  const char *end = strstr(text, "?>");
  if (end == nullptr) return false;
  for (const char *p = text + 5; p + 6 <= end; p++) {
    if (memcmp(p, "-8859-", 6) == 0) return true;
  }
  return false;
}

// The attribute that marks a feed exported switched off, so that an import
// gives back the same list; other readers ignore it.
constexpr const char kOnAttribute[] = "novti:on";
constexpr const char kNamespace[] = "urn:x-novti:feed-list";

std::string lastError;

void KeepError(const char *message) {
  if (lastError.empty()) lastError = message ? message : "";
}

// Indents an element on its own line; the document stays one outline a line.
const char *Whitespace(mxml_node_t *node, int where) {
  const char *name = mxmlGetElement(node);
  if (!name || name[0] == '?') return where == MXML_WS_AFTER_OPEN ? "\n" : nullptr;
  int depth = 0;
  for (mxml_node_t *p = mxmlGetParent(node); p && mxmlGetElement(p) && mxmlGetElement(p)[0] != '?';
       p = mxmlGetParent(p))
    depth++;
  static const char *const kIndent[] = {"", "  ", "    ", "      "};
  const char *indent = kIndent[depth < 3 ? depth : 3];
  bool leaf = mxmlGetFirstChild(node) == nullptr;
  switch (where) {
    case MXML_WS_BEFORE_OPEN:
      return indent;
    case MXML_WS_AFTER_OPEN:
      return leaf || strcmp(name, "title") == 0 ? (leaf ? "\n" : nullptr) : "\n";
    case MXML_WS_BEFORE_CLOSE:
      return strcmp(name, "title") == 0 ? nullptr : indent;
    case MXML_WS_AFTER_CLOSE:
      return "\n";
  }
  return nullptr;
}

// XmlAddress - the address as the document holds it: control bytes (below
// 0x20, and 0x7F), which XML cannot hold or an attribute would not keep,
// are percent-encoded, as wget sends them; so are the bytes from 0x80 on
// of a line of feed.lst that is not UTF-8 (written by hand in ISO 8859-1),
// so the document stays UTF-8.
std::string XmlAddress(const std::string &url) {
  const bool utf8 = IsUTF8(url.c_str());
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : url) {
    if (c >= 0x20 && c != 0x7F && (c < 0x80 || utf8)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Cut - the text cut to at most `bytes` bytes, before a whole UTF-8
// character.
std::string Cut(const std::string &text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
  return text.substr(0, end) + "...";
}

// Label - an outline's attribute `first`, else `second`, as a label: its
// runs of white space one blank, cut to kOutlineText bytes.
std::string Label(mxml_node_t *node, const char *first, const char *second) {
  const char *value = mxmlElementGetAttr(node, first);
  if (!value || !*value) value = mxmlElementGetAttr(node, second);
  std::string out;
  for (const char *p = value ? value : ""; *p; p++) {
    bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
    if (!blank)
      out += *p;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return Cut(out, kOutlineText);
}

}  // namespace

bool ReadOpml(const std::string &text, std::vector<Outline> *outlines, std::string *why) {
  // Mini-XML reads UTF-8 only; a list that declares ISO 8859-1 is turned
  // into UTF-8 first.
  const std::string utf8 = DeclaresISO8859(text.c_str()) ? Latin1ToUtf8(text) : text;
  // What would cost Mini-XML more time or memory than a list can need
  // (thousands of attributes in one element) is refused before it parses,
  // by the bounds that hold for feeds.
  char cost[160];
  if (!CheckFeedCost(utf8.data(), static_cast<uint32_t>(utf8.size()), cost, sizeof cost)) {
    *why = cost;
    return false;
  }
  lastError.clear();
  mxmlSetErrorCallback(KeepError);
  mxml_node_t *tree = mxmlLoadString(nullptr, utf8.c_str(), MXML_OPAQUE_CALLBACK);
  mxmlSetErrorCallback(nullptr);
  if (!tree) {
    *why = "not XML" + (lastError.empty() ? "" : ": " + lastError);
    return false;
  }
  mxml_node_t *opml = mxmlGetElement(tree) && strcmp(mxmlGetElement(tree), "opml") == 0
                          ? tree
                          : mxmlFindElement(tree, tree, "opml", nullptr, nullptr, MXML_DESCEND);
  if (!opml) {
    mxmlDelete(tree);
    *why = "XML, but no <opml> document";
    return false;
  }
  outlines->clear();
  for (mxml_node_t *node = mxmlFindElement(opml, opml, "outline", nullptr, nullptr, MXML_DESCEND);
       node; node = mxmlFindElement(node, opml, "outline", nullptr, nullptr, MXML_DESCEND)) {
    Outline outline;
    const char *url = mxmlElementGetAttr(node, "xmlUrl");
    if (!url) url = mxmlElementGetAttr(node, "url");
    outline.title = Label(node, "title", "text");
    mxml_node_t *parent = mxmlGetParent(node);
    const char *parentName = parent ? mxmlGetElement(parent) : nullptr;
    if (parentName && strcmp(parentName, "outline") == 0)
      outline.folder = Label(parent, "text", "title");
    if (url && *url) {
      outline.xmlUrl = url;
      const char *on = mxmlElementGetAttr(node, kOnAttribute);
      outline.on = !(on && strcmp(on, "0") == 0);
    } else if (url) {
      outline.skipped = "an empty address";
    } else if (!mxmlFindElement(node, node, "outline", nullptr, nullptr, MXML_DESCEND_FIRST)) {
      outline.skipped = "no address (neither xmlUrl nor url)";
    } else {
      continue;  // a folder
    }
    outlines->push_back(outline);
  }
  mxmlDelete(tree);
  return true;
}

std::string WriteOpml(const std::vector<Entry> &entries, const std::vector<std::string> &titles) {
  mxml_node_t *xml = mxmlNewXML("1.0");
  mxml_node_t *opml = mxmlNewElement(xml, "opml");
  mxmlElementSetAttr(opml, "version", "2.0");
  mxmlElementSetAttr(opml, "xmlns:novti", kNamespace);
  mxml_node_t *head = mxmlNewElement(opml, "head");
  mxmlNewOpaque(mxmlNewElement(head, "title"), "NOVTI feeds");
  mxml_node_t *body = mxmlNewElement(opml, "body");
  for (size_t i = 0; i < entries.size(); i++) {
    mxml_node_t *outline = mxmlNewElement(body, "outline");
    const std::string url = XmlAddress(entries[i].url);
    const std::string &title = i < titles.size() && !titles[i].empty() ? titles[i] : url;
    mxmlElementSetAttr(outline, "type", "rss");
    mxmlElementSetAttr(outline, "text", title.c_str());
    mxmlElementSetAttr(outline, "title", title.c_str());
    mxmlElementSetAttr(outline, "xmlUrl", url.c_str());
    if (!entries[i].On()) mxmlElementSetAttr(outline, kOnAttribute, "0");
  }
  mxmlSetWrapMargin(0);  // one outline a line, however long
  char *saved = mxmlSaveAllocString(xml, Whitespace);
  std::string out = saved ? saved : "";
  free(saved);
  mxmlDelete(xml);
  return out;
}

}  // namespace feeds_tool
