// feedcheck.cpp - novti-feedcheck: shows what the ticker makes of feeds
// before they go into the feed list.
//
//   novti-feedcheck [--update] FILE|URL...
//
// It runs the application's own feed code in an emulated receiver on a
// temporary disk: an address (anything with "://") is downloaded with the
// real wget exactly as a search does, a file is handed to the parser as a
// download would be. Per feed it prints one line with the result and why
// (1: what was read, RSS, RDF or Atom, in which encoding and why; 0: what
// failed), then one JSON object per stored item in UTF-8. With --update a
// second pass runs as an update search after the ticker has shown the
// first one, and lists only what would count as new.
//
// Exit status: 0 when every feed was parsed, 1 when one was not, 2 for a
// wrong command line.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "man/manpage.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tools/feedtools/check_receiver.h"

namespace {

// The cap of a download, for files as for addresses.
constexpr size_t kMaxFeedBytes = 4u * 1024u * 1024u;

// The report goes to the standard output the tool was started with; main
// then points descriptor 1 at standard error, so that nothing else in the
// process (the application's code, a library) mixes into its lines.
int reportFd = 1;

// Report - the lines of one feed, written whole.
void Report(const std::string &lines) {
  for (size_t done = 0; done < lines.size();) {
    ssize_t n = write(reportFd, lines.data() + done, lines.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// ItemJson - one stored item as a JSON object in UTF-8, its fields in the
// documented order.
std::string ItemJson(int index) {
  nlohmann::ordered_json item = {{"index", index},
                                 {"source", rx::Latin1ToUtf8(Feed[index].source)},
                                 {"title", rx::Latin1ToUtf8(Feed[index].title)},
                                 {"text", rx::Latin1ToUtf8(Feed[index].text)}};
  return item.dump();
}

bool IsAddress(const std::string &source) {
  return source.find("://") != std::string::npos;
}

// LastParserMessage - Mini-XML's last complaint since the previous call,
// which the TAP prints as "feed parser: " and the complaint.
std::string LastParserMessage() {
  const std::string mark = "feed parser: ";
  std::string last;
  for (const rx::LogRecord &record : rx::TakeLogRecords()) {
    std::string text = record.Field("text");
    if (record.kind == rx::LogKind::kPrint && text.rfind(mark, 0) == 0)
      last = text.substr(mark.size());
  }
  return last;
}

// ReadAs - the encoding the last parse read the text in, and why:
// "windows-1251 as declared", "UTF-8, no encoding declared" and the like.
std::string ReadAs() {
  FeedEncoding read;
  LastEncoding(&read);
  const std::string name = EncodingName(read.encoding);
  const std::string declared = read.declared;
  std::string lower = declared;
  for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::string named = name;
  for (char &c : named) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  switch (read.why) {
    case READ_BOM:
      return name + " by its byte-order mark";
    case READ_DECLARED:
      return name + " as declared" + (lower == named ? "" : " (" + declared + ")");
    case READ_UTF8:
      return name + ", declared " + declared + " but written in UTF-8";
    case READ_FALLBACK:
      return name + ", not valid UTF-8";
    default:
      return declared.empty() ? name + ", no encoding declared"
                              : name + ", " + declared + " declared without a byte-order mark";
  }
}

// ParseReason - why the last parse gave 0: the kind of text, and Mini-XML's
// complaint for a text that is not well-formed.
std::string ParseReason(const std::string &complaint) {
  switch (LastParse(nullptr)) {
    case PARSE_NOTAFEED:
      return "not RSS, RDF or Atom";
    case PARSE_BADXML: {
      std::string why = "not well-formed XML (read as " + ReadAs() + ")";
      return complaint.empty() ? why : why + ": " + complaint;
    }
    case PARSE_NOMEMORY:
      return "no memory for the parse";
    case PARSE_TOOCOSTLY:  // the complaint says which bound the text passed
      return complaint.empty() ? "refused before parsing" : complaint;
    case PARSE_ENCODING:
      return std::string("encoding ") + LastParseEncoding() + " is not read";
    default:
      return "not a usable feed";
  }
}

// ParsedAs - what the last parse read: "RSS, UTF-8 as declared" and the like.
std::string ParsedAs() {
  int kind = LastParse(nullptr);
  std::string out = kind == PARSE_ATOM ? "Atom" : kind == PARSE_RDF ? "RDF" : "RSS";
  return out + ", " + ReadAs();
}

// ParseFile - the parse half on a local file; why says what went wrong.
int ParseFile(const std::string &path, int mode, std::string *why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot read the file";
    return 0;
  }
  // One byte past the cap shows that the file is too large; a file without
  // an end (a device, a pipe) is never read further.
  std::string text(kMaxFeedBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFeedBytes) {
    *why = "larger than 4 MiB, a download of it is not parsed";
    return 0;
  }
  // As RSStoArray hands it on.
  char *buf = FeedBuffer(text.data(), static_cast<uint32_t>(text.size()));
  if (!buf) {
    *why = "no memory";
    return 0;
  }
  return ParseFeed(buf, static_cast<uint32_t>(text.size()), path.c_str(), mode);
}

// RunPass - one search over the sources: mode 0 a full, 1 an update search.
bool RunPass(const std::vector<std::string> &sources, int mode) {
  bool allParsed = true;
  availablefeeds = 0;
  for (size_t i = 0; i < sources.size(); i++) {
    const std::string &name = sources[i];
    const char *prefix = mode == 1 ? "update feed " : "feed ";
    std::ostringstream out;
    if (availablefeeds >= MAXFEEDS) {
      out << prefix << name << ": not visited (the store holds " << MAXFEEDS << " items)\n";
      Report(out.str());
      continue;
    }
    int first = availablefeeds;
    std::string why;
    LastParserMessage();
    int result;
    if (IsAddress(name)) {
      result = RSStoArray(feedlist[i].url, static_cast<int>(i), availablefeeds, mode);
      if (!result) feed_tools::DownloadFailed(LastDownload(nullptr), &why);
    } else {
      result = ParseFile(name, mode, &why);
    }
    std::string complaint = result ? "" : LastParserMessage();
    if (!result && why.empty()) why = ParseReason(complaint);
    int stored = availablefeeds - first;
    out << prefix << name << ": " << result << " (";
    if (result) {
      out << "parsed as " << ParsedAs() << ", " << stored << (mode == 1 ? " new" : "")
          << (stored == 1 ? " item" : " items");
    } else {
      out << why;
      allParsed = false;
    }
    out << ")\n";
    for (int k = first; k < availablefeeds; k++) out << ItemJson(k) << "\n";
    Report(out.str());
  }
  if (count >= COUNTWRAP) count = 0;  // as at the end of every search
  return allParsed;
}

// RecordText - a text field of the TAP's identification record (64 bytes,
// zero-padded, ISO 8859-1) as UTF-8.
std::string RecordText(const char (&field)[64]) {
  return rx::Latin1ToUtf8(std::string(field, strnlen(field, sizeof field)));
}

// Usage - a wrong command line: the usage lines on standard error.
int Usage() {
  std::cerr << novti_man::Usage(novti_man::kPageSource) << "  (at most " << MAXLISTS
            << " feeds) Try 'novti-feedcheck --help' for more.\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  bool update = false;
  static const option kOptions[] = {
      {"update", no_argument, nullptr, 'u'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},
      {nullptr, 0, nullptr, 0},
  };
  for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'u':
        update = true;
        break;
      case 'h':
        std::cout << novti_man::Help(novti_man::kPageSource);
        return 0;
      case 'v':
        std::cout << novti_man::VersionLine("novti-feedcheck", RecordText(__tap_program_name__),
                                            RecordText(__tap_etc_str__))
                  << "\n";
        return 0;
      default:  // getopt_long has named the option
        return Usage();
    }
  }
  std::vector<std::string> sources(argv + optind, argv + argc);
  if (sources.empty() || sources.size() > MAXLISTS) return Usage();
  for (const auto &source : sources) {
    if (source.size() >= sizeof feedlist[0].url) {
      std::cerr << "novti-feedcheck: longer than a feed list entry: " << source.substr(0, 40)
                << "...\n";
      return 2;
    }
  }

  reportFd = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (reportFd < 0 || dup2(2, 1) < 0) {
    std::cerr << "novti-feedcheck: cannot set up the standard output\n";
    return 1;
  }

  // A receiver that cannot run wget still reads the files.
  feed_tools::CheckReceiver receiver;
  std::string why;
  if (!receiver.Start("novti-feedcheck", &why)) {
    std::cerr << "novti-feedcheck: " << why << "\n";
    if (!receiver.Running()) return 1;
  }

  // The sources are the feed list, as a search reads it; a "feed://"
  // address is rewritten there.
  availablelists = static_cast<int32_t>(sources.size());
  for (size_t i = 0; i < sources.size(); i++) {
    snprintf(feedlist[i].url, sizeof feedlist[i].url, "%s", sources[i].c_str());
    strcpy(feedlist[i].enabled, "1");
  }

  bool ok = RunPass(sources, 0);
  if (update) {
    CopyNewsSignatures();  // what the ticker's start at its first item does
    ok = RunPass(sources, 1) && ok;
  }

  receiver.End();
  return ok ? 0 : 1;
}
