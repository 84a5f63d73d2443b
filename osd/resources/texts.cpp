/*
 * texts.cpp - the text tables of the screens, ISO 8859-1, in cells of 256
 * bytes: column 0 English, column 1 empty, column 2 German. A text is
 * table[row][lang]; Text() and TextColumn() take it in the current
 * language.
 *
 * A hex escape takes every hex digit that follows it, so "\xFC" is closed
 * with a string break before the next letter ("f\xFC" "r").
 */
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "state/state.h"

/* translations - value texts of the menu and the ticker's notices, rows
 * named by TextRow (textrows.h). */
const char translations[TEXTROWS][TEXTCOLUMNS][256] = {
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
    {"Second", "", "Sekunde"},
    {"Sec.", "", "Sek."},
    {"Min.", "", "Min."},
    {"(off)", "", "(aus)"},
};

/* notices - the notice line's texts, rows named by NoticeRow; the later two
 * are formats for TAP_SPrint (the file name is only ever an argument). */
const char notices[NOTICEROWS][TEXTCOLUMNS][256] = {
    {"Can't find WGET - TAP will be terminated!", "",
     "WGET wurde nicht gefunden - TAP wird beendet!"},
    {"Can't set the rights for WGET - TAP will be terminated!", "",
     "Rechte f\xFC"
     "r WGET konnten nicht gesetzt werden - TAP wird beendet!"},
    {"Could not load Feed %d (%d)", "", "Feed %d konnte nicht geladen werden (%d)"},
    {"Could not read File %s", "", "Datei %s konnte nicht gelesen werden"},
};

/* menuoptions - the labels of the options page, rows named by MenuRow. */
const char menuoptions[MENUROWS][TEXTCOLUMNS][256] = {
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

/* [SECTION] The current language */

/* TextColumn - the text column of the current language. */
int TextColumn(void) {
  return lang == LAN_German ? COLUMN_GERMAN : COLUMN_ENGLISH;
}

/* Text - a row of translations in the current language; "" for a row that
 * does not exist. */
const char *Text(int row) {
  if (row < 0 || row >= TEXTROWS) return "";
  return translations[row][TextColumn()];
}
