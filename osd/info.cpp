/*
 * info.cpp - the info window: the full text of one news item, word-wrapped
 * into `lines` by texttolines and shown twelve lines a page under the
 * item's title, with a page indicator in the lower right corner. A title
 * too wide for one line takes up to three, and each extra line costs the
 * page one text line.
 */
#include <string.h>

#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "state/state.h"

/* [SECTION] Layout and limits */

#define INFO_X 90
#define INFO_Y 70
#define INFO_W 540
#define INFO_H 360

#define TEXT_X 25
#define TEXT_RIGHT 515
#define TITLE_Y 24
#define LINES_Y 56
#define LINE_STEP 22
#define INDICATOR_Y 332

/* The title's room is that of the text lines; a title wider than one line
 * wraps onto at most TITLELINES lines, LINE_STEP apart like the text. */
#define TITLE_ROOM (TEXT_RIGHT - TEXT_X)
#define TITLELINES 3
#define TITLESIZE 256

/* The background image's accent rule under the title: two rows between the
 * text margins. The rows below it are plain background. */
#define RULE_Y 50
#define RULE_ROWS 2
#define RULE_W TITLE_ROOM

#define WRAPWIDTH 485 /* a word fits when the line plus the word is at most this wide */
#define LINECHARS (LINESIZE - 1)
#define WORKSIZE 65536
#define MAXFIRSTLINE 1000000 /* keeps firstLine + INFO_LASTPAGE far from overflowing */

#define COLOUR_TITLE 0xFFE89211u
#define COLOUR_TEXT 0xFFFFFFE0u
#define COLOUR_SHADOW 0xFF181818u

/* Width - a text's width in the window's 14-pixel font. */
static int32_t Width(const char *text) {
  return FM_GetStringWidth(text, &Franklin_Gothic_Medium_14_FontData);
}

/* WidthOf - the width of the first `length` bytes of text. */
static int32_t WidthOf(const char *text, size_t length) {
  char part[TITLESIZE];
  if (length >= sizeof(part)) length = sizeof(part) - 1;
  memcpy(part, text, length);
  part[length] = 0;
  return Width(part);
}

/* SetLine - line `index` of `lines` becomes `text`, bounded to its bytes. */
static void SetLine(int index, const char *text) {
  TAP_SPrint(lines[index], "%s", text);
}

/* texttolines - wraps the text in buffer (cut apart in place) into `lines`
 * and returns the index of the last line in use. */
int texttolines(char *buffer) {
  int L = 0;
  int32_t W = 0;
  lines[0][0] = 0;

  char *p = buffer;
  for (;;) {
    while (*p == ' ') p++;
    if (*p == 0) break;
    char *word = p;
    while (*p != 0 && *p != ' ') p++;
    size_t length = (size_t)(p - word);
    if (*p == ' ') *p++ = 0;
    int endsLine = word[length - 1] == '\n';

    /* A line holds at most 99 characters. A longer word is cut there: it is
     * far wider than the 490 pixels of the window in any normal text and
     * would be cut at the right edge when drawn anyway, so continuing it on
     * the next line would only show the middle of a link or of garbage. */
    if (length > LINECHARS) {
      word[LINECHARS] = 0;
      length = LINECHARS;
    }
    int32_t wordWidth = Width(word);

    /* A line of very narrow characters could pass 99 characters within the
     * 485 pixels; such a word then begins the next line instead of being
     * lost at the end of a full one. */
    int widthFits = W + wordWidth <= WRAPWIDTH;
    if (widthFits && W == 0) {
      SetLine(L, word);
      W = Width(lines[L]);
    } else if (widthFits && strlen(lines[L]) + 1 + length <= LINECHARS) {
      char joined[LINESIZE];
      TAP_SPrint(joined, "%s %s", lines[L], word);
      SetLine(L, joined);
      W = Width(lines[L]);
    } else {
      if (L == MAXLINES - 1) break;
      L++;
      SetLine(L, word);
      W = wordWidth;
    }

    if (endsLine) {
      if (L == MAXLINES - 1) break;
      L++;
      lines[L][0] = 0;
      W = 0;
    }
  }

  for (int i = L + 1; i < MAXLINES; i++) lines[i][0] = 0;
  return L;
}

/* [SECTION] Title */

/* TitleLineLength - how many bytes of `text` (no leading blank) go on one
 * title line: whole words as long as they fit, else as many characters of
 * a word wider than the line as fit, at least one. */
static size_t TitleLineLength(const char *text) {
  size_t fits = 0;
  size_t end = 0;
  while (text[end] != 0) {
    while (text[end] != 0 && text[end] != ' ') end++;
    if (WidthOf(text, end) > TITLE_ROOM) break;
    fits = end;
    while (text[end] == ' ') end++;
  }
  if (fits > 0) return fits;

  size_t length = 1;
  while (text[length] != 0 && text[length] != ' ' && WidthOf(text, length + 1) <= TITLE_ROOM) {
    length++;
  }
  return length;
}

/* WrapTitle - the lines of a title, 1 to TITLELINES, into `wrapped`. A
 * title that fits stays one line as it is; the last line of a longer one
 * holds all the rest, which the drawing cuts with "...". A title of blanks
 * alone is one empty line. */
static int WrapTitle(const char *title, char wrapped[TITLELINES][TITLESIZE]) {
  /* The measuring reads no further than the record's 256 bytes. */
  char own[TITLESIZE];
  size_t size = strnlen(title, sizeof(own) - 1);
  memcpy(own, title, size);
  own[size] = 0;
  if (Width(own) <= TITLE_ROOM) {
    memcpy(wrapped[0], own, size + 1);
    return 1;
  }
  int count = 0;
  const char *p = own;
  while (count < TITLELINES) {
    while (*p == ' ') p++;
    if (*p == 0) break;
    size_t length = count == TITLELINES - 1 ? strlen(p) : TitleLineLength(p);
    if (length >= TITLESIZE) length = TITLESIZE - 1;
    memcpy(wrapped[count], p, length);
    wrapped[count][length] = 0;
    p += length;
    count++;
  }
  if (count == 0) {
    wrapped[0][0] = 0;
    count = 1;
  }
  return count;
}

/* ItemAt - the record of an item; an index outside the store gives an
 * empty record rather than a stale or foreign one. */
static const NewsItem *ItemAt(int item) {
  static const NewsItem empty = {};
  if (item >= 0 && item < availablefeeds && item < MAXFEEDS) return &Feed[item];
  return &empty;
}

/* PageLinesFor - the text lines of a page under a title of `titleLines`. */
static int PageLinesFor(int titleLines) {
  return INFO_PAGELINES - (titleLines - 1);
}

/* InfoPageLines - the text lines a page of an item's window holds. */
int InfoPageLines(int item) {
  char wrapped[TITLELINES][TITLESIZE];
  return PageLinesFor(WrapTitle(ItemAt(item)->title, wrapped));
}

/* MoveRule - moves the background's accent rule from under the first
 * title line to under the last, `extra` lines lower; its old rows get the
 * plain background of the rows below them. */
static void MoveRule(int extra) {
  static uint32_t rule[RULE_W * RULE_ROWS];
  static uint32_t plain[RULE_W * RULE_ROWS];
  TAP_Osd_GetBox(inforegion, TEXT_X, RULE_Y, RULE_W, RULE_ROWS, rule);
  TAP_Osd_GetBox(inforegion, TEXT_X, RULE_Y + RULE_ROWS, RULE_W, RULE_ROWS, plain);
  TAP_Osd_PutBox(inforegion, TEXT_X, RULE_Y, RULE_W, RULE_ROWS, plain);
  TAP_Osd_PutBox(inforegion, TEXT_X, (uint32_t)(RULE_Y + LINE_STEP * extra), RULE_W, RULE_ROWS,
                 rule);
}

/* DrawTitle - the item's title on its lines, the rule under the last;
 * returns the number of lines. */
static int DrawTitle(const char *title) {
  char wrapped[TITLELINES][TITLESIZE];
  int count = WrapTitle(title, wrapped);
  if (count > 1) MoveRule(count - 1);
  for (int i = 0; i < count; i++) {
    FM_PutString(inforegion, TEXT_X, (uint32_t)(TITLE_Y + LINE_STEP * i), TEXT_RIGHT, wrapped[i],
                 COLOUR_TITLE, 0, &Franklin_Gothic_Medium_14_FontData, 1, 0);
  }
  return count;
}

/* [SECTION] Window */

/* ShowInfo - draws the page of an item's text that starts at firstLine and
 * returns the paging value: 0 one page, firstLine + the page's lines
 * (InfoPageLines) another page follows, firstLine + INFO_LASTPAGE this page
 * is the last. The item's text is wrapped into `lines` on the way. */
int ShowInfo(int item, int firstLine) {
  if (fullinfo == 0) inforegion = TAP_Osd_Create(INFO_X, INFO_Y, INFO_W, INFO_H, 0, OSD_Flag_Plane);
  TAP_Osd_PutGd(inforegion, 0, 0, &_info_bg_Gd, 0);

  const NewsItem *news = ItemAt(item);
  int titleLines = DrawTitle(news->title);
  int pageLines = PageLinesFor(titleLines);
  uint32_t linesY = (uint32_t)(LINES_Y + LINE_STEP * (titleLines - 1));

  int L;
  char *copy = (char *)TAP_MemAlloc(WORKSIZE);
  if (copy != 0) {
    size_t length = strnlen(news->text, sizeof(news->text) - 1);
    memcpy(copy, news->text, length);
    copy[length] = 0;
    L = texttolines(copy);
    TAP_MemFree(copy);
  } else {
    /* Without working memory the window shows the title alone. */
    char nothing[1] = {0};
    L = texttolines(nothing);
  }

  if (firstLine < 0) firstLine = 0;
  if (firstLine > MAXFIRSTLINE) firstLine = MAXFIRSTLINE;
  for (int i = 0; i < pageLines && firstLine + i <= L; i++) {
    FM_PutString(inforegion, TEXT_X, linesY + (uint32_t)(LINE_STEP * i), TEXT_RIGHT,
                 lines[firstLine + i], COLOUR_TEXT, 0, &Franklin_Gothic_Medium_14_FontData, 0, 0);
  }

  char indicator[32];
  TAP_SPrint(indicator, "%d/%d", firstLine / pageLines + 1, L / pageLines + 1);
  FM_PutString(inforegion, TEXT_X + 1, INDICATOR_Y + 1, TEXT_RIGHT, indicator, COLOUR_SHADOW, 0,
               &Franklin_Gothic_Medium_13_FontData, 0, 2);
  FM_PutString(inforegion, TEXT_X, INDICATOR_Y, TEXT_RIGHT, indicator, COLOUR_TEXT, 0,
               &Franklin_Gothic_Medium_13_FontData, 0, 2);

  TAP_Osd_Sync();
  fullinfo = 1;

  if (L < pageLines) return 0;
  if (L < firstLine + pageLines) return firstLine + INFO_LASTPAGE;
  return firstLine + pageLines;
}

/* HideInfo - closes the window. */
void HideInfo(void) {
  fullinfo = 0;
  TAP_Osd_Delete(inforegion);
  TAP_Osd_Sync();
}
