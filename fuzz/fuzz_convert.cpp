// fuzz_convert.cpp - the decoding of a download (DecodeFeed) and the
// conversion into ISO 8859-1 (FeedToISO) on any bytes, each against its
// byte-wise twin.
//
// Input: one control byte, then the bytes. Control bits 0 to 6: the size of
// the field FeedToISO fills (1 to 128, and 10240 when bit 7 is set).
//
// The decoding: the same bytes, encoding and reason as the twin; valid
// UTF-8 at most three times as long, no C0 control byte but tab, line feed
// and carriage return, three zero bytes after it. The conversion of the
// bytes as UTF-8: the same as the twin, within its field, no control byte
// but tab, line feed and carriage return, nothing from 0x7F to 0x9F, and no
// more of "<", ">", "&", "=" than the bytes hold (only ASCII gives them).
#include <cstdlib>
#include <cstring>
#include <string>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "fuzz/fuzz_support.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

// Count - how often c stands in the n bytes at text.
static size_t Count(const char *text, size_t n, char c) {
  size_t k = 0;
  for (size_t i = 0; i < n; i++) k += text[i] == c;
  return k;
}

static void CheckDecoding(const uint8_t *data, size_t size) {
  // Buffers of exactly the room a download has, so that AddressSanitizer
  // sees a byte written past it.
  const uint32_t n = (uint32_t)size;
  char *fast = (char *)malloc(3 * (size_t)n + 3);
  char *plain = (char *)malloc(3 * (size_t)n + 3);
  memcpy(fast, data, n);
  memcpy(plain, data, n);
  FeedEncoding a, b;
  uint32_t la = DecodeFeed(fast, n, &a);
  uint32_t lb = DecodeFeedPlain(plain, n, &b);
  if (la != lb || memcmp(fast, plain, la) != 0) Fail("DecodeFeed and its twin differ");
  if (a.encoding != b.encoding || a.why != b.why) Fail("DecodeFeed and its twin read differently");
  if (la > 3 * (size_t)n) Fail("the decoded text is more than three times as long");
  if (a.why != READ_NOTREAD) {
    if (fast[la] != 0 || fast[la + 1] != 0 || fast[la + 2] != 0) Fail("no three end bytes");
    if (!IsUTF8(fast)) Fail("the decoded text is not UTF-8");
    if (strlen(fast) != la) Fail("a zero byte inside the decoded text");
    for (uint32_t i = 0; i < la; i++) {
      unsigned char c = (unsigned char)fast[i];
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') Fail("a C0 control byte decoded");
    }
  }
  free(fast);
  free(plain);
}

static void CheckConversion(const uint8_t *data, size_t size, uint32_t field) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(strlen(text.c_str()));  // the tree's texts end at their zero
  char *fast = (char *)malloc(field);
  char *plain = (char *)malloc(field);
  FeedToISO(text.c_str(), fast, field);
  FeedToISOPlain(text.c_str(), plain, field);
  if (!Terminated(fast, field)) Fail("the converted text lacks its end");
  if (strcmp(fast, plain) != 0) Fail("FeedToISO and its twin differ");
  size_t n = strlen(fast);
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)fast[i];
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F))
      Fail("the converted text holds a control byte", std::to_string(c));
  }
  for (char c : {'<', '>', '&', '='}) {
    if (Count(fast, n, c) > Count(text.data(), text.size(), c))
      Fail("a character outside ASCII became markup", std::string(1, c));
  }
  free(fast);
  free(plain);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint32_t field = (data[0] & 0x80) ? 10240 : 1 + (data[0] & 0x7F);
  CheckDecoding(data + 1, size - 1);
  CheckConversion(data + 1, size - 1, field);
  EndRun();
  return 0;
}
