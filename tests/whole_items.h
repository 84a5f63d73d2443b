// whole_items.h - realistic feeds whose items lost their texts, took their
// neighbours' or were not read at all while the parser read only the first
// child of an element and looked for the next title and description
// anywhere in the document; and what each of their items must show.
#pragma once

#include <string>
#include <vector>

namespace novti_test {

struct WholeItem {
  std::string fixture;  // tests/fixtures/<fixture>
  std::string source, title;
  std::string text;  // as stored: "\n " between lines
};

// Every item of the seven feeds, in the order of a search over them.
inline const std::vector<WholeItem> &WholeItems() {
  static const std::vector<WholeItem> items = {
      // Inline XHTML in the descriptions, as a link board writes them.
      {"feed_inline_xhtml.xml", "Front Page - Link Board", "Solar farm opens on old airfield",
       "submitted by ann to energy\n [link] [42 comments]"},
      {"feed_inline_xhtml.xml", "Front Page - Link Board", "Council backs the harbour plan",
       "Council votes 7 to 2 for the plan.\n Next: the budget & the <vote> in May."},
      {"feed_inline_xhtml.xml", "Front Page - Link Board", "Storm warning for the coast",
       "Breaking: Big News today more"},
      // The description before the title.
      {"feed_description_first.xml", "Harbour Gazette", "New ferry timetable",
       "The ferry runs every hour from Monday."},
      {"feed_description_first.xml", "Harbour Gazette", "Market moves",
       "The fish market moves to pier 3.\n Stalls open at six."},
      // An item without a description, one without a title, one with
      // neither (left out).
      {"feed_missing_parts.xml", "Town Notices", "Library opens late on Thursdays",
       "Until 9 pm from January."},
      {"feed_missing_parts.xml", "Town Notices", "Bridge Street closed", ""},
      {"feed_missing_parts.xml", "Town Notices", "Bins are collected a day later this week.",
       "Bins are collected a day later this week.\n Thank you for your patience."},
      {"feed_missing_parts.xml", "Town Notices", "Pool reopens", "New changing rooms are ready."},
      // One item and no channel description.
      {"feed_one_item.xml", "Weekly Letter", "Issue 12 is out", "Read it online or in print."},
      // The image's title before the channel's.
      {"feed_image_title_first.xml", "City Radio News", "Tram line opens in spring",
       "Six new stops in the east."},
      {"feed_image_title_first.xml", "City Radio News", "Orchestra plays for free",
       "Sunday at noon in the park."},
      // A video channel's Atom feed: the texts are media descriptions.
      {"feed_video_atom.xml", "Kitchen Lab Videos", "Sourdough in ten minutes a day",
       "Starter, flour, water. Bake on Sunday."},
      {"feed_video_atom.xml", "Kitchen Lab Videos", "Knife skills: onions", ""},
      {"feed_video_atom.xml", "Kitchen Lab Videos", "Three soups for winter",
       "Leek, lentil and tomato."},
      // Table cells, a definition list, a paragraph after text.
      {"feed_table_markup.xml", "Sports Desk", "League table after round 12",
       "Team Points\n Harbour FC 28\n City United 25"},
      {"feed_table_markup.xml", "Sports Desk", "Season tickets compared",
       "Jan 2016 Sep 2015\n By Ann\n Prices rose by a tenth."},
      {"feed_table_markup.xml", "Sports Desk", "Scores at a glance",
       "Harbour FC 2, City United 1\n Full report inside."},
  };
  return items;
}

// The seven fixtures, each once, in the order of WholeItems.
inline std::vector<std::string> WholeItemFixtures() {
  std::vector<std::string> out;
  for (const WholeItem &item : WholeItems())
    if (out.empty() || out.back() != item.fixture) out.push_back(item.fixture);
  return out;
}

// The text's lines as the info window draws them, empty ones left out.
inline std::vector<std::string> TextLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from <= text.size()) {
    size_t at = text.find("\n ", from);
    std::string line = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!line.empty()) lines.push_back(line);
    if (at == std::string::npos) break;
    from = at + 2;
  }
  return lines;
}

}  // namespace novti_test
