// bench_support.cpp - feeds, texts and the receiver set-up of the benchmarks
// (see bench_support.h).
#include "bench/bench_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"

namespace novti_bench {
namespace {

// [SECTION] Words

// A small deterministic generator, so that every run and every parser sees
// the same bytes.
class Random {
 public:
  // The multiplier is odd, so different seeds give different starting states. The state must not
  // come out as 0, because the shifts and XORs in Next would then yield 0 for ever.
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  // A 32-bit xorshift step. Each of the three lines can be undone, so a state other than 0 never
  // becomes 0. Each call changes the state, so adding, removing or reordering a draw changes all
  // the text generated after it.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Gives 0 to n - 1; n must be positive, since 0 would divide by zero. The remainder is taken
  // unsigned, because a large draw converted to int first could turn negative and index before a
  // word table.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // Uses up one draw whatever the outcome: 0 is never true, 100 always is.
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint32_t state_;
};

// News words, German and English, with the letters outside ASCII that feeds
// of both languages carry (UTF-8 here).
const char *const kWords[] = {
    "Regierung",  "Bundestag", "Minister", "Wirtschaft", "Länder",     "Gespräche", "Märkte",
    "Börse",      "Verkehr",   "Straßen",  "Bürger",     "Städte",     "Wetter",    "Prognose",
    "Öffentlich", "Gericht",   "Urteil",   "Schüler",    "Forschung",  "Klima",     "Energie",
    "Preise",     "Zinsen",    "Haushalt", "Entwurf",    "Kommission", "Europa",    "Treffen",
    "government", "council",   "report",   "markets",    "energy",     "weather",   "court",
    "research",   "election",  "budget",   "talks",      "prices",     "company",   "workers",
    "der",        "die",       "das",      "und",        "mit",        "für",       "über",
    "nach",       "bei",       "von",      "the",        "and",        "with",      "after",
    "neue",       "weitere",   "heute",    "morgen",     "erneut",     "deutlich",  "stärker",
    "schwächer",  "früher",    "später",   "2026",       "Dezember",   "Prozent",   "Millionen",
};
// Counted from the table, so a new word needs no other edit, but it changes the remainder in Word
// and with it the bytes of the generated texts.
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::string Word(Random &r) {
  return kWords[r.Below(kWordCount)];
}

// Words joined by single blanks with none at the end; n = 0 gives an empty string. The callers
// that capitalise the first byte ask for at least four words, so that byte exists.
std::string Words(Random &r, int n) {
  std::string out;
  for (int i = 0; i < n; i++) {
    if (i) out += ' ';
    out += Word(r);
  }
  return out;
}

// XmlEscaped - text as XML character data.
std::string XmlEscaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Latin1 - UTF-8 text (two-byte letters only) as ISO 8859-1.
std::string Latin1(const std::string &utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char c = utf8[i];
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < utf8.size()) {
      // The lead byte's low two bits become the top two of the character, and the second byte
      // gives the other six: C3 A4 (ä) becomes 3 << 6 | 24 = E4. The ++i skips the second byte.
      out += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
    } else {
      // ASCII passes through here, and so do the bytes of longer sequences: an en dash stays as
      // its three UTF-8 bytes. Text meant to be pure ISO 8859-1 must therefore hold such
      // characters as references.
      out += static_cast<char>(c);
    }
  }
  return out;
}

// [SECTION] Sentences and item bodies

// Sentence - one sentence of HTML as news sites write it: links, bold
// words, typographic quotation marks and dashes (raw UTF-8 or as
// references), no-break spaces, ampersands and the euro sign.
std::string HtmlSentence(Random &r) {
  std::string s = Words(r, 4 + r.Below(6));
  // The cast keeps bytes above 7F from reaching toupper as negative values, which it does not
  // accept. In the C locale a first word such as "über" stays as it is, since its first byte is
  // not an ASCII letter.
  s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
  // Eight equally likely endings; 7 falls to the default, which adds plain words.
  switch (r.Below(8)) {
    case 0:
      s += " <a href=\"https://news.example.com/thema/" + std::to_string(r.Below(9000)) + "\">" +
           Word(r) + "</a>";
      break;
    case 1:
      s += " <b>" + Word(r) + "</b>";
      break;
    case 2:
      s += " \xE2\x80\x9E" + Words(r, 3) + "\xE2\x80\x9C";  // „ … “
      break;
    case 3:
      s += " &#8220;" + Words(r, 3) + "&#8221;";
      break;
    case 4:
      s += " \xE2\x80\x93 " + Words(r, 2);  // en dash
      break;
    case 5:
      s += " " + std::to_string(r.Below(900) + 10) + "&nbsp;Mio.&nbsp;\xE2\x82\xAC";  // euro
      break;
    case 6:
      s += " " + Word(r) + " &amp; " + Word(r);
      break;
    default:
      s += " " + Words(r, 3);
  }
  s += r.Chance(15) ? "&#8230;" : ".";
  return s;
}

// HtmlBody - paragraphs of sentences, an image and a "read more" link, at
// least `length` bytes.
std::string HtmlBody(Random &r, size_t length) {
  std::string body = "<p><img src=\"https://img.example.com/" + std::to_string(r.Below(90000)) +
                     ".jpg\" alt=\"\" width=\"140\" height=\"79\" style=\"float:left\" />";
  // Counts the sentences since the last break.
  int inParagraph = 0;
  while (body.size() < length) {
    body += HtmlSentence(r) + " ";
    // The limit is drawn anew for each sentence, so a break comes after the third with a chance of
    // 1 in 3, after the fourth with 2 in 3, and after the fifth at the latest.
    if (++inParagraph >= 3 + r.Below(3)) {
      // The first form closes and reopens the paragraph and the second stays inside it, so one
      // paragraph is open at any time and the closing tag after the loop has its partner.
      body += r.Chance(50) ? "</p><p>" : "<br /><br />";
      inParagraph = 0;
    }
  }
  return body + "</p><p><a href=\"https://news.example.com/\">Mehr lesen &#8230;</a></p>";
}

// PlainSentence - a sentence of a plain-text description: XML references
// for quotation marks, ampersands and letters.
std::string PlainSentence(Random &r) {
  // Typographic quotation marks and dashes appear here as numeric references, not as raw UTF-8.
  // Rdf sends this text through Latin1, which converts two-byte letters but no three-byte
  // characters.
  std::string s = Words(r, 5 + r.Below(8));
  s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
  switch (r.Below(5)) {
    case 0:
      s += " &quot;" + Words(r, 2) + "&quot;";
      break;
    case 1:
      s += " &#8222;" + Words(r, 2) + "&#8220;";
      break;
    case 2:
      s += " " + Word(r) + " &amp; " + Word(r);
      break;
    case 3:
      s += " &#8211; " + Words(r, 2);
      break;
    default:
      break;
  }
  return s + ". ";
}

// Returns plain text with bare quotation marks and ampersands, so it has to go through XmlEscaped
// before it stands in an element. It can also hold a raw en dash, which Latin1 would not convert;
// Rdf builds its titles from Words instead.
std::string Title(Random &r) {
  std::string t = Words(r, 6 + r.Below(5));
  t[0] = static_cast<char>(toupper(static_cast<unsigned char>(t[0])));
  if (r.Chance(30)) t += ": \"" + Word(r) + "\"";
  if (r.Chance(30)) t += " & " + Word(r);
  if (r.Chance(20)) t += " \xE2\x80\x93 " + Word(r);
  return t;
}

// Depends on its arguments alone and draws nothing from the generator, so an item's link, guid and
// rdf:about agree however often it is called. Item 2 gets number 100074.
std::string Link(int seed, int item) {
  return "https://news.example.com/" + std::to_string(seed) + "/artikel/" +
         std::to_string(100000 + item * 37) + ".html";
}

std::string PubDate(int item) {
  char text[64];
  // The hour counts down and wraps after 24 items while the minute moves on by 7: item 0 is 23:00,
  // item 1 is 22:07, item 25 is 22:55. The item number must not be negative.
  snprintf(text, sizeof text, "Tue, 22 Dec 2026 %02d:%02d:00 +0100", 23 - item % 24,
           (item * 7) % 60);
  return text;
}

// [SECTION] The three feed shapes

// Each item is given the same share of the feed's size.
size_t ItemBudget(size_t overhead) {
  // Unsigned arithmetic: an overhead above kFeedBytes would wrap to a huge budget, so the text
  // around the items has to stay smaller than the feed.
  return (kFeedBytes - overhead) / kFeedItems;
}

// Lines end in CR LF and are indented by at least four blanks inside the channel. The
// kTwinFindSecond case searches for exactly this line end, so a change of layout here changes what
// it finds.
std::string RssCdata(int seed, Random &r) {
  const std::string nl = "\r\n";
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nl +
                  "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                  "xmlns:atom=\"http://www.w3.org/2005/Atom\">" +
                  nl + "<channel>" + nl;
  x += "    <title>Nachrichten " + std::to_string(seed) + " \xE2\x80\x93 Politik &amp; Wirtschaft" +
       "</title>" + nl;
  x += "    <link>https://news.example.com/</link>" + nl;
  x += "    <description>Die wichtigsten Meldungen des Tages</description>" + nl;
  x += "    <language>de-de</language>" + nl + "    <ttl>30</ttl>" + nl;
  x += "    <atom:link href=\"https://news.example.com/feed.xml\" rel=\"self\" "
       "type=\"application/rss+xml\"/>" +
       nl;
  // x holds the header so far; the 30 bytes leave room for the closing channel and rss tags, which
  // take 20 with their line ends.
  size_t budget = ItemBudget(x.size() + 30);
  for (int i = 0; i < kFeedItems; i++) {
    std::string item = "    <item>" + nl;
    item += "        <title>" + XmlEscaped(Title(r)) + "</title>" + nl;
    item += "        <link>" + Link(seed, i) + "</link>" + nl;
    item += "        <guid isPermaLink=\"true\">" + Link(seed, i) + "</guid>" + nl;
    item += "        <pubDate>" + PubDate(i) + "</pubDate>" + nl;
    item += "        <dc:creator>Redaktion</dc:creator>" + nl;
    item += "        <category>" + Word(r) + "</category>" + nl;
    // What remains of the item's share after its other elements, with about 60 bytes kept for the
    // description's tags and the item's end. The comparison comes first because the unsigned
    // difference would wrap; an item with no room left still gets a body of about 200 bytes.
    size_t rest = budget > item.size() + 60 ? budget - item.size() - 60 : 200;
    // Inside CDATA the HTML stands unescaped, so its tags and references reach the parser as they
    // are. HtmlBody runs past the length asked for by part of a sentence and its closing link, so
    // the feed's size is approximate.
    item += "        <description><![CDATA[" + HtmlBody(r, rest) + "]]></description>" + nl;
    x += item + "    </item>" + nl;
  }
  return x + "</channel>" + nl + "</rss>" + nl;
}

std::string RssContent(int seed, Random &r) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n";
  x += "  <title>Daily Report " + std::to_string(seed) + "</title>\n";
  x += "  <link>https://report.example.org/</link>\n";
  x += "  <description>News, analysis &amp; opinion</description>\n";
  x += "  <lastBuildDate>Tue, 22 Dec 2026 18:00:00 +0000</lastBuildDate>\n";
  x += "  <ttl>60</ttl>\n";
  size_t budget = ItemBudget(x.size() + 30);
  for (int i = 0; i < kFeedItems; i++) {
    std::string item = "  <item>\n";
    item += "    <title>" + XmlEscaped(Title(r)) + "</title>\n";
    item += "    <link>" + Link(seed, i) + "</link>\n";
    item += "    <pubDate>" + PubDate(i) + "</pubDate>\n";
    item += "    <guid>" + Link(seed, i) + "</guid>\n";
    // The same kind of HTML as the body, but carried as escaped character data. References in it
    // are escaped twice: "&nbsp;" is written as "&amp;nbsp;", and XML parsing gives back the HTML
    // reference.
    std::string teaser = "<p>" + HtmlSentence(r) + " " + HtmlSentence(r) + "</p>";
    item += "    <description>" + XmlEscaped(teaser) + "</description>\n";
    size_t rest = budget > item.size() + 60 ? budget - item.size() - 60 : 200;
    // The long body goes into this element, while description keeps the short teaser, so each item
    // offers two texts of very different length.
    item += "    <content:encoded><![CDATA[" + HtmlBody(r, rest) + "]]></content:encoded>\n";
    x += item + "  </item>\n";
  }
  return x + "</channel>\n</rss>\n";
}

std::string Rdf(int seed, Random &r) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  x += "<channel rdf:about=\"https://ticker.example.net/\">\n";
  x += "<title>Ticker " + std::to_string(seed) + " - Schlagzeilen</title>\n";
  x += "<link>https://ticker.example.net/</link>\n";
  x += "<description>Schlagzeilen im Überblick</description>\n";
  x += "<items><rdf:Seq>\n";
  // RDF lists the items' addresses ahead of the items themselves. Link gives the same address
  // again for each item's rdf:about below, which ties the two together.
  for (int i = 0; i < kFeedItems; i++) x += "<rdf:li rdf:resource=\"" + Link(seed, i) + "\"/>\n";
  x += "</rdf:Seq></items>\n</channel>\n";
  // Sizes are counted in UTF-8, before the conversion at the end. Each two-byte letter then
  // shrinks to one byte, so the finished feed loses a byte for each of them.
  size_t budget = ItemBudget(x.size() + 20);
  for (int i = 0; i < kFeedItems; i++) {
    std::string item = "<item rdf:about=\"" + Link(seed, i) + "\">\n";
    std::string title = Words(r, 6 + r.Below(5));
    title[0] = static_cast<char>(toupper(static_cast<unsigned char>(title[0])));
    item += "<title>" + XmlEscaped(title) + "</title>\n";
    item += "<link>" + Link(seed, i) + "</link>\n";
    item += "<dc:date>2026-12-22T18:00:00+01:00</dc:date>\n";
    size_t rest = budget > item.size() + 40 ? budget - item.size() - 40 : 200;
    std::string text;
    while (text.size() < rest) text += PlainSentence(r);
    // PlainSentence has already written its special characters as references; escaping the text
    // here would turn "&amp;" into "&amp;amp;".
    item += "<description>" + text + "</description>\n";
    x += item + "</item>\n";
  }
  // The whole document is converted in one go, so its bytes match the ISO-8859-1 that its first
  // line declares.
  return Latin1(x + "</rdf:RDF>\n");
}

// [SECTION] A Cyrillic feed

// Russian news words (UTF-8 here).
const char *const kRussian[] = {
    "Москва",     "Россия",      "правительство",
    "министр",    "заявил",      "новости",
    "экономика",  "рубль",       "цены",
    "выросли",    "регион",      "власти",
    "президент",  "встреча",     "переговоры",
    "Кремль",     "погода",      "снег",
    "морозы",     "театр",       "концерт",
    "школа",      "учителя",     "больница",
    "врачи",      "граждане",    "жители",
    "дорога",     "мост",        "ремонт",
    "завод",      "работа",      "зарплата",
    "бюджет",     "налоги",      "и",
    "в",          "на",          "с",
    "по",         "для",         "после",
    "Петербург",  "Новосибирск", "Екатеринбург",
    "суд",        "приговор",    "полиция",
    "съезд",      "объявление",  "пятница",
    "ЖКХ",        "Щукин",       "Жуков",
    "Шостакович", "Юрьев",
};
constexpr int kRussianCount = sizeof kRussian / sizeof kRussian[0];

// Windows1251 - UTF-8 Russian text (Cyrillic letters, ASCII, the en dash
// and the guillemets) in windows-1251.
std::string Windows1251(const std::string &utf8) {
  std::string out;
  // The loop header has no increment, since the step depends on the length of the character: one,
  // two or three bytes.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      i++;
      continue;
    }
    // Joins the payload bits of a two- or three-byte character: D0 9C (М) gives 10 << 6 | 1C =
    // 41C. The following bytes are read without a length check, so the input must end on a whole
    // character, and four-byte characters are not handled.
    uint32_t code = c < 0xE0 ? (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F)
                             : (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
    i += c < 0xE0 ? 2 : 3;
    // The letters А to я lie in one unbroken row in both character sets, so an offset is enough:
    // 41C becomes CC. Ё and ё lie outside that row and need the lines below. A character that
    // matches no line is dropped.
    if (code >= 0x410 && code <= 0x44F) out += static_cast<char>(0xC0 + code - 0x410);
    if (code == 0x401) out += '\xA8';
    if (code == 0x451) out += '\xB8';
    if (code == 0x2013) out += '\x96';
    if (code == 0xAB) out += '\xAB';
    if (code == 0xBB) out += '\xBB';
  }
  return out;
}

std::string RussianWords(Random &r, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += (i ? " " : "") + std::string(kRussian[r.Below(kRussianCount)]);
  return out;
}

}  // namespace

// [SECTION] Feeds and texts

std::string MakeFeed(int seed) {
  // Seeded from the feed's number, so a feed has the same bytes whether it is made alone or by
  // MakeFeeds.
  Random r(static_cast<uint32_t>(seed) + 1);
  // The shapes take turns: feeds 0, 3 and 6 are RssCdata, 1 and 4 RssContent, 2 and 5 Rdf.
  switch (seed % 3) {
    case 0:
      return RssCdata(seed, r);
    case 1:
      return RssContent(seed, r);
    default:
      return Rdf(seed, r);
  }
}

std::vector<std::string> MakeFeeds(int count) {
  std::vector<std::string> feeds;
  // The number serves as the seed, so a larger count adds feeds at the end and leaves the earlier
  // ones unchanged.
  for (int i = 0; i < count; i++) feeds.push_back(MakeFeed(i));
  return feeds;
}

// Composed in UTF-8 like the source and converted at the end to the character set its first line
// declares. With a fixed seed, each call returns the same feed.
std::string MakeCyrillicFeed() {
  Random r(1251);
  std::string x =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
      "<rss version=\"2.0\">\n<channel>\n"
      "  <title>Новости – Москва</title>\n  <link>https://news.example.ru/</link>\n"
      "  <description>Главные новости дня</description>\n  <ttl>15</ttl>\n";
  size_t budget = ItemBudget(x.size() + 30);
  for (int i = 0; i < kFeedItems; i++) {
    std::string item = "  <item>\n    <title>" + RussianWords(r, 5 + r.Below(5)) + "</title>\n";
    item += "    <link>" + Link(1251, i) + "</link>\n    <pubDate>" + PubDate(i) + "</pubDate>\n";
    std::string text;
    // The budget is of the windows-1251 bytes, one a letter.
    while (Windows1251(text + item).size() + 60 < budget) {
      // The text gathered so far is converted again before each new sentence just to measure it.
      // Its UTF-8 size would count Cyrillic letters double and end the item at about half its
      // share.
      std::string s = RussianWords(r, 6 + r.Below(8));
      if (r.Chance(20)) s += " – «" + RussianWords(r, 2) + "»";
      text += "&lt;p&gt;" + s + ".&lt;/p&gt; ";
    }
    item += "    <description>" + text + "</description>\n  </item>\n";
    x += item;
  }
  return Windows1251(x + "</channel>\n</rss>\n");
}

std::vector<std::string> AsMxmlReadsThem(const std::vector<std::string> &feeds) {
  std::vector<std::string> out;
  for (const std::string &feed : feeds) {
    // DecodeFeed rewrites the text in this buffer and is told no capacity, so the room must be
    // there beforehand: three bytes for each byte of the feed, as a windows-1251 dash needs in
    // UTF-8, and three spare.
    std::vector<char> buffer(3 * feed.size() + 3);
    memcpy(buffer.data(), feed.data(), feed.size());
    FeedEncoding read;
    uint32_t n = DecodeFeed(buffer.data(), static_cast<uint32_t>(feed.size()), &read);
    // Built from the length that DecodeFeed returns, so the unused rest of the buffer stays out of
    // the string.
    out.emplace_back(buffer.data(), n);
  }
  return out;
}

std::string PlainText(size_t length) {
  Random r(7);
  std::string text;
  while (text.size() < length) {
    // Converted before it is counted, so one byte is one character and the cut at the end cannot
    // split a letter.
    std::string s = Latin1(Words(r, 6 + r.Below(8)));
    s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    text += s + ". ";
  }
  text.resize(length);
  // A cut right after a word or sentence would leave a blank at the end; a full stop replaces it,
  // so the length stays exact. The length must be at least 1, since back() needs a character.
  if (text.back() == ' ') text.back() = '.';
  return text;
}

std::string DenseText(size_t length) {
  // The units hold every kind of pattern: the pattern of every replacement
  // row of the cleaning, as it holds them, and the tags, references and
  // characters of its other passes. Units alternate with short words so
  // that the text is still mostly patterns, as an HTML-heavy description
  // is after StrToISO.
  const char *rows[64];
  const size_t n = CleanRowPatterns(rows, 64);
  // The minimum keeps the copy inside the 64 places, should the returned count be larger.
  std::vector<std::string> units(rows, rows + std::min<size_t>(n, 64));
  const char *const others[] = {
      "<p>",
      "</p>",
      "&#039;",
      "&#228;",
      "\xE2\x82\xAC",
      "\xE2\x80\x99",
      "\xE2\x80\xA0\xA0",
      "<a href=\"x\">",
      "</a>",
      "\r\n\r\n",
      "&amp;#252;",
      "\n",
      "<BR/>",
      "</li>",
      "</DIV>",
      "&rsquo;",
      "&#x2014;",
      "&hellip;",
      "&#8212;",
      "&eacute;",
      "\xE2\x80\x98",
      "\xE2\x80\xA6",
      "\xF0\x9F\x98\x8B",
      "\xE4\xB8\xAD",
      "   ",
      "&#x26;#39;",
      "AT&T",
  };
  units.insert(units.end(), std::begin(others), std::end(others));
  const size_t kUnits = units.size();
  Random r(11);
  std::string text;
  size_t i = 0;
  while (text.size() < length) {
    // Units are taken in turn, not drawn at random, so each one occurs before the first is
    // repeated, provided the length allows a full round.
    text += units[i++ % kUnits];
    if (r.Chance(50)) text += "ab";
  }
  // The length is exact, so the last pattern may be cut in the middle.
  text.resize(length);
  return text;
}

std::string InfoText(size_t length) {
  // A paragraph break puts two characters in place of one blank, so the output never falls behind
  // the input. With this surplus the loop ends at the length and not at the end of the text.
  std::string text = PlainText(length + 1000);
  // A paragraph ends every 300 to 600 characters, at a blank.
  Random r(13);
  size_t next = 300 + r.Below(300);
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < length; i++) {
    if (text[i] == ' ' && out.size() >= next) {
      out += "\n ";
      // Measured from the output after the break, so each paragraph gets its 300 characters or
      // more, whatever the earlier ones took.
      next = out.size() + 300 + r.Below(300);
    } else {
      out += text[i];
    }
  }
  // A break just before the end can overshoot by one character, which goes here. Trailing blanks
  // and line ends are then removed, so the result may be a little shorter than asked for.
  out.resize(length);
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

char *DownloadCopy(const std::string &text) {
  // The caller gets the buffer itself; FillStore passes it on to ParseFeed and does not touch it
  // again.
  char *buffer = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
  Require(buffer != nullptr, "TAP_MemAlloc of the download buffer");
  return buffer;
}

// [SECTION] Receiver

Receiver::Receiver() {
  // The folder comes first, since disk_ must name it before the boot uses it. The state is reset
  // before the boot, so nothing of an earlier receiver carries over.
  Require(rx::MakeTempFolder("novti-bench", &disk_), "a temporary disk folder");
  ResetState();
  Require(rx::BootWithWget(disk_), "the disk's wget made executable");
}

Receiver::~Receiver() {
  // The receiver is shut down while its disk still exists; the folder goes afterwards.
  rx::Shutdown();
  // With an error code, remove_all reports a failed deletion here and does not throw; an exception
  // leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(disk_, ignored);
}

void FillStore(int count) {
  std::vector<std::string> feeds = MakeFeeds(kFeeds);
  availablefeeds = 0;
  for (const std::string &feed : feeds) {
    // Checked before each feed, so parsing stops once the store holds enough. The last feed parsed
    // may still have brought more than needed.
    if (availablefeeds >= count) break;
    ParseFeed(DownloadCopy(feed), static_cast<uint32_t>(feed.size()),
              "http://news.example.com/feed.xml", 0);
  }
  Require(availablefeeds >= count, "the generated feeds fill the store");
  // Cuts the surplus of the last feed, so a benchmark sees exactly the number it asked for. The
  // parameter hides the global count, which is why the next line names it with ::.
  availablefeeds = count;
  ::count = 0;
}

void Require(bool ok, const std::string &what) {
  // On failure the process ends with status 2, so code after a Require can rely on its condition.
  if (ok) return;
  fprintf(stderr, "novti bench: set-up failed: %s\n", what.c_str());
  exit(2);
}

// [SECTION] Fast paths against their byte-wise twins

static std::string twinLatin1, twinUtf8, twinDense, twinHtml, twinFeed, twinFeed1251;
// Work space shared by the cases of TwinRun; each run overwrites what the one before left there.
static std::vector<char> twinBuffer, twinOut;

const char *TwinName(int twin) {
  // The order must follow the values of the kTwin constants, because the number is the index. A
  // name missing at the end would leave a null pointer.
  static const char *const names[kTwins] = {
      "bytesum",      "mkutf8",   "toiso",  "findtext",      "copyrun",   "copyrun-text",
      "continuation", "cleanxml", "decode", "decode-single", "feedtoiso", "findsecond"};
  return twin >= 0 && twin < kTwins ? names[twin] : "?";
}

void TwinSetUp(int twin) {
  (void)twin;
  // The inputs are made once for all twins, whichever number comes first, and the filled
  // twinLatin1 marks that as done.
  if (!twinLatin1.empty()) return;
  twinLatin1 = PlainText(kTextBytes);
  // An ISO 8859-1 character takes at most two bytes in UTF-8, so twice the size and the terminator
  // are enough for the conversion in place.
  std::vector<char> utf8(2 * twinLatin1.size() + 1);
  memcpy(utf8.data(), twinLatin1.c_str(), twinLatin1.size() + 1);
  StrMkUTF8(utf8.data());
  // Assigned as a C string, so it ends at the terminator and not at the end of the buffer.
  twinUtf8 = utf8.data();
  twinDense = DenseText(kTextBytes);
  // An item's HTML text as the parser hands it to cleanXML.
  Random r(29);
  twinHtml = Latin1(HtmlBody(r, kTextBytes)).substr(0, kTextBytes);
  // 10 KB of a UTF-8 feed and of a windows-1251 one, as downloaded.
  twinFeed = MakeFeed(0).substr(0, kTextBytes);
  // Both cuts keep the start of the feed, where the XML declaration names the encoding, and may
  // end in the middle of an element.
  twinFeed1251 = MakeCyrillicFeed().substr(0, kTextBytes);
  twinBuffer.resize(3 * kTextBytes + 3);
  twinOut.resize(2 * kTextBytes + 2);
}

// How often `find` finds `pattern` in `text`, occurrences not overlapping:
// one pass of a replacement row.
static uint32_t Occurrences(char *(*find)(char *, const char *, size_t), char *text,
                            const char *pattern) {
  // The pattern must not be empty: the search resumes plen bytes after a hit and would otherwise
  // find the same place for ever. Skipping the whole hit also means that "aa" counts once in
  // "aaa".
  const size_t plen = strlen(pattern);
  uint32_t hits = 0;
  for (char *p = find(text, pattern, plen); p != 0; p = find(p + plen, pattern, plen)) hits++;
  return hits;
}

// TwinSetUp must have run, since the cases index its texts and buffers. The result is taken from
// what the chosen variant wrote or counted. Some cases return a single byte of the output, so
// equal results do not prove equal outputs.
uint32_t TwinRun(int twin, bool fast) {
  switch (twin) {
    case kTwinByteSum:
      // isNew's text sum.
      return (uint32_t)(fast ? ByteSumWords : ByteSumPlain)(twinLatin1.c_str(), 10239);
    // The conversion overwrites its input, so each run starts from a fresh copy; a second run on
    // the same buffer would convert text that is already UTF-8. The extra byte copied is the
    // terminator.
    case kTwinMkUTF8:
      // The download of an ISO 8859-1 feed, converted in place (the copy
      // costs both alike).
      memcpy(twinBuffer.data(), twinLatin1.c_str(), twinLatin1.size() + 1);
      (fast ? StrMkUTF8 : StrMkUTF8Plain)(twinBuffer.data());
      return (uint8_t)twinBuffer[100];
    case kTwinToISO:
      // An item's text from the parser into its working text.
      (fast ? StrToISO : StrToISOPlain)(twinUtf8.c_str(), twinOut.data(), 10240);
      return (uint8_t)twinOut[100];
    case kTwinFindText:
      // One row's pass: every occurrence of a pattern.
      return Occurrences(fast ? FindText : FindTextPlain, &twinDense[0], "&#8217;");
    case kTwinCopyRun: {
      // A rewriting pass: the runs between its mark bytes.
      size_t len = twinDense.size(), wr = 0;
      auto copy = fast ? CopyRun : CopyRunPlain;
      for (size_t j = 0; j < len;) {
        j = copy(twinDense.c_str(), j, len, '&', twinOut.data(), &wr);
        // The run stops before the mark, so the mark is copied here and stepped over. Without that
        // step the next call would start on the same mark and the loop would not end.
        if (j < len) twinOut[wr++] = twinDense[j++];
      }
      return (uint32_t)wr;
    }
    case kTwinCopyRunPlainText: {
      // The same over the plain text, its sentence ends as the marks.
      size_t len = twinLatin1.size(), wr = 0;
      auto copy = fast ? CopyRun : CopyRunPlain;
      for (size_t j = 0; j < len;) {
        // Sentences of PlainText have 6 to 13 words, so the runs between full stops are much
        // longer than those between the ampersands of the dense text.
        j = copy(twinLatin1.c_str(), j, len, '.', twinOut.data(), &wr);
        if (j < len) twinOut[wr++] = twinLatin1[j++];
      }
      return (uint32_t)wr;
    }
    case kTwinContinuation: {
      // The leftover UTF-8 pass over an ISO 8859-1 text.
      uint32_t found = 0;
      size_t len = twinLatin1.size();
      auto scan = fast ? ContinuationWords : ContinuationPlain;
      // A result of len means nothing more was found. After a hit the scan resumes one byte later,
      // so neighbouring hits are counted singly.
      for (size_t c = scan(twinLatin1.c_str(), 0, len); c < len;
           c = scan(twinLatin1.c_str(), c + 1, len))
        found++;
      return found;
    }
    case kTwinCleanXML:
      // cleanXML's row skipping against every row run, on an item's text.
      (fast ? cleanXML : cleanXMLPlain)(twinOut.data(), twinHtml.c_str());
      return (uint8_t)twinOut[100];
    case kTwinDecode:
    case kTwinDecodeSingle: {
      // A download decoded in its buffer (the copy costs both alike).
      const std::string &feed = twin == kTwinDecode ? twinFeed : twinFeed1251;
      // Copied without a terminator, as the length is passed along. A fresh copy is needed for
      // each run because decoding changes the buffer.
      memcpy(twinBuffer.data(), feed.data(), feed.size());
      FeedEncoding read;
      return (fast ? DecodeFeed : DecodeFeedPlain)(twinBuffer.data(),
                                                   static_cast<uint32_t>(feed.size()), &read);
    }
    // Same input, output buffer and size as kTwinToISO, so the times of the two conversions can be
    // compared directly.
    case kTwinFeedToISO:
      // An item's text from the parser into its working text.
      (fast ? FeedToISO : FeedToISOPlain)(twinUtf8.c_str(), twinOut.data(), 10240);
      return (uint8_t)twinOut[100];
    case kTwinFindSecond:
      // ParseFeed's pass over a download: the line ends after its tags.
      return Occurrences(fast ? FindTextBySecond : FindTextPlain, &twinFeed[0], ">\r\n    ");
  }
  // Reached only with a number that has no case above.
  return 0;
}

}  // namespace novti_bench
