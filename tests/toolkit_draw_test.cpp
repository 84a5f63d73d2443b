// toolkit_draw_test.cpp - FM_PutString and FM_GetStringWidth: which bytes
// are drawn, clipping and ellipsis, alignment, the region's right edge, the
// background box and the blending of glyph edges, checked on the pixels of
// the emulated screen and in its text journal.
//
// The tests draw with a tiny hand-made font whose widths and coverage bytes
// are known: every glyph is 3 rows high; row 0 has full coverage in the
// glyph's first column only (it marks where each glyph starts), row 1 is
// full across the glyph (it shows the extent of the text), row 2 is empty.
// Glyph 'c' instead carries the coverage values 0, 1, 128, 254, 255 in
// row 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/tap.h"
#include "receiver/receiver.h"

namespace {

constexpr uint32_t kUnder = 0xFF204060;  // the region's colour before drawing
constexpr uint32_t kFg = 0xC0F0C080;     // foreground, alpha below 0xFF on purpose
constexpr int kRegionW = 100, kRegionH = 10;

// The test font: widths by byte (default 5), the bitmap built from them.
struct TinyFont {
  std::vector<FM_GlyphInfo> glyphs;
  std::vector<uint8_t> bitmap;
  FM_Font font{};

  static int WidthOf(int b) {
    switch (b) {
      case ' ':
        return 3;
      case '.':
        return 2;
      case 'W':
        return 7;
      case 'c':
        return 5;
      case 0x7E:
        return 8;
      case 0xA0:
        return 4;
      case 0xFF:
        return 6;
      default:
        return 5;
    }
  }

  TinyFont() {
    for (int g = 0; g < FM_GLYPH_COUNT; g++) {
      int b = g < 95 ? 0x20 + g : 0xA0 + g - 95;
      int w = WidthOf(b);
      glyphs.push_back({(uint16_t)w, (uint32_t)bitmap.size()});
      for (int col = 0; col < w; col++) {
        static const uint8_t blend[5] = {0, 1, 128, 254, 255};
        bitmap.push_back(b == 'c' ? blend[col] : col == 0 ? 255 : 0);
      }
      for (int col = 0; col < w; col++) bitmap.push_back(b == 'c' ? 0 : 255);
      for (int col = 0; col < w; col++) bitmap.push_back(0);
    }
    font = {"t", 3, FM_GLYPH_COUNT, glyphs.data(), bitmap.data()};
  }
};

class ToolkitDraw : public novti_test::BootedReceiverTest {
 protected:
  // A fresh region filled with kUnder.
  uint16_t NewRegion(uint32_t w = kRegionW, uint32_t h = kRegionH) {
    uint16_t rgn = TAP_Osd_Create(0, 0, w, h, 0, OSD_Flag_Plane);
    EXPECT_NE(rgn, OSD_NoRegion);
    TAP_Osd_FillBox(rgn, 0, 0, w, h, kUnder);
    return rgn;
  }

  std::vector<uint32_t> Pixels(uint16_t rgn, uint32_t w = kRegionW, uint32_t h = kRegionH) {
    std::vector<uint32_t> px(w * h);
    TAP_Osd_GetBox(rgn, 0, 0, w, h, px.data());
    return px;
  }

  TinyFont tiny;
};

struct DrawCase {
  const char *name;
  std::string text;
  uint32_t x, maxX;
  uint8_t ellipsis, align;
  int left, width;    // expected first column and width drawn
  std::string shown;  // expected text as drawn (journal), "" when nothing is drawn
};

std::string Repeat(char c, int n) {
  return std::string(n, c);
}

const DrawCase kDrawCases[] = {
    {"left", "AB", 10, 50, 0, 0, 10, 10, "AB"},
    {"centre rounds down", "AB", 10, 51, 0, 1, 25, 10, "AB"},  // 10 + 31 / 2
    {"centre even", "AB", 10, 50, 0, 1, 25, 10, "AB"},
    {"right ends at maxX", "AB", 10, 50, 0, 2, 40, 10, "AB"},
    {"unknown align is left", "AB", 10, 50, 0, 7, 10, 10, "AB"},
    {"exact fit is not cut", "ABCD", 0, 20, 1, 0, 0, 20, "ABCD"},
    {"cut whole characters", "ABCDEFGH", 0, 22, 0, 0, 0, 20, "ABCD"},
    {"cut one pixel short", "ABCD", 0, 19, 0, 0, 0, 15, "ABC"},
    {"ellipsis takes more off", "ABCDEFGH", 0, 22, 1, 0, 0, 21, "ABC..."},
    {"ellipsis right aligned", "ABCDEFGH", 0, 22, 1, 2, 1, 21, "ABC..."},
    {"ellipsis alone", "ABCDEFGH", 0, 7, 1, 0, 0, 6, "..."},
    {"not even the dots fit", "ABCDEFGH", 0, 5, 1, 0, 0, 0, ""},
    {"no room at all", "AB", 30, 30, 0, 0, 30, 0, ""},
    {"maxX past the region is its last column", Repeat('A', 26), 0, 500, 0, 0, 0, 95,
     Repeat('A', 19)},
    {"right align at the last column", "AB", 0, 1000, 0, 2, 89, 10, "AB"},
    {"centre up to the last column", "AB", 0, 100, 0, 1, 44, 10, "AB"},
    {"skipped bytes have no width", "A\nB\x7F\x01 C\x80\x9F", 0, 90, 0, 0, 0, 18, "AB C"},
    {"edges of both ranges drawn", "\x7E\xA0\xFF", 0, 90, 0, 0, 0, 18, "\x7E\xA0\xFF"},
    // 254 skipped bytes, then "AB" as bytes 255 and 256, then 44 more
    // characters that must not be drawn.
    {"only the first 256 bytes", Repeat('\x01', 254) + "AB" + Repeat('C', 44), 0, 90, 0, 0, 0, 10,
     "AB"},
};

TEST_F(ToolkitDraw, DrawingContractTable) {
  for (const DrawCase &c : kDrawCases) {
    SCOPED_TRACE(c.name);
    uint16_t rgn = NewRegion();
    int32_t drawn =
        FM_PutString(rgn, c.x, 2, c.maxX, c.text.c_str(), kFg, 0, &tiny.font, c.ellipsis, c.align);
    EXPECT_EQ(drawn, c.width);

    // Row 1 of the cell (y 3) is foreground exactly where the text is.
    std::vector<uint32_t> px = Pixels(rgn);
    for (int col = 0; col < kRegionW; col++) {
      bool inside = col >= c.left && col < c.left + c.width;
      ASSERT_EQ(px[3 * kRegionW + col], inside ? kFg : kUnder) << "column " << col;
    }
    // Row 0 marks the first column of each glyph drawn.
    int pen = c.left;
    for (unsigned char b : c.shown) {
      EXPECT_EQ(px[2 * kRegionW + pen], kFg) << "glyph start at " << pen;
      EXPECT_EQ(px[2 * kRegionW + pen + 1], kUnder);  // every glyph is 2 px or wider
      pen += TinyFont::WidthOf(b);
    }
    // Nothing is drawn above or below the cell.
    for (int col = 0; col < kRegionW; col++) {
      ASSERT_EQ(px[1 * kRegionW + col], kUnder);
      ASSERT_EQ(px[5 * kRegionW + col], kUnder);
    }

    TAP_Osd_Sync();
    std::vector<rx::TextItem> texts = rx::Texts();
    if (c.shown.empty()) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      const rx::TextItem &t = texts[0];
      EXPECT_EQ(t.region, rgn);
      EXPECT_EQ(t.x, (int)c.x);
      EXPECT_EQ(t.y, 2);
      EXPECT_EQ(t.right, (int)c.maxX);
      EXPECT_EQ(t.left, c.left);
      EXPECT_EQ(t.width, c.width);
      std::string utf8;
      for (unsigned char b : c.shown) {
        if (b < 0x80) {
          utf8 += (char)b;
        } else {
          utf8 += (char)(0xC0 | b >> 6);
          utf8 += (char)(0x80 | (b & 0x3F));
        }
      }
      EXPECT_EQ(t.text, utf8);
      EXPECT_EQ(t.color, kFg);
      EXPECT_EQ(t.bg, 0u);
      EXPECT_EQ(t.font, "t");
    }
    TAP_Osd_Delete(rgn);
    TAP_Osd_Sync();
  }
}

TEST_F(ToolkitDraw, OpaqueBackgroundFillsFromXToMaxXOneRowTallerThanTheCell) {
  const uint32_t bg = 0xFF102030;
  uint16_t rgn = NewRegion();
  EXPECT_EQ(FM_PutString(rgn, 10, 2, 60, "AB", kFg, bg, &tiny.font, 0, 1), 10);
  std::vector<uint32_t> px = Pixels(rgn);
  for (int row = 0; row < kRegionH; row++) {
    for (int col = 0; col < kRegionW; col++) {
      uint32_t want = kUnder;
      if (row >= 2 && row < 2 + 4 && col >= 10 && col < 60) want = bg;  // box 50 x (3 + 1)
      if (row == 3 && col >= 30 && col < 40) want = kFg;                // the text, centred
      if (row == 2 && (col == 30 || col == 35)) want = kFg;
      ASSERT_EQ(px[row * kRegionW + col], want) << "row " << row << " column " << col;
    }
  }
  TAP_Osd_Sync();
  std::vector<rx::TextItem> texts = rx::Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].bg, bg);
  EXPECT_EQ(texts[0].left, 30);
}

TEST_F(ToolkitDraw, OpaqueBackgroundStopsAtTheRegionsEdges) {
  // A box reaching past the right edge and below the bottom is clipped, not
  // wrapped into the next row.
  const uint32_t bg = 0xFF102030;
  uint16_t rgn = NewRegion(40, 4);
  EXPECT_EQ(FM_PutString(rgn, 30, 2, 500, "AB", kFg, bg, &tiny.font, 0, 0), 5);
  std::vector<uint32_t> px = Pixels(rgn, 40, 4);
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 40; col++) {
      uint32_t want = kUnder;
      if (row >= 2 && col >= 30 && col < 39) want = bg;
      if (row == 3 && col >= 30 && col < 35) want = kFg;
      if (row == 2 && col == 30) want = kFg;
      ASSERT_EQ(px[row * 40 + col], want) << "row " << row << " column " << col;
    }
}

// Coverage c of kFg over kUnder: each of R, G, B = (c * fg + (255 - c) * bg) / 256
// with the foreground's alpha; 0 leaves the pixel, 255 is the foreground.
TEST_F(ToolkitDraw, EdgesBlendWithTheRegionOrWithTheBackground) {
  const uint32_t want[5] = {0xFF204060, 0xC020405F, 0xC0877F6F, 0xC0EEBE7F, 0xC0F0C080};
  struct {
    const char *name;
    uint32_t regionColour, bgColor;
  } cases[] = {
      {"transparent background blends with the region", kUnder, 0},
      {"opaque background blends with bgColor", 0xFF000000, kUnder},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t rgn = NewRegion();
    TAP_Osd_FillBox(rgn, 0, 0, kRegionW, kRegionH, c.regionColour);
    EXPECT_EQ(FM_PutString(rgn, 20, 1, 90, "c", kFg, c.bgColor, &tiny.font, 0, 0), 5);
    std::vector<uint32_t> px = Pixels(rgn);
    for (int col = 0; col < 5; col++)
      EXPECT_EQ(px[1 * kRegionW + 20 + col], want[col]) << "coverage column " << col;
    TAP_Osd_Delete(rgn);
  }
}

TEST_F(ToolkitDraw, NothingHappensWithoutARegionTextOrFont) {
  EXPECT_EQ(FM_PutString(7, 0, 0, 50, "AB", kFg, 0, &tiny.font, 0, 0), 0);
  uint16_t rgn = NewRegion();
  EXPECT_EQ(FM_PutString(rgn, 0, 0, 50, nullptr, kFg, 0, &tiny.font, 0, 0), 0);
  EXPECT_EQ(FM_PutString(rgn, 0, 0, 50, "AB", kFg, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(FM_PutString(rgn, 0, 0, 50, "", kFg, 0, &tiny.font, 0, 0), 0);
  std::vector<uint32_t> px = Pixels(rgn);
  for (uint32_t p : px) ASSERT_EQ(p, kUnder);
  TAP_Osd_Sync();
  EXPECT_TRUE(rx::Texts().empty());
}

TEST_F(ToolkitDraw, StringWidthCountsDrawableCharactersOfTheWholeText) {
  struct {
    const char *name;
    std::string text;
    int32_t width;
  } cases[] = {
      {"empty", "", 0},
      {"letters and blank", "AB C", 18},
      {"line feed and control bytes have no width",
       "A\n\x01\x7F\x80\x9F"
       "B",
       10},
      {"high bytes", "\xA0\xE4\xFF", 15},
      {"not limited to 256 bytes", Repeat('A', 300), 1500},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FM_GetStringWidth(c.text.c_str(), &tiny.font), c.width);
  }
  EXPECT_EQ(FM_GetStringWidth(nullptr, &tiny.font), 0);
  EXPECT_EQ(FM_GetStringWidth("AB", nullptr), 0);
}

}  // namespace
