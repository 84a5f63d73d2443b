/*
 * menu.cpp - the settings menu: a full-screen page with the rows of
 * the options page (label, current value, highlight and arrows) or one row
 * per entry of the feed list (a switched-off feed marked and grey), the key
 * help, the logo. The menu holds the firmware's own screen elements and
 * keys off while it is shown; closing it gives them back.
 */
#include <string.h>

#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Layout and colours */

#define MENU_W 720
#define MENU_H 576
#define PANEL_X 60
#define PANEL_Y 96
#define PANEL_W 600
/* A page has a row for each row of the options page; the feed-list page
 * shows as many of the feeds. Each row is a highlight bar's height
 * (_bluebarGd, 35) and a separator, one step; the panel ends a pixel
 * above the last bar's bottom, and the rule under the rows ends them. */
#define PAGEROWS MENUROWS
#define ROW_STEP 37
#define BAR_H 35
#define PANEL_H (ROW_STEP * (PAGEROWS - 1) + BAR_H - 1)
#define ROW_TEXT_Y (PANEL_Y + 5)
#define ROW_ARROW_Y (PANEL_Y + 10)
#define SEPARATOR_Y (PANEL_Y + BAR_H)
#define RULE_Y 480
static_assert(PAGEROWS <= (RULE_Y - PANEL_Y - BAR_H) / ROW_STEP + 1,
              "ten rows fit between the heading and the rule above the key help");
#define LABEL_X 66
#define LABEL_RIGHT 370
#define VALUE_X 390
#define VALUE_RIGHT 654
#define ARROW_L_X 370
#define ARROW_R_X 640
#define HELP_X 55
#define HELP_Y 486

#define COLOUR_PAGE 0xFF101010u
#define COLOUR_PANEL 0xFF1E1E1Eu
#define COLOUR_TEXT 0xFFE6E6FAu
#define COLOUR_GREY 0xFF808080u

/* A switched-off feed is grey and has the word TEXT_FEEDOFF before its
 * address: mid grey on the panel, light grey on the highlight bar.
 * Contrasts by WCAG 2 relative luminance L, from the pixels drawn:
 *   panel 0xFF1E1E1E (L 0.013): mid grey 0xFF808080 (L 0.216) 4.22:1;
 *   _bluebarGd's middle row (row 17 of 35, the dithered 0xFF3366BB,
 *   0xFF3377BB, 0xFF4477CC, L 0.138, 0.175, 0.188): light grey 0xFFD8D8D8
 *   (L 0.687) 3.92, 3.28 and 3.10:1, where the mid grey gave only 1.41,
 *   1.18 and 1.12:1 and a switched-on feed's 0xFFE6E6FA gives 4.54, 3.79
 *   and 3.59:1.
 * The bar's lighter upper rows, where the letters' tops lie, give less
 * (at the least 2.48:1 for the light grey, 2.87:1 for the switched-on
 * colour). 0xFFD5D5D5 is the darkest grey of 3:1 on the middle row; every
 * such grey is within 1.2:1 of 0xFFE6E6FA (0xFFD8D8D8: 1.16:1), too close
 * to tell a switched-off feed by colour, so the word marks it as well. */
#define COLOUR_OFF_PANEL COLOUR_GREY
#define COLOUR_OFF_BAR 0xFFD8D8D8u

/* OptionValue - the value text of an option as the menu shows it. Every
 * value is taken as it is (the value keys and a load keep it in range, a
 * test may not), so every look-up by a value has its "otherwise" text. */
static void OptionValue(const OptionEntry *option, char *out, uint32_t size) {
  int32_t value = *option->value;
  switch (option->view) {
    case OPTIONVIEW_TEXTS: {
      int32_t row = option->otherText;
      if (value >= 0 && value <= 2 && option->texts[value] >= 0) row = option->texts[value];
      TAP_SNPrint(out, size, "%s", Text(row));
      break;
    }
    case OPTIONVIEW_SECONDS:
      TAP_SNPrint(out, size, "%d %s", value + 1, Text(value + 1 == 1 ? TEXT_SECOND : TEXT_SECONDS));
      break;
    case OPTIONVIEW_SHORTSECONDS:
      TAP_SNPrint(out, size, "%d %s", value + 1, Text(TEXT_SEC));
      break;
    case OPTIONVIEW_INTERVAL: {
      int32_t minutes = IntervalMinutes(value);
      if (minutes >= 0) {
        TAP_SNPrint(out, size, "%d %s", minutes, Text(TEXT_MIN));
      } else {
        TAP_SNPrint(out, size, "%s (%d %s)", Text(TEXT_AUTOMATIC), defaultttl, Text(TEXT_MIN));
      }
      break;
    }
  }
}

/* RowValue - the value text of options-page row `row`; the action rows
 * say OK. */
static void RowValue(int row, char *out, uint32_t size) {
  const OptionEntry *option = OptionAtRow(row);
  if (option != 0) {
    OptionValue(option, out, size);
  } else {
    TAP_SNPrint(out, size, "%s", Text(TEXT_OK));
  }
}

/* RowY - the top of row i, where its highlight bar starts. */
static uint32_t RowY(int i) {
  return (uint32_t)(PANEL_Y + ROW_STEP * i);
}

/* DrawOptionRow - row i of the options page. */
static void DrawOptionRow(int i, int row) {
  if (i == row) {
    TAP_Osd_PutGd(listregion, PANEL_X, (int32_t)RowY(i), &_bluebarGd, 0);
    if (OptionAtRow(i) != 0) { /* a row that changes a value gets arrows */
      TAP_Osd_PutGd(listregion, ARROW_L_X, ROW_ARROW_Y + ROW_STEP * i, &_pfeil_lGd, 0);
      TAP_Osd_PutGd(listregion, ARROW_R_X, ROW_ARROW_Y + ROW_STEP * i, &_pfeil_rGd, 0);
    }
  }
  char value[64];
  RowValue(i, value, sizeof(value));
  uint32_t y = (uint32_t)(ROW_TEXT_Y + ROW_STEP * i);
  FM_PutString(listregion, LABEL_X, y, LABEL_RIGHT, menuoptions[i][TextColumn()], COLOUR_TEXT, 0,
               &Franklin_Gothic_Medium_14_FontData, 0, 0);
  FM_PutString(listregion, VALUE_X, y, VALUE_RIGHT, value, COLOUR_TEXT, 0,
               &Franklin_Gothic_Medium_14_FontData, 0, 0);
  TAP_Osd_PutGd(listregion, HELP_X, HELP_Y, lang == LAN_German ? &_submenuGd : &_submenu_enGd, 0);
}

/* DrawFeedRow - row i of the feed-list page: the address, marked and grey
 * when the feed is switched off. */
static void DrawFeedRow(int i, int row) {
  if (i == row) TAP_Osd_PutGd(listregion, PANEL_X, (int32_t)RowY(i), &_bluebarGd, 0);
  const FeedListEntry *entry = &feedlist[i];
  if (entry->url[0] != 0) {
    int off = entry->enabled[0] == '0' && entry->enabled[1] == 0;
    /* The row shows at most the toolkit's 256 bytes of its text anyway. */
    char text[256];
    uint32_t colour = COLOUR_TEXT;
    if (off) {
      TAP_SPrint(text, "%s %s", Text(TEXT_FEEDOFF), entry->url);
      colour = i == row ? COLOUR_OFF_BAR : COLOUR_OFF_PANEL;
    } else {
      TAP_SPrint(text, "%s", entry->url);
    }
    FM_PutString(listregion, LABEL_X, (uint32_t)(ROW_TEXT_Y + ROW_STEP * i), VALUE_RIGHT, text,
                 colour, 0, &Franklin_Gothic_Medium_14_FontData, 1, 0);
  }
  TAP_Osd_PutGd(listregion, HELP_X, HELP_Y, lang == LAN_German ? &_seldesel_deGd : &_seldesel_enGd,
                0);
}

/* ShowMenu - draws the page of menulevel with `row` highlighted, opening
 * the menu first if it is closed; the firmware's screen elements 0 to 2
 * are off and its keys held (TAP_ExitNormal) until HideMenu. */
void ShowMenu(int row) {
  TAP_SysOsdControl(2, 0);
  TAP_SysOsdControl(1, 0);
  TAP_SysOsdControl(0, 0);

  if (menuisActive == 0) listregion = TAP_Osd_Create(0, 0, MENU_W, MENU_H, 0, OSD_Flag_Plane);

  TAP_Osd_Draw3dBoxFill(listregion, 0, 0, MENU_W, MENU_H, COLOUR_PAGE, COLOUR_PAGE, COLOUR_PAGE);
  TAP_Osd_Draw3dBoxFill(listregion, PANEL_X, PANEL_Y, PANEL_W, PANEL_H, COLOUR_PANEL, COLOUR_PANEL,
                        COLOUR_PANEL);
  FM_PutString(listregion, 53, 45, 300, Text(TEXT_SETTINGS), COLOUR_TEXT, 0,
               &Franklin_Gothic_Medium_19_FontData, 0, 0);
  for (int i = 0; i < PAGEROWS; i++) {
    TAP_Osd_DrawRectangle(listregion, PANEL_X, (uint32_t)(SEPARATOR_Y + ROW_STEP * i), PANEL_W, 2,
                          1, COLOUR_PAGE);
  }

  if (row >= 0 && activeoptions > 0) {
    for (int i = 0; i < activeoptions && i < PAGEROWS; i++) {
      if (menulevel == 0) {
        DrawOptionRow(i, row);
      } else {
        DrawFeedRow(i, row);
      }
    }
  }

  TAP_Osd_DrawRectangle(listregion, 51, RULE_Y, 613, 2, 1, COLOUR_GREY);
  TAP_Osd_PutGd(listregion, 570, 486, &_novtilogo_Gd, 0);

  TAP_Osd_Sync();
  menuisActive = 1;
  TAP_ExitNormal();
}

/* HideMenu - closes the menu and gives the firmware its screen elements and
 * keys back. */
void HideMenu(void) {
  TAP_Osd_Delete(listregion);
  menuisActive = 0;
  TAP_SysOsdControl(1, 1);
  TAP_SysOsdControl(2, 1);
  TAP_SysOsdControl(0, 1);
  TAP_Osd_Sync();
  TAP_EnterNormal();
}
