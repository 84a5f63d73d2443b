// screens_support.h - what the ticker, info window, menu and key tests
// share: a receiver started with autostart off and no reachable feed, a
// news store filled by hand, the journal since a mark, texts by region, and
// words of an exact pixel width.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "osd/resources/resources.h"
#include "state/state.h"
#include "tests/builders.h"
#include "tests/harness.h"

namespace screens {

using novti_test::kFeedList;
using novti_test::kOptions;
using novti_test::kQuietOptions;
using novti_test::OptionsRecord;

// One item of the news store.
struct Item {
  std::string source, title, text;
};

// Fills Feed with the items and sets availablefeeds.
inline void Store(const std::vector<Item> &items) {
  for (size_t i = 0; i < items.size() && i < MAXFEEDS; ++i) {
    std::memset(&Feed[i], 0, sizeof(Feed[i]));
    std::strncpy(Feed[i].source, items[i].source.c_str(), sizeof(Feed[i].source) - 1);
    std::strncpy(Feed[i].title, items[i].title.c_str(), sizeof(Feed[i].title) - 1);
    std::strncpy(Feed[i].text, items[i].text.c_str(), sizeof(Feed[i].text) - 1);
  }
  availablefeeds = static_cast<int32_t>(items.size());
}

// n items "Title k" of the feed "Feed", k counted from 0.
inline std::vector<Item> Items(int n, const std::string &source = "Feed") {
  std::vector<Item> items;
  for (int k = 0; k < n; ++k)
    items.push_back({source, "Title " + std::to_string(k), "Text " + std::to_string(k)});
  return items;
}

// A text of n lines, each ended by the cleaned line-break marker.
inline std::string Lines(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    if (k > 0) text += "\n ";
    text += "Line" + std::to_string(k);
  }
  return text;
}

// An RSS 2.0 feed: the channel name and one item per title, each with the
// same description.
inline std::string Rss(const std::string &channel, const std::vector<std::string> &titles,
                       const std::string &description = "A short text.") {
  return novti_test::Rss(
      channel, novti_test::TitledItems(titles, [&](const std::string &) { return description; }));
}

// A receiver whose TAP_Main loaded options with autostart off and a feed
// list whose only feed is switched off (a search stores nothing and runs no
// download).
class ScreenTest : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    WriteFile(kOptions, OptionsRecord(kQuietOptions));
    WriteFile(kFeedList, "http://127.0.0.1:9/none.xml;0");
  }

  // Starts the receiver and remembers the end of the journal.
  void Boot() {
    Start();
    Mark();
  }

  void Mark() { mark_ = rx::Journal().size(); }

  // Journal records since the last Mark() that start with `prefix`.
  std::vector<std::string> Since(const std::string &prefix = "") {
    std::vector<std::string> all = rx::Journal(), out;
    for (size_t i = mark_; i < all.size(); ++i)
      if (all[i].compare(0, prefix.size(), prefix) == 0) out.push_back(all[i]);
    return out;
  }
  size_t CountSince(const std::string &prefix) { return Since(prefix).size(); }
  // Journal records since the last Mark() that contain `part`.
  size_t CountContaining(const std::string &part) {
    size_t n = 0;
    for (const std::string &r : Since()) n += r.find(part) != std::string::npos;
    return n;
  }
  bool HasRecord(const std::string &record) {
    for (const std::string &r : Since())
      if (r == record) return true;
    return false;
  }

  // Texts on screen in one region, in drawing order.
  std::vector<rx::TextItem> RegionTexts(uint16_t region) {
    std::vector<rx::TextItem> out;
    for (const rx::TextItem &t : rx::Texts())
      if (t.region == region) out.push_back(t);
    return out;
  }
  // The text of a region at (x, y); empty text when none.
  rx::TextItem TextAt(uint16_t region, int x, int y) {
    for (const rx::TextItem &t : RegionTexts(region))
      if (t.x == x && t.y == y) return t;
    return rx::TextItem();
  }

  // Whether a search ran since the last Mark(): the journal shows wget run
  // for a feed (a search of a list whose feeds are all switched off runs
  // none, so a test that asks needs one switched on).
  bool SearchRan() { return CountContaining("process wget ") > 0; }

  // Presses a key; true when it was handed on to the firmware.
  bool Press(uint32_t key) {
    rx::TakeLog();
    rx::Key(key);
    return KeyHandedOn(key);
  }
  // The firmware received `key` since the last look at the log.
  bool KeyHandedOn(uint32_t key) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", key);
    bool found = false;
    for (const std::string &line : rx::TakeLog())
      found = found || line == std::string("key to firmware ") + hex;
    return found;
  }

  size_t mark_ = 0;
};

// Width of a text in a font, as the screens measure it.
inline int Width(const std::string &text, const FM_Font &font) {
  return FM_GetStringWidth(text.c_str(), &font);
}

// A word (letters only) of exactly `pixels` width in `font`; empty when no
// combination of letters gives it.
inline std::string WordOfWidth(int pixels, const FM_Font &font) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<int> from(pixels + 1, -1);  // letter that reaches the width, -1 none
  std::vector<bool> reach(pixels + 1, false);
  reach[0] = true;
  for (int w = 1; w <= pixels; ++w) {
    // Prefer wide letters so the word stays short.
    for (int k = static_cast<int>(letters.size()) - 1; k >= 0 && !reach[w]; --k) {
      int lw = Width(std::string(1, letters[k]), font);
      if (lw <= w && reach[w - lw]) {
        reach[w] = true;
        from[w] = k;
      }
    }
  }
  if (!reach[pixels]) return "";
  std::string word;
  for (int w = pixels; w > 0; w -= Width(std::string(1, letters[from[w]]), font))
    word += letters[from[w]];
  return word;
}

}  // namespace screens
