// fuzz_lines.cpp - the info window's word wrap (texttolines) on any stored
// text of up to 10239 characters.
//
// The text is a heap block of exactly its length plus the zero, as
// texttolines cuts it apart in place; every line must stay within its 100
// bytes, and a line of several words within the window's 490 pixels.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "state/state.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t n = size > 10239 ? 10239 : size;
  char *buffer = (char *)malloc(n + 1);
  memcpy(buffer, data, n);
  buffer[n] = 0;
  memset(lines, 0x5A, sizeof lines);

  int last = texttolines(buffer);

  if (last < 0 || last >= MAXLINES) Fail("texttolines gave a line index out of range");
  for (int i = 0; i < MAXLINES; i++) {
    if (!Terminated(lines[i], LINESIZE)) Fail("a line lacks its end", std::to_string(i));
    if (i > last && lines[i][0] != 0) Fail("a line after the last one is not empty");
    if (i <= last && lines[i][0] == ' ') Fail("a line begins with a blank");
    if (strchr(lines[i], ' ') != nullptr &&
        FM_GetStringWidth(lines[i], &Franklin_Gothic_Medium_14_FontData) > 490)
      Fail("a line of several words is wider than 490 pixels", lines[i]);
  }
  free(buffer);
  EndRun();
  return 0;
}
