/*
 * keys.cpp - the remote-control keys while the settings menu is closed:
 * the ticker key, the info window and its paging keys, the close key, the
 * item and feed keys and the menu key. Each key is either used (result 0)
 * or handed on to the firmware (result: the key code).
 */
#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "state/state.h"

/* [SECTION] Helpers */

/* Lists - the number of feed-list entries that may be looked at. */
static int Lists(void) {
  if (availablelists < 0) return 0;
  return availablelists > MAXLISTS ? MAXLISTS : availablelists;
}

/* ShowItem - jumps to an item and renews action mode. */
static void ShowItem(int item) {
  currenttitle = item;
  StartAction();
  ShowTickerItem(currenttitle);
}

/* [SECTION] The keys */

/* TickerKey - shows or hides the ticker, or hands on the key generated
 * after a quick second press. */
static uint32_t TickerKey(uint32_t key) {
  if (sendkey == 1) {
    sendkey = 0;
    return key;
  }
  if (titleinfo != 0) {
    if (actionmode == 0) {
      StartAction();
    } else {
      /* A second press within a second of the last draw also reaches the
       * firmware, once the ticker is gone and action mode has ended. */
      if (sendtick != 0 && !TickReached(TAP_GetTick(), sendtick)) sendkey = 1;
      HideTicker(); /* and an open info window with it */
    }
    return 0;
  }
  if (showupdate != 1) {
    SearchAndShowTicker();
  } else {
    if (updateinfo == 1) HideUpdate();
    StartAction();
    ShowTickerItem(0);
    showupdate = 0;
  }
  return 0;
}

/* PageStart - the first line of the page that a paging key asks for, from
 * the paging value moreinfo (INFO_LASTPAGE, osd/osd.h) and the lines of a
 * page of the current item (fewer under a title of several lines): OK goes
 * on to the next page and from the last to the first; page down goes on
 * and stays on the last; page up goes back a page. */
static int PageStart(uint32_t key) {
  const int onLastPage = moreinfo >= INFO_LASTPAGE;
  const int page = InfoPageLines(currenttitle);
  switch (key) {
    case RKEY_Ok:
      return (!onLastPage && moreinfo != 0) ? moreinfo : 0;
    case RKEY_PageDown:
      return onLastPage ? moreinfo - INFO_LASTPAGE : moreinfo;
    default: /* RKEY_PageUp */
      /* Last page: the one before it starts a page before this page's line. */
      if (onLastPage) return moreinfo - INFO_LASTPAGE - page;
      /* Other pages: moreinfo is the next page's line; two pages back is the
       * previous page, and on the first two pages that is the first. */
      return moreinfo < page + 1 ? 0 : moreinfo - 2 * page;
  }
}

/* NextFeed - the first item of the next feed that has items; within the
 * last such feed its own first item. */
static int NextFeed(void) {
  int lists = Lists();
  for (int k = 1; k < lists; k++) {
    if (feedlist[k].firstItem > currenttitle && feedlist[k].firstItem != -1) {
      return feedlist[k].firstItem;
    }
  }
  int k = lists - 1;
  while (k > 0 && feedlist[k].firstItem == -1) k--;
  /* When every feed was skipped there is no feed to go to: the ticker stays
   * on its item (shown again, so the press is seen to arrive). */
  if (k < 0 || feedlist[k].firstItem == -1) return currenttitle;
  return feedlist[k].firstItem;
}

/* PreviousFeed - the first item of the current feed, or on a feed's first
 * item that of the previous feed that has items. */
static int PreviousFeed(void) {
  int lists = Lists();
  for (int k = lists - 1; k >= 0; k--) {
    if (feedlist[k].firstItem < currenttitle && feedlist[k].firstItem != -1) {
      return feedlist[k].firstItem;
    }
  }
  /* On the first item of the first feed the key wraps round to the first
   * item of the last feed that has items, as the previous-item key wraps
   * from the first item to the last; the remote never seems dead. A feed
   * "has items" when its first item lies inside the store. */
  int last = -1;
  for (int k = 0; k < lists; k++) {
    int first = feedlist[k].firstItem;
    if (first >= 0 && first < availablefeeds && first > last) last = first;
  }
  return last >= 0 ? last : currenttitle;
}

/* TickerKeys - handles one key while the menu is closed; 0 consumes it,
 * the key code hands it on. */
uint32_t TickerKeys(uint32_t key) {
  switch (key) {
    case RKEY_Ticker:
      return TickerKey(key);

    case RKEY_Info:
      if (titleinfo != 1 || actionmode != 1) return key;
      if (fullinfo != 0) {
        HideInfo();
      } else {
        moreinfo = ShowInfo(currenttitle, 0);
      }
      return 0;

    case RKEY_Ok:
    case RKEY_PageDown:
    case RKEY_PageUp:
      if (fullinfo != 1) return key;
      moreinfo = ShowInfo(currenttitle, PageStart(key));
      return 0;

    case RKEY_Exit:
      if (fullinfo == 1) {
        HideInfo();
        return 0;
      }
      if (titleinfo == 1 && actionmode == 1) {
        HideTicker();
        return 0;
      }
      return key;

    case RKEY_VolUp:
    case RKEY_VolDown:
    case RKEY_Forward:
    case RKEY_Rewind:
      if (actionmode != 1) return key;
      /* With an empty store (the no-news notice, or the moment after the
       * ticker closed) there is no item to go to. The keys still belong to
       * the ticker while action mode is on, so they are taken and do
       * nothing, rather than changing the volume behind the notice. */
      if (availablefeeds <= 0) return 0;
      if (key == RKEY_VolUp) {
        ShowItem(currenttitle + 1 < availablefeeds ? currenttitle + 1 : 0);
      } else if (key == RKEY_VolDown) {
        ShowItem(currenttitle - 1 >= 0 ? currenttitle - 1 : availablefeeds - 1);
      } else if (key == RKEY_Forward) {
        ShowItem(NextFeed());
      } else {
        ShowItem(PreviousFeed());
      }
      return 0;

    case RKEY_Menu:
      if (actionmode != 1) return key;
      if (fullinfo == 1) HideInfo();
      ShowMenu(selecteditem);
      /* A download's notice would cover the menu's title. It goes once the
       * menu is up, so the firmware's element 1 stays off in between. */
      HideDownloadNotice();
      return 0;

    default:
      return key;
  }
}
