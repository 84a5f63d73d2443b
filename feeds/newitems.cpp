/*
 * newitems.cpp - new-item detection: an item is known by the two byte sums
 * of its title and its text. isNew compares them with the known items in
 * cmpnews and collects the new ones in newslist; CopyNewsSignatures makes
 * the collected ones known when the ticker starts at its first item.
 */
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"

/* [SECTION] Static functions */

/* ByteSum - the sum of at most `limit` bytes of text, each read as signed. */
static int32_t ByteSum(const char *text, int32_t limit) {
  /* The length first, then a loop without an early end, which the
   * compiler can unroll. */
  size_t length = strnlen(text, (size_t)limit);
  int32_t sum = 0;
  for (size_t i = 0; i < length; i++) sum += (int8_t)text[i];
  return sum;
}

/* [SECTION] Global functions */

/* isNew - 1 and the signature recorded when the item is not known, else 0. */
int isNew(const char *title, const char *text) {
  int32_t titleSum = ByteSum(title, 0x7FFFFFFF);
  int32_t textSum = ByteSum(text, 10239);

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
