// e2e_letters_test.cpp - news feeds of Polish, Czech, Russian, Greek,
// Turkish, German and Ukrainian sites, each in its own encoding (ISO-8859-2,
// windows-1250, windows-1251, KOI8-R, ISO-8859-7, UTF-8, ISO-8859-15 and an
// Atom feed), served over HTTP to the real wget and read the way a viewer
// reads them: the ticker's feed name and the info window of each item.
#include <string>
#include <vector>

#include "tests/feeds_support.h"
#include "tests/harness.h"
#include "tests/http_server.h"
#include "tests/screens_support.h"
#include "tests/viewer_support.h"

namespace {

using novti_test::Shown;

class LettersOfTheWorld : public novti_test::ViewerTest {};

// What the screen shows (UTF-8 of the ISO 8859-1 drawn) holds no control
// character and no letter that only a wrong encoding makes.
void ExpectClean(const std::string &utf8) {
  SCOPED_TRACE(utf8);
  for (size_t i = 0; i < utf8.size(); i++) {
    unsigned char a = utf8[i], b = i + 1 < utf8.size() ? utf8[i + 1] : 0;
    EXPECT_TRUE(a >= 0x20) << "control byte at " << i;
    EXPECT_FALSE(a == 0xC2 && b >= 0x80 && b <= 0x9F) << "C1 control at " << i;
    EXPECT_FALSE(a == 0xC2 && b == 0xAD) << "soft hyphen at " << i;
    EXPECT_FALSE(a == 0xC3 && (b == 0x82 || b == 0x83)) << "UTF-8 read as ISO 8859-1 at " << i;
  }
  for (char c : {'<', '>', '='}) EXPECT_EQ(utf8.find(c), std::string::npos) << "markup";
}

TEST_F(LettersOfTheWorld, EachFeedInItsOwnEncodingShowsItsLetters) {
  novti_test::HttpServer server;
  ServeAndStart(server, {"feed_pl_iso8859_2.xml", "feed_cz_cp1250.xml", "feed_ru_cp1251.xml",
                         "feed_ru_koi8r.xml", "feed_gr_iso8859_7.xml", "feed_tr_utf8.xml",
                         "feed_de_iso8859_15.xml", "feed_ua_atom.xml"});
  ASSERT_EQ(server.Requests().size(), 8u);
  ASSERT_EQ(availablefeeds, 16);

  const Shown want[] = {
      {"Wiadomosci - Gazeta L\xC3\xB3"
       "dzka",
       "L\xC3\xB3"
       "dz i Gdansk: nowe polaczenie",
       {"Pociagi pojada szybciej juz od grudnia."}},
      {"Wiadomosci - Gazeta L\xC3\xB3"
       "dzka",
       "Kaczynski o budzecie",
       {"Sejm zbierze sie w srode."}},
      {"Zpr\xC3\xA1vy - Den\xC3\xADk",
       "Skoda zvysuje v\xC3\xBDrobu",
       {"Dvor\xC3\xA1k: \"Je to \xC3\xBAspech\""}},
      {"Zpr\xC3\xA1vy - Den\xC3\xADk",
       "Pocas\xC3\xAD: d\xC3\xA9st a v\xC3\xADtr",
       {"Teploty klesnou na 5 \xC2\xB0"
        "C."}},
      {"Novosti - Moskva", "Moskva: pogoda", {"Kontsert Shostakovicha v Bolshom teatre"}},
      {"Novosti - Moskva", "Remont v ZHKKH", {"Shchukin: \xC2\xABVse budet gotovo\xC2\xBB"}},
      {"Izvestiia", "Zhukov vernulsia v Sankt-Peterburg", {"Obieiavlenie: sieezd v piatnitsu"}},
      {"Izvestiia", "Khabarovsk: novyi most", {"Tseny rastut"}},
      {"Eidiseis", "Thessaloniki: neo metro", {"O proypologismos psifistike"}},
      {"Eidiseis", "Ellada - Kypros 2-1", {"Ouranos katharos stin Athina"}},
      {"Haberler - T\xC3\xBCrkiye",
       "Erdogan Ankara'da konustu",
       {"Sisli'de yeni k\xC3\xB6pr\xC3\xBC a\xC3\xA7ildi."}},
      {"Haberler - T\xC3\xBCrkiye",
       "Istanbul'da yagmur",
       {"Sicaklik 12 \xC2\xB0"
        "C'ye d\xC3\xBCsecek."}},
      {"Nachrichten - Die Zeitung",
       "Kaczynski trifft Erdogan in L\xC3\xB3"
       "dz",
       {"Die Bundestagswahl kostet 5 EUR pro Kopf."}},
      {"Nachrichten - Die Zeitung",
       "Skoda-Werk: Dvor\xC3\xA1kplatz gesperrt",
       {"Preis: 12,50 EUR - Eintritt frei f\xC3\xBCr Kinder."}},
      {"Ukrainska pravda", "Kiiv: novii mist vidkrili", {"Mist dovzhinoiu 300 m."}},
      {"Ukrainska pravda",
       "Shevchenko i Shcherbak u Kharkovi",
       {"Zustrich vidbudetsia u chetver."}},
  };
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE("item " + std::to_string(i));
    ASSERT_EQ(TextAt(620, 26, "13"), std::to_string(i + 1) + "/16");
    Shown got = Current();
    EXPECT_EQ(got.source, want[i].source);
    EXPECT_EQ(got.title, want[i].title);
    EXPECT_EQ(got.lines, want[i].lines);
    ExpectClean(got.source);
    ExpectClean(got.title);
    for (const std::string &line : got.lines) ExpectClean(line);
    rx::Key(RKEY_VolUp);
  }
}

}  // namespace
