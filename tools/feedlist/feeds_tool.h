// feeds_tool.h - novti-feeds, the feed list manager: what its parts share.
//
//   main.cpp      the command line and the commands
//   list.cpp      feed.lst of a disk, read and written by the application's
//                 own LoadList and SaveList on an emulated receiver
//   check.cpp     the check of an address with the application's feed code
//                 (real wget, the parser, the cleaning) on a temporary disk,
//                 and the search for the feeds a web page announces
//   discover.cpp  addresses: what the list takes, how it compares them, the
//                 feeds announced by an HTML page (libxml2's HTML parser and
//                 URI resolution)
//   workers.cpp   stop signals, and checks in parallel processes
//   opml.cpp      OPML read and written with Mini-XML
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace feeds_tool {

constexpr int kMaxFeeds = 10;  // places of the feed list

// One entry of feed.lst: the address and its flag text ("0" is off).
struct Entry {
  std::string url;
  std::string enabled = "1";
  bool On() const { return enabled != "0"; }
};

// [SECTION] list.cpp

// How long a change waits for the list's lock (the save lock of the
// settings folder) before the tool gives up: "the feed list is busy".
constexpr int kLockSeconds = 5;

// The host paths of the disk's settings folder and of its feed.lst.
std::string SettingsFolder(const std::string &disk);
std::string ListFile(const std::string &disk);
// Why the disk folder cannot be used; empty when it can.
std::string DiskProblem(const std::string &disk);
// The entries of the disk's feed.lst, read without changing anything on
// the disk: none when there is no settings folder or no list yet. False
// and `why` when the list is there but cannot be read: a link the
// receiver does not follow, not a plain file, no permission, or no usable
// line.
bool ReadList(const std::string &disk, std::vector<Entry> *entries, std::string *why);
// Why a change of the list could not be saved (a folder that cannot be
// written, a list that may not be written); empty when it can. Changes
// nothing.
std::string WriteProblem(const std::string &disk);
// Makes the settings folder where it is missing, as the receiver does.
bool MakeSettingsFolder(const std::string &disk, std::string *why);
// The address that the application's save writes for an empty list.
std::string DefaultFeed();
// Writes the entries as the application does (the platform's save: a
// temporary file of its own, renamed over the old one); false and `why`
// when the file on the disk is not the list afterwards.
bool SaveEntries(const std::string &disk, const std::vector<Entry> &entries, std::string *why);

// [SECTION] discover.cpp

// Why the feed list cannot take `address`; empty when it can. Only http,
// https and feed addresses with a host, 9 to 1023 characters, that the
// list's line can hold (no ";", its separator, no control character) and
// wget's argument too (no space, no leading "-"), and whose parts fit the
// working texts that the ticker splits an address into for its download.
std::string AddressProblem(const std::string &address);
// The addresses that an address as typed stands for, in the order they are
// tried: a host without a scheme, with or without a path ("example.com",
// "example.com/news"), is its https:// and then its http:// address;
// anything else is itself.
std::vector<std::string> Spellings(const std::string &typed);
// "feed://" at the start becomes "http://", as a search rewrites it.
std::string Normalize(const std::string &address);
// The address as the list compares it: two spellings of one feed give the
// same text. Scheme and host in lower case, the port as a number and the
// scheme's default dropped, "." and ".." segments removed, percent-encoded
// letters, digits and "-._~" decoded (other encodings in upper case), the
// fragment and an empty query dropped, an empty path as "/", a host in
// numbers as the resolver reads it (inet_aton). "//" in a path stays:
// servers may tell it apart.
std::string Canonical(const std::string &address);
// The feeds an HTML page announces (<link rel="alternate" type=
// "application/rss+xml" or "application/atom+xml" href=...), in document
// order, resolved against the page's <base href> or its address. False and
// `why` ("page refused: ...") when the page has a tag with more attributes
// than the HTML parser is given to read; then it is not parsed.
bool AnnouncedFeeds(const std::string &html, const std::string &pageAddress,
                    std::vector<std::string> *feeds, std::string *why);
// The most attributes of one start tag of the page, in one linear pass: as
// many as the HTML parser would read, or more, never fewer. The text of
// comments and of script and style elements, and quoted values, are not
// counted, so that "<" and "=" in inline code do not make a tag. *tooMany
// when the page has so many places that the parser may read two ways that
// the count stopped.
size_t MostTagAttributes(const std::string &html, bool *tooMany);

// [SECTION] check.cpp

struct Outcome {
  std::string address;    // as asked
  std::string feed;       // the feed that was checked last (a page's: the announced one)
  bool parsed = false;    // the feed gave items
  bool fromPage = false;  // feed is a feed announced by the page at address
  bool known = false;     // the page announces a feed that is in the list already
  int items = 0;
  std::string title;     // the feed's name (UTF-8)
  std::string headline;  // its first item's title (UTF-8)
  std::string reason;    // why it did not parse
};

// Checks an address that AddressProblem accepts. When it is a web page, the
// first ten feeds it announces are checked in order and the first that
// parses is the outcome's feed. `skip` names feeds that are not to be checked (those
// already in the list); one of them announced by the page ends the check
// with `known`.
Outcome Check(const std::string &address, const std::vector<std::string> &skip = {});
// Ends the checks' receiver and removes its temporary disk.
void EndChecks();

// [SECTION] workers.cpp

// SIGTERM and SIGINT from now on end the running wget (and the checks of
// CheckInParallel) at once and make Stopped() true.
void CatchStopSignals();
bool Stopped();
// After a stop signal: removes every temporary disk, saves nothing, and
// ends the tool by that signal.
[[noreturn]] void EndByStopSignal();

// One address to check and what became of it.
struct Job {
  std::string address;  // as the check is asked
  Outcome outcome;      // address: as the user gave it
  std::string result;   // the check's: "would add", "refused", "already
                        // there", "no room", or "not checked"
  bool done = false;
  bool started = false;  // its check runs or ran
};
// The time limit of one check: what a search gives one download.
int CheckSeconds();
// Checks the jobs in order, a few at a time, each by a `check` run of this
// program on `disk` in a process of its own. A job starts only while
// more() says its result may still be needed; settled() is called after
// each job is done. After `seconds` the checks still running are ended and
// they and the rest are "not checked"; the rest are "no room" once more()
// says no.
void CheckInParallel(const std::string &disk, std::vector<Job> &jobs, int seconds,
                     const std::function<bool()> &more, const std::function<void()> &settled);

// [SECTION] opml.cpp

struct Outline {
  std::string xmlUrl;   // its xmlUrl, or its url when it has no xmlUrl
  bool on = true;       // novti:on="0" marks a feed exported switched off
  std::string title;    // its title (or text)
  std::string folder;   // the text (or title) of the outline it stands in
  std::string skipped;  // why an outline without an address is no feed
};
// A title or folder longer than this many bytes is cut before a whole
// character and ends in "...".
constexpr size_t kOutlineText = 200;

// The outlines of an OPML document, nested ones too, in document order:
// each with an address (xmlUrl, or url as some readers write it), and each
// without one that holds no outlines either, as skipped; an outline
// without an address that holds others is a folder, their label. False
// and `why` when the text is not an OPML document.
bool ReadOpml(const std::string &text, std::vector<Outline> *outlines, std::string *why);
// The list as an OPML 2.0 document; titles[i] names entry i.
std::string WriteOpml(const std::vector<Entry> &entries, const std::vector<std::string> &titles);

// [SECTION] Texts

std::string Latin1ToUtf8(const std::string &latin1);
// Outside text as a terminal line shows it: every byte below 0x20 and 0x7F
// as "\x1b", so that a feed's title cannot move the cursor, clear the
// screen or start a line of its own.
std::string Shown(const std::string &text);

}  // namespace feeds_tool
