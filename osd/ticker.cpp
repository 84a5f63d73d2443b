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

#define ICON_X 22 /* the feed icon's place on the bar */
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

/* TopWidth - a text's width in the top line's 13-pixel font. */
static int32_t TopWidth(const char *text) {
  return FM_GetStringWidth(text, &Franklin_Gothic_Medium_13_FontData);
}

/* FitText - text into out (256 bytes), cut as the font manager cuts with
 * an ellipsis when it is wider than `room`: whole characters off its end
 * until the rest and "..." fit. */
static void FitText(const char *text, int32_t room, char (&out)[256]) {
  TAP_SPrint(out, "%s", text);
  if (TopWidth(out) <= room) return;
  int32_t dots = TopWidth("...");
  size_t n = strlen(out);
  while (n > 0 && TopWidth(out) + dots > room) out[--n] = 0;
  if (n + 3 < 256) memcpy(out + n, "...", 4);
}

/* DrawTopLine - a top-line text with its shadow one pixel to the right and
 * below it, centred on the 720-pixel bar. A text that does not fit there
 * between the feed icon and the right edge (x 620) is cut to what fits
 * between them and centred in that room, so that it never runs under the
 * icon; the shadow stays inside the same room. */
static void DrawTopLine(const char *text, uint32_t colour) {
  const int32_t left = ICON_X + (int32_t)_feedGd.width;
  char shown[256];
  FitText(text, TEXT_RIGHT - 1 - left, shown);
  int32_t width = TopWidth(shown);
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

/* ShowTicker - draws the bar for an item index (past the end: end of the
 * list), -1 (wait notice) or -2 (no-news notice); 0 when it closed the bar
 * at the end of a one-time pass, else 1. */
int ShowTicker(int item) {
  if (item == 0) CopyNewsSignatures();

  if (titleinfo == 0) {
    tickerregion = TAP_Osd_Create(TICKER_X, TICKER_Y, TICKER_W, TICKER_H, 0, OSD_Flag_Plane);
  }
  TAP_Osd_PutGd(tickerregion, 0, 0, &_ticker_bg_Gd, 0);
  TAP_Osd_PutGd(tickerregion, ICON_X, ICON_Y, actionmode == 1 ? &_feedGd : &_feed_bwGd, 0);

  if (item == -1) {
    DrawTopLine(translations[9][Column()], COLOUR_TEXT);
  } else if (item == -2) {
    FM_PutString(tickerregion, TITLE_X, TOPLINE_Y, TEXT_RIGHT, translations[12][Column()],
                 COLOUR_TEXT, 0, &Franklin_Gothic_Medium_13_FontData, 1, 1);
    FM_PutString(tickerregion, TITLE_X, SECONDLINE_Y, TEXT_RIGHT, translations[13][Column()],
                 COLOUR_TEXT, COLOUR_DARK, &Franklin_Gothic_Medium_13_FontData, 1, 1);
    hidetick = TickAfter(TAP_GetTick(), 300);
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
      /* An item replaces a no-news notice shown earlier in the pass, and
       * with it the notice's closing time. */
      hidetick = 0;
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
    showtick = TickAfter(TAP_GetTick(), 100u * (uint32_t)(scrollspeed + 1));
  }

  TAP_Osd_Sync();
  titleinfo = 1;
  updatetick = 0;
  sendtick = TickAfter(TAP_GetTick(), 100);
  return 1;
}

/* HideTicker - closes the bar (and an info window open over it), empties
 * the news store, lets action mode end at the next idle event and arms the
 * next update search. */
void HideTicker(void) {
  /* The window belongs to the bar's item: it never stays alone. */
  if (fullinfo == 1) HideInfo();
  titleinfo = 0;
  tickupdate = 0;
  hidetick = 0;
  showtick = 0;
  availablefeeds = 0;
  TAP_Osd_Delete(tickerregion);
  TAP_Osd_Sync();
  actiontick = TickAfter(TAP_GetTick(), 0);
  if (doupdate != 0) updatetick = TickAfter(TAP_GetTick(), 6000u * (uint32_t)updatedurationtime);
}
