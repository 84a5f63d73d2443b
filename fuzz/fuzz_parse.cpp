// fuzz_parse.cpp - the parse half of RSStoArray (ParseFeed) on any bytes as
// the downloaded text, into the real news store.
//
// Input: one control byte, then the downloaded bytes. Control bit 0: update
// search (else full); bit 1: the store already holds 290 items; bit 2: the
// feed address is as long as a feed-list entry can hold (1023 characters,
// the source name when the channel has no title); bit 3: the known items
// are refreshed from newslist first, as the ticker's start does. Every
// stored title, text and name is checked for its end and for control
// bytes.
//
// Control bit 4: the bytes do not go to the parser; they describe a feed
// (RSS 2.0, RDF or Atom) that is generated from them, whose items carry
// their index in every title and text, and a full search checks that each
// stored item is one of them, in order, with its own title and text only.
#include <cstring>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "fuzz/fuzz_support.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

// [SECTION] The generated feed
//
// After the control byte, one byte picks the format, then two bytes
// describe each item (at most 40). Every text of item k starts with the
// token "q<k><letter>", the letter naming the element it stands in (t
// title, d description, c content, s summary, g media group's description,
// m media description). Traps that no item may show carry k + 1000: a
// second title, a title inside a child element, a nested item, a comment,
// an attribute.

namespace {

enum Format { kRss, kRdf, kAtom };

// What item k must give: its title has a token of k, or the title is the
// first line of its text; its text holds tokens of k with `letter` only
// (0: the text is empty). An item with neither is not stored.
struct Expected {
  int k;
  bool title;
  char letter;
};

class Bytes {
 public:
  Bytes(const uint8_t *data, size_t size) : p_(data), n_(size) {}
  bool Empty() const { return n_ == 0; }
  uint8_t Next() {
    if (n_ == 0) return 0;
    n_--;
    return *p_++;
  }

 private:
  const uint8_t *p_;
  size_t n_;
};

std::string Token(int k, char letter) {
  return "q" + std::to_string(k) + letter;
}

// The content of an element of item k in one of four forms; the token
// stands first, so it is on the text's first line.
std::string Content(int form, int k, char letter) {
  const std::string token = Token(k, letter), trap = Token(k + 1000, letter);
  switch (form) {
    case 0:
      return token + " plain words";
    case 1:
      return "<![CDATA[<b>" + token + "</b> in a CDATA section]]>";
    case 2:
      return "<p>" + token + " <b>inline</b> markup</p><p class=\"" + trap + "\">more</p>";
    default:
      return token + " <![CDATA[joined]]> <i>parts</i><!-- " + trap + " --> &lt;p&gt;end";
  }
}

std::string Element(const std::string &name, const std::string &content) {
  return "<" + name + ">" + content + "</" + name + ">";
}

// One item (or entry) k from two bytes, appended to xml; its expectation.
Expected Item(Format format, int k, uint8_t a, uint8_t b, std::string *xml) {
  const bool atom = format == kAtom;
  const bool title = a & 1, first = a & 2, second = a & 4, textFirst = a & 8;
  const int form = (a >> 4) & 3;
  const bool nested = a & 64, emptyTitle = a & 128;
  const bool trap = b & 1, emptyContent = b & 4, cdataTitle = b & 8, secondTitle = b & 16;
  const bool grouped = b & 32, group = atom && (b & 64), media = atom && (b & 128);

  std::string titleXml;
  if (title) {
    std::string t = emptyTitle   ? "&lt;img src=\"" + Token(k + 1000, 't') + "\"/&gt;"
                    : cdataTitle ? "<![CDATA[" + Token(k, 't') + " a <i>title</i>]]>"
                                 : Token(k, 't') + " a title";
    titleXml = Element("title", t);
    if (secondTitle) titleXml += Element("title", Token(k + 1000, 't'));
  }
  // The text elements in the order of preference.
  const char *names[4] = {atom ? "content" : "content:encoded", atom ? "summary" : "description",
                          nullptr, nullptr};
  const char letters[4] = {'c', atom ? 's' : 'd', 'g', 'm'};
  const bool present[4] = {second, first, group, media};
  std::string texts;
  char letter = 0;
  for (int i = 0; i < 4; i++) {
    if (!present[i]) continue;
    bool empty = i == 0 && emptyContent;
    std::string content = empty ? "<img src=\"" + Token(k + 1000, letters[i]) + ".jpg\"/>"
                                : Content(form, k, letters[i]);
    if (i == 2) {
      texts += "<media:group><media:title>" + Token(k + 1000, 'g') + "</media:title>" +
               Element("media:description", content) + "</media:group>";
    } else {
      texts += Element(i == 3 ? "media:description" : names[i], content);
    }
    if (letter == 0 && !empty) letter = letters[i];
  }
  std::string body = textFirst ? texts + titleXml : titleXml + texts;
  if (trap) body += "<source url=\"x\"><title>" + Token(k + 1000, 't') + "</title></source>";
  if (nested) {
    const char *inner = atom ? "entry" : "item";
    body += "<" + std::string(inner) + ">" + Element("title", Token(k + 1000, 't')) +
            Element(atom ? "summary" : "description", Token(k + 1000, letters[1])) + "</" + inner +
            ">";
  }
  std::string item = Element(atom ? "entry" : "item",
                             "<link>http://x.test/" + std::to_string(k) + "</link>" + body);
  if (grouped) item = Element("x-group", item);
  *xml += item + "\n";
  return Expected{k, title && !emptyTitle, letter};
}

// The tokens of a stored text: each index and letter.
std::vector<std::pair<int, char>> Tokens(const char *text) {
  std::vector<std::pair<int, char>> out;
  for (const char *p = strchr(text, 'q'); p != nullptr; p = strchr(p + 1, 'q')) {
    const char *d = p + 1;
    int k = 0;
    while (*d >= '0' && *d <= '9' && k < 100000) k = k * 10 + (*d++ - '0');
    if (d > p + 1 && *d >= 'a' && *d <= 'z') out.push_back({k, *d});
  }
  return out;
}

// Parses a feed generated from the bytes and checks every stored item.
void GeneratedFeed(Bytes bytes, int32_t start) {
  const Format format = static_cast<Format>(bytes.Next() % 3);
  std::string xml = format == kAtom ? "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>F</title>"
                    : format == kRdf ? "<rdf:RDF><channel><title>F</title></channel>"
                                     : "<rss version=\"2.0\"><channel><title>F</title>";
  xml += "\n";
  std::vector<Expected> expected;
  for (int k = 0; k < 40 && !bytes.Empty(); k++) {
    uint8_t a = bytes.Next();
    Expected e = Item(format, k, a, bytes.Next(), &xml);
    if (e.title || e.letter != 0) expected.push_back(e);
  }
  xml += format == kAtom ? "</feed>" : format == kRdf ? "</rdf:RDF>" : "</channel></rss>";

  availablefeeds = start;
  char *text = FeedBuffer(xml.data(), (uint32_t)xml.size());
  if (text == nullptr) Fail("TAP_MemAlloc failed for the download buffer");
  if (ParseFeed(text, (uint32_t)xml.size(), "http://127.0.0.1/feed.xml", 0) != 1)
    Fail("a generated feed was not read", xml);
  size_t want = expected.size();
  if (want > MAXPERFEED) want = MAXPERFEED;
  if (want > (size_t)(MAXFEEDS - start)) want = (size_t)(MAXFEEDS - start);
  if ((size_t)(availablefeeds - start) != want)
    Fail("the generated feed stored another number of items",
         std::to_string(availablefeeds - start) + " of " + xml);
  for (size_t i = 0; i < want; i++) {
    const NewsItem &item = Feed[start + (int32_t)i];
    const Expected &e = expected[i];
    const std::string which = "item " + std::to_string(e.k) + " in " + xml;
    auto titles = Tokens(item.title), texts = Tokens(item.text);
    if (titles.empty()) Fail("a stored title lacks its item's index", which);
    for (const auto &[k, letter] : titles) {
      if (k != e.k) Fail("a title holds another item's index", which);
      if (!e.title && letter != e.letter) Fail("a title from the text is not the text's", which);
    }
    if ((e.letter != 0) != !texts.empty())
      Fail("a text is there that should not be, or not", which);
    for (const auto &[k, letter] : texts) {
      if (k != e.k) Fail("a text holds another item's index", which);
      if (letter != e.letter) Fail("a text comes from another of the item's elements", which);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t control = data[0];
  data++;
  size--;

  if (control & 16) {
    uint64_t heap = rx::HeapInUse();
    GeneratedFeed(Bytes(data, size), (control & 2) ? 290 : 0);
    CheckHeap(heap, "ParseFeed left memory behind");
    if (count >= COUNTWRAP) count = 0;
    EndRun();
    return 0;
  }

  static char longurl[1024];
  if (longurl[0] == 0) {
    memset(longurl, 'u', sizeof longurl - 1);
    memcpy(longurl, "http://", 7);
  }
  int mode = control & 1;
  int32_t start = (control & 2) ? 290 : 0;
  const char *url = (control & 4) ? longurl : "http://127.0.0.1/feed.rss";
  if (control & 8) CopyNewsSignatures();

  // What a search sets up before each feed.
  availablefeeds = start;
  if (count >= COUNTWRAP) count = 0;
  defaultttl = 60;
  updateduration = 7;
  updatedurationtime = 60;
  int32_t countBefore = count;
  uint64_t heap = rx::HeapInUse();

  // The download half's buffer: the bytes, a zero, room for their decoding.
  char *text = FeedBuffer(reinterpret_cast<const char *>(data), (uint32_t)size);
  if (text == nullptr) Fail("TAP_MemAlloc failed for the download buffer");

  int result = ParseFeed(text, (uint32_t)size, url, mode);
  CheckHeap(heap, "ParseFeed left memory behind");

  int32_t stored = availablefeeds - start;
  if (result != 0 && result != 1) Fail("ParseFeed gave neither 1 nor 0");
  if (stored < 0 || availablefeeds > MAXFEEDS) Fail("availablefeeds out of range");
  if (stored > MAXPERFEED) Fail("more than 30 items stored from one feed");
  if (result == 0 && stored != 0) Fail("an unusable feed stored items");
  int32_t signatures = count - countBefore;
  if (signatures < 0 || signatures > MAXPERFEED || count >= MAXSIGNATURES - 1)
    Fail("count moved out of its bounds", std::to_string(count));
  if (mode == 1 && signatures != stored) Fail("an update search stored an item that is not new");
  if (mode == 0 && signatures > stored) Fail("a full search counted an item it did not store");
  if (defaultttl > 60) Fail("defaultttl was raised");
  if (defaultttl < 1) Fail("a time-to-live below 1 minute was used");
  if (updatedurationtime != defaultttl) Fail("updatedurationtime does not follow defaultttl");
  for (int32_t i = start; i < availablefeeds; i++) {
    const NewsItem &item = Feed[i];
    if (!Terminated(item.title, sizeof item.title)) Fail("a stored title lacks its end");
    if (!Terminated(item.text, sizeof item.text)) Fail("a stored text lacks its end");
    if (!Terminated(item.source, sizeof item.source)) Fail("a source name lacks its end");
    if (item.source[0] == 0) Fail("an item without a source name");
    // No control byte in the store: the line feed of the line-break marker
    // is the only byte below 0x20, and none lies from 0x7F to 0x9F.
    for (const char *field : {item.title, item.text, item.source}) {
      for (const unsigned char *p = (const unsigned char *)field; *p != 0; p++) {
        if (*p == '\n' && p[1] == ' ') continue;
        if (*p < 0x20 || (*p >= 0x7F && *p <= 0x9F))
          Fail("a stored text holds a control byte", std::to_string(*p));
      }
    }
  }
  EndRun();
  return 0;
}
