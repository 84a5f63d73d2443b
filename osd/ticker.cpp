/*
 * ticker.cpp - the ticker bar: the 720x50 strip at the bottom of the screen
 * that shows one news item at a time (feed name, title, counter) rolled in
 * from the middle, the wait notice during a search and the no-news notice.
 * At the end of the list ShowTicker only begins the bar and says so; how
 * the pass ends is app/'s (close, or start over with ShowPassStart).
 * HideTicker closes the bar and empties the news store. The feed icon
 * (ShowTickerIcon) and a search's progress bar (ShowProgress) are drawn
 * here too, as parts of the bar.
 */
#include <string.h>

#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "settings/settings.h"
#include "state/state.h"

/* [SECTION] Layout and colours */

#define TICKER_X 0
#define TICKER_Y 500
#define TICKER_W 720
#define TICKER_H 50

/* The feed icon's place on the bar, the one place it is drawn from. */
#define ICON_X 22
#define ICON_Y 7

#define TOPLINE_Y 2
#define SHADOW_Y 3
#define TEXT_RIGHT 620 /* right edge of the top line and of the title */
#define SECONDLINE_Y 26
#define TITLE_X 100
#define COUNTER_X 620
#define COUNTER_RIGHT 695

#define BAND_X 100
#define BAND_W 595
#define BAND_TOP 28
#define BAND_BOTTOM 46
#define ROLLSTEPS 9

/* The progress bar of a search: a framed box in the second line, filled
 * with 2-pixel steps of _progressGd up to 200 pixels. */
#define PROGRESS_X 258
#define PROGRESS_Y 30
#define PROGRESS_W 204
#define PROGRESS_H 14
#define COLOUR_PROGRESSFRAME 0xFF7F7F7Fu
#define COLOUR_PROGRESSFILL 0xFF181818u

/* [SECTION] Times (ticks, state/state.h) */

#define NONEWS_TICKS (3 * TICKS_PER_SECOND) /* the no-news notice stays 3 s */
#define SECONDPRESS_TICKS TICKS_PER_SECOND  /* a second ticker key within 1 s is handed on too */

#define COLOUR_FEEDNAME 0xFFE89211u
#define COLOUR_SHADOW 0xFF0A0A0Au
#define COLOUR_TEXT 0xFFFFFFE0u
#define COLOUR_DARK 0xFF101010u

/* ItemAt - the store record for an index, or an empty record for an index
 * outside the array, so no caller's index can read outside Feed. */
static const NewsItem *ItemAt(int item) {
  static const NewsItem empty = {};
  if (item < 0 || item >= MAXFEEDS) return &empty;
  return &Feed[item];
}

/* TopWidth - a text's width in the top line's 13-pixel font. */
static int32_t TopWidth(const char *text) {
  return FM_GetStringWidth(text, &Franklin_Gothic_Medium_13_FontData);
}

/* FitText - text into out (256 bytes), cut as the font manager cuts with
 * an ellipsis when it is wider than `room`: whole characters off its end
 * until the rest and "..." fit. Returns the width of out. */
static int32_t FitText(const char *text, int32_t room, char (&out)[256]) {
  TAP_SPrint(out, "%s", text);
  int32_t width = TopWidth(out);
  if (width <= room) return width;
  int32_t dots = TopWidth("...");
  size_t n = strlen(out);
  while (n > 0 && TopWidth(out) + dots > room) out[--n] = 0;
  if (n + 3 < 256) memcpy(out + n, "...", 4);
  return TopWidth(out);
}

/* DrawTopLine - a top-line text with its shadow one pixel to the right and
 * below it, centred on the 720-pixel bar. A text that does not fit there
 * between the feed icon and the right edge (x 620) is cut to what fits
 * between them and centred in that room, so that it never runs under the
 * icon; the shadow stays inside the same room. */
static void DrawTopLine(const char *text, uint32_t colour) {
  const int32_t left = ICON_X + (int32_t)_feedGd.width;
  char shown[256];
  int32_t width = FitText(text, TEXT_RIGHT - 1 - left, shown);
  int32_t x = (TICKER_W - width) / 2;
  if (x < left || x + width > TEXT_RIGHT) x = left + (TEXT_RIGHT - 1 - left - width) / 2;
  FM_PutString(tickerregion, (uint32_t)x + 1, SHADOW_Y, TEXT_RIGHT, shown, COLOUR_SHADOW, 0,
               &Franklin_Gothic_Medium_13_FontData, 1, 0);
  FM_PutString(tickerregion, (uint32_t)x, TOPLINE_Y, TEXT_RIGHT, shown, colour, 0,
               &Franklin_Gothic_Medium_13_FontData, 1, 0);
}

/* DrawSecondLine - the title centred on its dark box and the counter
 * right-aligned beside it. */
static void DrawSecondLine(const char *title, const char *counter) {
  FM_PutString(tickerregion, TITLE_X, SECONDLINE_Y, TEXT_RIGHT, title, COLOUR_TEXT, COLOUR_DARK,
               &Franklin_Gothic_Medium_13_FontData, 1, 1);
  FM_PutString(tickerregion, COUNTER_X, SECONDLINE_Y, COUNTER_RIGHT, counter, COLOUR_TEXT,
               COLOUR_DARK, &Franklin_Gothic_Medium_13_FontData, 1, 2);
}

/* RollIn - draws the second line nine times, each time under two dark bands
 * that leave one more row open on each side of the middle, so the line
 * opens from its centre outward. */
static void RollIn(const char *title, const char *counter) {
  uint32_t last = 0;
  for (int n = ROLLSTEPS; n >= 1; n--) {
    if (n < ROLLSTEPS) {
      /* At least two ticks between steps. The unsigned difference keeps the
       * wait finite when the tick counter wraps. */
      while ((uint32_t)(TAP_GetTick() - last) < 2) {
      }
    }
    DrawSecondLine(title, counter);
    TAP_Osd_FillBox(tickerregion, BAND_X, BAND_TOP, BAND_W, (uint32_t)n, COLOUR_DARK);
    TAP_Osd_FillBox(tickerregion, BAND_X, (uint32_t)(BAND_BOTTOM - n), BAND_W, (uint32_t)n,
                    COLOUR_DARK);
    TAP_Osd_Sync();
    last = TAP_GetTick();
  }
}

/* DrawIcon - the feed icon, in colour while action mode is on. */
static void DrawIcon(int colour) {
  TAP_Osd_PutGd(tickerregion, ICON_X, ICON_Y, colour ? &_feedGd : &_feed_bwGd, 0);
}

/* DrawNoNewsNotice - the two lines of the no-news notice, which closes the
 * bar 3 s later (hidetick). */
static void DrawNoNewsNotice(void) {
  FM_PutString(tickerregion, TITLE_X, TOPLINE_Y, TEXT_RIGHT, Text(TEXT_ERROR), COLOUR_TEXT, 0,
               &Franklin_Gothic_Medium_13_FontData, 1, 1);
  FM_PutString(tickerregion, TITLE_X, SECONDLINE_Y, TEXT_RIGHT, Text(TEXT_NONEWS), COLOUR_TEXT,
               COLOUR_DARK, &Franklin_Gothic_Medium_13_FontData, 1, 1);
  hidetick = TickAfter(TAP_GetTick(), NONEWS_TICKS);
}

/* FollowWithInfo - an open info window shows the item the bar is about to
 * show (and moreinfo its paging value). The callers set currenttitle to it
 * first, except at the start of a new pass, where currenttitle still names
 * the old item past the end. */
static void FollowWithInfo(int item) {
  if (fullinfo == 1) moreinfo = ShowInfo(item, 0);
}

/* DrawItem - the feed name, the title and the counter of an item, rolled in
 * unless it is the only one of an update whose store is already empty. An
 * item replaces a no-news notice shown earlier in the pass, and with it
 * the notice's closing time (hidetick). */
static void DrawItem(int item) {
  hidetick = 0;
  const NewsItem *news = ItemAt(item);
  char counter[32];
  TAP_SPrint(counter, "%d/%d", item + 1, availablefeeds);
  DrawTopLine(news->source, COLOUR_FEEDNAME);
  if (tickupdate == 1 && availablefeeds <= 0) {
    DrawSecondLine(news->title, counter);
  } else {
    RollIn(news->title, counter);
  }
}

/* StepTo - the bar moves to an item: drawn (unless over the no-news
 * notice), with an open info window following it; the item stays
 * scrollspeed + 1 seconds. */
static void StepTo(int item, int draw) {
  if (draw) {
    FollowWithInfo(item);
    DrawItem(item);
  }
  currenttitle = item;
  showtick = TickAfter(TAP_GetTick(), TICKS_PER_SECOND * (uint32_t)(scrollspeed + 1));
}

/* ShowBar - what is drawn reaches the screen; the bar is up, no update
 * search is due while it is, and a second ticker key within a second of
 * this is handed on too. */
static void ShowBar(void) {
  TAP_Osd_Sync();
  titleinfo = 1;
  updatetick = 0;
  sendtick = TickAfter(TAP_GetTick(), SECONDPRESS_TICKS);
}

/* ShowTicker - draws the bar for an item index, TICKER_WAIT or
 * TICKER_NONEWS: TICKER_SHOWN. For an index past the end of the store only
 * the bar's background and icon are drawn, unsynced, and the result is
 * TICKER_PASSEND: the caller ends the pass. */
int ShowTicker(int item) {
  if (titleinfo == 0) {
    tickerregion = TAP_Osd_Create(TICKER_X, TICKER_Y, TICKER_W, TICKER_H, 0, OSD_Flag_Plane);
  }
  TAP_Osd_PutGd(tickerregion, 0, 0, &_ticker_bg_Gd, 0);
  DrawIcon(actionmode == 1);

  if (item == TICKER_WAIT) {
    DrawTopLine(Text(TEXT_WAIT), COLOUR_TEXT);
  } else if (item == TICKER_NONEWS) {
    DrawNoNewsNotice();
  } else if (item >= 0) {
    if (item >= availablefeeds) return TICKER_PASSEND;
    StepTo(item, 1);
  }
  ShowBar();
  return TICKER_SHOWN;
}

/* ShowPassStart - a new pass at item 0 on the bar that ShowTicker began at
 * the end of the last one; over the no-news notice (nonews) no item is
 * drawn, but the pass goes on from item 0 at the next step. */
void ShowPassStart(int nonews) {
  StepTo(0, !nonews);
  ShowBar();
}

/* ShowTickerIcon - redraws the feed icon alone, in colour while action mode
 * is on, black and white once it has ended. */
void ShowTickerIcon(int colour) {
  DrawIcon(colour);
  TAP_Osd_Sync();
}

/* ShowProgress - the search's progress bar in the ticker's second line,
 * `length` pixels of its 200, in steps of the 2-pixel image. */
void ShowProgress(int32_t length) {
  TAP_Osd_Draw3dBoxFill(tickerregion, PROGRESS_X, PROGRESS_Y, PROGRESS_W, PROGRESS_H,
                        COLOUR_PROGRESSFRAME, COLOUR_PROGRESSFRAME, COLOUR_PROGRESSFILL);
  for (int32_t k = 0; k < length; k += 2) {
    TAP_Osd_PutGd(tickerregion, PROGRESS_X + 2 + k, PROGRESS_Y + 2, &_progressGd, 0);
  }
  TAP_Osd_Sync();
}

/* EmptyStore - the store is emptied with the bar: a closed ticker shows no
 * old items again, the next ticker key searches anew. */
static void EmptyStore(void) {
  tickupdate = 0;
  availablefeeds = 0;
}

/* HideTicker - closes the bar (and an info window open over it), empties
 * the news store, clears the bar's times (hidetick, showtick), lets action
 * mode end at the next idle event and arms the next update search unless
 * doupdate is 0. */
void HideTicker(void) {
  /* The window belongs to the bar's item: it never stays alone. */
  if (fullinfo == 1) HideInfo();
  titleinfo = 0;
  hidetick = 0;
  showtick = 0;
  EmptyStore();
  TAP_Osd_Delete(tickerregion);
  TAP_Osd_Sync();
  actiontick = TickAfter(TAP_GetTick(), 0);
  if (doupdate != 0) {
    updatetick = TickAfter(TAP_GetTick(), TICKS_PER_MINUTE * (uint32_t)updatedurationtime);
  }
}
