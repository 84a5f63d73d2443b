// artwork.cpp - what the emulated firmware draws of its own: the built-in
// TV test card and the firmware's screen elements (0 the channel banner, 1
// the clock, 2 the status strip) over the picture. screen.cpp decides when;
// this file only draws.
#include <algorithm>
#include <cmath>

#include "receiver/internal.h"

namespace rx {

// TestCard - the built-in TV picture: grid, circle, colour bars, grey
// steps, frequency gratings and a caption.
std::vector<uint32_t> TestCard() {
  const int W = kScreenWidth, H = kScreenHeight;
  std::vector<uint32_t> px(W * H, 0xFF404040);
  for (int y = 0; y < H; y++) {
    for (int x = 0; x < W; x++) {
      // A grid line starts at every multiple of 48 and is two pixels wide: columns 0 and 1, then
      // 48 and 49.
      bool line = (x % 48) < 2 || (y % 48) < 2;
      if (line) px[y * W + x] = 0xFFE8E8E8;
    }
  }
  const int cx = W / 2, cy = H / 2, r = 216;
  static const uint32_t bars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                   0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
  for (int y = cy - r; y < cy + r; y++) {
    for (int x = cx - r; x < cx + r; x++) {
      int dx = x - cx, dy = y - cy;
      double d = std::sqrt((double)dx * dx + (double)dy * dy);
      // Points outside the circle keep the grid drawn above. The loops do not clip, so the screen
      // must hold 216 pixels on each side of its centre.
      if (d > r) continue;
      uint32_t c;
      int rel = y - cy;
      // Tested before the bands, so the white rim, four pixels wide, runs unbroken past them.
      if (d > r - 4) {
        c = 0xFFFFFFFF;
      } else if (rel < -150) {
        c = 0xFF202020;
      } else if (rel < -40) {
        // Offsets 0 to 431 times 8 / 432 give bars 0 to 7, 54 pixels wide; offset 100 gives 1,
        // yellow.
        c = bars[(x - (cx - r)) * 8 / (2 * r)];
      } else if (rel < 40) {
        // Six steps of 72 pixels, black to white: step 3 gives 3 * 255 / 5 = 153, a grey of 0x99.
        int step = (x - (cx - r)) * 6 / (2 * r);
        unsigned v = step * 255 / 5;
        c = 0xFF000000 | v << 16 | v << 8 | v;
        if (std::abs(dx) < 2 || std::abs(rel) < 2) c = 0xFFFF3030;
      } else if (rel < 130) {
        // Five gratings with stripes 1 to 5 pixels wide. The stripes count from the screen's left
        // edge, not from the block's.
        int block = (x - (cx - r)) * 5 / (2 * r);
        int period = 2 + 2 * block;
        c = ((x / (period / 2)) % 2) ? 0xFFFFFFFF : 0xFF000000;
      } else {
        c = (x < cx) ? 0xFFC0A000 : 0xFF0060C0;
      }
      px[y * W + x] = c;
    }
  }
  std::string caption = "NOVTI TEST CARD";
  int tw = FirmwareTextWidth(caption), th = FirmwareFontHeight();
  // Ten pixels of margin at the sides and four above and below; drawn last, the box covers part of
  // the dark top band.
  int bx = cx - tw / 2 - 10, by = cy - 190;
  for (int y = by; y < by + th + 8; y++) {
    for (int x = bx; x < bx + tw + 20; x++) px[y * W + x] = 0xFF000000;
  }
  FirmwareDrawText(px.data(), W, H, cx - tw / 2, by + 4, caption, 0xFFFFFFFF);
  return px;
}

// FillScreen - blends a box of colour over a screen buffer.
static void FillScreen(std::vector<uint32_t> &px, int x, int y, int w, int h, uint32_t color) {
  // Clips to the screen, so a box wholly outside it draws nothing.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, kScreenWidth), y1 = std::min(y + h, kScreenHeight);
  for (int row = y0; row < y1; row++) {
    for (int col = x0; col < x1; col++) {
      uint32_t &p = px[row * kScreenWidth + col];
      p = BlendOver(p, color);
    }
  }
}

void DrawFirmwareElements(std::vector<uint32_t> &px, const bool elements[3],
                          const std::string &clock) {
  const int W = kScreenWidth, H = kScreenHeight, th = FirmwareFontHeight();
  if (elements[0]) {
    // The order matters: strip and number tile blend over the panel already drawn.
    FillScreen(px, 40, 40, 540, 48, 0xD0102848);
    FillScreen(px, 40, 40, 540, 2, 0xFF4A90D0);
    FillScreen(px, 40, 40, 64, 48, 0xE0204A80);
    FirmwareDrawText(px.data(), W, H, 58, 40 + (48 - th) / 2, "1", 0xFFFFFFFF);
    FirmwareDrawText(px.data(), W, H, 120, 46, "Channel One", 0xFFFFFFFF);
    FirmwareDrawText(px.data(), W, H, 120, 64, "20:00 Evening News", 0xFFB0C8E0);
    std::string next = "20:15 Crime Drama";
    // Right-aligned: whatever its width, the text ends at 570, ten pixels inside the panel.
    FirmwareDrawText(px.data(), W, H, 570 - FirmwareTextWidth(next), 64, next, 0xFF8098B0);
  }
  if (elements[1]) {
    FillScreen(px, 596, 40, 84, 48, 0xD0102848);
    FillScreen(px, 596, 40, 84, 2, 0xFF4A90D0);
    int tw = FirmwareTextWidth(clock);
    // 638 is the middle of the box, 596 + 84 / 2.
    FirmwareDrawText(px.data(), W, H, 638 - tw / 2, 40 + (48 - th) / 2, clock, 0xFFFFFFFF);
  }
  if (elements[2]) {
    // Above the bottom rows, where plug-ins put their bars.
    FillScreen(px, 40, 468, 640, 26, 0xC0101820);
    std::string status = "HD    16:9    Stereo    TXT    EPG";
    FirmwareDrawText(px.data(), W, H, 52, 468 + (26 - th) / 2, status, 0xFFC8D0D8);
    std::string signal = "Signal 92%";
    FirmwareDrawText(px.data(), W, H, 668 - FirmwareTextWidth(signal), 468 + (26 - th) / 2, signal,
                     0xFF80E080);
  }
}

}  // namespace rx
