/*
 * precheck.cpp - the cost check before Mini-XML: one linear pass over a
 * feed text that refuses a text whose tree would cost more time or memory
 * than any feed needs.
 *
 * What Mini-XML spends on a text:
 *   - memory: about 128 bytes for every node, whatever its size (an
 *     element, a run of character data between two tags, white space too,
 *     and each attribute with its two copies); a 4 MiB text of "<a/>" takes
 *     128 MiB, a real feed of that size about 2 to 3 times its size;
 *   - time: it looks each new attribute up among those of its element, so
 *     one element with n attributes costs n * n / 2 comparisons (100,000
 *     attributes: 30 s).
 *
 * The bounds, from measurements (see the bench figure "parse cost"):
 *   - at most FEEDMAXATTRS attributes in one tag: feeds use one or two, the
 *     root element with its name spaces a dozen at most; 64 keeps the
 *     comparisons at 2,016 per tag, so a 4 MiB text of such tags parses in
 *     a quarter of a second;
 *   - at most FEEDMAXNODES + length / FEEDBYTESPERNODE nodes: dense real XML
 *     (a large catalogue of short elements) has 20 bytes per node, the
 *     smallest test feeds (one-word titles and texts) 11; 8 bytes per node
 *     on average holds the tree to at most 16 times the text (plus the
 *     copies of the names and texts), and the allowance lets any small feed
 *     through whatever its style.
 *
 * The count follows Mini-XML's reading closely enough for a bound: a start
 * tag is one node and each of its attributes another, a comment, CDATA
 * section, processing instruction or declaration is one node, an end tag
 * none, and each run of other characters one node.
 */
#include <string.h>

#include "feeds/feeds.h"
#include "platform/tap.h"

/* [SECTION] Static functions */

/* IsSpace - the white space of XML. */
static int IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* StartsWith - the text at p (end at end) begins with mark. */
static int StartsWith(const char *p, const char *end, const char *mark) {
  size_t n = strlen(mark);
  return (size_t)(end - p) >= n && memcmp(p, mark, n) == 0;
}

/* SkipPast - the position after the first mark at or after p, or end. */
static const char *SkipPast(const char *p, const char *end, const char *mark) {
  size_t n = strlen(mark);
  while ((size_t)(end - p) >= n) {
    const char *hit = (const char *)memchr(p, mark[0], (size_t)(end - p) - n + 1);
    if (hit == 0) break;
    if (memcmp(hit, mark, n) == 0) return hit + n;
    p = hit + 1;
  }
  return end;
}

/* SkipDeclaration - past a "<!" declaration, whose internal subset in "[]"
 * may hold '>' of its own. */
static const char *SkipDeclaration(const char *p, const char *end) {
  int32_t brackets = 0;
  for (; p < end; p++) {
    if (*p == '[') brackets++;
    if (*p == ']' && brackets > 0) brackets--;
    if (*p == '>' && brackets == 0) return p + 1;
  }
  return end;
}

/* SkipStartTag - past a start tag from its name on; *attrs counts its
 * attributes (a name, with or without a value). */
static const char *SkipStartTag(const char *p, const char *end, uint32_t *attrs) {
  *attrs = 0;
  while (p < end && !IsSpace(*p) && *p != '>' && *p != '/') p++; /* the element's name */
  while (p < end) {
    while (p < end && (IsSpace(*p) || *p == '/')) p++;
    if (p >= end) break;
    if (*p == '>') return p + 1;
    (*attrs)++;
    while (p < end && !IsSpace(*p) && *p != '=' && *p != '>' && *p != '/') p++;
    while (p < end && IsSpace(*p)) p++;
    if (p < end && *p == '=') {
      p++;
      while (p < end && IsSpace(*p)) p++;
      if (p < end && (*p == '"' || *p == '\'')) {
        const char *close = (const char *)memchr(p + 1, *p, (size_t)(end - p - 1));
        p = close != 0 ? close + 1 : end;
      } else {
        while (p < end && !IsSpace(*p) && *p != '>') p++;
      }
    }
  }
  return end;
}

/* [SECTION] Global functions */

/* FeedNodeLimit - the most nodes a text of that length may make. */
uint32_t FeedNodeLimit(uint32_t length) {
  return FEEDMAXNODES + length / FEEDBYTESPERNODE;
}

/* CheckFeedCost - 1 when the text may go to Mini-XML, 0 when its tree would
 * pass a bound; then why (of whySize bytes) says which. */
int CheckFeedCost(const char *text, uint32_t length, char *why, uint32_t whySize) {
  return CheckFeedCostOf(text, length, length, why, whySize);
}

/* CheckFeedCostOf - CheckFeedCost with the node limit of `allowed` bytes. */
int CheckFeedCostOf(const char *text, uint32_t length, uint32_t allowed, char *why,
                    uint32_t whySize) {
  const char *p = text;
  const char *end = text + length;
  uint32_t limit = FeedNodeLimit(allowed);
  uint32_t nodes = 0;
  while (p < end) {
    if (*p != '<') {
      /* One run of character data, up to the next tag. */
      const char *next = (const char *)memchr(p, '<', (size_t)(end - p));
      p = next != 0 ? next : end;
      nodes++;
    } else if (StartsWith(p, end, "<!--")) {
      p = SkipPast(p + 4, end, "-->");
      nodes++;
    } else if (StartsWith(p, end, "<![CDATA[")) {
      p = SkipPast(p + 9, end, "]]>");
      nodes++;
    } else if (StartsWith(p, end, "<?")) {
      p = SkipPast(p + 2, end, "?>");
      nodes++;
    } else if (StartsWith(p, end, "<!")) {
      p = SkipDeclaration(p + 2, end);
      nodes++;
    } else if (StartsWith(p, end, "</")) {
      const char *close = (const char *)memchr(p, '>', (size_t)(end - p));
      p = close != 0 ? close + 1 : end;
    } else {
      uint32_t attrs;
      p = SkipStartTag(p + 1, end, &attrs);
      if (attrs > FEEDMAXATTRS) {
        if (why != 0 && whySize > 0) {
          TAP_SNPrint(why, whySize, "refused before parsing: a tag with more than %d attributes",
                      FEEDMAXATTRS);
        }
        return 0;
      }
      nodes += 1 + attrs;
    }
    if (nodes > limit) {
      if (why != 0 && whySize > 0) {
        TAP_SNPrint(why, whySize,
                    "refused before parsing: more than %u nodes (%u bytes allow 1 per %d "
                    "bytes and %d more)",
                    (unsigned)limit, (unsigned)allowed, FEEDBYTESPERNODE, FEEDMAXNODES);
      }
      return 0;
    }
  }
  return 1;
}
