/*
 * newitems.cpp - new-item detection: an item is known by the two byte sums
 * of its title and its text. isNew compares them with the known items in
 * cmpnews and collects the new ones in newslist; CopyNewsSignatures makes
 * the collected ones known when the ticker starts at its first item.
 */
#include <string.h>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "state/state.h"

/* [SECTION] Static functions */

/* ByteSumPlain - the sum of at most `limit` bytes of text, each read as
 * signed, byte by byte: the twin that ByteSumWords is held against. */
int32_t ByteSumPlain(const char *text, int32_t limit) {
  size_t length = strnlen(text, (size_t)limit);
  int32_t sum = 0;
  for (size_t i = 0; i < length; i++) sum += (int8_t)text[i];
  return sum;
}

/* ByteSumWords - the same as ByteSumPlain, a machine word at a time
 * (bench/run's "fast path: ByteSumWords (isNew)" measures it against its
 * twin; on the receiver's 32-bit processor bench/mips-twins counts it). */
int32_t ByteSumWords(const char *text, int32_t limit) {
  /* A machine word: 4 bytes on the receiver, 8 on a 64-bit host. */
  typedef size_t Word;
  const size_t bytes = sizeof(Word);
  const Word evenBytes = (Word)-1 / 0xFFFF * 0xFF; /* 0x00FF00FF... */
  const Word lowBits = (Word)-1 / 0xFF;            /* 0x01010101... */
  size_t length = strnlen(text, (size_t)limit);
  size_t i = 0;
  int32_t sum = 0;
  /* A word at a time: a byte with its top bit flipped is its signed
   * value plus 128, so the flipped bytes' sum as unsigned bytes, less 128
   * for each byte, is their sum as signed bytes. The unsigned sums gather
   * in 16-bit lanes (at most 510 a word), so a block of 128 words does not
   * fill them before the lanes are added up. */
  while (length - i >= bytes) {
    size_t words = (length - i) / bytes;
    if (words > 128) words = 128;
    Word lanes = 0;
    for (size_t k = 0; k < words; k++, i += bytes) {
      Word word;
      memcpy(&word, text + i, bytes);
      word ^= lowBits << 7;
      lanes += (word & evenBytes) + ((word >> 8) & evenBytes);
    }
    int32_t unsignedSum = 0;
    for (size_t shift = 0; shift < 8 * bytes; shift += 16) {
      unsignedSum += (int32_t)((lanes >> shift) & 0xFFFF);
    }
    sum += unsignedSum - 128 * (int32_t)(words * bytes);
  }
  for (; i < length; i++) sum += (int8_t)text[i];
  return sum;
}

/* [SECTION] Global functions */

/* isNew - 1 and the signature recorded when the item is not known, else 0. */
int isNew(const char *title, const char *text) {
  int32_t titleSum = ByteSumWords(title, 0x7FFFFFFF);
  int32_t textSum = ByteSumWords(text, 10239);
  /* A titleSum of 0 ends the list of known items, so a title that sums to
   * 0 is kept as 1. */
  if (titleSum == 0) titleSum = 1;

  /* The known items end at the first record with titleSum 0. */
  for (int32_t i = 0; i < MAXSIGNATURES && cmpnews[i].titleSum != 0; i++) {
    if (cmpnews[i].titleSum == titleSum && cmpnews[i].textSum == textSum) return 0;
  }

  /* A search stores at most 300 items and count is below 2700 when it
   * starts, so the last record stays zero as the end mark of every copy;
   * the bound keeps it so even if that were ever broken. */
  if (count >= 0 && count < MAXSIGNATURES - 1) {
    newslist[count].titleSum = titleSum;
    newslist[count].textSum = textSum;
    count++;
  }
  return 1;
}

/* CopyNewsSignatures - makes every collected signature a known one. */
void CopyNewsSignatures(void) {
  for (int32_t i = 0; i < MAXSIGNATURES; i++) cmpnews[i] = newslist[i];
}
