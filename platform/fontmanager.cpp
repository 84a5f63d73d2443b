/*
 * fontmanager.cpp - the toolkit's font manager: FM_PutString draws one line
 * of ISO 8859-1 text with an anti-aliased bitmap font into a region,
 * FM_GetStringWidth measures it.
 *
 * Drawing works on the text's box as a whole: one TAP_Osd_GetBox (only when
 * the glyphs blend over what is already in the region), the glyphs blended
 * into a static pixel buffer, one TAP_Osd_PutBox. The buffer is static so
 * that drawing never allocates; a box taller than the buffer holds is done
 * in bands.
 */
#include "platform/tap.h"

/* Bytes of the text considered for drawing. */
#define FM_MAX_TEXT 256
/* The pixel buffer: a full screen row times eight rows (23 KB). A text
 * box is as tall as its font's cell (21 to 32 rows), so most go in two to
 * four bands; a buffer for the whole box would hold a static 95 KB or more
 * for the few microseconds of each call. */
#define FM_BOX_PIXELS (720 * 8)

static uint32_t fmbox[FM_BOX_PIXELS];

/* GlyphIndex: the glyph of byte b, or -1 when b is not drawn. */
static int32_t GlyphIndex(const FM_Font *font, uint8_t b) {
  int32_t g;
  if (b >= 0x20 && b <= 0x7E)
    g = b - 0x20;
  else if (b >= 0xA0)
    g = b - 0xA0 + 95;
  else
    return -1;
  return g < font->glyphCount ? g : -1;
}

/* GlyphWidth: the advance of byte b, 0 when it is not drawn. */
static uint32_t GlyphWidth(const FM_Font *font, uint8_t b) {
  int32_t g = GlyphIndex(font, b);
  return g < 0 ? 0 : font->glyphs[g].width;
}

/* Blend: coverage c of colour fg over the pixel under it. */
static uint32_t Blend(uint32_t under, uint32_t fg, uint32_t c) {
  uint32_t out, shift;
  if (c == 0) return under;
  if (c >= 255) return fg;
  out = fg & 0xFF000000u;
  for (shift = 0; shift < 24; shift += 8) {
    uint32_t f = (fg >> shift) & 0xFF;
    uint32_t b = (under >> shift) & 0xFF;
    out |= ((c * f + (255 - c) * b) / 256) << shift;
  }
  return out;
}

/* DrawGlyphs: blends the glyphs of `drawn` (count bytes) into the band of
 * the box that starts at box row bandTop and has bandRows rows; the box's
 * left column is boxX, the text starts at column startX, both in region
 * coordinates. */
static void DrawGlyphs(const FM_Font *font, const uint8_t *drawn, uint32_t count, uint32_t boxX,
                       uint32_t boxW, uint32_t startX, uint32_t bandTop, uint32_t bandRows,
                       uint32_t fgColor) {
  uint32_t i, pen = startX - boxX;
  for (i = 0; i < count; i++) {
    int32_t g = GlyphIndex(font, drawn[i]);
    const FM_GlyphInfo *info = &font->glyphs[g];
    const uint8_t *cells = font->bitmap + info->offset;
    uint32_t row, col;
    for (row = 0; row < bandRows; row++) {
      uint32_t cellRow = bandTop + row;
      if (cellRow >= font->height) break; /* the extra row of the background box */
      for (col = 0; col < info->width && pen + col < boxW; col++) {
        uint32_t *px = &fmbox[row * boxW + pen + col];
        *px = Blend(*px, fgColor, cells[cellRow * info->width + col]);
      }
    }
    pen += info->width;
  }
}

/* FM_PutString: draws text between x and maxX with the drawing contract of
 * the toolkit; returns the width drawn. */
int32_t FM_PutString(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX, const char *text,
                     uint32_t fgColor, uint32_t bgColor, const FM_Font *font, uint8_t ellipsis,
                     uint8_t align) {
  uint8_t drawn[FM_MAX_TEXT + 4];
  uint32_t widths[FM_MAX_TEXT];
  uint32_t regionW = 0, regionH = 0, right, room, count = 0, width = 0, total = 0, i;
  uint32_t startX, boxX, boxW, boxH, bandRows, bandTop;
  int32_t opaque = (bgColor >> 24) != 0;

  if (text == 0 || font == 0 || font->glyphs == 0 || font->bitmap == 0) return 0;
  if (!TAP_Osd_GetRegionSize(rgn, &regionW, &regionH) || regionW == 0) return 0;
  right = maxX >= regionW ? regionW - 1 : maxX;
  room = right > x ? right - x : 0;

  /* The drawable characters of the first 256 bytes, and how many of them
   * fit whole into the room. */
  for (i = 0; i < FM_MAX_TEXT && text[i] != 0; i++) {
    uint8_t b = (uint8_t)text[i];
    if (GlyphIndex(font, b) < 0) continue;
    drawn[count] = b;
    widths[count] = GlyphWidth(font, b);
    count++;
  }
  while (width < count && total + widths[width] <= room) total += widths[width++];
  if (width < count && ellipsis) {
    uint32_t dots = 3 * GlyphWidth(font, '.');
    if (dots > room) {
      width = 0;
      total = 0;
    } else {
      while (width > 0 && total + dots > room) total -= widths[--width];
      drawn[width] = drawn[width + 1] = drawn[width + 2] = '.';
      width += 3;
      total += dots;
    }
  }
  count = width; /* from here on: characters drawn, total: their width */

  if (align == 1)
    startX = x + (room - total) / 2;
  else if (align == 2)
    startX = x + room - total;
  else
    startX = x;

  if (opaque) {
    boxX = x;
    boxW = room;
    boxH = (uint32_t)font->height + 1;
  } else {
    boxX = startX;
    boxW = total;
    boxH = font->height;
  }
  if (boxW > 0 && boxW <= FM_BOX_PIXELS) {
    bandRows = FM_BOX_PIXELS / boxW;
    for (bandTop = 0; bandTop < boxH; bandTop += bandRows) {
      uint32_t rows = boxH - bandTop < bandRows ? boxH - bandTop : bandRows;
      if (opaque) {
        for (i = 0; i < boxW * rows; i++) fmbox[i] = bgColor;
      } else {
        TAP_Osd_GetBox(rgn, boxX, y + bandTop, boxW, rows, fmbox);
      }
      DrawGlyphs(font, drawn, count, boxX, boxW, startX, bandTop, rows, fgColor);
      TAP_Osd_PutBox(rgn, boxX, y + bandTop, boxW, rows, fmbox);
    }
  }

  if (count > 0) {
    drawn[count] = 0;
    TAP_Osd_NoteText(rgn, (int32_t)x, (int32_t)y, (int32_t)maxX, (int32_t)startX, (int32_t)total,
                     (int32_t)font->height, (const char *)drawn, fgColor, bgColor, font->name);
  }
  return (int32_t)total;
}

/* FM_GetStringWidth: the sum of the widths of the text's drawable
 * characters. */
int32_t FM_GetStringWidth(const char *text, const FM_Font *font) {
  int32_t total = 0;
  if (text == 0 || font == 0 || font->glyphs == 0) return 0;
  for (; *text != 0; text++) total += (int32_t)GlyphWidth(font, (uint8_t)*text);
  return total;
}
