/*
 * encoding.cpp - how a download is read: the encoding is decided from the
 * text alone and the text decoded into UTF-8 in its own buffer before
 * anything else reads it.
 *
 * The decision, in this order:
 *   - a byte-order mark: EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE;
 *   - else the encoding of the XML declaration, by the labels browsers
 *     know (chartables.h): UTF-8, or one of the single-byte encodings; a
 *     UTF-16 label means UTF-8, since a declaration that reads as ASCII is
 *     not UTF-16; a label of no encoding read stops the feed;
 *   - else UTF-8.
 * A text declared single-byte that is valid UTF-8 with at least one
 * multi-byte character is UTF-8 (a server that sends UTF-8 under an old
 * declaration), and a text to be read as UTF-8 that is not valid UTF-8 is
 * windows-1252, the encoding of most feeds that are neither.
 *
 * The decoding drops the C0 control bytes other than tab, line feed and
 * carriage return (Mini-XML refuses a whole document for one) and the
 * bytes an encoding leaves undefined. Valid UTF-8 stays where it is and
 * loses only those bytes; any other text first moves to the last third of
 * the buffer and is decoded from there to its start, each byte or pair
 * making at most three bytes, so the writing never overtakes the reading.
 * ASCII goes eight bytes at a time; DecodeFeedPlain (twins.h) is the same
 * a byte at a time.
 */
#include <string.h>

#include "feeds/chartables.h"
#include "feeds/feeds.h"
#include "feeds/twins.h"

/* [SECTION] Defines */

#define LOWBITS 0x0101010101010101ull
#define HIGHBITS 0x8080808080808080ull

/* [SECTION] Static functions */

/* IsBlank - the white space of XML. */
static int IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* KeptByte - an ASCII byte that the decoding keeps: not a C0 control other
 * than tab, line feed and carriage return. */
static int KeptByte(unsigned char c) {
  return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

/* PlainWord - the eight bytes are ASCII from 0x20 up; some others may be
 * taken for not, never the other way round (a borrow only sets bits). */
static int PlainWord(uint64_t word) {
  return ((word | (word - 0x20 * LOWBITS)) & HIGHBITS) == 0;
}

/* Utf8Length - the length of the valid UTF-8 sequence at p[0, n) that
 * starts with a byte of 0x80 or above; 0 when it is not one (a stray
 * continuation byte, a sequence cut short, an overlong form, a surrogate,
 * a code point above U+10FFFF). */
static uint32_t Utf8Length(const unsigned char *p, uint32_t n) {
  unsigned char c = p[0];
  uint32_t more;
  uint32_t code;
  uint32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1, min = 0x80, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2, min = 0x800, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3, min = 0x10000, code = c & 0x07;
  } else {
    return 0;
  }
  if (more >= n) return 0;
  for (uint32_t k = 1; k <= more; k++) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[k] & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return more + 1;
}

/* OddBytes - bit 7 of each byte of the word that is not ASCII from 0x20
 * up, exactly: each byte is tested on its own, with no carry or borrow
 * reaching the next. */
static inline uint64_t OddBytes(uint64_t word) {
  uint64_t low = (word & ~HIGHBITS) + 0x60 * LOWBITS; /* bit 7: 0x20 or above */
  return (word | ~low) & HIGHBITS;
}

/* FirstOdd - the place in memory of the first byte that OddBytes marks. */
static inline uint32_t FirstOdd(uint64_t odd) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return (uint32_t)__builtin_clzll(odd) >> 3;
#else
  return (uint32_t)__builtin_ctzll(odd) >> 3;
#endif
}

/* ScanUtf8 - 1 when p[0, n) is valid UTF-8; *multibyte tells whether it
 * holds a character above ASCII, *controls whether it holds a byte the
 * decoding drops. Stops at the first fault. */
__attribute__((noinline)) static int ScanUtf8(const unsigned char *p, uint32_t n, int *multibyte,
                                              int *controls, int fast) {
  uint32_t i = 0;
  *multibyte = 0;
  *controls = 0;
  while (i < n) {
    /* A word of plain ASCII goes whole; in any other, its plain bytes up
     * to the first other one go at once, and that byte is read below. */
    if (fast && i + 8 <= n) {
      uint64_t word;
      memcpy(&word, p + i, 8);
      uint64_t odd = OddBytes(word);
      if (odd == 0) {
        i += 8;
        continue;
      }
      i += FirstOdd(odd);
    }
    if (p[i] < 0x80) {
      if (!KeptByte(p[i])) *controls = 1;
      i++;
      continue;
    }
    uint32_t k = Utf8Length(p + i, n - i);
    if (k == 0) return 0;
    *multibyte = 1;
    i += k;
  }
  return 1;
}

/* DropControls - moves text[from, n) to the start of text without the bytes
 * the decoding drops; the length left. */
__attribute__((cold)) static uint32_t DropControls(char *text, uint32_t from, uint32_t n,
                                                   int fast) {
  const unsigned char *t = (const unsigned char *)text;
  uint32_t out = 0;
  uint32_t i = from;
  while (i < n) {
    /* The run up to the next byte that goes moves as a whole. */
    uint32_t run = i;
    while (run < n) {
      if (fast && run + 8 <= n) {
        uint64_t word;
        memcpy(&word, t + run, 8);
        /* Bytes of 0x80 and above are kept too: only the low ones count. */
        uint64_t low = ~word & HIGHBITS;
        if (((word - 0x20 * LOWBITS) & low) == 0) {
          run += 8;
          continue;
        }
      }
      if (t[run] < 0x80 && !KeptByte(t[run])) break;
      run++;
    }
    if (out != i) memmove(text + out, text + i, run - i);
    out += run - i;
    i = run + 1; /* past the byte that goes (or past the end) */
  }
  return out;
}

/* PutUtf8 - code (below U+10000 or above) as UTF-8 at dst; its length. */
static uint32_t PutUtf8(char *dst, uint32_t code) {
  if (code < 0x80) {
    dst[0] = (char)code;
    return 1;
  }
  if (code < 0x800) {
    dst[0] = (char)(0xC0 | (code >> 6));
    dst[1] = (char)(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    dst[0] = (char)(0xE0 | (code >> 12));
    dst[1] = (char)(0x80 | ((code >> 6) & 0x3F));
    dst[2] = (char)(0x80 | (code & 0x3F));
    return 3;
  }
  dst[0] = (char)(0xF0 | (code >> 18));
  dst[1] = (char)(0x80 | ((code >> 12) & 0x3F));
  dst[2] = (char)(0x80 | ((code >> 6) & 0x3F));
  dst[3] = (char)(0x80 | (code & 0x3F));
  return 4;
}

/* ByteTable - the code points of bytes 0x80 to 0xFF in a single-byte
 * encoding, 0 where it has none: the table below it first, then its own
 * codes over that. */
__attribute__((cold)) static void ByteTable(int32_t e, uint16_t high[128]) {
  if (encbelow[e] == 0xFF) {
    for (uint32_t b = 0; b < 128; b++) high[b] = (uint16_t)(0x80 + b);
  } else {
    ByteTable(encbelow[e], high);
  }
  uint32_t pos = 0, prev = 0x7F;
  for (uint32_t i = encstart[e]; i < encstart[e + 1] && pos < 128;) {
    uint32_t c = encbytes[i++];
    if (c < ENC_NEXT) {
      pos += c + 1;
      if (pos > 128) pos = 128;
      if (high[pos - 1] != 0) prev = high[pos - 1];
      continue;
    }
    if (c < ENC_NEAR) {
      for (uint32_t n = c - ENC_NEXT + 1; n > 0 && pos < 128; n--) high[pos++] = (uint16_t)++prev;
      continue;
    }
    if (c < ENC_FAR) {
      prev = prev + 1 + (c - ENC_NEAR) - 32;
    } else if (c < ENC_ABS) {
      prev = prev + 1 + ((c - ENC_FAR) << 8 | encbytes[i++]) - 4096;
    } else if (c == ENC_ABS) {
      prev = (uint32_t)encbytes[i] << 8 | encbytes[i + 1];
      i += 2;
    }
    high[pos++] = c == ENC_NONE ? 0 : (uint16_t)prev;
  }
}

/* Width - the fourth byte in memory of a table entry of DecodeSingle. */
static inline uint32_t Width(uint32_t entry) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return entry & 0xFF;
#else
  return entry >> 24;
#endif
}

/* DecodeSingle - src[0, n) of a single-byte encoding as UTF-8 at dst; the
 * length written. dst may lie before src when it is at most three bytes
 * for each byte read ahead. */
__attribute__((noinline)) static uint32_t DecodeSingle(const unsigned char *src, uint32_t n,
                                                       int32_t encoding, char *dst, int fast) {
  /* What each byte gives, made once for the text: its UTF-8 (up to three
   * bytes, zeros after them) with their number as the fourth byte, all
   * zero for a byte that goes. The fourth byte is written over by the next
   * character or the end bytes. */
  uint16_t high[128];
  ByteTable(encoding - ENC_FIRSTSINGLE, high);
  uint32_t utf8[256];
  for (uint32_t b = 0; b < 256; b++) {
    uint32_t code = b < 0x80 ? (KeptByte((unsigned char)b) ? b : 0) : high[b - 0x80];
    char bytes[4] = {};
    bytes[3] = (char)(code != 0 ? PutUtf8(bytes, code) : 0);
    memcpy(&utf8[b], bytes, 4);
  }
  const unsigned char *s = src;
  const unsigned char *const send = src + n;
  char *d = dst;
  /* Four bytes are copied and the width kept: dst has room for them, as
   * the text they overwrite was read before (a byte makes at most three,
   * and the last one has the end bytes after it). Each byte is read before
   * its own copy, which may reach it, and no copy reaches a byte after it.
   * A word of plain ASCII goes whole; one that holds other bytes goes
   * whole too, a byte at a time without a test between its bytes. */
  while (fast && send - s >= 8) {
    uint64_t word;
    memcpy(&word, s, 8);
    if (PlainWord(word)) {
      memcpy(d, &word, 8);
      d += 8;
      s += 8;
      continue;
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) {
      uint32_t e = utf8[s[k]];
      memcpy(d, &e, 4);
      d += Width(e);
    }
    s += 8;
  }
  for (; s < send; s++) {
    uint32_t e = utf8[*s];
    memcpy(d, &e, 4);
    d += Width(e);
  }
  return (uint32_t)(d - dst);
}

/* DecodeUtf16 - src[0, n) in UTF-16 (big-endian when big) as UTF-8 at dst;
 * the length written. A lone surrogate and an odd last byte go. */
__attribute__((cold)) static uint32_t DecodeUtf16(const unsigned char *src, uint32_t n, int big,
                                                  char *dst) {
  uint32_t out = 0;
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    uint32_t unit =
        big ? (uint32_t)(src[i] << 8 | src[i + 1]) : (uint32_t)(src[i + 1] << 8 | src[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < n) {
      uint32_t low =
          big ? (uint32_t)(src[i + 2] << 8 | src[i + 3]) : (uint32_t)(src[i + 3] << 8 | src[i + 2]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += PutUtf8(dst + out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    if (unit < 0x80 && !KeptByte((unsigned char)unit)) continue;
    out += PutUtf8(dst + out, unit);
  }
  return out;
}

/* Declaration - the encoding named by the XML declaration at the start of
 * text (after white space): *name and *n, its value between the quotes; 0
 * when there is no declaration or it names none. */
__attribute__((cold)) static int Declaration(const unsigned char *text, uint32_t length,
                                             const unsigned char **name, uint32_t *n) {
  uint32_t i = 0;
  while (i < length && IsBlank(text[i])) i++;
  if (length - i < 6 || memcmp(text + i, "<?xml", 5) != 0 || !IsBlank(text[i + 5])) return 0;
  for (i += 5; i + 2 <= length && !(text[i] == '?' && text[i + 1] == '>'); i++) {
    /* A pseudo-attribute's name follows white space. */
    if (!IsBlank(text[i]) || length - i < 9 || memcmp(text + i + 1, "encoding", 8) != 0) continue;
    uint32_t k = i + 9;
    while (k < length && IsBlank(text[k])) k++;
    if (k >= length || text[k] != '=') continue;
    k++;
    while (k < length && IsBlank(text[k])) k++;
    if (k >= length || (text[k] != '"' && text[k] != '\'')) return 0;
    unsigned char quote = text[k++];
    uint32_t end = k;
    while (end < length && text[end] != quote && text[end] != '>') end++;
    if (end >= length || text[end] != quote) return 0;
    *name = text + k;
    *n = end - k;
    return 1;
  }
  return 0;
}

/* LabelEncoding - the encoding a label names (in any case, white space
 * around it ignored), -1 when it names none that is read. */
__attribute__((cold)) static int32_t LabelEncoding(const unsigned char *name, uint32_t n) {
  while (n > 0 && (IsBlank(name[0]) || name[0] == '\f')) name++, n--;
  while (n > 0 && (IsBlank(name[n - 1]) || name[n - 1] == '\f')) n--;
  if (n == 0 || n > ENC_LONGESTLABEL) return -1;
  unsigned char label[ENC_LONGESTLABEL];
  for (uint32_t k = 0; k < n; k++) {
    unsigned char c = name[k];
    label[k] = c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c;
  }
  /* The labels are front-coded: each keeps the first bytes of the one
   * before and replaces the rest. */
  unsigned char current[ENC_LONGESTLABEL + 1];
  uint32_t i = 0;
  while (i < ENC_LABELBYTES) {
    uint32_t length = enclabels[i++];
    while (enclabels[i] != 0) current[length++] = enclabels[i++];
    int32_t encoding = enclabels[i + 1];
    i += 2;
    if (length == n && memcmp(current, label, n) == 0) return encoding;
  }
  return -1;
}

/* KeepName - the declared name into read->declared, as the journal may
 * show it: printable ASCII, any other byte as "?", cut to its field. */
__attribute__((cold)) static void KeepName(const unsigned char *name, uint32_t n,
                                           FeedEncoding *read) {
  while (n > 0 && IsBlank(name[0])) name++, n--;
  while (n > 0 && IsBlank(name[n - 1])) n--;
  uint32_t k = 0;
  for (; k < n && k + 1 < sizeof read->declared; k++) {
    read->declared[k] = name[k] > 0x20 && name[k] < 0x7F ? (char)name[k] : '?';
  }
  read->declared[k] = 0;
}

/* Decode - DecodeFeed, with the runs of eight bytes when fast. */
__attribute__((cold)) static uint32_t Decode(char *text, uint32_t length, FeedEncoding *read,
                                             int fast) {
  const unsigned char *t = (const unsigned char *)text;
  int32_t encoding = ENC_UTF8;
  uint32_t skip = 0;
  read->why = READ_DEFAULT;
  read->declared[0] = 0;
  if (length >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF) {
    skip = 3, read->why = READ_BOM;
  } else if (length >= 2 && t[0] == 0xFF && t[1] == 0xFE) {
    skip = 2, read->why = READ_BOM, encoding = ENC_UTF16LE;
  } else if (length >= 2 && t[0] == 0xFE && t[1] == 0xFF) {
    skip = 2, read->why = READ_BOM, encoding = ENC_UTF16BE;
  } else {
    const unsigned char *name;
    uint32_t n;
    if (Declaration(t, length, &name, &n)) {
      KeepName(name, n, read);
      encoding = LabelEncoding(name, n);
      if (encoding < 0) {
        read->encoding = ENC_UTF8;
        read->why = READ_NOTREAD;
        text[0] = 0;
        return 0;
      }
      if (encoding == ENC_UTF16LE || encoding == ENC_UTF16BE) {
        encoding = ENC_UTF8; /* without its mark: read as UTF-8 */
      } else {
        read->why = READ_DECLARED;
      }
    }
  }

  uint32_t out;
  if (encoding != ENC_UTF16LE && encoding != ENC_UTF16BE) {
    int multibyte, controls;
    int valid = ScanUtf8(t + skip, length - skip, &multibyte, &controls, fast);
    if (encoding != ENC_UTF8 && valid && multibyte) {
      encoding = ENC_UTF8;
      read->why = READ_UTF8;
    } else if (encoding == ENC_UTF8 && !valid) {
      encoding = ENC_WINDOWS1252;
      read->why = READ_FALLBACK;
    }
    /* ASCII reads the same in every single-byte encoding. */
    if (encoding == ENC_UTF8 || (valid && !multibyte)) {
      read->encoding = encoding;
      out = skip == 0 && !controls ? length : DropControls(text, skip, length, fast);
      text[out] = text[out + 1] = text[out + 2] = 0;
      return out;
    }
  }
  /* The rest grows: it is read from the last third of the buffer. */
  read->encoding = encoding;
  memmove(text + 2 * (size_t)length, text, length);
  const unsigned char *src = t + 2 * (size_t)length + skip;
  if (encoding == ENC_UTF16LE || encoding == ENC_UTF16BE) {
    out = DecodeUtf16(src, length - skip, encoding == ENC_UTF16BE, text);
  } else {
    out = DecodeSingle(src, length - skip, encoding, text, fast);
  }
  text[out] = text[out + 1] = text[out + 2] = 0;
  return out;
}

/* [SECTION] Global functions */

/* DecodeFeed - the download in UTF-8 in its own buffer. */
uint32_t DecodeFeed(char *text, uint32_t length, FeedEncoding *read) {
  return Decode(text, length, read, 1);
}

/* DecodeFeedPlain - DecodeFeed a byte at a time: the reference of its
 * runs for the tests and bench/run's "fast path: DecodeFeed" figures. */
uint32_t DecodeFeedPlain(char *text, uint32_t length, FeedEncoding *read) {
  return Decode(text, length, read, 0);
}

/* EncodingName - the name of an encoding's number. */
const char *EncodingName(int32_t encoding) {
  if (encoding < 0 || encoding >= ENC_COUNT) return "?";
  const char *name = encnames;
  for (int32_t e = 0; e < encoding; e++) name += strlen(name) + 1;
  return name;
}

/* IsUTF8 - 1 when the text is well-formed UTF-8. */
int IsUTF8(const char *text) {
  int multibyte, controls;
  return ScanUtf8((const unsigned char *)text, (uint32_t)strlen(text), &multibyte, &controls, 1);
}
