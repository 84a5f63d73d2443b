// fuzz_clean.cpp - cleanXML on any text up to its limit: 255 characters into
// a title field, 10239 into a text field. The result is never longer than
// the source, holds no numeric reference and no C1 control character that
// a reference gave, and is trimmed; and its row skipping gives the same
// bytes as cleanXMLPlain, which runs every row.
//
// Input: one control byte (bit 0: title, else text), then the source text,
// cut to the limit and ended at its first zero byte. Source and destination
// are heap blocks of exactly their sizes, so AddressSanitizer sees any byte
// written or read past them.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  bool title = data[0] & 1;
  size_t fieldSize = title ? 256 : 10240;
  size_t n = size - 1;
  if (n > fieldSize - 1) n = fieldSize - 1;

  char *src = (char *)malloc(n + 1);
  memcpy(src, data + 1, n);
  src[n] = 0;
  std::string before(src);
  char *dst = (char *)malloc(fieldSize);
  memset(dst, 0x5A, fieldSize);

  cleanXML(dst, src);

  if (before != src) Fail("cleanXML changed its source");
  // The row skipping of cleanXML changes no byte of what running every
  // row gives.
  std::string plain(fieldSize, '\0');
  cleanXMLPlain(plain.data(), src);
  if (strcmp(plain.c_str(), dst) != 0) Fail("cleanXML and cleanXMLPlain differ");
  if (!Terminated(dst, fieldSize)) Fail("the cleaned text lacks its end");
  size_t length = strlen(dst);
  // No cleaning step makes a text longer.
  if (length > before.size()) Fail("the cleaned text is longer than its source");
  // References are decoded whole: none is left, and none gives a C1
  // control character, so every byte 0x80 to 0x9F of the result was one
  // of the source's.
  auto controls = [](const char *text) {
    size_t n = 0;
    for (; *text != 0; text++) n += (unsigned char)*text >= 0x80 && (unsigned char)*text <= 0x9F;
    return n;
  };
  if (controls(dst) > controls(before.c_str()))
    Fail("the cleaned text holds a C1 control character that a reference gave");
  for (const char *p = strstr(dst, "&#"); p != 0; p = strstr(p + 1, "&#")) {
    size_t digits = strspn(p + 2, "0123456789");
    if (digits > 0 && p[2 + digits] == ';') Fail("a numeric reference is left in the cleaned text");
  }
  // Blanks: never two in a row, none at the end of a line (an empty
  // line holds the marker's), and never two empty lines in a row.
  if (strstr(dst, "  ") != 0) Fail("two blanks in a row");
  for (const char *p = strstr(dst, " \n"); p != 0; p = strstr(p + 1, " \n"))
    if (p == dst || p[-1] != '\n') Fail("a blank at the end of a line");
  if (strstr(dst, "\n \n \n") != 0) Fail("two empty lines in a row");
  // trim is the last step.
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
  if (length > 0 && (blank(dst[0]) || blank(dst[length - 1])))
    Fail("the cleaned text starts or ends with a blank or line break");
  free(dst);
  free(src);
  EndRun();
  return 0;
}
