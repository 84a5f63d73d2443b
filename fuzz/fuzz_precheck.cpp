// fuzz_precheck.cpp - the cost check before Mini-XML (CheckFeedCost) on any
// bytes: a text it lets through must make a tree within its bounds, counted
// on the tree Mini-XML really builds (elements, text runs, attributes).
#include <mxml.h>

#include <cstring>
#include <string>

#include "feeds/feeds.h"
#include "fuzz/fuzz_support.h"

using namespace novti_fuzz;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  BootOnce();
  return 0;
}

// Quiet: Mini-XML's complaints about broken inputs are expected.
static void Quiet(const char *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text.append(3, '\0');  // as the parser ends its text
  char why[128];
  why[0] = 0;
  int accepted = CheckFeedCost(text.c_str(), static_cast<uint32_t>(size), why, sizeof why);
  if (accepted != 0 && accepted != 1) Fail("CheckFeedCost gave neither 1 nor 0");
  if (!accepted && (why[0] == 0 || strnlen(why, sizeof why) == sizeof why))
    Fail("a refusal without its reason");
  if (!accepted) {
    EndRun();
    return 0;
  }
  // The text as the parser hands it on: read under a top node of our own.
  const char *start = text.c_str();
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') start++;
  mxmlSetErrorCallback(Quiet);
  mxml_node_t *top = mxmlNewElement(MXML_NO_PARENT, FEEDTOPNAME);
  if (top == nullptr) Fail("no top node");
  if (mxmlLoadString(top, start, MXML_OPAQUE_CALLBACK) != nullptr) {
    uint32_t nodes = 0;
    for (mxml_node_t *n = mxmlWalkNext(top, top, MXML_DESCEND); n != nullptr;
         n = mxmlWalkNext(n, top, MXML_DESCEND)) {
      nodes++;
      if (mxmlGetType(n) == MXML_ELEMENT) {
        int attrs = mxmlElementGetAttrCount(n);
        if (attrs > FEEDMAXATTRS)
          Fail("an accepted tag has too many attributes", std::to_string(attrs));
        nodes += static_cast<uint32_t>(attrs);
      }
    }
    if (nodes > FeedNodeLimit(static_cast<uint32_t>(size)))
      Fail("an accepted text made more nodes than its bound", std::to_string(nodes));
  }
  mxmlDelete(top);
  EndRun();
  return 0;
}
