// builders.h - the documents and records the tests build: RSS 2.0 feeds and
// the 128-byte options record of NOVTI.ini, with the disk paths they go to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace novti_test {

inline const std::string kFeedList = "/ProgramFiles/Settings/NOVTI/feed.lst";
inline const std::string kOptions = "/ProgramFiles/Settings/NOVTI/NOVTI.ini";

// [SECTION] Options

// The 128-byte options record with the given option bytes, one per option
// of the option table in its order (autostart, operation mode, scrollmode,
// scrollspeed, search for updates, interval, search symbol, timeout), each
// at its row's byte; the options left out and the rest are zeros.
inline std::string OptionsRecord(const std::vector<int> &bytes) {
  std::string record(sizeof(::OptionsRecord), '\0');
  for (size_t i = 0; i < bytes.size() && i < OPTIONCOUNT; ++i)
    record[optiontable[i].byte] = static_cast<char>(bytes[i]);
  return record;
}

// The bytes of a NOVTI.ini that is created with the defaults, written out
// rather than taken from the table's start values, so that a wrong start
// value fails the tests that compare a new NOVTI.ini with them.
inline const std::vector<int> kDefaultOptions = {1, 1, 1, 4, 1, 7, 1, 9};
// The defaults with autostart off, so that nothing runs before a test acts.
inline const std::vector<int> kQuietOptions = {0, 1, 1, 4, 1, 7, 1, 9};

// [SECTION] Feeds

struct RssItem {
  std::string title, text;
};

// An RSS 2.0 document in UTF-8: the channel's title, `channelExtra` (more
// channel elements, such as its description or a time-to-live) and one
// <item> with <title> and <description> per item.
inline std::string Rss(const std::string &channel, const std::vector<RssItem> &items,
                       const std::string &channelExtra = "") {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>";
  xml += "<title>" + channel + "</title>" + channelExtra + "\n";
  for (const RssItem &item : items)
    xml += "<item><title>" + item.title + "</title><description>" + item.text +
           "</description></item>\n";
  return xml + "</channel></rss>\n";
}

// n items "<prefix> k" with the text "Text of <prefix> k", k counted from
// `first`.
inline std::vector<RssItem> NumberedItems(int n, const std::string &prefix = "Item",
                                          int first = 1) {
  std::vector<RssItem> items;
  for (int k = first; k < first + n; ++k) {
    const std::string title = prefix + " " + std::to_string(k);
    items.push_back({title, "Text of " + title});
  }
  return items;
}

// One item per title, its text made from the title by `textOf`.
inline std::vector<RssItem> TitledItems(
    const std::vector<std::string> &titles,
    const std::function<std::string(const std::string &)> &textOf) {
  std::vector<RssItem> items;
  for (const std::string &t : titles) items.push_back({t, textOf(t)});
  return items;
}

}  // namespace novti_test
