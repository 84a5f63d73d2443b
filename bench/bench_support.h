// bench_support.h - what the benchmark programs share: realistic feeds and
// texts made from a fixed seed (the same bytes on every run and for every
// parser compared), a receiver booted on a temporary disk without a loaded
// TAP (the benchmarks call the application's functions directly), and the
// download buffer as the download half of RSStoArray makes it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace novti_bench {

constexpr int kFeedItems = 30;
constexpr size_t kFeedBytes = 58500;  // about 60 KB, the size of a busy news feed
constexpr int kFeeds = 10;            // a full feed list
constexpr size_t kTextBytes = 10239;  // the longest text a news item holds

// One RSS feed of kFeedItems items and about kFeedBytes bytes. The seed picks
// the words and one of three common shapes: RSS 2.0 with CR LF line ends and
// HTML descriptions in CDATA sections; RSS 2.0 with short escaped HTML
// descriptions and the full text in content:encoded; RSS 1.0 (RDF) in
// ISO 8859-1 with plain descriptions and character references.
std::string MakeFeed(int seed);
std::vector<std::string> MakeFeeds(int count);
// A Russian news feed in windows-1251 of kFeedItems items and about
// kFeedBytes bytes: RSS 2.0 with short HTML descriptions, the letters all
// Cyrillic, as a feed of a Russian site is.
std::string MakeCyrillicFeed();
// The same feeds as Mini-XML alone reads them: decoded into UTF-8 as the
// parser decodes them (read raw, a feed in another encoding would stop at
// its first letter above ASCII and give no tree, which measures nothing).
std::vector<std::string> AsMxmlReadsThem(const std::vector<std::string> &feeds);

// Texts for cleanXML, as the parser hands them over (ISO 8859-1, raw
// three-byte sequences): prose without a single pattern of the cleaning
// tables, and prose dense with them (references, <br>, tags, CR LF, tabs,
// the quotation marks, dashes and other sequences that start with 0xE2).
std::string PlainText(size_t length);
std::string DenseText(size_t length);
// A cleaned news text of that length: prose in paragraphs that end in the
// line-break marker, as the info window gets it from the store.
std::string InfoText(size_t length);

// A copy of `text` in a TAP_MemAlloc block of 3 * length + 3 bytes, as the
// download hands it to ParseFeed (which frees it).
char *DownloadCopy(const std::string &text);

// An emulated receiver on a fresh temporary disk, manual clock, wget
// installed and made executable, no TAP loaded; the application's state is
// at its start values. The destructor shuts it down and removes the disk.
class Receiver {
 public:
  Receiver();
  ~Receiver();
  Receiver(const Receiver &) = delete;
  Receiver &operator=(const Receiver &) = delete;
  const std::string &disk() const { return disk_; }

 private:
  std::string disk_;
};

// Fills the news store with `count` items of the generated feeds (titles,
// cleaned texts and feed names), as a full search leaves it.
void FillStore(int count);

// Aborts the program with a message when a set-up step did not do what the
// measurement relies on: a benchmark of a broken path measures nothing.
void Require(bool ok, const std::string &what);

// [SECTION] Fast paths against their byte-wise twins: one call of the fast
// path (or of its twin) over a 10 KB text, as the feed code makes it.
enum Twin {
  kTwinByteSum,
  kTwinMkUTF8,
  kTwinToISO,
  kTwinFindText,
  kTwinCopyRun,
  kTwinCopyRunPlainText,
  kTwinContinuation,
  kTwinCleanXML,
  kTwinDecode,
  kTwinDecodeSingle,
  kTwinFeedToISO,
  kTwinFindSecond
};
constexpr int kTwins = 12;
const char *TwinName(int twin);  // "bytesum", "mkutf8", ...
// Prepares the texts of a twin's runs (once); then TwinRun makes one run
// and gives back a number derived from its result, for DoNotOptimize.
void TwinSetUp(int twin);
uint32_t TwinRun(int twin, bool fast);

}  // namespace novti_bench
