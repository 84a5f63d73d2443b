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
#include <cstring>

#include "app/state.h"
#include "feeds/feeds.h"
#include "fuzz/fuzz_support.h"
#include "receiver/receiver.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t control = data[0];
  data++;
  size--;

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
