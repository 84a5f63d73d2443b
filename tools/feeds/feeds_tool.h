// feeds_tool.h - novti-feeds, the feed list manager: what its parts share.
//
//   main.cpp      the command line and the commands
//   list.cpp      feed.lst of a disk, read and written by the application's
//                 own LoadList and SaveList on an emulated receiver
//   check.cpp     the check of an address with the application's feed code
//                 (real wget, the parser, the cleaning) on a temporary disk,
//                 and the search for the feeds a web page announces
//   discover.cpp  addresses: what the list takes, the feeds announced by an
//                 HTML page (libxml2's HTML parser and URI resolution)
//   opml.cpp      OPML read and written with Mini-XML
#pragma once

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
// Writes the entries as the application does (the platform's save: a
// temporary file of its own, renamed over the old one); false and `why`
// when the file on the disk is not the list afterwards.
bool SaveEntries(const std::string &disk, const std::vector<Entry> &entries, std::string *why);

// [SECTION] discover.cpp

// Why the feed list cannot take `address`; empty when it can. Only http,
// https and feed addresses with a host, no shell character, no leading "-",
// no ";" (the list's separator), 9 to 1023 characters.
std::string AddressProblem(const std::string &address);
// "feed://" at the start becomes "http://", as a search rewrites it.
std::string Normalize(const std::string &address);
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

// [SECTION] opml.cpp

struct Outline {
  std::string xmlUrl;
  bool on = true;  // novti:on="0" marks a feed exported switched off
};

// The outlines with an xmlUrl, nested ones too, in document order; false
// and `why` when the text is not an OPML document.
bool ReadOpml(const std::string &text, std::vector<Outline> *outlines, std::string *why);
// The list as an OPML 2.0 document; titles[i] names entry i.
std::string WriteOpml(const std::vector<Entry> &entries, const std::vector<std::string> &titles);

// [SECTION] Texts

std::string Latin1ToUtf8(const std::string &latin1);

}  // namespace feeds_tool
