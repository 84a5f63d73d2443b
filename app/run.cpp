/*
 * run.cpp - a ticker run as app/ directs it: its start with the wait
 * notice and a full search, its first item, each item shown and the end
 * of a pass (a one-time pass closes the bar, an endless one starts over,
 * after a new full search when the store came from one), and what a
 * search shows while it runs: the hooks of the download cycle, drawn by
 * the screens.
 */
#include "app/app.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] What a search shows */

/* SearchProgress - before each feed of a search: the progress bar in a
 * shown ticker, else, in an update search, the search symbol when that
 * option is on, turning a frame a feed. */
static void SearchProgress(int32_t feed, int32_t feeds, int mode) {
  if (titleinfo == 1) {
    ShowProgress(2000 / (10 * feeds / (feed + 1)));
  } else if (mode == 1 && searchsymbol == 1) {
    ShowSearch(feed % 3);
  }
}

/* SearchDone - the end of a search: the search symbol goes. */
static void SearchDone(void) {
  if (searchinfo == 1) HideSearch();
}

static const SearchHooks screenhooks = {SearchProgress, ShowLoadFailed, ShowReadFailed, SearchDone};

/* WireSearchHooks - every search from now on shows itself on the screens. */
void WireSearchHooks(void) {
  SetSearchHooks(&screenhooks);
}

/* [SECTION] A ticker run */

/* EndOfPass - the end of the list, on the bar that ShowTicker has begun
 * for it: a one-time pass closes the bar; an endless one starts over at
 * item 0, after a new full search when the store came from one. A search
 * that finds nothing leaves the no-news notice on the bar, and the pass
 * goes on from item 0 at the next step, which searches again. 0 when the
 * bar closed. */
static int EndOfPass(void) {
  if (scrollmode != 1) {
    HideTicker();
    return 0;
  }
  int nonews = 0;
  if (tickupdate == 0) {
    ReceiveRSS(0);
    if (availablefeeds <= 0) {
      ShowTicker(TICKER_NONEWS);
      nonews = 1;
    }
  }
  ShowPassStart(nonews);
  return 1;
}

/* ShowTickerItem - the bar at an item of the store. Item 0 is where the
 * store's items are seen, so they become known (CopyNewsSignatures); past
 * the end of the store the pass ends (EndOfPass). 0 when the bar closed. */
int ShowTickerItem(int item) {
  if (item == 0) CopyNewsSignatures();
  if (ShowTicker(item) != TICKER_PASSEND) return 1;
  return EndOfPass();
}

/* ShowFirstItem - the first item in action mode, or the no-news notice. */
void ShowFirstItem(void) {
  if (availablefeeds <= 0) {
    ShowTicker(TICKER_NONEWS);
  } else {
    StartAction();
    ShowTickerItem(0);
  }
}

/* SearchAndShowTicker - the start of a ticker run: the wait notice, a full
 * search that refills the store, then the first item or the no-news
 * notice. */
void SearchAndShowTicker(void) {
  ShowTicker(TICKER_WAIT);
  ReceiveRSS(0);
  ShowFirstItem();
}
