// mips_twins.cpp - the fast paths and their byte-wise twins for counting on
// the receiver's 32-bit processor (bench/mips-twins runs it under
// qemu-mipsel): TWIN fast|plain RUNS makes RUNS runs of one of them over
// texts of the kinds bench/run uses (10 KB: ISO 8859-1 words with
// accented letters, its UTF-8 form, markup dense with patterns); cleanxml
// and cleanxml-dense are cleanXML against cleanXMLPlain on the words and
// on the markup; decode and decode-single DecodeFeed on the UTF-8 words
// and on the ISO 8859-1 ones declared windows-1252, feedtoiso FeedToISO on
// the UTF-8 words, findsecond FindTextBySecond on the line ends after the
// tags of feed lines.
//
// Built alone with the feed code and the toolkit's conversions: the state
// the new-item code refers to and the heap calls are defined here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "state/state.h"

int32_t count;
NewsSignature newslist[MAXSIGNATURES];
NewsSignature cmpnews[MAXSIGNATURES];
extern "C" void *TAP_MemAlloc(uint32_t size) {
  return malloc(size);
}
extern "C" int32_t TAP_MemFree(void *block) {
  free(block);
  return 1;
}

namespace {

uint32_t seed = 7;
uint32_t Below(uint32_t n) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 8) % n;
}

// Words of 2 to 10 letters, one in 25 an accented one, sentences.
std::string Latin1Text() {
  const unsigned char accented[] = {0xE4, 0xF6, 0xFC, 0xDF, 0xE9, 0xE8, 0xE0};
  std::string text;
  while (text.size() < 10239) {
    int letters = 2 + Below(9);
    for (int i = 0; i < letters; i++)
      text += Below(25) == 0 ? (char)accented[Below(7)] : (char)('a' + Below(26));
    text += Below(8) == 0 ? ". " : " ";
  }
  text.resize(10239);
  return text;
}

// Markup dense with patterns: every replacement row's, as the cleaning
// holds them, and tags and references of its other passes.
std::string DenseText() {
  const char *rows[64];
  const size_t n = CleanRowPatterns(rows, 64);
  std::vector<std::string> units(rows, rows + (n < 64 ? n : 64));
  for (const char *other :
       {"<p>", "</p>", "&#039;", "\xE2\x82\xAC", "<a href=\"x\">", "</a>", "AT&T"})
    units.push_back(other);
  std::string text;
  for (size_t i = 0; text.size() < 10239; i++) {
    text += units[i % units.size()];
    if (Below(2)) text += "ab";
  }
  text.resize(10239);
  return text;
}

// Lines of a feed as downloaded: indented elements of the words, each
// line ended by a carriage return and a line feed.
std::string FeedLines(const std::string &words) {
  std::string text;
  for (size_t at = 0; text.size() < 10239; at = (at + 40) % (words.size() - 40))
    text += "<item>\r\n    <title>" + words.substr(at, 40) + "</title>\r\n</item>\r\n";
  text.resize(10239);
  return text;
}

// How often `find` finds `pattern` in `text`, occurrences not overlapping:
// one pass of a replacement row.
uint32_t Occurrences(char *(*find)(char *, const char *, size_t), char *text, const char *pattern) {
  const size_t plen = strlen(pattern);
  uint32_t hits = 0;
  for (char *p = find(text, pattern, plen); p != 0; p = find(p + plen, pattern, plen)) hits++;
  return hits;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: mips-twins TWIN fast|plain RUNS\n");
    return 2;
  }
  std::string twin = argv[1];
  bool fast = std::string(argv[2]) == "fast";
  int runs = atoi(argv[3]);
  const std::string latin1 = Latin1Text(), dense = DenseText();
  std::vector<char> utf8(2 * latin1.size() + 1);
  memcpy(utf8.data(), latin1.c_str(), latin1.size() + 1);
  StrMkUTF8Plain(utf8.data());
  std::vector<char> buffer(2 * latin1.size() + 2), out(2 * 10239 + 2);
  std::string findIn = dense, lines = FeedLines(latin1);
  volatile uint32_t sink = 0;
  for (int r = 0; r < runs; r++) {
    if (twin == "bytesum") {
      sink = (uint32_t)(fast ? ByteSumWords : ByteSumPlain)(latin1.c_str(), 10239);
    } else if (twin == "mkutf8") {
      memcpy(buffer.data(), latin1.c_str(), latin1.size() + 1);
      (fast ? StrMkUTF8 : StrMkUTF8Plain)(buffer.data());
    } else if (twin == "toiso") {
      (fast ? StrToISO : StrToISOPlain)(utf8.data(), out.data(), 10240);
    } else if (twin == "findtext") {
      sink = Occurrences(fast ? FindText : FindTextPlain, &findIn[0], "&#8217;");
    } else if (twin == "findsecond") {
      sink = Occurrences(fast ? FindTextBySecond : FindTextPlain, &lines[0], ">\r\n    ");
    } else if (twin == "copyrun" || twin == "copyrun-text") {
      const std::string &text = twin == "copyrun" ? dense : latin1;
      char mark = twin == "copyrun" ? '&' : '.';
      auto copy = fast ? CopyRun : CopyRunPlain;
      size_t len = text.size(), wr = 0;
      for (size_t j = 0; j < len;) {
        j = copy(text.c_str(), j, len, mark, out.data(), &wr);
        if (j < len) out[wr++] = text[j++];
      }
    } else if (twin == "cleanxml" || twin == "cleanxml-dense") {
      const std::string &text = twin == "cleanxml" ? latin1 : dense;
      (fast ? cleanXML : cleanXMLPlain)(out.data(), text.c_str());
    } else if (twin == "decode" || twin == "decode-single") {
      const std::string text = twin == "decode"
                                   ? std::string(utf8.data())
                                   : "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + latin1;
      std::vector<char> download(3 * text.size() + 3);
      memcpy(download.data(), text.data(), text.size());
      FeedEncoding read;
      sink = (fast ? DecodeFeed : DecodeFeedPlain)(download.data(), (uint32_t)text.size(), &read);
    } else if (twin == "feedtoiso") {
      (fast ? FeedToISO : FeedToISOPlain)(utf8.data(), out.data(), 10240);
    } else if (twin == "continuation") {
      auto scan = fast ? ContinuationWords : ContinuationPlain;
      size_t len = latin1.size();
      for (size_t c = scan(latin1.c_str(), 0, len); c < len; c = scan(latin1.c_str(), c + 1, len))
        sink = sink + 1;
    } else {
      fprintf(stderr, "mips-twins: unknown twin %s\n", twin.c_str());
      return 2;
    }
  }
  return 0;
}
