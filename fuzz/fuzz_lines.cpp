// fuzz_lines.cpp - the info window's word wrap (texttolines) on any stored
// text of up to 10239 characters, and the wrap of its title on the first
// 255 bytes of the same input.
//
// The text is a heap block of exactly its length plus the zero, as
// texttolines cuts it apart in place; every line must stay within its 100
// bytes, and a line of several words within the window's 490 pixels. The
// title takes one to three lines, each drawn within the window's right
// edge, and leaves a page of 12, 11 or 10 lines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/state.h"
#include "fuzz/fuzz_support.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "receiver/receiver.h"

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

  size_t t = size > sizeof(Feed[0].title) - 1 ? sizeof(Feed[0].title) - 1 : size;
  memset(&Feed[0], 0, sizeof(Feed[0]));
  memcpy(Feed[0].title, data, t);
  availablefeeds = 1;
  int pageLines = InfoPageLines(0);
  if (pageLines < 10 || pageLines > 12) Fail("a page of other than 10 to 12 lines");
  ShowInfo(0, 0);
  int titleLines = 0;
  for (const rx::TextItem &text : rx::Texts()) {
    if (text.region != inforegion || text.color != 0xFFE89211u) continue;
    titleLines++;
    if (text.left + text.width > 515) Fail("a title line passes the right edge", text.text);
    if (text.y != 24 && text.y != 46 && text.y != 68) Fail("a title line out of place");
  }
  if (titleLines > 13 - pageLines) Fail("more title lines than the page gave up");
  HideInfo();
  availablefeeds = 0;
  EndRun();
  return 0;
}
