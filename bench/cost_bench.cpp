// cost_bench.cpp - what a feed text costs the parser against its size: the
// parse half of RSStoArray (with its cost check) on texts of 1 MiB and
// 4 MiB, and the tree that Mini-XML builds for them.
//
//   novti-bench-cost OUT.json
//
// The texts: a feed as they come (the generated RSS items of the other
// benchmarks, repeated), and the worst texts the cost check lets through:
// for memory, one empty element every 8 bytes (as many nodes as it allows,
// each as small as it can be); for time, tags of 64 attributes (the most it
// allows, each costing the library a look-up among those before it). And
// a 4 MiB text of "<a/>", which the check refuses, for the time the check
// itself takes.
//
// The time is the minimum over 5 runs of ParseFeed; the memory is the C
// heap that Mini-XML's tree takes (mallinfo2, read under a top node as the
// parser reads it) plus the download buffer of 2 * length + 2 bytes.
#include <malloc.h>
#include <mxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "feeds/feeds.h"
#include "platform/tap.h"
#include "state/state.h"

using namespace novti_bench;

namespace {

constexpr size_t kMiB = 1024 * 1024;

// A feed of `size` bytes made of the generated feeds' items (shape RSS 2.0
// with HTML in CDATA sections).
std::string RealFeed(size_t size) {
  std::string first = MakeFeed(0);
  size_t items = first.find("<item");
  size_t tail = first.rfind("</channel>");
  Require(items != std::string::npos && tail != std::string::npos, "a generated feed's items");
  std::string head = first.substr(0, items), end = first.substr(tail);
  std::string body;
  for (int seed = 0; head.size() + body.size() + end.size() < size; seed += 3) {
    std::string feed = MakeFeed(seed);
    size_t a = feed.find("<item"), b = feed.rfind("</channel>");
    body += feed.substr(a, b - a);
  }
  body.resize(size - head.size() - end.size());
  size_t cut = body.rfind("</item>");
  body.resize(cut + 7);
  return head + body + end;
}

// A feed around `unit` repeated to `size` bytes.
std::string Filled(const std::string &unit, size_t size) {
  std::string head = "<rss><channel><title>T</title><description>c</description>";
  std::string tail = "<item><title>I</title><description>d</description></item></channel></rss>";
  std::string text = head;
  while (text.size() + unit.size() + tail.size() <= size) text += unit;
  return text + tail;
}

std::string AttributeTag() {
  std::string tag = "<xyz";
  for (int i = 0; i < FEEDMAXATTRS; i++) {
    char attr[16];
    snprintf(attr, sizeof attr, " a%02d=\"xy\"", i);
    tag += attr;
  }
  return tag + "/>";
}

struct Result {
  std::string name;
  size_t bytes;
  int accepted;
  double seconds;
  size_t tree;
};

Result Measure(const std::string &name, const std::string &text) {
  Result r{name, text.size(), 0, 1e9, 0};
  for (int rep = 0; rep < 5; rep++) {
    availablefeeds = 0;
    char *buffer = DownloadCopy(text);
    auto start = std::chrono::steady_clock::now();
    int result =
        ParseFeed(buffer, static_cast<uint32_t>(text.size()), "http://127.0.0.1/feed.xml", 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.seconds = std::min(r.seconds, s);
    r.accepted = result;
  }
  char why[128];
  std::string copy = text;
  copy.append(3, '\0');
  if (CheckFeedCost(copy.c_str(), static_cast<uint32_t>(text.size()), why, sizeof why)) {
    size_t before = mallinfo2().uordblks;
    mxml_node_t *top = mxmlNewElement(MXML_NO_PARENT, FEEDTOPNAME);
    mxml_node_t *tree = mxmlLoadString(top, copy.c_str(), MXML_OPAQUE_CALLBACK);
    Require(tree != nullptr, name + " is well-formed");
    r.tree = mallinfo2().uordblks - before;
    mxmlDelete(top);
  }
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: novti-bench-cost OUT.json\n");
    return 2;
  }
  Receiver receiver;
  std::vector<Result> results;
  for (size_t size : {kMiB, 4 * kMiB}) {
    std::string label = size == kMiB ? "1 MiB" : "4 MiB";
    results.push_back(Measure("feed " + label, RealFeed(size)));
    results.push_back(Measure("worst for memory " + label, Filled("<abcde/>", size)));
    results.push_back(Measure("worst for time " + label, Filled(AttributeTag(), size)));
  }
  results.push_back(Measure("refused 4 MiB", Filled("<a/>", 4 * kMiB)));
  std::ofstream out(argv[1]);
  out << "[";
  for (size_t i = 0; i < results.size(); i++) {
    const Result &r = results[i];
    out << (i ? ",\n" : "") << "{\"name\":\"" << r.name << "\",\"bytes\":" << r.bytes
        << ",\"accepted\":" << r.accepted << ",\"seconds\":" << r.seconds << ",\"tree\":" << r.tree
        << "}";
  }
  out << "]\n";
  return out ? 0 : 1;
}
