/*
 * strings.cpp - the toolkit's text conversions between ISO 8859-1 (one byte
 * a character, as the application keeps all its texts) and UTF-8 (as the
 * XML parser reads feeds): StrMkUTF8 and StrToISO, eight bytes at a time,
 * and their byte-wise twins, the references the tests hold them against.
 */
#include <string.h>

#include "platform/tap.h"

/* The twins are declared in feeds/twins.h, the header of the tests, which
 * the toolkit does not include; the TAP does not export them. */
#define TWIN __attribute__((visibility("hidden")))

/* HighBytes - how many of the eight bytes of word are 0x80 or above. */
static uint32_t HighBytes(uint64_t word) {
  /* One bit a byte, summed into the top byte by the multiplication. */
  return (uint32_t)((((word >> 7) & 0x0101010101010101ull) * 0x0101010101010101ull) >> 56);
}

/* StrMkUTF8Plain: turns ISO 8859-1 text into UTF-8 in place, byte by byte
 * from the back; the buffer must hold twice the text and its zero. */
TWIN void StrMkUTF8Plain(char *text) {
  size_t length, high = 0, i;
  if (text == 0) return;
  length = strlen(text);
  for (i = 0; i < length; i++)
    if ((uint8_t)text[i] >= 0x80) high++;
  text[length + high] = 0;
  for (i = length; i > 0 && high > 0;) {
    uint8_t b = (uint8_t)text[--i];
    if (b >= 0x80) {
      text[i + high] = (char)(0x80 + b % 64);
      high--;
      text[i + high] = (char)(0xC0 + b / 64);
    } else {
      text[i + high] = (char)b;
    }
  }
}

/* StrToISOPlain: copies src into dst, each two-byte UTF-8 sequence made
 * one byte (its low eight bits), every other byte unchanged, byte by
 * byte; dst is cut to dstSize - 1 bytes and zero-terminated. */
TWIN void StrToISOPlain(const char *src, char *dst, uint32_t dstSize) {
  uint32_t out = 0;
  if (dst == 0 || dstSize == 0) return;
  if (src != 0) {
    size_t i = 0;
    while (src[i] != 0 && out + 1 < dstSize) {
      uint8_t first = (uint8_t)src[i], second = (uint8_t)src[i + 1];
      if (first >= 0xC0 && first <= 0xDF && second >= 0x80 && second <= 0xBF) {
        dst[out++] = (char)((first % 4) * 64 + second % 64);
        i += 2;
      } else {
        dst[out++] = (char)first;
        i++;
      }
    }
  }
  dst[out] = 0;
}

/* StrMkUTF8: the same as StrMkUTF8Plain, eight bytes at a time where they
 * hold no high byte (bench/run's "fast path: StrMkUTF8" measures it against
 * its twin, bench/mips-twins on 32-bit MIPS too). */
void StrMkUTF8(char *text) {
  size_t length, high = 0, i;
  if (text == 0) return;
  length = strlen(text);
  for (i = 0; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, text + i, 8);
    high += HighBytes(word);
  }
  for (; i < length; i++)
    if ((uint8_t)text[i] >= 0x80) high++;
  if (high == 0) return;
  /* Back to front, so that every byte is read before it is overwritten;
   * eight bytes without a high one move together. Once the last high
   * byte is done, the bytes before it are where they belong. */
  text[length + high] = 0;
  for (i = length; i > 0 && high > 0;) {
    if (i >= 8) {
      uint64_t word;
      memcpy(&word, text + i - 8, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i -= 8;
        memcpy(text + i + high, &word, 8);
        continue;
      }
    }
    i--;
    uint8_t b = (uint8_t)text[i];
    if (b >= 0x80) {
      text[i + high] = (char)(0x80 + b % 64);
      high--;
      text[i + high] = (char)(0xC0 + b / 64);
    } else {
      text[i + high] = (char)b;
    }
  }
}

/* StrToISO: the same as StrToISOPlain, runs of ASCII eight bytes at a time
 * (bench/run's "fast path: StrToISO" measures it against its twin,
 * bench/mips-twins on 32-bit MIPS too). */
void StrToISO(const char *src, char *dst, uint32_t dstSize) {
  uint32_t out = 0;
  if (dst == 0 || dstSize == 0) return;
  if (src != 0) {
    /* No output byte takes more than two bytes of src, so the text past
     * 2 * dstSize bytes is never read. */
    size_t len = strnlen(src, 2 * (size_t)dstSize);
    size_t i = 0;
    while (i < len && out + 1 < dstSize) {
      /* Runs of ASCII, most of every feed, go eight bytes at a time. */
      while (i + 8 <= len && out + 8 < dstSize) {
        uint64_t word;
        memcpy(&word, src + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        memcpy(dst + out, &word, 8);
        i += 8;
        out += 8;
      }
      if (i >= len || out + 1 >= dstSize) break;
      /* i < len, so src[i + 1] is at most the terminating zero. */
      uint8_t first = (uint8_t)src[i], second = (uint8_t)src[i + 1];
      if (first >= 0xC0 && first <= 0xDF && second >= 0x80 && second <= 0xBF) {
        dst[out++] = (char)((first % 4) * 64 + second % 64);
        i += 2;
      } else {
        dst[out++] = (char)first;
        i++;
      }
    }
  }
  dst[out] = 0;
}
