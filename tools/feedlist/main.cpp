// main.cpp - novti-feeds: manages the feed list of a receiver's disk, each
// feed checked with the application's own feed code before it is added.
//
//   novti-feeds [--disk DIR] [--json] list
//   novti-feeds [--disk DIR] [--json] add [--force] ADDRESS
//   novti-feeds [--disk DIR] [--json] check ADDRESS
//   novti-feeds [--disk DIR] [--json] remove N | on N | off N [ADDRESS]
//   novti-feeds [--disk DIR] [--json] restore [--off] [--first | --after ADDRESS]
//                                             [--before ADDRESS] ADDRESS
//   novti-feeds [--disk DIR] [--json] import [--check] [--name NAME] FILE.opml
//   novti-feeds [--disk DIR] export
//
// --json prints each result line as one JSON object (export always prints
// the OPML document). Text lines show every control byte of outside text
// escaped ("\x1b"). A command that changes the list ends with one line
// that says whether it saved it: {"list":"saved"}, {"list":"unchanged"} or
// {"list":"not saved","reason":"..."}.
//
// An import checks its outlines a few at a time, each in a process of its
// own, for at most kImportSeconds; what is left then is "not checked".
// SIGTERM and SIGINT end the tool at once: its wget and checks end, its
// temporary disks go, and nothing is saved.
//
// A change is checked first (the downloads take seconds and hold nothing),
// then made under the list's lock on the list as it is on the disk at that
// moment, saved, and only then reported.
//
// Exit status: 0 when everything asked was done, 1 when a feed was refused,
// a line of an import was not added, a file held no feeds, feed N was not
// the address named or the list was busy, 2 for a wrong command line or a
// disk or file that cannot be used.
#include <getopt.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "man/manpage.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "tools/feedlist/feeds_tool.h"

namespace feeds_tool {
namespace {

constexpr size_t kMaxOpmlBytes = 1024 * 1024;
constexpr int kImportSeconds = 60;  // the checks of one import

struct Tool {
  std::string disk = "novti-disk";
  bool json = false;
  std::vector<Entry> entries;  // the list as read at the start, and what a check adds to it
};

// One result of add, check or import, reported once the list is saved.
struct Result {
  std::string result;  // "added", "would add", "refused", "already there", "no room",
                       // "not checked", or "skipped" (an outline without an address)
  Outcome outcome;
  bool on = true;                    // the flag of an added feed
  const Outline *outline = nullptr;  // the import's outline it comes from
};

// RecordText - a text field of the TAP's identification record (64 bytes,
// zero-padded, ISO 8859-1) as UTF-8.
std::string RecordText(const char (&field)[64]) {
  return Latin1ToUtf8(std::string(field, strnlen(field, sizeof field)));
}

// Usage - a wrong command line: the usage lines on standard error.
int Usage() {
  std::cerr << novti_man::Usage(novti_man::kPageSource) << "Try 'novti-feeds --help' for more.\n";
  return 2;
}

int Fail(const std::string &why) {
  std::cerr << "novti-feeds: " << why << "\n";
  return 2;
}

std::string Dump(const nlohmann::json &line) {
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ListOutcome - with --json, the last line of a command that changes the
// list: "saved", "unchanged", or "not saved" and why.
void ListOutcome(const Tool &tool, const std::string &list, const std::string &reason = "") {
  if (!tool.json) return;
  nlohmann::json line = {{"list", list}};
  if (!reason.empty()) line["reason"] = reason;
  std::cout << Dump(line) << "\n";
}

// Report - one line of a result: "added", "would add", "refused",
// "already there", "no room", "not checked", "skipped". A line of an
// import carries its outline's title and folder in JSON.
void Report(const Tool &tool, const std::string &result, const Outcome &o,
            const Outline *outline = nullptr, bool on = true) {
  if (tool.json) {
    nlohmann::json line = {{"result", result}};
    if (result != "skipped") {
      line["address"] = o.address;
      line["feed"] = o.feed;
      line["page"] = o.fromPage;
    }
    if (o.parsed) {
      line["items"] = o.items;
      line["title"] = o.title;
      line["headline"] = o.headline;
    }
    if (!on && (result == "added" || result == "would add")) line["on"] = false;
    if (!o.reason.empty()) line["reason"] = o.reason;
    if (outline && !outline->title.empty()) line["outline"] = outline->title;
    if (outline && !outline->folder.empty()) line["folder"] = outline->folder;
    std::cout << Dump(line) << "\n";
    return;
  }
  if (result == "skipped") {
    const std::string title = outline ? Shown(outline->title) : "";
    std::cout << "skipped " << (title.empty() ? "an outline without a title" : "\"" + title + "\"")
              << ": " << Shown(o.reason) << "\n";
    return;
  }
  const std::string address = Shown(o.address);
  std::string feed = Shown(o.feed) + (o.fromPage ? " (announced by " + address + ")" : "");
  if (result == "added" || result == "would add") {
    std::cout << result << " " << feed;
    if (o.parsed)
      std::cout << ": " << o.items << (o.items == 1 ? " item" : " items")
                << ", first headline: " << Shown(o.headline) << "\n";
    else
      std::cout << " although its check failed: " << Shown(o.reason) << "\n";
  } else if (result == "already there") {
    std::cout << "already there " << feed << "\n";
  } else if (result == "no room") {
    std::cout << "no room for " << address << ": the list holds " << kMaxFeeds << " feeds\n";
  } else if (result == "not checked") {
    std::cout << "not checked " << address << ": " << Shown(o.reason) << "\n";
  } else {
    std::cout << "refused " << (o.fromPage ? feed : address) << ": " << Shown(o.reason) << "\n";
  }
}

// Known - the list holds the feed, in this spelling or another.
bool Known(const Tool &tool, const std::string &url) {
  const std::string canonical = Canonical(url);
  for (const Entry &e : tool.entries)
    if (Canonical(e.url) == canonical) return true;
  return false;
}

std::vector<std::string> Urls(const Tool &tool) {
  std::vector<std::string> urls;
  for (const Entry &e : tool.entries) urls.push_back(e.url);
  return urls;
}

// Judge - what becomes of one address: "refused", "already there",
// "no room", or "added" once it has been checked (or forced). A host typed
// without a scheme is checked as https:// and, when that gives no feed, as
// http://; a forced one is added as https://.
std::string Judge(const Tool &tool, const std::string &address, bool force, Outcome *o) {
  o->address = o->feed = address;
  const std::vector<std::string> tries = Spellings(address);
  o->reason = AddressProblem(tries[0]);
  if (!o->reason.empty()) return "refused";
  for (const std::string &spelling : tries) {
    o->feed = Normalize(spelling);
    if (Known(tool, o->feed)) return "already there";
  }
  o->feed = Normalize(tries[0]);
  if (static_cast<int>(tool.entries.size()) >= kMaxFeeds) return "no room";
  std::string reasons;
  for (size_t i = 0; i < tries.size(); i++) {
    const std::string url = Normalize(tries[i]);
    Outcome one = Check(url, Urls(tool));
    // A typed host is named by the address that was checked.
    one.address = tries.size() > 1 ? url : address;
    if (one.known || (one.parsed && Known(tool, one.feed))) return *o = one, "already there";
    if (one.parsed) return *o = one, "added";
    if (i == 0) *o = one;
    reasons += (reasons.empty() ? "" : "; ") + (tries.size() > 1 ? url + ": " : "") + one.reason;
  }
  o->address = address;
  o->reason = reasons;
  if (tries.size() > 1) {
    // Two addresses failed: the reason names each, the line the one typed.
    o->feed = Normalize(tries[0]);
    o->fromPage = false;
  }
  if (!force) return "refused";
  o->feed = Normalize(tries[0]);
  o->fromPage = false;
  return "added";
}

// Offer - judges one address and adds it to tool.entries when it may be
// added (also on a trial, so that room and duplicates count it); the
// result, reported later.
Result Offer(Tool &tool, const std::string &address, bool on, bool force, bool trial) {
  Result r;
  r.on = on;
  r.result = Judge(tool, address, force, &r.outcome);
  if (r.result == "added") tool.entries.push_back({r.outcome.feed, on ? "1" : "0"});
  if (r.result == "added" && trial) r.result = "would add";
  return r;
}

// Locked - under the list's lock: reads the list as it is on the disk now,
// lets `change` change it and saves what it leaves. `change` returns 0 to
// save, -1 when it left nothing to save, or an exit status (it has said
// why). The exit status of it all, and *saved when the list was saved. On
// an exit status other than 0 the list's outcome is reported here; "the
// feed list is busy" (1) when the lock does not come within kLockSeconds.
int Locked(Tool &tool, const std::function<int(std::vector<Entry> &)> &change, bool *saved) {
  *saved = false;
  std::string why;
  if (!MakeSettingsFolder(tool.disk, &why)) return ListOutcome(tool, "not saved", why), Fail(why);
  rx::FolderLock lock(SettingsFolder(tool.disk), kLockSeconds);
  if (!lock.Held()) {
    ListOutcome(tool, "not saved", "the feed list is busy");
    std::cerr << "novti-feeds: the feed list is busy (another program is changing it); try again\n";
    return 1;
  }
  std::vector<Entry> now;
  if (!ReadList(tool.disk, &now, &why)) return ListOutcome(tool, "not saved", why), Fail(why);
  int status = change(now);
  if (status > 0) return ListOutcome(tool, "unchanged"), status;
  if (status < 0) return 0;
  if (!SaveEntries(tool.disk, now, &why)) return ListOutcome(tool, "not saved", why), Fail(why);
  tool.entries = now;
  *saved = true;
  return 0;
}

// Commit - the results of add or import: the feeds they add go onto the
// list as it is on the disk now (one added there meanwhile is "already
// there", a list filled meanwhile has "no room"), the list is saved, and
// then every result is reported. The exit status.
int Commit(Tool &tool, std::vector<Result> &results) {
  bool saved = false, adds = false;
  for (const Result &r : results) adds = adds || r.result == "added";
  if (!adds) {  // nothing to save: no lock, no settings folder made
    for (const Result &r : results) Report(tool, r.result, r.outcome, r.outline, r.on);
    ListOutcome(tool, "unchanged");
    return 0;
  }
  int status = Locked(
      tool,
      [&](std::vector<Entry> &list) {
        int added = 0;
        for (Result &r : results) {
          if (r.result != "added") continue;
          bool there = false;
          for (const Entry &e : list)
            there = there || Canonical(e.url) == Canonical(r.outcome.feed);
          if (there) {
            r.result = "already there";
          } else if (static_cast<int>(list.size()) >= kMaxFeeds) {
            r.result = "no room";
          } else {
            list.push_back({r.outcome.feed, r.on ? "1" : "0"});
            added++;
          }
        }
        return added > 0 ? 0 : -1;
      },
      &saved);
  if (status != 0) return status;
  for (const Result &r : results) Report(tool, r.result, r.outcome, r.outline, r.on);
  ListOutcome(tool, saved ? "saved" : "unchanged");
  return 0;
}

// FeedNumber - N of remove/on/off as an index of the list; -1 when none.
int FeedNumber(const Tool &tool, const std::string &word) {
  int n = std::stoi(word);
  return n >= 1 && n <= static_cast<int>(tool.entries.size()) ? n - 1 : -1;
}

int List(const Tool &tool) {
  for (size_t i = 0; i < tool.entries.size(); i++) {
    const Entry &e = tool.entries[i];
    if (tool.json)
      std::cout << Dump({{"n", i + 1}, {"on", e.On()}, {"address", e.url}}) << "\n";
    else
      std::cout << i + 1 << (e.On() ? " on " : " off ") << Shown(e.url) << "\n";
  }
  return 0;
}

// Change - remove, on or off of feed N of the list as it is on the disk
// when the lock is held. With `expected`, feed N must still be that
// address: a page whose list was read before another change does not
// change the feed that took its place.
int Change(Tool &tool, const std::string &command, const std::string &word,
           const std::string &expected) {
  if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
    return std::cerr << "novti-feeds: " << command << " takes a feed's number, 1 to " << kMaxFeeds
                     << "\n",
           Usage();
  // A number the list did not hold when it was read is refused at once.
  if (FeedNumber(tool, word) < 0) {
    std::cerr << "novti-feeds: no feed " << word << " in the list (it holds " << tool.entries.size()
              << ")\n";
    return ListOutcome(tool, "unchanged"), 1;
  }
  int index = -1;
  Entry gone;
  std::string after, before;  // the neighbours of a removed feed
  bool saved = false;
  int status = Locked(
      tool,
      [&](std::vector<Entry> &list) {
        tool.entries = list;
        index = FeedNumber(tool, word);
        if (index < 0) {
          std::cerr << "novti-feeds: no feed " << word << " in the list (it holds " << list.size()
                    << ")\n";
          return 1;
        }
        if (!expected.empty() && list[index].url != expected) {
          std::cerr << "novti-feeds: feed " << word << " is " << Shown(list[index].url) << ", not "
                    << Shown(expected) << " (the list has changed); nothing changed\n";
          return 1;
        }
        gone = list[index];
        if (index > 0) after = list[index - 1].url;
        if (index + 1 < static_cast<int>(list.size())) before = list[index + 1].url;
        if (command == "remove")
          list.erase(list.begin() + index);
        else
          list[index].enabled = command == "on" ? "1" : "0";
        return 0;
      },
      &saved);
  if (status != 0) return status;
  std::string done = command == "remove" ? "removed" : command;
  if (tool.json) {
    nlohmann::json line = {{"result", done}, {"n", index + 1}, {"address", gone.url}};
    if (command == "remove") {
      // What a restore needs to put the feed back where it was.
      line["on"] = gone.On();
      if (!after.empty()) line["after"] = after;
      if (!before.empty()) line["before"] = before;
    }
    std::cout << Dump(line) << "\n";
  } else {
    std::cout << done << " " << index + 1 << " " << Shown(gone.url) << "\n";
  }
  ListOutcome(tool, "saved");
  return 0;
}

// Where a restored feed goes back in: after the feed that stood before it
// (at the front for a feed that was first), or, when that one is gone,
// before the feed that followed it; when neither is there any more, at the
// end. A feed that stood alone replaces the default feed that its removal
// left, while that is all the list holds.
struct Place {
  bool first = false;
  std::string after, before;
};

// Restore - puts a removed feed back with its flag, without a check (it
// was in the list): never a second time, and only while there is room.
int Restore(Tool &tool, const std::string &address, bool on, const Place &place) {
  Outcome o;
  o.address = o.feed = address;
  o.reason = AddressProblem(address);
  if (o.reason.empty()) o.feed = Normalize(address);
  std::string result;
  int n = 0;
  bool saved = false;
  auto at = [](const std::vector<Entry> &list, const std::string &url) {
    for (size_t i = 0; i < list.size(); i++)
      if (Canonical(list[i].url) == Canonical(url)) return static_cast<int>(i);
    return -1;
  };
  int status = 0;
  if (!o.reason.empty()) {
    result = "refused";
  } else {
    status = Locked(
        tool,
        [&](std::vector<Entry> &list) {
          if (int there = at(list, o.feed); there >= 0) {
            o.feed = list[there].url;  // in the list's own spelling
            return result = "already there", -1;
          }
          if (static_cast<int>(list.size()) >= kMaxFeeds) return result = "no room", -1;
          // A feed that stood alone left the default feed when it was
          // removed, as an empty list is saved; it takes that place again.
          if (place.first && place.before.empty() && list.size() == 1 &&
              Canonical(list[0].url) == Canonical(DefaultFeed()))
            list.clear();
          int i = static_cast<int>(list.size());
          int before = place.before.empty() ? -1 : at(list, place.before);
          int after = place.after.empty() ? -1 : at(list, place.after);
          if (place.first)
            i = 0;
          else if (after >= 0)
            i = after + 1;
          else if (before >= 0)
            i = before;
          list.insert(list.begin() + i, {o.feed, on ? "1" : "0"});
          n = i + 1;
          result = "restored";
          return 0;
        },
        &saved);
  }
  if (status != 0) return status;
  if (result == "restored") {
    if (tool.json)
      std::cout << Dump({{"result", result}, {"n", n}, {"address", o.feed}, {"on", on}}) << "\n";
    else
      std::cout << "restored " << n << " " << Shown(o.feed) << (on ? "" : " (off)") << "\n";
  } else {
    Report(tool, result, o);
  }
  ListOutcome(tool, saved ? "saved" : "unchanged");
  return saved ? 0 : 1;
}

// Import - offers every outline of the file; a trial saves nothing. What
// the list and the outlines before it decide is decided at once; the rest
// are checked in parallel, and each line is reported in the file's order
// as soon as it and those before it are decided. Its messages call the
// file `name`: the user's name for it, when the file is a copy in a
// temporary place (the page's upload).
int Import(Tool &tool, const std::string &path, const std::string &name, bool trial) {
  const std::string &file = name.empty() ? path : name;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(Shown(file) + ": cannot be read");
  std::string text(kMaxOpmlBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return Fail(Shown(file) + ": cannot be read");
  if (text.size() > kMaxOpmlBytes)
    return Fail(Shown(file) + ": larger than 1 MiB, not a feed list");
  std::vector<Outline> outlines;
  std::string why;
  if (!ReadOpml(text, &outlines, &why))
    return Fail(Shown(file) + ": not an OPML file (" + Shown(why) + ")");

  struct Line {
    Outcome o;
    std::string result;  // decided without a check; else from jobs[job]
    int job = -1;
    bool on = true;
    const Outline *outline = nullptr;
  };
  std::vector<Line> lines;
  std::vector<Job> jobs;
  size_t feeds = 0;  // outlines with an address
  for (const Outline &outline : outlines) {
    Line line;
    line.on = outline.on;
    line.outline = &outline;
    line.o.address = line.o.feed = outline.xmlUrl;
    line.o.reason = outline.skipped.empty() ? AddressProblem(outline.xmlUrl) : outline.skipped;
    feeds += outline.skipped.empty();
    if (!outline.skipped.empty()) {
      line.result = "skipped";
    } else if (!line.o.reason.empty()) {
      line.result = "refused";
    } else {
      line.o.feed = Normalize(outline.xmlUrl);
      bool earlier = false;
      for (const Line &before : lines)
        earlier = earlier || (before.result != "refused" && before.result != "skipped" &&
                              Canonical(before.o.feed) == Canonical(line.o.feed));
      if (Known(tool, line.o.feed) || earlier) {
        line.result = "already there";
      } else {
        line.job = static_cast<int>(jobs.size());
        jobs.push_back({line.o.feed, line.o, "", false, false});
      }
    }
    lines.push_back(line);
  }
  if (feeds == 0) {
    // Nothing to offer: what was skipped, and why nothing is imported.
    for (const Line &line : lines) Report(tool, line.result, line.o, line.outline);
    std::cerr << "novti-feeds: " << Shown(file) << ": no feeds in this file\n";
    if (!trial) ListOutcome(tool, "unchanged");
    return 1;
  }

  size_t next = 0;
  // Settle - reports the lines from `next` on whose result is known.
  auto settle = [&] {
    for (; next < lines.size(); next++) {
      Line &line = lines[next];
      if (line.job >= 0) {
        const Job &job = jobs[static_cast<size_t>(line.job)];
        if (!job.done) return;
        std::string address = line.o.address;
        line.o = job.outcome;
        line.o.address = address;
        line.result = job.result;
        if (line.result == "would add") {
          if (Known(tool, line.o.feed)) {
            line.result = "already there";
          } else if (static_cast<int>(tool.entries.size()) >= kMaxFeeds) {
            line.result = "no room";
          } else {
            tool.entries.push_back({line.o.feed, line.on ? "1" : "0"});
            line.result = trial ? "would add" : "added";
          }
        }
      }
      // A trial says each line at once; an import says them once the list
      // is saved (Commit), since "added" means "on the disk".
      if (trial) {
        Report(tool, line.result, line.o, line.outline, line.on);
        std::cout.flush();
      }
    }
  };
  // More - a check may still find room: the list, what was found to be
  // added and what is being checked do not fill it yet.
  auto more = [&] {
    size_t promised = tool.entries.size();
    for (size_t i = next; i < lines.size(); i++) {
      if (lines[i].job < 0) continue;
      const Job &job = jobs[static_cast<size_t>(lines[i].job)];
      promised += job.started && (!job.done || job.result == "would add");
    }
    return static_cast<int>(promised) < kMaxFeeds;
  };
  settle();
  CheckInParallel(tool.disk, jobs, kImportSeconds, more, settle);
  if (Stopped()) EndByStopSignal();
  std::vector<Result> results;
  for (const Line &line : lines) results.push_back({line.result, line.o, line.on, line.outline});
  if (!trial)
    if (int status = Commit(tool, results)) return status;
  // An outline without an address is no feed that was not added.
  for (const Result &r : results)
    if (r.result != "added" && r.result != "would add" && r.result != "skipped") return 1;
  return 0;
}

int Export(Tool &tool) {
  std::vector<std::string> titles;
  for (const Entry &e : tool.entries) {
    Outcome o = Check(e.url);
    if (Stopped()) EndByStopSignal();
    titles.push_back(o.parsed && !o.fromPage ? o.title : "");
  }
  EndChecks();
  std::cout << WriteOpml(tool.entries, titles);
  return 0;
}

int Run(int argc, char **argv) {
  Tool tool;
  static const option kGlobal[] = {{"disk", required_argument, nullptr, 'd'},
                                   {"json", no_argument, nullptr, 'j'},
                                   {"help", no_argument, nullptr, 'h'},
                                   {"version", no_argument, nullptr, 'v'},
                                   {nullptr, 0, nullptr, 0}};
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "+h", kGlobal, nullptr)) != -1) {
    if (c == 'd') {
      tool.disk = optarg;
    } else if (c == 'j') {
      tool.json = true;
    } else if (c == 'h') {
      std::cout << novti_man::Help(novti_man::kPageSource);
      return 0;
    } else if (c == 'v') {
      std::cout << novti_man::VersionLine("novti-feeds", RecordText(__tap_program_name__),
                                          RecordText(__tap_etc_str__))
                << "\n";
      return 0;
    } else {
      return std::cerr << "novti-feeds: unknown option " << argv[optind - 1] << "\n", Usage();
    }
  }
  if (optind >= argc) return Usage();
  std::string command = argv[optind++];
  std::vector<std::string> args(argv + optind, argv + argc);
  bool force = false, trial = false, off = false;
  std::string name;
  Place place;
  if (command == "add" && !args.empty() && args[0] == "--force") {
    force = true;
    args.erase(args.begin());
  }
  while (command == "restore" && !args.empty() &&
         (args[0] == "--off" || args[0] == "--first" || args[0] == "--after" ||
          args[0] == "--before")) {
    if (args[0] == "--off" || args[0] == "--first") {
      (args[0] == "--off" ? off : place.first) = true;
      args.erase(args.begin());
      continue;
    }
    if (args.size() < 2 || args[1].empty())
      return std::cerr << "novti-feeds: " << args[0] << " needs a feed's address\n", Usage();
    (args[0] == "--after" ? place.after : place.before) = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  while (command == "import" && !args.empty() && (args[0] == "--check" || args[0] == "--name")) {
    if (args[0] == "--check") {
      trial = true;
      args.erase(args.begin());
      continue;
    }
    if (args.size() < 2 || args[1].empty())
      return std::cerr << "novti-feeds: --name needs the file's name\n", Usage();
    name = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  // "--" ends the options: an address after it is taken as it is.
  if (!args.empty() && args[0] == "--")
    args.erase(args.begin());
  else if (!args.empty() && args[0].size() > 1 && args[0][0] == '-')
    return std::cerr << "novti-feeds: unknown option " << args[0] << "\n", Usage();

  const bool switches = command == "remove" || command == "on" || command == "off";
  bool known = command == "list" || command == "export" || command == "add" || command == "check" ||
               switches || command == "import" || command == "restore";
  if (!known) return std::cerr << "novti-feeds: unknown command " << command << "\n", Usage();
  size_t wanted = command == "list" || command == "export" ? 0 : 1;
  // remove, on and off may name the address that feed N is expected to be.
  if (args.size() != wanted && !(switches && args.size() == 2)) return Usage();

  // A reading command changes nothing on the disk; a missing settings
  // folder is an empty list. A change is refused before its checks when it
  // could not be saved.
  bool writes =
      command == "add" || switches || command == "restore" || (command == "import" && !trial);
  std::string problem = DiskProblem(tool.disk);
  if (problem.empty()) ReadList(tool.disk, &tool.entries, &problem);
  if (problem.empty() && writes) problem = WriteProblem(tool.disk);
  if (!problem.empty()) {
    if (writes) ListOutcome(tool, "not saved", problem);
    return Fail(problem);
  }

  if (command == "list") return List(tool);
  if (command == "export") return Export(tool);
  if (command == "import") return Import(tool, args[0], name, trial);
  if (command == "add" || command == "check") {
    std::vector<Result> results = {Offer(tool, args[0], true, force, command == "check")};
    if (Stopped()) EndByStopSignal();
    EndChecks();
    if (command == "check") Report(tool, results[0].result, results[0].outcome);
    int status = command == "add" ? Commit(tool, results) : 0;
    if (status != 0) return status;
    return results[0].result == "added" || results[0].result == "would add" ? 0 : 1;
  }
  if (command == "restore") return Restore(tool, args[0], !off, place);
  return Change(tool, command, args[0], args.size() > 1 ? args[1] : "");
}

}  // namespace
}  // namespace feeds_tool

int main(int argc, char **argv) {
  feeds_tool::CatchStopSignals();
  int status;
  try {
    status = feeds_tool::Run(argc, argv);
  } catch (const std::exception &e) {
    // Whatever went wrong, the temporary disk goes.
    std::cerr << "novti-feeds: " << e.what() << "\n";
    status = 2;
  }
  feeds_tool::EndChecks();
  if (feeds_tool::Stopped()) feeds_tool::EndByStopSignal();
  return status;
}
