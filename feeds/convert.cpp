/*
 * convert.cpp - the feed path's one conversion into ISO 8859-1: every title,
 * text and feed name that the parser takes from a feed's tree (UTF-8) goes
 * through FeedToISO before it is cleaned and stored, and every character a
 * reference gives through CodeToISO while it is cleaned.
 *
 * A text is first composed (Unicode NFC), so that "e" and a combining acute
 * are one "é": it is read in segments of a starter and its marks, each
 * decomposed, put in the order of the marks' classes and composed again
 * (chartables.h holds what that needs, as far as it can change the
 * result). Then each character becomes what convcodes says: its byte in
 * ISO 8859-1, ASCII letters for Latin, Greek and Cyrillic ones, the
 * stand-ins of punctuation and spaces, or nothing. A few rules look at the
 * neighbours: a capital of Greek or Cyrillic that becomes two letters keeps
 * only the first upper case before a lower-case letter ("Zhukov", "ZHKKH"),
 * upsilon after omicron is "u", a dagger before a no-break space is "+", a
 * carriage return without a line feed after it is a blank, and a blank
 * before punctuation goes when a removed character stood between them
 * ("emoji ." stays "emoji." without its emoji). No character outside ASCII
 * becomes "<", ">", "&" or "=", so converting before the tags are removed
 * cannot make or break a tag.
 *
 * Most characters need neither the composition nor their neighbours: the
 * characters that convert by their table alone, and the capitals whose
 * case the next letter decides, go in runs (ASCII eight bytes at a time,
 * the letters of two bytes through convlead); a run that meets a mark
 * takes back the character before it for the long way. FeedToISOPlain
 * (twins.h) takes every character the long way, the reference of the runs.
 */
#include <string.h>

#include "feeds/chartables.h"
#include "feeds/feeds.h"
#include "feeds/twins.h"

/* [SECTION] Defines and types */

#define LOWBITS 0x0101010101010101ull
#define HIGHBITS 0x8080808080808080ull
/* No character: the end of the text, or a byte that starts no UTF-8. */
#define NOCHAR 0xFFFFFFFFu
/* The most characters of one segment; marks past them are dropped. */
#define SEGMAX 32

/* What is being written. */
typedef struct {
  char *dst;
  uint32_t max;  /* the most bytes, not counting the zero */
  uint32_t n;    /* bytes written */
  int full;      /* a byte did not fit: the conversion is done */
  int dropblank; /* a character was removed right after the blank at n - 1 */
  int omicron;   /* the last letter was an omicron */
} Out;

/* One starter and its marks. */
typedef struct {
  uint32_t code[SEGMAX];
  uint8_t ccc[SEGMAX];
  uint32_t n;
} Segment;

/* [SECTION] Static functions: the tables */

/* Range - the range of convranges that holds code, or 0. A text keeps to
 * a script, so the range found last is tried first. */
static const ConvRange *Range(uint32_t code) {
  static const ConvRange *last = &convranges[0];
  if (code >= last->first && code <= last->last) return last;
  uint32_t lo = 0, hi = CONV_RANGES;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (convranges[mid].last < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == CONV_RANGES || code < convranges[lo].first) return 0;
  last = &convranges[lo];
  return last;
}

/* Code - what code (0x80 and above) becomes, as a code of convcodes. */
static uint8_t Code(uint32_t code) {
  if (code < 0x800 && convlead[(code >> 6) - 2] != CONV_NOBLOCK) {
    return convcodes[convlead[(code >> 6) - 2] + (code & 0x3F)];
  }
  const ConvRange *range = Range(code);
  if (range != 0) return convcodes[range->offset + code - range->first];
  /* The fullwidth forms are ASCII one block up, but for the markup. */
  if (code >= 0xFF01 && code <= 0xFF5E) {
    uint8_t c = (uint8_t)(code - 0xFEE0);
    return c == '<' || c == '>' || c == '&' || c == '=' ? 0 : c;
  }
  return 0;
}

/* IsLower - code is a lower-case letter (Unicode category Ll). */
__attribute__((cold)) static int IsLower(uint32_t code) {
  if (code < 0x80) return code >= 'a' && code <= 'z';
  const ConvRange *range = Range(code);
  if (range != 0) {
    uint32_t at = range->offset + code - range->first;
    return (convlower[at / 8] >> (at % 8)) & 1;
  }
  if (code >= 0xFF41 && code <= 0xFF5A) return 1;
  uint32_t lo = 0, hi = CONV_LOWERRUNS;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if ((convlowerruns[mid] >> 11) <= code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return 0;
  uint32_t run = convlowerruns[lo - 1];
  uint32_t first = run >> 11, count = ((run >> 1) & 0x3FF) + 1, step = (run & 1) + 1;
  return code < first + count * step && (code - first) % step == 0;
}

/* Ccc - the canonical combining class of code; 0 for a starter. */
__attribute__((cold)) static uint8_t Ccc(uint32_t code) {
  if (code < nfcmarkruns[0].first) return 0;
  uint32_t lo = 0, hi = NFC_MARKRUNS;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (nfcmarkruns[mid].first <= code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const MarkRun *run = &nfcmarkruns[lo - 1];
  return code < (uint32_t)run->first + run->count ? run->ccc : 0;
}

/* Ones - the number of bits set in bits. */
static uint32_t Ones(uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ull);
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (uint32_t)((bits * 0x0101010101010101ull) >> 56);
}

/* Decomposed - the number of code's canonical decomposition, -1 if none. */
__attribute__((cold)) static int32_t Decomposed(uint32_t code) {
  uint32_t b = 0;
  while (b < NFC_BLOCKS && nfcblock[b] < (code >> 6)) b++;
  if (b == NFC_BLOCKS || nfcblock[b] != (code >> 6)) return -1;
  uint64_t bit = 1ull << (code & 63);
  if ((nfcbits[b] & bit) == 0) return -1;
  return (int32_t)(nfcrank[b] + Ones(nfcbits[b] & (bit - 1)));
}

/* Composite - the character that decomposition number i is of. */
__attribute__((cold)) static uint32_t Composite(uint32_t i) {
  uint32_t b = NFC_BLOCKS - 1;
  while (b > 0 && nfcrank[b] > i) b--;
  uint64_t bits = nfcbits[b];
  for (uint32_t k = i - nfcrank[b]; k > 0; k--) bits &= bits - 1;
  uint32_t low = 0;
  while ((bits & 1) == 0) bits >>= 1, low++;
  return (uint32_t)nfcblock[b] << 6 | low;
}

/* Composed - the character first and mark compose to, NOCHAR if none. */
__attribute__((cold)) static uint32_t Composed(uint32_t first, uint32_t mark) {
  uint32_t m = 0;
  while (m < NFC_MARKS && nfcmarks[m] != mark) m++;
  if (m == NFC_MARKS || first > 0xFFFF) return NOCHAR;
  uint32_t key = first << 8 | m;
  uint32_t lo = 0, hi = NFC_COMPOSABLE;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    uint32_t at = nfccompose[mid];
    uint32_t k = (uint32_t)nfcfirst[at] << 8 | nfcsecond[at];
    if (k == key) return Composite(at);
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return NOCHAR;
}

/* [SECTION] Static functions: reading */

/* Next - the code point at text[*i] (the text has len bytes), *i moved
 * past it; NOCHAR for a byte that starts no valid sequence (one byte). */
static uint32_t Next(const unsigned char *text, size_t len, size_t *i) {
  unsigned char c = text[*i];
  size_t more = c >= 0xC2 && c <= 0xDF   ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : 0;
  if (c < 0x80 || more == 0 || *i + more >= len) {
    (*i)++;
    return c < 0x80 ? c : NOCHAR;
  }
  uint32_t code = c & (0x3F >> more);
  for (size_t k = 1; k <= more; k++) {
    unsigned char b = text[*i + k];
    if ((b & 0xC0) != 0x80) {
      (*i)++;
      return NOCHAR;
    }
    code = code << 6 | (b & 0x3F);
  }
  static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    (*i)++;
    return NOCHAR;
  }
  *i += more + 1;
  return code;
}

/* Push - code, decomposed, onto the segment. */
__attribute__((cold)) static void Push(Segment *seg, uint32_t code) {
  int32_t d = code >= 0xC0 ? Decomposed(code) : -1;
  if (d >= 0) {
    Push(seg, nfcfirst[d]);
    if (nfcsecond[d] != 0xFF) Push(seg, nfcmarks[nfcsecond[d]]);
    return;
  }
  if (seg->n < SEGMAX) {
    seg->code[seg->n] = code;
    seg->ccc[seg->n] = Ccc(code);
    seg->n++;
  }
}

/* Compose - the segment in composed form: its marks in the order of their
 * classes (equal ones as they came), each composed with the starter when
 * nothing of its class or above stands uncomposed between them. */
__attribute__((cold)) static void Compose(Segment *seg) {
  uint32_t from = seg->ccc[0] != 0 ? 0 : 1;
  for (uint32_t k = from + 1; k < seg->n; k++) {
    for (uint32_t j = k; j > from && seg->ccc[j - 1] > seg->ccc[j]; j--) {
      uint32_t code = seg->code[j];
      uint8_t ccc = seg->ccc[j];
      seg->code[j] = seg->code[j - 1], seg->ccc[j] = seg->ccc[j - 1];
      seg->code[j - 1] = code, seg->ccc[j - 1] = ccc;
    }
  }
  if (seg->n < 2 || seg->ccc[0] != 0) return;
  uint32_t kept = 1;
  uint8_t last = 0;
  for (uint32_t k = 1; k < seg->n; k++) {
    uint32_t composed = last < seg->ccc[k] ? Composed(seg->code[0], seg->code[k]) : NOCHAR;
    if (composed != NOCHAR) {
      seg->code[0] = composed;
    } else {
      last = seg->ccc[k];
      seg->code[kept] = seg->code[k], seg->ccc[kept] = seg->ccc[k];
      kept++;
    }
  }
  seg->n = kept;
}

/* [SECTION] Static functions: writing */

/* Closing - the punctuation before which a blank goes with a removed
 * character. */
static int Closing(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' ||
         c == ']' || c == '}';
}

/* OpensReference - the text before the blank at the end of the output ends
 * in "&" and the characters of a reference name, which a ";" would make a
 * reference: the blank stays, so that no removed character joins one. */
__attribute__((cold)) static int OpensReference(const Out *out) {
  for (uint32_t p = out->n - 1, seen = 0; p > 0 && seen < 32; p--, seen++) {
    char c = out->dst[p - 1];
    if (c == '&') return 1;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '#')) {
      return 0;
    }
  }
  return 0;
}

/* Put - n bytes of text onto the output, as many as fit. */
static void Put(Out *out, const char *text, uint32_t n) {
  if (n == 0) return;
  if (out->dropblank && Closing(text[0]) && !(text[0] == ';' && OpensReference(out))) {
    out->n--; /* the blank before goes */
  }
  out->dropblank = 0;
  for (uint32_t k = 0; k < n; k++) {
    if (out->n >= out->max) {
      out->full = 1;
      return;
    }
    out->dst[out->n++] = text[k];
  }
}

/* Removed - a character that is removed: a blank before it may go. */
static void Removed(Out *out) {
  if (out->n > 0 && out->dst[out->n - 1] == ' ') out->dropblank = 1;
}

/* Done - nothing more can be written: the output is full and no blank at
 * its end can give way to punctuation. */
static int Done(const Out *out) {
  return out->full || (out->n >= out->max && (out->n == 0 || out->dst[out->n - 1] != ' '));
}

/* Write - one character of the composed text, next the one after it
 * (NOCHAR at the end); 1 when next is taken with it. */
static int Write(Out *out, uint32_t code, uint32_t next) {
  char c = (char)code;
  if (code < 0x80) {
    if (code >= 0x20 && code != 0x7F) {
      Put(out, &c, 1);
    } else if (code == '\t' || code == '\n') {
      Put(out, &c, 1);
    } else if (code == '\r') {
      Put(out, next == '\n' ? "\r" : " ", 1);
    } else {
      Removed(out);
      return 0;
    }
    out->omicron = 0;
    return 0;
  }
  uint8_t value = code != NOCHAR ? Code(code) : 0;
  if (value == 0) {
    /* Marks left over by the composition belong to the letter before. */
    if (code == NOCHAR || Ccc(code) == 0) out->omicron = 0;
    Removed(out);
    return 0;
  }
  if ((value >= 0x20 && value < 0x7F) || value >= 0xA0) {
    c = (char)value;
    Put(out, &c, 1);
    out->omicron = 0;
    return 0;
  }
  uint32_t t = value < 0x20 ? value - 1u : value - 0x7Fu + 31u;
  const char *text = convtexts[t];
  uint32_t n = (uint32_t)strlen(text);
  int omicron = 0, taken = 0;
  char pair[5];
  switch (convkinds[t]) {
    case CONV_CASEPAIR:
      if (next != NOCHAR && IsLower(next)) {
        for (uint32_t k = 0; k < n; k++) pair[k] = k == 0 ? text[k] : (char)(text[k] + 32);
        text = pair;
      }
      break;
    case CONV_OMICRON:
      omicron = 1;
      break;
    case CONV_UPSILON:
      if (out->omicron) text = text[0] == 'y' ? "u" : "U";
      break;
    case CONV_DAGGER:
      if (next == 0xA0) {
        text = "+", n = 1, taken = 1;
      } else {
        out->omicron = 0;
        Removed(out);
        return 0;
      }
      break;
    default:
      break;
  }
  Put(out, text, n);
  out->omicron = omicron;
  return taken;
}

/* OddBytes - bit 7 of each byte of the word that is not ASCII from 0x20
 * to 0x7E, exactly: each byte is tested on its own, with no carry
 * reaching the next. */
static inline uint64_t OddBytes(uint64_t word) {
  uint64_t seven = word & ~HIGHBITS;
  uint64_t printable = seven + 0x60 * LOWBITS; /* bit 7: 0x20 or above */
  uint64_t del = seven + LOWBITS;              /* bit 7: 0x7F */
  return (word | ~printable | del) & HIGHBITS;
}

/* FirstOdd - the place in memory of the first byte that OddBytes marks. */
static inline size_t FirstOdd(uint64_t odd) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return (size_t)__builtin_clzll(odd) >> 3;
#else
  return (size_t)__builtin_ctzll(odd) >> 3;
#endif
}

/* MayBeMark - the character whose UTF-8 starts at p (zero-terminated) may
 * be a mark: its bytes fall in one of the blocks of nfcmarkruns (U+0300 to
 * U+036F, U+0483 to U+0489, U+1AB0 to U+1AFF, U+1DC0 to U+1DFF, U+20D0 to
 * U+20FF, U+FE20 to U+FE2F), or near them. Never 0 for a mark. */
static inline int MayBeMark(const unsigned char *p) {
  unsigned char c = p[0];
  /* The lead bytes of marks: 0xCC, 0xCD, 0xD2, 0xE1, 0xE2 and 0xEF. */
  if (c < 0xCC || ((0x0000800600043000ull >> (c - 0xC0)) & 1) == 0) return 0;
  if (c == 0xCC) return 1;
  if (c == 0xCD) return p[1] < 0xB0;
  if (c == 0xD2) return p[1] >= 0x83 && p[1] <= 0x89;
  if (c == 0xE1) return p[1] == 0xAA || p[1] == 0xAB || p[1] == 0xB7;
  /* A byte read past a zero would be past the text: p[1] is not zero here. */
  if (c == 0xE2) return p[1] == 0x83 && p[2] >= 0x90;
  if (c == 0xEF) return p[1] == 0xB8 && p[2] >= 0xA0 && p[2] <= 0xAF;
  return 0;
}

/* IsMarkAt - the character at text[i] is a mark (the text has len bytes). */
static int IsMarkAt(const unsigned char *text, size_t len, size_t i) {
  if (i >= len || !MayBeMark(text + i)) return 0;
  size_t k = i;
  uint32_t code = Next(text, len, &k);
  return code != NOCHAR && Ccc(code) != 0;
}

/* Literal - the code of convcodes is a byte of its own. */
static inline int Literal(uint8_t value) {
  return value - 0x20u < 0x5F || value >= 0xA0;
}

/* TextLength - the length of a text of convtexts (one to four letters). */
static inline uint32_t TextLength(const char *s) {
  return s[1] == 0 ? 1 : s[2] == 0 ? 2 : s[3] == 0 ? 3 : 4;
}

/* LowerNext - 1 when the character at r is a lower-case letter, 0 when it
 * is none (the text's end too), as far as the run can tell by its bytes:
 * ASCII, or a letter of two bytes of a whole block; -1 for every other.
 * Marks after it would not change it: composing keeps a letter's case. */
static int LowerNext(const unsigned char *r) {
  uint32_t c = r[0];
  if (c < 0x80) return c - 'a' < 26u;
  uint32_t index = r[1] - 0x80u;
  if (c - 0xC2u > 0xDF - 0xC2 || index >= 0x40 || convlead[c - 0xC2] == CONV_NOBLOCK) return -1;
  uint32_t at = convlead[c - 0xC2] + index;
  return (convlower[at / 8] >> (at % 8)) & 1;
}

/* TakeBack - the character before *p, which the run wrote ending at *q,
 * taken back: a mark follows it, and the long way composes the two. */
__attribute__((cold)) static void TakeBack(const unsigned char **p, char **q) {
  const unsigned char *s = *p - 1;
  while ((*s & 0xC0) == 0x80) s--; /* the run took only whole characters */
  uint32_t code = s[0], n = 1;
  if (code >= 0x80) {
    code = code < 0xE0 ? (code & 0x1F) << 6 | (s[1] & 0x3F)
                       : (code & 0x0F) << 12 | (uint32_t)(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    uint8_t value = Code(code);
    if (!Literal(value)) {
      n = value == 0 ? 0 : TextLength(convtexts[value < 0x20 ? value - 1u : value - 0x7Fu + 31u]);
    }
  }
  *p = s;
  *q -= n;
}

/* Other - the code of the character at p that is neither ASCII nor of a
 * whole block of two bytes, plus 256 times its bytes; CONV_NOCODE when the
 * run leaves it (a mark, or no character of two or three bytes). */
static uint32_t Other(const unsigned char *p) {
  uint32_t c = p[0], index = p[1] - 0x80u;
  if (index >= 0x40 || MayBeMark(p)) return CONV_NOCODE;
  if (c - 0xC2u <= 0xDF - 0xC2) return Code((c & 0x1F) << 6 | index) | 2u << 8;
  if (c - 0xE0u > 0x0F || (p[2] & 0xC0) != 0x80) return CONV_NOCODE;
  uint32_t code = (c & 0x0F) << 12 | index << 6 | (p[2] & 0x3F);
  if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)) return CONV_NOCODE;
  return Code(code) | 3u << 8;
}

/* Where a run stands: the next byte to read and the next to write. */
typedef struct {
  const unsigned char *p;
  char *q;
} Place;

/* LettersOf - Letters, with the test of the room only when it is not roomy:
 * a roomy output has room for twice the rest of the text, more than the
 * characters of Letters can make of it. Built twice, for each of the two. */
__attribute__((always_inline)) static inline Place LettersOf(Place at, const char *last,
                                                             const unsigned char *end, int roomy) {
  const unsigned char *p = at.p;
  char *q = at.q;
  while (roomy || q <= last) {
    size_t c = p[0];
    if (c - 0xC2 > 0xDF - 0xC2) {
      *q = (char)c; /* kept when it is printable */
      if (c - 0x20 >= 0x5F) break;
      /* Eight at a time where a word of ASCII begins; of a word that holds
       * another byte, the ASCII before it (the bytes after it are written
       * over or ended later). */
      if (p[1] - (size_t)0x20 < 0x5F && (roomy || last - q >= 4) && end - p >= 8) {
        uint64_t word;
        memcpy(&word, p, 8);
        memcpy(q, &word, 8);
        uint64_t odd = OddBytes(word);
        size_t k = odd == 0 ? 8 : FirstOdd(odd);
        q += k;
        p += k;
        continue;
      }
      q++;
      p++;
      continue;
    }
    size_t index = p[1] - (size_t)0x80;
    if (index >= 0x40) break;
    size_t value = convcodes[convlead[c - 0xC2] + index];
    /* Kept when it is the letter; most letters are ASCII. */
    *q = (char)value;
    if (__builtin_expect(value - 0x20 < 0x5F, 1)) {
      q++;
    } else if (value >= 0xA0) {
      q++;
    } else if (value == 0) {
      if (q == at.q || q[-1] == ' ') break; /* the blank may go with it */
    } else {
      /* A text of letters; CONV_NOCODE for a lead whose block is not whole. */
      size_t t = value < 0x20 ? value - 1 : value - 0x7F + 31;
      if (value == CONV_NOCODE || convkinds[t] != CONV_PLAIN) break;
      memcpy(q, convtexts[t], 4); /* the bytes past its length are written over or ended later */
      q += TextLength(convtexts[t]);
    }
    p += 2;
  }
  at.p = p;
  at.q = q;
  return at;
}

/* Letters - from at on, printable ASCII and the letters of two bytes of
 * whole blocks that are a byte or a plain text, up to the last place of
 * the output (end: the text's end); where they end. The run's tightest
 * loop: most characters of a text in one script go here. The text's zero
 * ends it; none of these characters makes more than twice its bytes. */
__attribute__((noinline)) static Place Letters(Place at, const char *last,
                                               const unsigned char *end) {
  if (last >= at.q && (size_t)(last - at.q) / 2 >= (size_t)(end - at.p)) {
    return LettersOf(at, last, end, 1);
  }
  return LettersOf(at, last, end, 0);
}

/* Run - from text[*at] on, the characters that go by their table and, for
 * a capital that becomes two letters, the case of the one after it, as long
 * as they come: printable ASCII, tab and line feed, and the characters of
 * two and three bytes whose code is a byte, a plain text or such a capital;
 * none of them a mark, and none removed after a blank. Everything else is
 * left to the character-by-character way, which gives the same; so is the
 * character before a mark, which the run takes back when it meets one (a
 * text holds marks seldom, and a test for them at every character would
 * cost more). The run stops four bytes before the end of the output, so
 * that no character needs a test of the room; the text's zero ends it.
 * Letters takes the most characters; the rest go here one by one. */
__attribute__((noinline)) static void Run(const unsigned char *text, size_t len, size_t *at,
                                          Out *out) {
  char *const start = out->dst;
  if (out->max - out->n < 4) return;
  char *const last = start + out->max - 4; /* the last place a text of four fits */
  const unsigned char *const from = text + *at, *const end = text + len;
  const unsigned char *p = from;
  char *q = start + out->n;
  while (q <= last) {
    Place next = Letters((Place){p, q}, last, end);
    p = next.p, q = next.q;
    if (q > last) break;
    size_t c = p[0], width = 2, value;
    if (c == '\t' || c == '\n') {
      *q++ = (char)c;
      p++;
      continue;
    }
    if (c < 0x80) break;
    if (c - 0xC2 <= 0xDF - 0xC2 && p[1] - (size_t)0x80 < 0x40 &&
        convlead[c - 0xC2] != CONV_NOBLOCK) {
      value = convcodes[convlead[c - 0xC2] + p[1] - 0x80]; /* one Letters left */
    } else {
      value = Other(p);
      width = value >> 8, value &= 0xFF;
    }
    if (Literal((uint8_t)value)) {
      *q++ = (char)value;
    } else if (value == 0) {
      if (q > start && q[-1] == ' ') break; /* the blank may go with it */
    } else {
      if (value == CONV_NOCODE) break;
      size_t t = value < 0x20 ? value - 1 : value - 0x7F + 31;
      const char *s = convtexts[t];
      uint32_t k = TextLength(s);
      memcpy(q, s, 4); /* the bytes past its k are written over or ended later */
      if (convkinds[t] == CONV_CASEPAIR) {
        int lower = LowerNext(p + width);
        if (lower < 0) break;
        for (uint32_t j = 1; lower && j < k; j++) q[j] = (char)(q[j] + 32);
      } else if (convkinds[t] != CONV_PLAIN) {
        break;
      }
      q += k;
    }
    p += width;
  }
  if (p != from) {
    if (MayBeMark(p) && IsMarkAt(text, len, (size_t)(p - text))) TakeBack(&p, &q);
    out->omicron = 0;
  }
  out->n = (uint32_t)(q - start);
  *at = (size_t)(p - text);
}

/* Peek - the character at text[i] when it is ASCII or of two bytes, else
 * NOCHAR; *width its bytes. */
static uint32_t Peek(const unsigned char *text, size_t len, size_t i, size_t *width) {
  unsigned char c = text[i];
  *width = 1;
  if (c < 0x80) return c;
  *width = 2;
  if (c >= 0xC2 && c <= 0xDF && i + 1 < len && (text[i + 1] & 0xC0) == 0x80) {
    return (uint32_t)(c & 0x1F) << 6 | (text[i + 1] & 0x3F);
  }
  return NOCHAR;
}

/* Convert - FeedToISO, with its runs when fast. */
static void Convert(const char *utf8, char *dst, uint32_t size, int fast) {
  if (dst == 0 || size == 0) return;
  Out out = {dst, size - 1, 0, 0, 0, 0};
  const unsigned char *text = (const unsigned char *)(utf8 != 0 ? utf8 : "");
  size_t len = strlen((const char *)text);
  size_t i = 0;
  uint32_t pending = NOCHAR; /* written once the character after it is known */
  int havepending = 0;
  Segment seg;
  while (i < len && !Done(&out)) {
    if (fast) {
      if (havepending) {
        size_t width;
        uint32_t next = Peek(text, len, i, &width);
        if (next != NOCHAR) {
          havepending = 0;
          if (Write(&out, pending, next)) {
            i += width; /* taken with the character before */
            continue;
          }
        }
      }
      if (!havepending && !out.dropblank) {
        Run(text, len, &i, &out);
        if (i >= len || Done(&out)) break;
      }
    }
    /* A character alone is as its table says, which holds its composed
     * form; only one with marks after it is composed here. */
    uint32_t code = Next(text, len, &i);
    seg.code[0] = code, seg.ccc[0] = 0, seg.n = 1;
    if (code != NOCHAR && IsMarkAt(text, len, i)) {
      seg.n = 0;
      Push(&seg, code);
      while (IsMarkAt(text, len, i)) Push(&seg, Next(text, len, &i));
      Compose(&seg);
    }
    for (uint32_t k = 0; k < seg.n; k++) {
      if (havepending && Write(&out, pending, seg.code[k])) {
        havepending = 0;
        continue; /* taken with the character before */
      }
      pending = seg.code[k];
      havepending = 1;
    }
  }
  if (havepending && !Done(&out)) Write(&out, pending, NOCHAR);
  dst[out.n] = 0;
}

/* [SECTION] Global functions */

/* FeedToISO - the UTF-8 text in ISO 8859-1 in dst of size bytes. */
void FeedToISO(const char *utf8, char *dst, uint32_t size) {
  Convert(utf8, dst, size, 1);
}

/* FeedToISOPlain - FeedToISO a character at a time: the reference of its
 * runs for the tests and bench/run's "fast path: FeedToISO" figures. */
void FeedToISOPlain(const char *utf8, char *dst, uint32_t size) {
  Convert(utf8, dst, size, 0);
}

/* CodeToISO - what a reference's character becomes. */
uint32_t CodeToISO(uint32_t code, int nextlower, char out[5]) {
  /* Tab and line ends in a reference are blanks, as they always were. */
  if (code == '\t' || code == '\n' || code == '\r') code = ' ';
  Out o = {out, 4, 0, 0, 0, 0};
  if (code > 0x10FFFF) code = NOCHAR;
  /* Any lower-case letter stands for "the next one is lower case". */
  Write(&o, code, nextlower ? 'a' : 'A');
  out[o.n] = 0;
  return o.n;
}
