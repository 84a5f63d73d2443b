// demo_news.cpp - the demo's sample news (see demo.h): four pools of items
// written for the project, the demo site's own feed and page, and the feed
// documents written from them minute by minute.
//
// Index:
//   [SECTION] The news (four pools of items, written for the project)
//   [SECTION] Writing a feed document
#include <cstdint>
#include <ctime>
#include <iterator>
#include <sstream>

#include "receiver/demo.h"

namespace rx::demo {
namespace {

// [SECTION] The news
//
// Texts are UTF-8 here; each feed writes them in its own way (HTML in CDATA,
// escaped HTML, plain text) and encoding.

struct Item {
  // Plain text without markup or entities: the writers escape it, or in the kContentEncoded style
  // put it raw into a CDATA section, where the sequence "]]>" would end the section early.
  const char *title;
  // Its form must suit the style of the feed that owns the pool. HTML for the two CDATA styles
  // goes out unchanged, so it must not contain "]]>"; its entities, such as &#8217;, are left for
  // whoever renders the HTML. The plain-text pool has no tags and carries its own CR LF breaks.
  const char *text;
};

// English, RSS 2.0, UTF-8; descriptions are HTML inside CDATA sections.
const Item kWorld[] = {
    {"Harbour bridge reopens after two years of repairs",
     "<p>The old harbour bridge carried its first cars again on Monday morning, two years after "
     "engineers closed it because of cracks in the steel girders under the central span.</p>"
     "<p>About 400 people walked across before the barriers were lifted. Many had brought "
     "flasks of coffee and waited since dawn; a brass band from the fishing quarter played on the "
     "southern ramp.<br /><br />The repairs replaced 1,800 tonnes of steel, all 2,400 rivets of "
     "the lifting section and the complete road deck. The city says the bridge should now last "
     "another sixty years with ordinary maintenance.<br /><br />Traffic planners expect the "
     "reopening to cut journey times between the docks and the old town by up to twenty minutes "
     "at rush hour, because lorries no longer have to take the ring road. A new lane for bicycles "
     "runs along the eastern side, separated from the road by a low granite kerb.<br /><br />"
     "The bridge will still open for tall ships four times a day. The timetable of the openings "
     "is posted at both ends and on the port authority&#8217;s notice boards; during the "
     "<b>summer festival</b> there will be two extra openings in the evening.<br /><br />Shop "
     "owners on the northern bank welcomed the news. &quot;We lost almost a third of our "
     "customers while the bridge was closed&quot;, said the chair of the traders&#8217; "
     "association, &quot;and we hope they will find their way back now&#8230;&quot;</p>"},
    {"Night trains return to the northern coast line",
     "<p>From the next timetable change, a <b>sleeper train</b> will again run every night "
     "between the capital and the coast &#8211; the first since the service was cut eleven years "
     "ago.<br />Tickets go on sale on Friday. Couchettes start at 39&nbsp;euros.</p>"},
    {"Record turnout as the city votes on its new tram plan",
     "<p>More than 61 percent of the voters took part in Sunday's referendum on the extension "
     "of the tram network, the highest turnout for a local vote since the city began keeping "
     "records.</p><p>The plan was approved by 54 to 46 percent. It adds two new lines with a "
     "total length of 14 kilometres, 23 new stops and a depot on the site of the former cattle "
     "market.<br /><br />Supporters argued that the buses on the two busiest routes are already "
     "full before they reach the city centre, and that trams would carry twice as many people "
     "with fewer drivers. Opponents had warned about the cost, put at 380 million euros, and "
     "about years of building works in narrow streets.<br /><br />The mayor thanked the "
     "volunteers on both sides who had staffed information stands in every district. "
     "&quot;Whatever people voted, they voted in large numbers, and that is good news for this "
     "city&quot;, she said.<br /><br />Construction of the first line is due to start in "
     "spring. The transport authority has promised to publish a map of every building site, "
     "with dates, before the first road is closed, and to keep at least one lane open for "
     "deliveries in each street.<br /><br />The second line depends on a grant from the "
     "national government, which is expected to decide in the autumn.</p>"},
    {"Storm warning lifted for the islands; ferries resume",
     "<p>The weather service has lifted its storm warning for the outer islands. The first "
     "ferries left the mainland at noon; extra sailings are planned for the evening to take home "
     "the visitors who were stranded for two days.</p>"},
    {"Museum of Navigation opens its doors after refit",
     "<p>Sextants, sea charts and a complete ship's bridge from the 1950s: the refitted museum "
     "shows 3,000 objects on three floors. Entry is free for children under 14 &amp; for "
     "students.</p>"},
    {"Farmers report the earliest cherry harvest in decades",
     "<p>Growers in the river valley began picking cherries almost three weeks earlier than "
     "usual this year. A mild winter and a warm, dry April brought the blossom forward, and "
     "there was no late frost to damage it.</p><p>The first boxes reached the market halls on "
     "Tuesday. Prices are expected to fall quickly, since most orchards report a heavy crop. "
     "&quot;We have not had a season like this since my grandfather's time&quot;, said one "
     "grower, who runs a farm shop at the edge of the village.<br /><br />Scientists at the "
     "agricultural college have recorded blossom dates in the valley for more than a century. "
     "Their data show the blossom arriving about one day earlier every decade, with a clear "
     "jump in the last twenty years.<br /><br />An earlier harvest is not only good news. Bees "
     "and other pollinators do not always keep pace with the blossom, and a frost after an early "
     "flowering can destroy a whole year's crop in one night. Several farms have installed "
     "wind machines that mix warmer air from above into the orchards on cold nights.<br /><br />"
     "Pick-your-own orchards open this weekend. Visitors are asked to bring their own baskets "
     "and to stay on the marked paths between the rows.</p>"},
    {"Central bank holds rates steady, signals patience",
     "<p>The central bank left its main interest rate unchanged at 2.5&nbsp;percent. Inflation "
     "is falling, the governor said, but it is &quot;too early to declare victory&quot;.</p>"},
    {"Volunteers plant 40,000 trees along the river banks",
     "<p>Over three weekends, 1,200 volunteers planted willows, alders and black poplars on "
     "both banks of the river. The new woodland is meant to hold back floods and to shade the "
     "water for fish in summer.</p>"},
    {"Air traffic returns to normal after radar outage",
     "<p>Flights are running to schedule again after a fault in the radar system grounded "
     "all departures for four hours on Wednesday. The airport apologised for the delays and "
     "said that no safety systems had been affected.</p>"},
    {"Marathon draws 18,000 runners despite the heat",
     "<p>Water stations every two kilometres and showers at the finish line helped the runners "
     "through a day of 29 degrees. The winner crossed the line after 2:11:40.</p>"},
    {"Libraries extend opening hours for the exam season",
     "<p>All branches of the city library stay open until 11 p.m. on weekdays until the end of "
     "June. Reading rooms can be booked online; the cafe in the central library offers free tea "
     "after 8 p.m.</p>"},
    {"Lighthouse keepers' cottages to become a youth hostel",
     "<p>The three cottages at the foot of the old lighthouse will be turned into a youth "
     "hostel with 48 beds. The lighthouse itself stays in service; it has been automatic since "
     "1987.</p>"},
};

// German, RSS 2.0, ISO 8859-1; descriptions are escaped HTML.
const Item kNachrichten[] = {
    {"Neue Fahrradbrücke über die Förde eröffnet",
     "<p>Nach drei Jahren Bauzeit ist die neue Fahrrad- und Fußgängerbrücke über die Förde "
     "fertig. Am Samstag radelten die ersten Besucher über die 260 Meter lange Stahlkonstruktion, "
     "die das Werftgelände mit der Altstadt verbindet.</p><p>Die Brücke verkürzt den Weg für "
     "Pendler um fast vier Kilometer. Bisher mussten Radfahrer den Umweg über die "
     "Hauptstraße nehmen oder die Fähre benutzen, die nur alle zwanzig Minuten fährt.<br><br>"
     "„Das ist ein großer Tag für alle, die ohne Auto unterwegs sind“, sagte die "
     "Bürgermeisterin bei der Eröffnung. Die Baukosten lagen mit 21 Millionen Euro etwas "
     "über der Planung; der Bund übernimmt davon zwei Drittel.<br><br>Das Mittelteil der "
     "Brücke lässt sich für größere Schiffe drehen. Dafür wird der Verkehr auf der Brücke "
     "für etwa zehn Minuten gesperrt; Ampeln an beiden Enden zeigen an, wann die Brücke "
     "wieder frei ist.<br><br>Nachts beleuchten LED-Leisten im Geländer den Weg. Sie "
     "schalten sich nur ein, wenn sich jemand nähert – so sollen Insekten und Fledermäuse am "
     "Ufer möglichst wenig gestört werden.<br><br>Am Wochenende gibt es auf beiden Seiten ein "
     "Brückenfest mit Musik, Flohmarkt und einer Fahrradwerkstatt, in der man sein Rad kostenlos "
     "durchsehen lassen kann.</p>"},
    {"Wetterdienst erwartet sonniges Wochenende im Süden",
     "<p>Im Süden scheint am Samstag und Sonntag die Sonne bei bis zu 24 Grad. Im Norden "
     "ziehen dagegen Wolken auf, an der Küste weht ein frischer Wind aus Nordwest.</p>"},
    {"Stadtbibliothek verlängert Öffnungszeiten",
     "<p>Ab dem 1. März öffnet die Stadtbibliothek auch sonntags von 11 bis 17 Uhr. Möglich "
     "wird das durch ehrenamtliche Helfer &amp; eine neue Selbstverbuchung.</p>"},
    {"Hafenfest: Großer Andrang trotz Regenschauern",
     "<p>Rund 250.000 Besucher kamen an drei Tagen zum Hafenfest – trotz mehrerer kräftiger "
     "Regenschauer am Samstagnachmittag. Die Veranstalter zeigten sich am Sonntagabend "
     "zufrieden.</p><p>Höhepunkt war wieder die Parade der Traditionsschiffe: 64 Segler, "
     "Dampfer und Feuerschiffe zogen bei Sonnenschein an den Landungsbrücken vorbei. Viele "
     "Zuschauer hatten sich schon morgens die besten Plätze an der Kaimauer gesichert.<br><br>"
     "Auch das Feuerwerk über dem Wasser lockte am Samstagabend Zehntausende an. Wegen des "
     "Windes wurde es um eine halbe Stunde verschoben, fand dann aber wie geplant statt.<br><br>"
     "Die Polizei sprach von einem „weitgehend friedlichen“ Fest. Die Rettungsdienste "
     "versorgten vor allem Besucher mit kleineren Verletzungen und Kreislaufproblemen.<br><br>"
     "Erstmals gab es auf dem Festgelände nur Mehrwegbecher. Nach Angaben der Stadt fiel "
     "dadurch etwa ein Drittel weniger Müll an als im Vorjahr. Die Händler waren geteilter "
     "Meinung: Einige lobten das System, andere klagten über den Aufwand beim Spülen.<br><br>"
     "Das nächste Hafenfest ist für das zweite Maiwochenende im kommenden Jahr geplant.</p>"},
    {"Bäcker-Innung warnt vor steigenden Mehlpreisen",
     "<p>Nach der schwachen Ernte könnten Brötchen im Herbst teurer werden. Die Innung rechnet "
     "mit Aufschlägen von fünf bis zehn Cent pro Stück.</p>"},
    {"Straßenbahnlinie 4 fährt ab Montag wieder durchgehend",
     "<p>Die Bauarbeiten am Gleisdreieck sind früher fertig als geplant. Der Ersatzverkehr mit "
     "Bussen endet am Sonntag um Mitternacht.</p>"},
    {"Schülerteam gewinnt Landeswettbewerb für Robotik",
     "<p>Sechs Schülerinnen und Schüler der Gesamtschule Nord haben mit ihrem selbst gebauten "
     "Roboter den Landeswettbewerb gewonnen. Ihr Roboter sortiert Pfandflaschen nach "
     "Farbe.</p>"},
    {"Müllabfuhr: Geänderte Termine wegen Feiertag",
     "<p>Wegen des Feiertags verschiebt sich die Abholung in allen Stadtteilen um einen Tag. "
     "Die gelben Säcke werden am Samstag abgeholt.</p>"},
    {"Zoo freut sich über Nachwuchs bei den Pinguinen",
     "<p>Im Tierpark sind in diesem Frühjahr fünf Humboldtpinguine geschlüpft. Die Küken "
     "wiegen inzwischen mehr als ein Kilogramm und verlassen zum ersten Mal die Bruthöhlen.</p>"
     "<p>Die Pfleger sind besonders stolz, weil die Art in der Natur als gefährdet gilt. Der "
     "Zoo beteiligt sich an einem Zuchtprogramm, in dem Tiergärten aus ganz Europa "
     "zusammenarbeiten.<br><br>Besucher können die Jungtiere ab sofort bei der täglichen "
     "Fütterung um 14.30 Uhr sehen. Die Küken tragen noch ihr graues Daunenkleid; das typische "
     "schwarz-weiße Gefieder bekommen sie erst in einigen Wochen.<br><br>Für die Namen der "
     "Küken läuft bis Ende des Monats eine Abstimmung. Vorschläge können an der Kasse oder "
     "auf der Internetseite des Zoos abgegeben werden; unter allen Teilnehmern werden "
     "Jahreskarten verlost.<br><br>Außerdem gibt es Neuigkeiten aus dem Elefantenhaus: Die "
     "Sanierung ist abgeschlossen, die Tiere haben jetzt eine doppelt so große Außenanlage mit "
     "einem Badeteich.</p>"},
    {"Grünes Licht für neues Hallenbad am Stadtpark",
     "<p>Der Stadtrat hat dem Neubau zugestimmt. Das Bad soll ein 25-Meter-Becken, ein "
     "Lehrschwimmbecken und eine Sauna bekommen und 2028 öffnen.</p>"},
    {"Kälteeinbruch: Frostwarnung für die Nacht zum Dienstag",
     "<p>In klaren Nächten sinken die Temperaturen auf bis zu minus fünf Grad. Gärtner sollten "
     "empfindliche Pflanzen abdecken oder ins Haus holen.</p>"},
    {"Ehrenamtliche Lotsen helfen Senioren im Bürgeramt",
     "<p>Wer Hilfe beim Ausfüllen von Anträgen braucht, kann sich dienstags und donnerstags an "
     "die ehrenamtlichen Lotsen wenden. Eine Anmeldung ist nicht nötig.</p>"},
};

// English, RSS 1.0 / RDF, UTF-8; short descriptions and full articles as
// HTML in content:encoded, titles in CDATA sections.
const Item kTech[] = {
    {"Hobby radio group decodes weather satellite images on a laptop",
     "<p>A group of radio amateurs has shown how to receive pictures from weather satellites "
     "with little more than a home-made antenna, a cheap receiver stick and a laptop.</p>"
     "<p>The antenna, built from two lengths of copper pipe and a piece of wood, took an "
     "afternoon to make. Set up in a garden, it picks up the satellites as they pass overhead "
     "about a dozen times a day.<br /><br />Each pass lasts ten to fifteen minutes. During that "
     "time the satellite sends a continuous strip of image lines, which the group's free "
     "software turns into a picture of clouds, coastlines and, on clear days, snow on the "
     "mountains.<br /><br />What you need:<br />– an antenna for the 137&nbsp;MHz band<br />– "
     "a receiver that connects by USB<br />– a pass timetable, which the software calculates "
     "from the satellites' orbits<br /><br />The group says the project is a good way into radio "
     "technology for schools, because results come quickly and every picture is different. It "
     "has published building plans and a step-by-step guide, and it offers monthly online "
     "workshops for beginners.<br /><br />The best images so far show a storm front over the "
     "sea in remarkable detail &#8211; taken from 850 kilometres up, and received in a back "
     "garden.</p>"},
    {"Study: home routers keep running outdated firmware for years",
     "<p>Researchers checked 3,500 home routers and found that more than half had not received "
     "an update in three years. Many devices never update themselves, and their owners are "
     "not told that new firmware exists.<br /><br />The authors recommend that routers install "
     "security updates automatically by default.</p>"},
    {"Researchers build a solar cell that works under indoor light",
     "<p>A team at a technical university has built a thin solar cell that turns the light of "
     "ordinary lamps into electricity far better than the cells used outdoors.</p><p>Outdoor "
     "cells are tuned to the full spectrum of sunlight. Lamps in homes and offices give off a "
     "much narrower band of colours, and at a hundredth of the brightness, so outdoor cells "
     "waste most of it.<br /><br />The new cell uses a layer of a crystal material whose "
     "properties can be adjusted to the light of LED lamps. In tests it converted more than a "
     "third of the light falling on it into electricity.<br /><br />That is enough to power "
     "small devices such as remote controls, thermostats, sensors and electronic shelf labels "
     "without batteries. Billions of such devices are sold every year, and most of them run on "
     "batteries that end up in the bin.<br /><br />The researchers caution that the material "
     "still ages too quickly: after six months of use, the cells had lost about a fifth of "
     "their output. A more stable version is in development, and an industrial partner plans a "
     "pilot production line within two years.</p>"},
    {"Fibre roll-out reaches 70 percent of rural households",
     "<p>Seven in ten households in the countryside can now order a fibre connection, up from "
     "half two years ago. The remaining villages are to follow by 2028.</p>"},
    {"New standard promises faster charging for e-bikes",
     "<p>A common plug and charging protocol for electric bicycles should let riders use any "
     "public charger. The first compatible bikes are expected next year.</p>"},
    {"Battery recycling plant recovers 95 percent of lithium",
     "<p>The new plant shreds used batteries and separates the metals with water-based "
     "chemistry instead of furnaces. It can process 10,000 tonnes a year.</p>"},
    {"Schools trial a programming course for ten-year-olds",
     "<p>Forty primary schools are testing a course in which pupils program small robots to "
     "follow lines, avoid obstacles and play music. Teachers report that girls and boys take "
     "part with the same enthusiasm.</p>"},
    {"Why your television needs fewer plug-ins than you think",
     "<p>A news ticker, a programme guide and a timer: most viewers use only a handful of the "
     "extras their receiver offers. Our guide shows which ones are worth keeping.</p>"},
    {"Quantum sensor measures the heart's magnetic field at room temperature",
     "<p>Doctors have long known that the beating heart produces a tiny magnetic field. "
     "Measuring it has so far needed sensors cooled to a few degrees above absolute zero, in "
     "shielded rooms that only a few hospitals can afford.</p><p>A new sensor works at room "
     "temperature. It uses defects in a small diamond crystal, whose glow changes with the "
     "magnetic field around them, and a green laser to read them out.<br /><br />In a first "
     "study with 30 volunteers, the sensor recorded the heart's field through clothing, at a "
     "distance of a few centimetres from the chest. The results matched those of the cooled "
     "instruments closely.<br /><br />Unlike an ECG, the method needs no electrodes on the "
     "skin. That could make it useful for unborn babies, whose heartbeat is hard to measure "
     "through the mother's body, and for patients with burns.<br /><br />The team wants to "
     "shrink the device to the size of a shoebox and test it in a clinic next year. Larger "
     "studies will be needed before doctors can rely on it for diagnosis.</p>"},
    {"Data centre heat warms 2,000 flats in the old town",
     "<p>Waste heat from a data centre now feeds the district heating network. Heat pumps "
     "raise the water to 70 degrees before it flows to the flats.</p>"},
};

// German, RSS 1.0 / RDF, UTF-8; plain-text descriptions, paragraphs broken
// by CR LF, as some publishers send them.
const Item kWissen[] = {
    {"Störche kehren früher aus dem Süden zurück",
     "Die ersten Weißstörche sind in diesem Jahr schon Mitte Februar in ihren Brutgebieten "
     "angekommen – fast drei Wochen früher als noch vor dreißig Jahren. Das zeigen "
     "Zählungen von Vogelschützern, die seit Jahrzehnten die Nester in der Flussaue "
     "beobachten.\r\nViele Störche fliegen im Herbst nicht mehr bis nach Afrika, sondern "
     "überwintern in Spanien oder Portugal. Dort finden sie auf Reisfeldern und "
     "Mülldeponien genug Nahrung. Der kürzere Weg erlaubt ihnen eine frühere Rückkehr.\r\n"
     "Für die Vögel hat das Vorteile: Wer zuerst da ist, bekommt die besten Nester. Früh "
     "brütende Paare ziehen im Durchschnitt mehr Junge groß.\r\nDie Forscher beobachten aber "
     "auch Risiken. Kommt nach der Ankunft noch einmal strenger Frost mit Schnee, finden die "
     "Störche kaum Regenwürmer und Mäuse. Im vergangenen Jahr mussten Helfer einige "
     "geschwächte Tiere füttern.\r\nWer einen Storch mit Ring am Bein entdeckt, kann die "
     "Nummer der Vogelwarte melden. So lässt sich nachvollziehen, wo das Tier überwintert "
     "hat und wie alt es ist.\r\nDie Zählung der besetzten Nester beginnt im April. "
     "Freiwillige Helfer werden noch gesucht."},
    {"Meeresforscher kartieren Seegraswiesen vor der Küste",
     "Mit Unterwasserdrohnen haben Forscher 40 Quadratkilometer Seegras vermessen. Die Wiesen "
     "sind Kinderstube für Fische und speichern große Mengen Kohlenstoff."},
    {"Wie viel Wasser steckt in einer Jeans?",
     "Für Anbau und Verarbeitung der Baumwolle einer einzigen Jeans werden mehrere tausend "
     "Liter Wasser gebraucht. Wer länger trägt und seltener wäscht, spart am meisten."},
    {"Neue Messstation überwacht Luftqualität am Bahnhof",
     "Die Station misst Feinstaub, Stickoxide und Ozon rund um die Uhr. Die Werte sind im "
     "Internet abrufbar und werden alle zehn Minuten aktualisiert."},
    {"Bienenvölker erholen sich nach mildem Winter",
     "Die Imker in der Region melden gute Nachrichten: Nach dem milden Winter haben fast neun "
     "von zehn Bienenvölkern überlebt. In den Jahren zuvor waren die Verluste deutlich "
     "höher.\r\nEin Grund ist die Varroamilbe, die sich in warmen Wintern zwar stärker "
     "vermehren kann, in diesem Jahr aber früh und gründlich behandelt wurde. Viele Imker "
     "haben sich dafür in Kursen des Imkervereins fortgebildet.\r\nAuch das Nahrungsangebot "
     "spielt eine Rolle. Blühstreifen an Feldrändern und in Parks liefern bis in den Herbst "
     "Pollen und Nektar. Die Stadt hat im vergangenen Jahr zwölf Hektar Rasen in Blumenwiesen "
     "umgewandelt.\r\nWildbienen profitieren davon ebenso. Von den rund 300 Arten in der "
     "Region sind allerdings weiterhin viele gefährdet, weil ihnen Nistplätze fehlen: "
     "offene Sandflächen, Totholz und alte Mauern.\r\nWer helfen möchte, kann auf dem Balkon "
     "heimische Kräuter pflanzen und auf Gift verzichten. Ein Insektenhotel hilft nur, wenn "
     "es richtig gebaut ist: mit sauber gebohrten Röhren in Hartholz statt mit Tannenzapfen "
     "und Stroh."},
    {"Sternwarte lädt zur Nacht der Sternschnuppen ein",
     "In der Nacht zum Donnerstag sind bis zu 60 Sternschnuppen pro Stunde zu sehen. Die "
     "Sternwarte öffnet ab 22 Uhr, Teleskope stehen auf der Wiese bereit."},
    {"Moore speichern mehr Kohlenstoff als gedacht",
     "Neue Bohrkerne zeigen: Intakte Moore binden pro Hektar mehr Kohlenstoff als ein Wald. "
     "Trockengelegte Moore geben ihn dagegen als Kohlendioxid wieder ab."},
    {"Grundwasserspiegel steigt nach nassem Frühjahr",
     "An 80 Prozent der Messstellen liegt das Grundwasser wieder im normalen Bereich. Für eine "
     "Entwarnung sei es aber zu früh, heißt es beim Wasserverband."},
    {"Forscherinnen züchten hitzefeste Weizensorte",
     "Ein Team an einer landwirtschaftlichen Hochschule hat eine Weizensorte gezüchtet, die "
     "auch bei Temperaturen über 35 Grad noch Körner bildet. Herkömmlicher Weizen verliert "
     "bei solcher Hitze während der Blüte einen großen Teil seines Ertrags.\r\nDie neue Sorte "
     "entstand ohne Gentechnik, durch Kreuzung mit alten Landsorten aus trockenen Regionen. "
     "Die Züchtung dauerte zwölf Jahre.\r\nIn Feldversuchen über drei heiße Sommer brachte "
     "sie im Mittel 15 Prozent mehr Ertrag als die verbreiteten Sorten. In kühlen Jahren lag "
     "sie gleichauf.\r\nBäcker haben das Mehl bereits getestet. Der Teig verhält sich wie "
     "gewohnt, das Brot schmeckt nach Angaben der Tester etwas nussiger.\r\nBis die Sorte im "
     "Handel erhältlich ist, vergehen noch einige Jahre: Sie muss erst amtlich geprüft und "
     "zugelassen werden. Das Saatgut soll dann auch für kleine Betriebe bezahlbar sein.\r\n"
     "Die Forscherinnen arbeiten bereits an Gerste und Hafer nach demselben Verfahren."},
    {"Igel im Garten: So helfen Sie den Tieren über den Winter",
     "Ein Haufen aus Laub und Reisig in einer ruhigen Ecke ist das beste Winterquartier. "
     "Igel bitte nicht mit Milch füttern – sie vertragen sie nicht."},
};

// The demo site's own feed, announced by its page at /site/ and not in the
// demo's feed list: the one to try the page's Feeds panel with.
const Item kGazette[] = {
    {"Gazette: ferry timetable doubles for the summer season",
     "<p>From June the island ferry leaves every half hour instead of every hour, the harbour "
     "office announced.</p>"},
    {"Gazette: old customs house becomes a public library",
     "<p>The listed building on the quay will hold 40,000 books and a reading room with a view "
     "of the harbour.</p>"},
    {"Gazette: rowing club celebrates its hundredth regatta",
     "<p>Forty boats from six countries raced on the inner harbour on Sunday.</p>"},
    {"Gazette: night market returns to the fish hall",
     "<p>Every Friday evening until September, thirty stalls sell food, crafts and books.</p>"},
    {"Gazette: harbour cranes lit up for the festival week",
     "<p>The three old cranes on the east pier shine in changing colours every night.</p>"},
};

struct Feed {
  // info.file is the key FindFeed looks for and also the front part of the item ids, so renaming a
  // file changes its items' links and guids. info.pool is a divisor in Window and must not be
  // zero.
  FeedInfo info;
  // UTF-8 like the item texts, and escaped by the writers; in the ISO 8859-1 feed it is converted
  // along with the rest of the document.
  const char *description;
  // Written without escaping, as <language> in RSS 2.0 and as <dc:language> in RDF, so it has to
  // stay a plain language tag.
  const char *language;
  // Points at a static array and carries no length of its own; info.pool is the length. Both must
  // come from the same array, or Window's indices would run past its end or leave items out.
  const Item *items;
  // How an item's text gets into the XML: raw HTML in a CDATA section, HTML with its markup
  // escaped, a first paragraph plus the whole article in content:encoded, or plain text in a
  // document whose line ends are CR LF.
  enum Style { kHtmlInCdata, kEscapedHtml, kContentEncoded, kPlainCrLf } style;
};

// The values in the inner braces follow FeedInfo's field order: file, title, latin1, rdf, ttl,
// window, pool. The first entry is thus UTF-8 RSS 2.0 with a ttl of 5 minutes and 8 of its 12
// items showing. The order here is also the order of Feeds() and so of the lines PrepareDisk
// writes to feed.lst. A window must be smaller than its pool, or no item would ever be new.
const Feed kFeeds[] = {
    {{"world.rss", "Demo World Desk", false, false, 5, 8, static_cast<int>(std::size(kWorld))},
     "Headlines from the harbour city and beyond (sample feed)",
     "en-gb",
     kWorld,
     Feed::kHtmlInCdata},
    {{"nachrichten.rss", "Demo-Nachrichten", true, false, 15, 8,
      static_cast<int>(std::size(kNachrichten))},
     "Nachrichten aus Stadt und Land (Beispiel-Feed)",
     "de-de",
     kNachrichten,
     Feed::kEscapedHtml},
    {{"tech.rdf", "Demo Tech Wire", false, true, 0, 7, static_cast<int>(std::size(kTech))},
     "Science and technology, explained (sample feed)",
     "en",
     kTech,
     Feed::kContentEncoded},
    {{"wissen.rdf", "Demo Wissen & Umwelt", false, true, 0, 7,
      static_cast<int>(std::size(kWissen))},
     "Natur, Umwelt und Forschung (Beispiel-Feed)",
     "de",
     kWissen,
     Feed::kPlainCrLf},
};

// A table of its own, so that Feeds() leaves this feed out while FindFeed still finds it. The file
// name has to match the href in kSitePage, or the page would announce a feed that FeedText does
// not know. Four of the five items show at a time.
const Feed kSiteFeeds[] = {
    {{"gazette.rss", "Demo Harbour Gazette", false, false, 0, 4,
      static_cast<int>(std::size(kGazette))},
     "News from the harbour quarter (sample site feed)",
     "en-gb",
     kGazette,
     Feed::kHtmlInCdata},
};

// The demo site's page: it announces its feed by a relative address, as
// news sites do.
const char kSitePage[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Demo Harbour Gazette</title>
<link rel="alternate" type="application/rss+xml" title="Demo Harbour Gazette"
      href="../feeds/gazette.rss">
</head>
<body>
<h1>Demo Harbour Gazette</h1>
<p>A sample site of the NOVTI demo. Give this page's address to the Feeds panel: it finds the
feed the page announces.</p>
</body>
</html>
)";

// [SECTION] Writing a feed document

std::string EscapeXml(const std::string &s) {
  // One pass over the input into a new string, so the ampersands it writes are not escaped a
  // second time. It looks at single bytes, which is sound for UTF-8: the bytes of a multi-byte
  // character are 0x80 or higher and match none of the cases.
  std::string out;
  for (char c : s) {
    switch (c) {
      // Entities already in the text are escaped too, and for escaped HTML that is the point:
      // "&amp;" goes out as "&amp;amp;", the XML parser gives back "&amp;", and the HTML still
      // holds its entity.
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Element content does not need this one; with it the result also fits inside an attribute
      // in double quotes. Apostrophes pass unchanged, so it does not fit one in single quotes.
      case '"':
        out += "&quot;";
        break;
      default:
        // Line breaks take this path as well, which keeps the CR LF pairs of the plain-text pool
        // whole.
        out += c;
    }
  }
  return out;
}

// UTF-8 to ISO 8859-1; characters beyond it become numeric character
// references, as publishers of ISO 8859-1 feeds write them.
std::string ToLatin1(const std::string &s) {
  // Meant for a finished document, after EscapeXml: run the other way round, the "&" of a
  // reference would itself be escaped and readers would see the digits. References are not decoded
  // inside CDATA either, so a feed in ISO 8859-1 should not use a CDATA style for text with
  // characters beyond that set; the one such feed here uses kEscapedHtml.
  std::string out;
  // No step in the loop head: i moves on by the length of the character just read, at the end of
  // the body.
  for (size_t i = 0; i < s.size();) {
    // Unsigned, because plain char may be signed, and then a lead byte such as 0xC3 would be
    // negative and fail the comparisons below.
    unsigned char c = s[i];
    // The starting values stand for a byte that is its own code point. They hold for ASCII, and
    // also for a stray continuation byte or a lead byte at the very end of the text, which are
    // then copied as they are.
    uint32_t cp = c;
    size_t n = 1;
    // The longest form is tested first, since a lead byte of 0xF0 or more would pass the two later
    // tests as well. The length checks keep the reads inside the string. Continuation bytes are
    // masked but not checked, so the input is expected to be valid UTF-8.
    if (c >= 0xF0 && i + 3 < s.size()) {
      // Three bits from the lead byte and six from each of the three that follow make up the code
      // point.
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
           (s[i + 3] & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      // Four bits, then six and six. The German opening quote is E2 80 9E: 2 << 12, 0 << 6 and
      // 0x1E give 0x201E, which is 8222 and leaves as "&#8222;".
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      // Five bits and six. The letter ü is C3 BC: 3 << 6 is 0xC0, plus 0x3C gives 0xFC, which fits
      // in a single byte of the output.
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      n = 2;
    }
    // The first 256 code points have the same numbers in ISO 8859-1, so the value is the byte to
    // write and no table is needed. Anything higher, such as a dash or a typographic quote,
    // becomes a decimal reference.
    if (cp <= 0xFF)
      out += static_cast<char>(cp);
    else
      out += "&#" + std::to_string(cp) + ";";
    // Steps over the whole sequence; by a single byte, the continuation bytes would be read again
    // as characters of their own.
    i += n;
  }
  return out;
}

// Seconds since 1970 as the date form RSS 2.0 uses, in UTC: 0 gives "Thu, 01 Jan 1970 00:00:00
// +0000". Times before 1970 are possible, since with a start of 0 the older items of the first
// window have negative seconds.
std::string Rfc822(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  // The result goes into the local struct, not into the static one gmtime shares between callers;
  // the feed server runs on a thread of its own.
  gmtime_r(&t, &tm);
  char buf[64];
  // The zone is fixed text and correct because the fields are UTC. %a and %b follow the process's
  // time locale, so the English names RSS expects depend on that locale staying the default "C" or
  // an English one.
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// The form of the dc:date elements, also in UTC: 90 gives "1970-01-01T00:01:30Z". Its fields are
// all digits, so the locale's day and month names play no part here, unlike in Rfc822.
std::string Iso8601(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Gives a pointer into the static tables, so it stays valid for the whole run and is not the
// caller's to free. The name must match exactly, upper and lower case included; an unknown or
// empty name gives null, which callers have to check.
const Feed *FindFeed(const std::string &file) {
  for (const Feed &f : kFeeds)
    if (f.info.file == file) return &f;
  // Searched second, so a name that stood in both tables would find the entry in kFeeds; file
  // names have to differ across the two.
  for (const Feed &f : kSiteFeeds)
    if (f.info.file == file) return &f;
  return nullptr;
}

// The pool indices in the feed at `minute`, newest first.
std::vector<int> Window(const Feed &feed, int64_t minute) {
  // Works out the content from the minute alone and keeps no state between calls, so requests may
  // come in any order, skip minutes or repeat one, and the same minute gives the same list.
  std::vector<int> out;
  int pool = feed.info.pool;
  // A minute before the start counts as minute 0; a negative number would make the remainder below
  // negative, and with it the index into the items.
  int64_t m = minute < 0 ? 0 : minute;
  // The newest index is minute + window - 1, and the others count down from it, wrapping at the
  // pool's size. With a window of 8 and a pool of 12, minute 0 gives 7 down to 0 and minute 1
  // gives 8 down to 1: item 8 is new and item 0 has gone. At minute 5 the newest is 12 % 12 = 0,
  // so item 0 returns after four minutes away. With the window no larger than the pool, no index
  // appears twice.
  for (int j = 0; j < feed.info.window; ++j)
    out.push_back(static_cast<int>((m + feed.info.window - 1 - j) % pool));
  return out;
}

// Writes the whole document in UTF-8 first, whatever the feed's encoding, and converts it in one
// go at the end. The text depends on nothing but the arguments and the static tables, so two
// fetches with the same minute, base and start get identical bytes.
std::string Rss2(const Feed &feed, int64_t minute, const std::string &base, int64_t start) {
  const std::string nl = "\n";
  std::ostringstream o;
  // The declaration names the encoding of the bytes that leave this method, not of the stream
  // being filled. It and the conversion in the return line both go by info.latin1 and must keep
  // doing so, or parsers would misread the umlauts.
  o << "<?xml version=\"1.0\" encoding=\"" << (feed.info.latin1 ? "ISO-8859-1" : "UTF-8") << "\"?>"
    << nl;
  o << "<rss version=\"2.0\">" << nl << "  <channel>" << nl;
  o << "    <title>" << EscapeXml(feed.info.title) << "</title>" << nl;
  // The base goes in unescaped here and in the item links, so it must hold no characters that XML
  // reserves; a plain scheme, host and port meets that.
  o << "    <link>" << base << "/</link>" << nl;
  o << "    <description>" << EscapeXml(feed.description) << "</description>" << nl;
  o << "    <language>" << feed.language << "</language>" << nl;
  // Counted from the minute passed in, not read from the system clock: with a start of 0, minute
  // 10 reads 00:10:00. That lets a test set its own time and get a predictable document.
  o << "    <lastBuildDate>" << Rfc822(start + minute * 60) << "</lastBuildDate>" << nl;
  // A ttl of 0 means that the feed announces none, so the element is left out instead of telling
  // readers to wait zero minutes.
  if (feed.info.ttl > 0) o << "    <ttl>" << feed.info.ttl << "</ttl>" << nl;
  // Newest first, so the position j below is also the item's age in minutes.
  std::vector<int> window = Window(feed, minute);
  for (size_t j = 0; j < window.size(); ++j) {
    const Item &item = feed.items[window[j]];
    // Each item appeared one minute after the one below it.
    int64_t appeared = start + (minute - static_cast<int64_t>(j)) * 60;
    // Built from the item's place in the pool, not its place in the window, so it stays the same
    // while the item moves down the list: pool item 7 is "world.rss-7" at minute 0 on top and at
    // minute 3 in fourth place. When the pool has gone round, the item returns under its old id
    // with a new date.
    std::string id = feed.info.file + "-" + std::to_string(window[j]);
    o << "    <item>" << nl;
    // Escaped in both styles; the choice below concerns the text alone.
    o << "      <title>" << EscapeXml(item.title) << "</title>" << nl;
    o << "      <link>" << base << "/news/" << id << "</link>" << nl;
    // Both forms give a reader the same HTML once the XML is parsed. The CDATA form keeps the text
    // as it stands, the other escapes its tags and entities. A style that Rss2 has no branch for
    // would be written escaped as well.
    if (feed.style == Feed::kHtmlInCdata)
      o << "      <description><![CDATA[" << item.text << "]]></description>" << nl;
    else
      o << "      <description>" << EscapeXml(item.text) << "</description>" << nl;
    // Stays put while the item is listed, because minute and j grow together: item 8 of the world
    // feed is at j = 0 in minute 1 and at j = 1 in minute 2, and both give start + 60. In minute 0
    // the lower items are dated before the start, the eighth by seven minutes.
    o << "      <pubDate>" << Rfc822(appeared) << "</pubDate>" << nl;
    // In RSS 2.0 a guid counts as a web address unless isPermaLink says otherwise. This id is not
    // one, so without the attribute a reader could try to open it.
    o << "      <guid isPermaLink=\"false\">" << id << "</guid>" << nl;
    o << "    </item>" << nl;
  }
  o << "  </channel>" << nl << "</rss>" << nl;
  // Converting the complete text is possible because the markup is ASCII and comes through
  // unchanged, while the references added for wider characters stand in escaped text, where the
  // parser resolves them.
  return feed.info.latin1 ? ToLatin1(o.str()) : o.str();
}

// The RSS 1.0 counterpart of Rss2, with the same window and the same ages. It writes UTF-8 in all
// cases and looks at neither info.latin1 nor info.ttl, so setting those on an RDF feed would
// change nothing in its document.
std::string Rdf(const Feed &feed, int64_t minute, const std::string &base, int64_t start) {
  // The plain-text feed ends the document's own lines with CR LF too, so that they agree with the
  // breaks inside its texts. An XML parser turns each pair into a single LF when it reads them.
  const bool crlf = feed.style == Feed::kPlainCrLf;
  const std::string nl = crlf ? "\r\n" : "\n";
  // Worked out once and used for both the table of contents and the items, so the two lists name
  // the same articles in the same order.
  std::vector<int> window = Window(feed, minute);
  std::ostringstream o;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << nl;
  // Elements without a prefix fall under the RSS 1.0 namespace declared as the default. The dc
  // prefix serves the language and the dates, and content serves the full articles; an undeclared
  // prefix would make a namespace-aware parser reject the document.
  o << "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"" << nl
    << "    xmlns=\"http://purl.org/rss/1.0/\"" << nl
    << "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"" << nl
    << "    xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">" << nl;
  // In RDF the channel is identified by an address, here the one the feed itself is served under.
  o << "    <channel rdf:about=\"" << base << "/feeds/" << feed.info.file << "\">" << nl;
  o << "        <title>" << EscapeXml(feed.info.title) << "</title>" << nl;
  o << "        <link>" << base << "/</link>" << nl;
  o << "        <description>" << EscapeXml(feed.description) << "</description>" << nl;
  o << "        <dc:language>" << feed.language << "</dc:language>" << nl;
  // The time of the newest item, as that one is at j = 0 and has the same seconds.
  o << "        <dc:date>" << Iso8601(start + minute * 60) << "</dc:date>" << nl;
  o << "        <items>" << nl << "            <rdf:Seq>" << nl;
  // RSS 1.0 keeps the items outside the channel, and this sequence ties them to it and gives their
  // order. Each address must equal the rdf:about of its item, which is put together again in the
  // loop below from the same parts; change the two together. They are attribute values and go in
  // unescaped, so neither base nor file name may hold a quote or an ampersand.
  for (int index : window)
    o << "                <rdf:li rdf:resource=\"" << base << "/news/" << feed.info.file << "-"
      << index << "\"/>" << nl;
  o << "            </rdf:Seq>" << nl << "        </items>" << nl;
  // Closed before the first item: here items are siblings of the channel, where in Rss2 they are
  // its children.
  o << "    </channel>" << nl;
  for (size_t j = 0; j < window.size(); ++j) {
    const Item &item = feed.items[window[j]];
    // One minute older for each place down, as in Rss2. For the tech feed at minute 3 the newest
    // is pool item (3 + 6) % 10 = 9, dated start + 180, and the one below it is item 8, dated
    // start + 120.
    int64_t appeared = start + (minute - static_cast<int64_t>(j)) * 60;
    // Serves as the item's identity and as its link, so there is no separate guid. It rests on the
    // pool index and therefore stays the same from minute to minute.
    std::string link = base + "/news/" + feed.info.file + "-" + std::to_string(window[j]);
    o << "    <item rdf:about=\"" << link << "\">" << nl;
    if (feed.style == Feed::kContentEncoded) {
      // Unescaped inside the CDATA section, which gives readers a second way of writing titles to
      // cope with beside the escaped one.
      o << "        <title><![CDATA[" << item.title << "]]></title>" << nl;
      o << "        <link>" << link << "</link>" << nl;
      // The short description is the first paragraph of the article.
      std::string first = item.text;
      // Finds the end of the first paragraph; the 4 added below is the length of "</p>", so the
      // closing tag is kept. An article of one paragraph, such as the one about home routers, has
      // its whole text as description, and so would a text without the tag.
      size_t end = first.find("</p>");
      if (end != std::string::npos) first = first.substr(0, end + 4);
      // The same kind of HTML leaves in two forms within one item: escaped here and raw in CDATA
      // below. Parsed, the description is the beginning of the full article.
      o << "        <description>" << EscapeXml(first) << "</description>" << nl;
      o << "        <content:encoded><![CDATA[" << item.text << "]]></content:encoded>" << nl;
    } else {
      // The branch for kPlainCrLf, and for any other style given to an RDF feed: one description
      // with the complete text and no content:encoded.
      o << "        <title>" << EscapeXml(item.title) << "</title>" << nl;
      o << "        <link>" << link << "</link>" << nl;
      // Escaping leaves the CR LF breaks between the paragraphs alone; they are the text's sole
      // structure, as it has no tags.
      o << "        <description>" << EscapeXml(item.text) << "</description>" << nl;
    }
    // Common to both styles. The item's date goes with its place in the window, so it holds still
    // for as long as the item is listed.
    o << "        <dc:date>" << Iso8601(appeared) << "</dc:date>" << nl;
    o << "    </item>" << nl;
  }
  o << "</rdf:RDF>" << nl;
  return o.str();
}

}  // namespace

// Hands out copies of the descriptions, so a caller may change its list without touching the
// tables. PrepareDisk keeps its on/off flags by position in this list, and the site's feed is left
// out, which keeps it off the demo disk's feed list.
std::vector<FeedInfo> Feeds() {
  std::vector<FeedInfo> out;
  for (const Feed &f : kFeeds) out.push_back(f.info);
  return out;
}

// info may be null when the caller just wants to know whether the feed exists. For an unknown file
// *info keeps what it held, so its fields mean nothing new unless the result is true.
bool FindFeedInfo(const std::string &file, FeedInfo *info) {
  const Feed *feed = FindFeed(file);
  if (feed && info) *info = feed->info;
  return feed != nullptr;
}

// Points at a constant array that lasts for the whole run; the caller must not free it. The page
// is the same at all times, unlike the feeds.
const char *SitePage() {
  return kSitePage;
}

std::string FeedText(const std::string &file, int64_t minute, const std::string &base,
                     int64_t startSeconds) {
  // Looks in both tables, so the site's own feed can be fetched although Feeds() does not name it.
  const Feed *feed = FindFeed(file);
  // Must come before the writers, which take the feed by reference. A known feed gives at least
  // its XML declaration, so an empty result cannot be mistaken for one.
  if (!feed) return "";
  // The sole place where the format is chosen. Both writers get the minute as passed in; Window
  // does its own limiting for negative values. With startSeconds left at its default of 0, the
  // dates count from the beginning of 1970.
  return feed->info.rdf ? Rdf(*feed, minute, base, startSeconds)
                        : Rss2(*feed, minute, base, startSeconds);
}

}  // namespace rx::demo
