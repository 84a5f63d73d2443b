// toolkit_fonts_test.cpp - the three fonts of the screens: their metrics,
// the layout of their glyph tables, where the ink of accents and
// descenders lies in the cell, and a sheet of every glyph drawn on the
// emulated screen (written as font-sheet.png into the build folder, for a
// person to look at).
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "receiver/receiver.h"

namespace {

struct FontRow {
  const FM_Font *font;
  const uint8_t *bitmap;
  const char *name;
  int height, minWidth, maxWidth;
};

const FontRow kFonts[] = {
    {&Franklin_Gothic_Medium_13_FontData, Franklin_Gothic_Medium_13_Bitmap, "13", 21, 2, 15},
    {&Franklin_Gothic_Medium_14_FontData, Franklin_Gothic_Medium_14_Bitmap, "14", 24, 2, 17},
    {&Franklin_Gothic_Medium_19_FontData, Franklin_Gothic_Medium_19_Bitmap, "19", 32, 3, 22},
};

int GlyphOf(unsigned char b) {
  return b < 0x7F ? b - 0x20 : b - 0xA0 + 95;
}

// First and last cell row with any coverage; -1 when the glyph is empty.
struct Ink {
  int top = -1, bottom = -1;
};

Ink InkOf(const FM_Font *font, unsigned char b) {
  const FM_GlyphInfo &g = font->glyphs[GlyphOf(b)];
  Ink ink;
  for (int row = 0; row < font->height; row++)
    for (int col = 0; col < g.width; col++)
      if (font->bitmap[g.offset + row * g.width + col] != 0) {
        if (ink.top < 0) ink.top = row;
        ink.bottom = row;
      }
  return ink;
}

TEST(ToolkitFonts, MetricsAndGlyphTables) {
  for (const FontRow &f : kFonts) {
    SCOPED_TRACE(f.name);
    EXPECT_STREQ(f.font->name, f.name);
    EXPECT_EQ(f.font->height, f.height);
    ASSERT_EQ(f.font->glyphCount, FM_GLYPH_COUNT);
    EXPECT_EQ(f.font->bitmap, f.bitmap);
    uint32_t offset = 0;
    for (int g = 0; g < FM_GLYPH_COUNT; g++) {
      const FM_GlyphInfo &info = f.font->glyphs[g];
      EXPECT_GE(info.width, f.minWidth) << "glyph " << g;
      EXPECT_LE(info.width, f.maxWidth) << "glyph " << g;
      // Cells follow each other without gaps or overlaps.
      EXPECT_EQ(info.offset, offset) << "glyph " << g;
      offset += info.width * f.height;
    }
  }
  // The info window's word wrap counts on a 5-pixel blank.
  EXPECT_EQ(FM_GetStringWidth(" ", &Franklin_Gothic_Medium_14_FontData), 5);
}

TEST(ToolkitFonts, EveryGlyphButTheBlanksHasInk) {
  for (const FontRow &f : kFonts) {
    SCOPED_TRACE(f.name);
    for (int b = 0x20; b <= 0xFF; b++) {
      if (b > 0x7E && b < 0xA0) continue;
      bool blank = b == 0x20 || b == 0xA0;
      EXPECT_EQ(InkOf(f.font, (unsigned char)b).top < 0, blank) << "byte " << b;
    }
  }
}

TEST(ToolkitFonts, OneBaselineWithRoomForAccentsAndDescenders) {
  for (const FontRow &f : kFonts) {
    SCOPED_TRACE(f.name);
    const FM_Font *font = f.font;
    int baseline = InkOf(font, 'H').bottom;
    for (unsigned char b : std::string("ABEIMXZxz"))
      EXPECT_EQ(InkOf(font, b).bottom, baseline) << b;
    // Descenders reach clearly below the baseline, inside the cell.
    for (unsigned char b : std::string("gjpqy\xE7\xFD")) {
      Ink ink = InkOf(font, b);
      EXPECT_GE(ink.bottom, baseline + 2) << (int)b;
      EXPECT_LT(ink.bottom, font->height);
    }
    // Accents stand clearly above their letter, whole.
    struct {
      unsigned char base;
      const char *accented;
    } families[] = {{'A', "\xC0\xC1\xC2\xC3\xC4\xC5"}, {'E', "\xC8\xC9\xCA\xCB"},
                    {'O', "\xD2\xD3\xD4\xD5\xD6"},     {'U', "\xD9\xDA\xDB\xDC"},
                    {'a', "\xE0\xE1\xE2\xE3\xE4\xE5"}, {'o', "\xF2\xF3\xF4\xF5\xF6"},
                    {'u', "\xF9\xFA\xFB\xFC"}};
    for (const auto &family : families) {
      int letterTop = InkOf(font, family.base).top;
      for (const char *p = family.accented; *p; p++) {
        Ink ink = InkOf(font, (unsigned char)*p);
        EXPECT_LE(ink.top, letterTop - 2) << (int)(unsigned char)*p;
        EXPECT_GE(ink.top, 0);
        EXPECT_EQ(ink.bottom, InkOf(font, family.base).bottom) << (int)(unsigned char)*p;
      }
    }
  }
}

// Every glyph and some sample lines of each font on a dark panel; no line
// may be cut (each is drawn as wide as it measures).
class ToolkitFontSheet : public novti_test::BootedReceiverTest {};

TEST_F(ToolkitFontSheet, SheetOfAllThreeFonts) {
  uint16_t rgn = TAP_Osd_Create(0, 0, rx::kScreenWidth, rx::kScreenHeight, 0, OSD_Flag_Plane);
  ASSERT_NE(rgn, OSD_NoRegion);
  TAP_Osd_FillBox(rgn, 0, 0, rx::kScreenWidth, rx::kScreenHeight, 0xFF161A22);

  std::string all;
  for (int b = 0x21; b <= 0xFF; b++)
    if (b <= 0x7E || b > 0xA0) all += (char)b;
  const char *samples[] = {
      "Lese RSS-Feeds - bitte warten! \xC4\xD6\xDC\xE4\xF6\xFC\xDF f\xFCr",
      "NOVTI Einstellungen 12/45 \xC0\xC9\xCE\xD5\xDA \xE7\xE0\xE9\xF1 gjpqy WMW",
  };
  int y = 8;
  for (const FontRow &f : kFonts) {
    size_t perLine = f.height > 30 ? 38 : 63;
    for (size_t at = 0; at < all.size(); at += perLine) {
      std::string line = all.substr(at, perLine);
      EXPECT_EQ(FM_PutString(rgn, 12, y, 708, line.c_str(), 0xFFFFFFE0, 0, f.font, 0, 0),
                FM_GetStringWidth(line.c_str(), f.font));
      y += f.height + 1;
    }
    for (const char *s : samples) {
      EXPECT_EQ(FM_PutString(rgn, 12, y, 708, s, 0xFFE89211, 0xFF101010, f.font, 0, 0),
                FM_GetStringWidth(s, f.font));
      y += f.height + 2;
    }
    y += 6;
  }
  EXPECT_LE(y, rx::kScreenHeight);
  TAP_Osd_Sync();
  EXPECT_EQ(rx::Texts().size(), (3u + 2u) + (3u + 2u) + (5u + 2u));  // lines of glyphs + samples
  EXPECT_TRUE(rx::WritePng(std::string(NOVTI_BINARY_DIR) + "/font-sheet.png"));
}

}  // namespace
