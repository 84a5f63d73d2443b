// viewer_support.h - a receiver read the way a viewer reads it: the feed
// name on the ticker and the info window of the current item, for the
// tests that serve realistic feeds to the real wget.
#pragma once

#include <string>
#include <vector>

#include "platform/tap.h"
#include "receiver/receiver.h"
#include "state/state.h"
#include "tests/builders.h"
#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"

namespace novti_test {

struct Shown {
  std::string source, title;
  std::vector<std::string> lines;  // the page's drawn lines, empty ones left out
};

class ViewerTest : public ReceiverTest {
 protected:
  // Serves each fixture feed at its own name, makes them the feed list
  // and starts the TAP, which downloads them with the real wget.
  void ServeAndStart(HttpServer &server, const std::vector<std::string> &fixtures) {
    std::string list;
    for (const std::string &name : fixtures) {
      server.Route("/" + name, feeds_test::Fixture(name));
      list += server.Url("/" + name) + ";1\n";
    }
    WriteFile(kFeedList, list);
    Start();
  }

  std::string TextAt(int x, int y, const std::string &font) {
    for (const rx::TextItem &t : rx::Texts())
      if (t.x == x && t.y == y && t.font == font) return t.text;
    return "";
  }

  // The ticker's feed name, then the info window of the current item.
  Shown Current() {
    Shown shown;
    for (const rx::TextItem &t : rx::Texts())
      if (t.y == 2 && t.color == 0xFFE89211u) shown.source = t.text;
    rx::Key(RKEY_Info);
    shown.title = TextAt(25, 24, "14");
    for (const rx::TextItem &t : rx::Texts())
      if (t.region == inforegion && t.y >= 56 && t.y < 332 && t.font == "14" && !t.text.empty())
        shown.lines.push_back(t.text);
    rx::Key(RKEY_Info);
    return shown;
  }
};

}  // namespace novti_test
