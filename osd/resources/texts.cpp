/*
 * texts.cpp - the text tables of the screens, ISO 8859-1, in cells of 256
 * bytes: column 0 English, column 1 empty, column 2 German. A text is
 * table[row][lang].
 *
 * A hex escape takes every hex digit that follows it, so "\xFC" is closed
 * with a string break before the next letter ("f\xFC" "r").
 */
#include "osd/resources/resources.h"

/* translations - value texts of the menu and the ticker's notices. */
const char translations[16][3][256] = {
    {"NOVTI Settings", "", "NOVTI Einstellungen"},
    {"Enabled", "", "Eingeschaltet"},
    {"Disabled", "", "Ausgeschaltet"},
    {"Active", "", "Aktiv"},
    {"Passive", "", "Passiv"},
    {"Onetime", "", "Einmal"},
    {"Endless", "", "Endlos"},
    {"Seconds", "", "Sekunden"},
    {"OK", "", "OK"},
    {"Read RSS-Feeds - please wait!", "", "Lese RSS-Feeds - bitte warten!"},
    {"Notice", "", "Hinweis"},
    {"Display", "", "Anzeigen"},
    {"Error", "", "Fehler"},
    {"No News found!", "", "Keine News gefunden!"},
    {"Automatic", "", "Optimal"},
    {"Second", "", "Sekunde"}, /* row 7's singular, for an item that stays 1 s */
};

/* menuoptions - the labels of the options page, one row per menu row. */
const char menuoptions[10][3][256] = {
    {"Autostart", "", "Autostart"},
    {"Operation mode", "", "Betriebsart"},
    {"Scrollmode", "", "Durchlauf"},
    {"Scrollspeed", "", "Durchlaufgeschwindigkeit"},
    {"Search for updated News", "", "Neue Nachrichten suchen"},
    {"Interval for search", "",
     "Intervall f\xFC"
     "r Suche"},
    {"Display Searchsymbol", "", "Suchsymbol einblenden"},
    {"Timeout for Feed-Download", "",
     "Timeout f\xFC"
     "r Feed-Download"},
    {"Reload Feedlist", "", "Feedliste aktualisieren"},
    {"Show Feedlist", "", "Feedliste anzeigen"},
};
