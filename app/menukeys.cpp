/*
 * menukeys.cpp - the remote-control keys while the settings menu is shown:
 * rows, values, confirm, close and back on the options page and on the
 * feed-list page. Every key is taken while the menu is shown.
 */
#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Helpers */

/* RowUp - the row above, from the first row round to the last. */
static void RowUp(void) {
  selecteditem--;
  if (selecteditem < 0) selecteditem = activeoptions - 1;
  if (selecteditem == -1) selecteditem = 0;
}

/* RowDown - the row below, from the last row round to the first. */
static void RowDown(void) {
  selecteditem = selecteditem + 1 < activeoptions ? selecteditem + 1 : 0;
}

/* ChangeValue - the highlighted option up (+1) or down (-1): a toggle flips,
 * a number stays within its range (the option table's). A value outside
 * the range (set by other means than a load) goes to the nearer end. */
static void ChangeValue(int step) {
  const OptionEntry *option = OptionAtRow(selecteditem);
  if (option == 0) return;
  if (option->low == 0 && option->high == 1) {
    *option->value = *option->value == 0 ? 1 : 0;
    return;
  }
  int32_t value = *option->value + step;
  if (value > option->high) value = option->high;
  if (value < option->low) value = option->low;
  *option->value = value;
}

/* ReloadList - reads feed.lst again, and writes the default list when it
 * has no usable entry. */
static void ReloadList(void) {
  if (LoadList() == 0) SaveList();
}

/* RowKey - moves the highlight for a row key of either page; 0 when the
 * key is not one. */
static int RowKey(uint32_t key) {
  switch (key) {
    case RKEY_PageUp:
    case RKEY_Up:
      RowUp();
      return 1;
    case RKEY_PageDown:
    case RKEY_Down:
      RowDown();
      return 1;
    default:
      return 0;
  }
}

/* HideMenuAndSave - the menu closes, and every close stores the options,
 * changed or not (with the search interval derived from them). */
static void HideMenuAndSave(void) {
  HideMenu();
  SaveOptions();
}

/* CloseMenu - leaves the menu from the options page. A menu opened through
 * the host menu leaves the ticker off and lets action mode end; one opened
 * from the ticker starts the ticker again, after a full search if feeds
 * were switched on or off (reloadfeeds). */
static void CloseMenu(void) {
  HideMenuAndSave();
  if (tmscmenu != 0) {
    tmscmenu = 0;
    actiontick = TickAfter(TAP_GetTick(), 0);
    return;
  }
  if (reloadfeeds == 1) {
    ShowTicker(TICKER_WAIT);
    ReceiveRSS(0);
    reloadfeeds = 0;
  }
  ShowFirstItem();
}

/* OptionsPageKey - one key on the options page. */
static void OptionsPageKey(uint32_t key) {
  if (RowKey(key)) {
    ShowMenu(selecteditem);
    return;
  }
  switch (key) {
    case RKEY_Menu:
    case RKEY_Exit:
      CloseMenu();
      return;
    case RKEY_Right:
    case RKEY_VolUp:
      ChangeValue(1);
      break;
    case RKEY_Left:
    case RKEY_VolDown:
      ChangeValue(-1);
      break;
    case RKEY_Ok:
      if (selecteditem == MENU_RELOAD) {
        /* The search starts a ticker run of its own: a menu opened from the
         * host menu is over, and the next one opened from the ticker must
         * close the ticker's way. */
        tmscmenu = 0;
        ReloadList();
        HideMenuAndSave();
        SearchAndShowTicker();
        return;
      }
      if (selecteditem == MENU_FEEDLIST) {
        ReloadList();
        selecteditem = 0;
        menulevel = 1;
        activeoptions = availablelists;
        ShowMenu(0);
        return;
      }
      break;
    default:
      break;
  }
  ShowMenu(selecteditem);
}

/* FeedPageKey - one key on the feed-list page; OK switches the feed, saves
 * the feed list and marks a search for the menu's close (reloadfeeds). */
static void FeedPageKey(uint32_t key) {
  if (RowKey(key)) {
    ShowMenu(selecteditem);
    return;
  }
  switch (key) {
    case RKEY_Ok:
      /* Only a row that holds a feed can be switched. */
      if (selecteditem >= 0 && selecteditem < availablelists && selecteditem < MAXLISTS) {
        FeedListEntry *entry = &feedlist[selecteditem];
        int off = entry->enabled[0] == '0' && entry->enabled[1] == 0;
        TAP_SPrint(entry->enabled, "%s", off ? "1" : "0");
        /* A feed switched on starts afresh: with a count left between 3
         * and 5 it would never reach 3 again, and fail unseen. */
        if (off) entry->failures = 0;
        reloadfeeds = 1;
        SaveList();
      }
      break;
    case RKEY_Menu:
    case RKEY_Exit:
      menulevel = 0;
      selecteditem = 0;
      activeoptions = actmenuoptions;
      ShowMenu(0);
      return;
    default:
      break;
  }
  ShowMenu(selecteditem);
}

/* MenuKeys - handles one key while the menu is shown; always consumed. */
uint32_t MenuKeys(uint32_t key) {
  if (menulevel == 0) {
    OptionsPageKey(key);
  } else {
    FeedPageKey(key);
  }
  return 0;
}
