// text.cpp - text on the screen: TAP_Osd_PutS with the firmware's own font
// (firmware_font.cpp), TAP_Osd_NoteText from the toolkit, and the text
// journal, which says what text is on screen without reading pixels.
//
// A text record lives until its region is deleted or a later drawing call
// paints over its whole box. The records at a sync belong to that frame
// (rx::Texts()).
#include <algorithm>
#include <nlohmann/json.hpp>

#include "receiver/internal.h"

namespace rx {

struct TextRecord {
  uint16_t region;
  int x, y, right, left, width, height;
  std::string latin1;
  uint32_t color, bg;
  std::string font;
};

static std::vector<TextRecord> records;

// Glyph - the glyph index of a byte, or -1 for a byte the font skips.
static int Glyph(unsigned char c) {
  if (c >= 0x20 && c <= 0x7E) return c - 0x20;
  if (c >= 0xA0) return c - 0xA0 + 95;
  return -1;
}

void ResetTexts() {
  records.clear();
}

void ForgetRegionTexts(uint16_t rgn) {
  records.erase(std::remove_if(records.begin(), records.end(),
                               [rgn](const TextRecord &r) { return r.region == rgn; }),
                records.end());
}

void CoverBox(uint16_t rgn, int64_t x, int64_t y, int64_t w, int64_t h) {
  records.erase(std::remove_if(records.begin(), records.end(),
                               [&](const TextRecord &r) {
                                 return r.region == rgn && r.left >= x && r.y >= y &&
                                        r.left + r.width <= x + w && r.y + r.height <= y + h;
                               }),
                records.end());
}

std::vector<TextItem> TextSnapshot() {
  std::vector<TextItem> items;
  for (const TextRecord &r : records) {
    TextItem item;
    item.region = r.region;
    item.x = r.x;
    item.y = r.y;
    item.right = r.right;
    item.left = r.left;
    item.width = r.width;
    item.text = Latin1ToUtf8(r.latin1);
    item.color = r.color;
    item.bg = r.bg;
    item.font = r.font;
    items.push_back(item);
  }
  return items;
}

// AddRecord - journals a text and keeps it as on screen.
static void AddRecord(const TextRecord &r) {
  Record("text " + std::to_string(r.region) + " " + std::to_string(r.x) + "," +
         std::to_string(r.y) + " right " + std::to_string(r.right) + " left " +
         std::to_string(r.left) + " width " + std::to_string(r.width) + " " +
         JsonString(Latin1ToUtf8(r.latin1)) + " " + Hex8(r.color) + " on " + Hex8(r.bg) + " font " +
         r.font);
  CoverBox(r.region, r.left, r.y, r.width, r.height);
  records.push_back(r);
}

int FirmwareTextWidth(const std::string &latin1) {
  int width = 0;
  for (unsigned char c : latin1) {
    int g = Glyph(c);
    if (g >= 0) width += kFirmwareFont.glyphs[g].width;
  }
  return width;
}

int FirmwareFontHeight() {
  return kFirmwareFont.height;
}

// DrawGlyphs - the firmware font's glyphs of a text at (x, y), blended by
// coverage over the pixels, clipped to the w x h buffer and to maxX.
static void DrawGlyphs(uint32_t *pixels, int w, int h, int x, int y, int maxX,
                       const std::string &latin1, uint32_t color) {
  for (unsigned char c : latin1) {
    int g = Glyph(c);
    if (g < 0) continue;
    const FM_GlyphInfo &glyph = kFirmwareFont.glyphs[g];
    const uint8_t *cell = kFirmwareFont.bitmap + glyph.offset;
    for (int row = 0; row < kFirmwareFont.height; row++) {
      int py = y + row;
      if (py < 0 || py >= h) continue;
      for (int col = 0; col < glyph.width; col++) {
        int px = x + col;
        uint8_t coverage = cell[row * glyph.width + col];
        if (px < 0 || px >= w || px >= maxX || coverage == 0) continue;
        uint32_t &dst = pixels[py * w + px];
        dst = BlendOver(dst, color, coverage);
      }
    }
    x += glyph.width;
  }
}

void FirmwareDrawText(uint32_t *pixels, int w, int h, int x, int y, const std::string &latin1,
                      uint32_t color) {
  DrawGlyphs(pixels, w, h, x, y, w, latin1, color);
}

}  // namespace rx

using namespace rx;

int32_t TAP_Osd_PutS(uint16_t rgn, uint32_t x, uint32_t y, uint32_t maxX, const char *str,
                     uint32_t fgColor, uint32_t bgColor, uint8_t fntType, uint8_t fntSize,
                     uint8_t bDot, uint8_t align) {
  int rw, rh;
  uint32_t *px = str ? RegionPixels(rgn, &rw, &rh) : nullptr;
  if (!px) {
    Record("puts " + std::to_string(rgn) + ": refused");
    return 0;
  }
  // Whole characters up to maxX (at most the region's width).
  int64_t right = std::min<int64_t>(maxX, rw);
  int64_t room = right - (int64_t)x;
  std::string drawn;
  int width = 0;
  for (const char *p = str; *p; p++) {
    int g = Glyph((unsigned char)*p);
    if (g < 0) continue;
    int gw = kFirmwareFont.glyphs[g].width;
    if (width + gw > room) break;
    width += gw;
    drawn += *p;
  }
  int64_t left = x;
  if (align == 1) left = x + (room - width) / 2;
  if (align == 2) left = right - width;
  if (left < x) left = x;
  int height = kFirmwareFont.height;
  if ((bgColor >> 24) != 0 && width > 0) {
    for (int row = std::max<int64_t>(y, 0); row < std::min<int64_t>((int64_t)y + height, rh); row++)
      for (int64_t col = std::max<int64_t>(left, 0); col < std::min<int64_t>(left + width, rw);
           col++)
        px[row * rw + col] = bgColor;
  }
  DrawGlyphs(px, rw, rh, (int)left, (int)y, (int)right, drawn, fgColor);

  TextRecord r{rgn,    (int)x, (int)y,  (int)maxX, (int)left, width,
               height, drawn,  fgColor, bgColor,   "firmware"};
  AddRecord(r);
  if (RegionIsTop(rgn) && !drawn.empty())
    LogLine(LogKind::kNotice, "notice " + Latin1ToUtf8(drawn), {{"text", Latin1ToUtf8(drawn)}});
  return 1;
}

// The toolkit's fonts are the application's: their cell height comes with
// the call, the receiver knows only its own font.
void TAP_Osd_NoteText(uint16_t rgn, int32_t x, int32_t y, int32_t maxX, int32_t left, int32_t width,
                      int32_t height, const char *text, uint32_t fgColor, uint32_t bgColor,
                      const char *fontName) {
  if (!RegionExists(rgn) || !text) return;
  std::string font = fontName ? fontName : "";
  TextRecord r{rgn, x, y, maxX, left, width, height > 0 ? height : 1, text, fgColor, bgColor, font};
  AddRecord(r);
}

namespace rx {

std::string TextItem::Json() const {
  // In the order the script command `texts` documents its fields.
  nlohmann::ordered_json item = {
      {"region", region}, {"x", x},         {"y", y},       {"right", right},
      {"left", left},     {"width", width}, {"text", text}, {"color", Hex8(color)},
      {"bg", Hex8(bg)},   {"font", font}};
  return item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace rx
