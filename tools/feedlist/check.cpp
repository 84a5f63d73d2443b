// check.cpp - the check of an address with the application's own feed code,
// as a search makes it: RSStoArray downloads it with the real wget on a
// temporary receiver disk, parses and cleans it into the news store. An
// address that downloads but is no feed is read again as a web page, and
// the feeds it announces are checked in turn.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "platform/tap.h"
#include "receiver/receiver.h"
#include "settings/settings.h"
#include "state/state.h"
#include "tools/feedlist/feeds_tool.h"
#include "tools/feedtools/check_receiver.h"

namespace feeds_tool {
namespace {

constexpr const char kProgramFiles[] = "/ProgramFiles";
constexpr const char kPageFile[] = "novti-page.html";
constexpr uint32_t kMaxDownload = 4u * 1024u * 1024u;  // as a search's downloads
// A page is outside input: of the feeds it announces, only so many are
// checked, so that it cannot have the check download without end.
constexpr size_t kMaxAnnounced = 10;

feed_tools::CheckReceiver checks;  // booted at the first check
// While it lives, standard output goes to standard error: standard output
// is the tool's own (the page reads its JSON lines), and nothing that the
// feed code or a program it runs may write there must land between them.
class StdoutAside {
 public:
  StdoutAside() {
    std::cout.flush();
    fflush(stdout);
    saved_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
    dup2(2, 1);
  }
  ~StdoutAside() {
    fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

// DownloadFailure - why RSStoArray gave 0.
std::string DownloadFailure(int outcome) {
  std::string failed;
  if (feed_tools::DownloadFailed(outcome, &failed)) return failed;
  if (LastParse(nullptr) == PARSE_ENCODING)
    return std::string("encoding ") + LastParseEncoding() + " is not read";
  return "not a feed";
}

// CheckFeed - one address as a search reads it; 1 when it parsed.
int CheckFeed(const std::string &address, Outcome *out, int *outcome) {
  availablefeeds = 0;
  count = 0;
  feedlist[0].failures = 0;
  snprintf(feedlist[0].url, sizeof feedlist[0].url, "%s", address.c_str());
  strcpy(feedlist[0].enabled, "1");
  int result;
  {
    StdoutAside aside;
    result = RSStoArray(feedlist[0].url, 0, 0, 0);
    *outcome = LastDownload(nullptr);
  }
  rx::TakeLog();
  out->feed = address;
  out->parsed = result == 1 && availablefeeds > 0;
  if (out->parsed) {
    out->items = availablefeeds;
    out->title = Latin1ToUtf8(Feed[0].source);
    out->headline = Latin1ToUtf8(Feed[0].title);
    out->reason.clear();
  } else {
    out->items = 0;
    out->reason = result == 1 ? "a feed without items" : DownloadFailure(*outcome);
  }
  return out->parsed;
}

// FetchPage - the address's text, downloaded with the same wget and limits
// as a feed; false when it cannot be had.
bool FetchPage(const std::string &address, std::string *text) {
  char timeoutword[32];
  snprintf(timeoutword, sizeof timeoutword, "--timeout=%d", static_cast<int>(timeout + 1));
  const char *args[] = {"wget",          "-q",   "-t", "1", timeoutword, "-O", kPageFile, "--",
                        address.c_str(), nullptr};
  uint32_t maxseconds = 3u * static_cast<uint32_t>(timeout + 1) + 5u;
  std::string path = rx::HostPath(std::string(kProgramFiles) + "/" + kPageFile);
  unlink(path.c_str());
  int32_t status = TAP_Proc_Run(kProgramFiles, args, kMaxDownload + 1u, maxseconds);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  unlink(path.c_str());
  rx::TakeLog();
  *text = bytes.str();
  return status == 0 && !text->empty() && text->size() <= kMaxDownload;
}

}  // namespace

Outcome Check(const std::string &address, const std::vector<std::string> &skip) {
  Outcome out;
  out.address = address;
  out.feed = address;
  if (!checks.Start("novti-feeds", &out.reason)) return out;
  int outcome = DOWNLOAD_NONE;
  if (CheckFeed(address, &out, &outcome)) return out;
  if (outcome != DOWNLOAD_UNUSABLE && outcome != DOWNLOAD_PARSED) return out;

  // Downloaded, but no feed (or one without items): a web page, perhaps,
  // that announces its feeds.
  std::string page;
  if (!FetchPage(address, &page)) return out;
  // A feed that parsed but gave no items is still a feed, and is called so.
  const std::string what = outcome == DOWNLOAD_PARSED ? "a feed without items" : "not a feed";
  std::vector<std::string> announced;
  std::string refused;
  if (!AnnouncedFeeds(page, address, &announced, &refused)) {
    out.reason = what + "; " + refused;
    return out;
  }
  if (announced.size() > kMaxAnnounced) announced.resize(kMaxAnnounced);
  if (announced.empty()) {
    out.reason = what + ", and no feed announced";
    return out;
  }
  std::string tried;
  for (const std::string &feed : announced) {
    std::string problem = AddressProblem(feed);
    Outcome one;
    if (problem.empty()) {
      for (const std::string &known : skip) {
        if (Canonical(feed) == Canonical(known)) {
          out.feed = Normalize(feed);
          out.fromPage = true;
          out.known = true;
          out.reason.clear();
          return out;
        }
      }
      int ignored;
      if (CheckFeed(Normalize(feed), &one, &ignored)) {
        one.address = address;
        one.fromPage = true;
        return one;
      }
      problem = one.reason;
    }
    tried += (tried.empty() ? "" : "; ") + feed + ": " + problem;
  }
  out.feed = address;
  out.reason = what + ", and the feeds it announces do not work (" + tried + ")";
  return out;
}

void EndChecks() {
  checks.End();
}

}  // namespace feeds_tool
