/*
 * ticker.cpp - the ticker bar: the 720x50 strip at the bottom of the screen
 * that shows one news item at a time (feed name, title, counter) rolled in
 * from the middle, the wait notice during a search and the no-news notice.
 * ShowTicker also handles the end of the list (close, or start over after a
 * new full search); HideTicker closes the bar and empties the news store.
 */
#include <string.h>

#include "app/state.h"
#include "feeds/feeds.h"
#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"

/* [SECTION] Layout and colours */

#define TICKER_X 0
#define TICKER_Y 500
#define TICKER_W 720
#define TICKER_H 50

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

#define COLOUR_FEEDNAME 0xFFE89211u
#define COLOUR_SHADOW 0xFF0A0A0Au
#define COLOUR_TEXT 0xFFFFFFE0u
#define COLOUR_DARK 0xFF101010u

/* Column - the text column: German, or English for every other value. */
static int Column(void) {
  return lang == 2 ? 2 : 0;
}

/* ItemAt - the store record for an index, or an empty record for an index
 * outside the array, so no caller's index can read outside Feed. */
static const NewsItem *ItemAt(int item) {
  static const NewsItem empty = {};
  if (item < 0 || item >= MAXFEEDS) return &empty;
  return &Feed[item];
}

/* CentredX - left edge that centres a text on the 720-pixel bar. A text
 * wider than the bar has no centred position; it starts at the bar's left
 * edge, so its beginning is readable and it is cut with "..." at x 620 like
 * any long name. */
static uint32_t CentredX(const char *text) {
  int32_t x = (TICKER_W - FM_GetStringWidth(text, &Franklin_Gothic_Medium_13_FontData)) / 2;
  return x < 0 ? 0 : (uint32_t)x;
}

/* DrawTopLine - a centred top-line text with its shadow one pixel to the
 * right and below it. */
static void DrawTopLine(const char *text, uint32_t colour) {
  uint32_t x = CentredX(text);
  FM_PutString(tickerregion, x + 1, SHADOW_Y, TEXT_RIGHT, text, COLOUR_SHADOW, 0,
               &Franklin_Gothic_Medium_13_FontData, 1, 0);
  FM_PutString(tickerregion, x, TOPLINE_Y, TEXT_RIGHT, text, colour, 0,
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

/* ShowTicker - draws the bar for an item index (past the end: end of the
 * list), -1 (wait notice) or -2 (no-news notice); 0 when it closed the bar
 * at the end of a one-time pass, else 1. */
int ShowTicker(int item) {
  if (item == 0) CopyNewsSignatures();

  if (titleinfo == 0) {
    tickerregion = TAP_Osd_Create(TICKER_X, TICKER_Y, TICKER_W, TICKER_H, 0, OSD_Flag_Plane);
  }
  TAP_Osd_PutGd(tickerregion, 0, 0, &_ticker_bg_Gd, 0);
  TAP_Osd_PutGd(tickerregion, 22, 7, actionmode == 1 ? &_feedGd : &_feed_bwGd, 0);

  if (item == -1) {
    DrawTopLine(translations[9][Column()], COLOUR_TEXT);
  } else if (item == -2) {
    FM_PutString(tickerregion, TITLE_X, TOPLINE_Y, TEXT_RIGHT, translations[12][Column()],
                 COLOUR_TEXT, 0, &Franklin_Gothic_Medium_13_FontData, 1, 1);
    FM_PutString(tickerregion, TITLE_X, SECONDLINE_Y, TEXT_RIGHT, translations[13][Column()],
                 COLOUR_TEXT, COLOUR_DARK, &Franklin_Gothic_Medium_13_FontData, 1, 1);
    hidetick = TAP_GetTick() + 300;
  } else if (item >= 0) {
    int drawItem = 1;
    if (item >= availablefeeds) {
      if (scrollmode != 1) {
        HideTicker();
        return 0;
      }
      item = 0;
      if (tickupdate == 0) {
        ReceiveRSS(0);
        if (availablefeeds <= 0) {
          /* The no-news notice stays on the bar; the pass goes on from
           * item 0 at the next step, which searches again. */
          ShowTicker(-2);
          drawItem = 0;
        }
      }
    }

    if (drawItem) {
      /* The window follows the item the bar is about to show. The callers
       * set currenttitle to it first, except at the end of an endless pass,
       * where currenttitle still names the old item past the end. */
      if (fullinfo == 1) moreinfo = ShowInfo(item, 0);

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

    currenttitle = item;
    showtick = TAP_GetTick() + 100u * (uint32_t)(scrollspeed + 1);
  }

  TAP_Osd_Sync();
  titleinfo = 1;
  updatetick = 0;
  sendtick = TAP_GetTick() + 100;
  return 1;
}

/* HideTicker - closes the bar, empties the news store, lets action mode end
 * at the next idle event and arms the next update search. */
void HideTicker(void) {
  titleinfo = 0;
  tickupdate = 0;
  hidetick = 0;
  showtick = 0;
  availablefeeds = 0;
  TAP_Osd_Delete(tickerregion);
  TAP_Osd_Sync();
  actiontick = TAP_GetTick();
  if (doupdate != 0) updatetick = TAP_GetTick() + 6000u * (uint32_t)updatedurationtime;
}
