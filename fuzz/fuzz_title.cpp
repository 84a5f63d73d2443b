// fuzz_title.cpp - the info window's title on any 255 bytes: it takes one
// to three lines, each drawn inside the window's right edge on its line,
// and the page gives up one text line for each line after the first.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "osd/osd.h"
#include "receiver/receiver.h"
#include "state/state.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t n = size > sizeof(Feed[0].title) - 1 ? sizeof(Feed[0].title) - 1 : size;
  memset(&Feed[0], 0, sizeof(Feed[0]));
  memcpy(Feed[0].title, data, n);
  availablefeeds = 1;

  int pageLines = InfoPageLines(0);
  if (pageLines < 10 || pageLines > 12) Fail("a page of other than 10 to 12 lines");
  ShowInfo(0, 0);
  int titleLines = 0;
  for (const rx::TextItem &text : rx::Texts()) {
    if (text.region != inforegion || text.color != 0xFFE89211u) continue;
    titleLines++;
    if (text.left + text.width > 515) Fail("a title line passes the right edge", text.text);
    if (text.y != 24 && text.y != 46 && text.y != 68) Fail("a title line off its place");
  }
  if (titleLines > 13 - pageLines) Fail("more title lines than the page gave up");

  HideInfo();
  availablefeeds = 0;
  EndRun();
  return 0;
}
