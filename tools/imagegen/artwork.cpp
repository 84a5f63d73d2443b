// artwork.cpp - the drawings of the seventeen images.
//
// Most images are drawn with TAP_Osd_PutGd's copy mode, which puts their
// pixels, alpha included, into the region in place of what was there. So an
// image that sits on another one carries the pixels of that one as its own
// background: the feed icon the ticker bar's colour at 22,7, the arrows the
// highlight bar's pixels at their places, the key-help bars and the logo the
// menu page's fill. The search symbol and the badge are blended into their
// regions frame after frame, so they are opaque wherever any frame draws.
#include "artwork.h"

#include <cmath>
#include <stdexcept>

#include "canvas.h"

namespace imagegen {

namespace {

namespace sh = shape;

// [SECTION] Colours and places shared with the screens that draw the images

constexpr uint32_t kOrange = 0xE89211;        // feed name and info title colour
constexpr uint32_t kWellFill = 0x101010;      // opaque fill of the ticker's title line
constexpr uint32_t kPageFill = 0x101010;      // the menu page
constexpr uint32_t kPageFill4444 = 0x111111;  // the nearest grey ARGB4444 holds

// The ticker bar's body: a colour ARGB4444 holds exactly, so the feed icon
// can repeat it pixel for pixel.
const Rgba kBarBody = Rgb(0x222222, 14 / 15.0f);

// Where the menu draws the arrows onto the highlight bar (bar coordinates).
constexpr int kArrowY = 10;
constexpr int kArrowLeftX = 310;
constexpr int kArrowRightX = 580;

struct Built {
  std::string header;
  int format;
  Canvas canvas;
};

// [SECTION] Shared motifs

// The feed symbol: a dot and two quarter waves around it, in a square of
// side s whose top left is at x0, y0.
void FeedWaves(Canvas &c, float x0, float y0, float s, Rgba colour) {
  float cx = x0 + 0.25f * s, cy = y0 + 0.75f * s;
  Shape quarter = sh::Wedge(cx, cy, -90, 90);
  c.Fill(sh::Circle(cx, cy, 0.095f * s), colour);
  c.Fill(sh::Intersect(sh::Ring(cx, cy, 0.225f * s, 0.36f * s), quarter), colour);
  c.Fill(sh::Intersect(sh::Ring(cx, cy, 0.485f * s, 0.62f * s), quarter), colour);
}

// A rounded tile with a one-pixel frame, a vertical gradient and a soft
// gloss on its upper half.
void Tile(Canvas &c, float x0, float y0, float x1, float y1, float r, Rgba frame, Rgba top,
          Rgba bottom) {
  c.Fill(sh::RoundRect(x0, y0, x1, y1, r), frame);
  Shape inner = sh::RoundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1);
  c.Fill(inner, VerticalGradient(y0, top, y1, bottom));
  float mid = (y0 + y1) / 2;
  c.Fill(sh::Intersect(inner, [=](float, float y) { return y - mid; }),
         VerticalGradient(y0, Rgb(0xFFFFFF, 0.22f), mid, Rgb(0xFFFFFF, 0.04f)));
}

// [SECTION] Ticker bar, feed icons, progress segment

// The ticker bar: dark and slightly translucent, a light line along its top.
Canvas TickerBar() {
  Canvas c(720, 50);
  c.Set([](float, float fy) {
    int y = int(fy);
    if (y == 0) return Rgb(0x6A6A6A, 0.93f);
    if (y == 1) return Rgb(0x3E3E3E, kBarBody.a);
    if (y <= 6) return Mix(Rgb(0x333333, kBarBody.a), kBarBody, (y - 2) / 4.0f);
    if (y == 49) return Rgb(0x161616, kBarBody.a);
    return kBarBody;
  });
  // The well of the title line: the toolkit fills 100..695 x 26..47 with the
  // same opaque colour, so title, counter and roll-in bands sit in it
  // without a seam. A one-pixel bevel frames it.
  for (int x = 99; x <= 696; ++x) {
    for (int y = 25; y <= 48; ++y) {
      bool left = x == 99, right = x == 696, top = y == 25, bottom = y == 48;
      Rgba p = Rgb(kWellFill);
      if (top || left) p = Rgb(0x050505);
      if (bottom || right) p = Rgb(0x4A4A4A, 0.95f);
      if ((left || right) && (top || bottom)) p = Mix(kBarBody, p, 0.5f);
      c.at(x, y) = p;
    }
  }
  return c;
}

// The feed icon, orange while the keys are captured, grey otherwise, on the
// ticker bar's colour.
Canvas FeedIcon(bool colour) {
  Canvas c(29, 38, kBarBody);
  float x0 = 1, y0 = 5.5f, x1 = 28, y1 = 32.5f;
  c.Fill(sh::RoundRect(x0, y0 + 1.5f, x1, y1 + 1.5f, 5.5f), Rgb(0x000000, 0.55f));
  if (colour) {
    Tile(c, x0, y0, x1, y1, 5.5f, Rgb(0xA35A06), Rgb(0xF9AE45), Rgb(0xDC7A0C));
    FeedWaves(c, x0, y0, x1 - x0, Rgb(0xFFFFFF));
  } else {
    Tile(c, x0, y0, x1, y1, 5.5f, Rgb(0x4A4A4A), Rgb(0x9A9A9A), Rgb(0x6C6C6C));
    FeedWaves(c, x0, y0, x1 - x0, Rgb(0xE4E4E4));
  }
  return c;
}

// One step of the progress bar; the segments join into one orange bar.
Canvas ProgressSegment() {
  Canvas c(2, 10);
  c.Set([](float, float y) {
    return y < 4 ? Mix(Rgb(0xFFD27A), Rgb(kOrange), y / 4)
                 : Mix(Rgb(kOrange), Rgb(0xB0600A), (y - 4) / 6);
  });
  return c;
}

// [SECTION] Search symbol and badge

// Frame 0, 1 or 2 of the search symbol: a turning arrow on a dark tile.
Canvas SearchFrame(int frame) {
  Canvas c(32, 42);
  Tile(c, 0.5f, 0.5f, 31.5f, 41.5f, 7, Rgb(0x5A5A5A), Rgb(0x262626), Rgb(0x121212));
  const float cx = 16, cy = 21, rIn = 6.8f, rOut = 10.8f;
  c.Fill(sh::Ring(cx, cy, rIn, rOut), Rgb(0x343434));
  // A 270-degree arc that brightens towards its arrowhead; each frame turns
  // it on by 120 degrees.
  const float head = -60.0f + 120.0f * frame;
  Shape gap = sh::Wedge(cx, cy, head, 90);
  Shape arc = sh::Subtract(sh::Ring(cx, cy, rIn, rOut), gap);
  c.Fill(arc, [=](float x, float y) {
    float deg = std::atan2(y - cy, x - cx) * 180 / 3.14159265f;
    float behind = std::fmod(head - deg + 720.0f, 360.0f);  // 0 at the head, 270 at the tail
    Rgba tail = Rgb(0x8A4E08), tip = Rgb(0xFFB040);
    return Mix(tip, tail, std::min(1.0f, behind / 270.0f));
  });
  auto polar = [&](float deg, float r) {
    float a = deg * 3.14159265f / 180;
    return std::pair<float, float>{cx + r * std::cos(a), cy + r * std::sin(a)};
  };
  c.Fill(sh::Polygon({polar(head - 2, rIn - 3.4f), polar(head - 2, rOut + 3.4f),
                      polar(head + 45, (rIn + rOut) / 2)}),
         Rgb(0xFFB040));
  return c;
}

// The new-items badge: a light pill with the feed symbol on its left.
Canvas Badge() {
  Canvas c(84, 42);
  c.Fill(sh::RoundRect(0.5f, 0.5f, 83.5f, 41.5f, 20.5f), Rgb(0x7A7A7A));
  c.Fill(sh::RoundRect(1.5f, 1.5f, 82.5f, 40.5f, 19.5f),
         VerticalGradient(1.5f, Rgb(0xFFFFFF), 40.5f, Rgb(0xD4D4D4)));
  // The feed symbol in an orange disc on the left; the number goes right of it.
  const float cx = 20.5f, cy = 21, r = 15.5f;
  c.Fill(sh::Circle(cx, cy, r), Rgb(0xA35A06));
  c.Fill(sh::Circle(cx, cy, r - 1), VerticalGradient(cy - r, Rgb(0xF9AE45), cy + r, Rgb(0xDC7A0C)));
  const float s = 22.0f;
  FeedWaves(c, cx - s / 2, cy - s / 2, s, Rgb(0xFFFFFF));
  return c;
}

// [SECTION] Info window

// The info window: a dark translucent panel with rounded corners.
Canvas InfoBackground() {
  const int w = 540, h = 360;
  Canvas c(w, h);
  c.Fill(sh::RoundRect(0, 0, w, h, 14), Rgb(0x5C5C5C, 0.96f));
  Shape inner = sh::RoundRect(1, 1, w - 1, h - 1, 13);
  c.Fill(inner, [](float, float y) {
    if (y < 50) return Mix(Rgb(0x363636, 0.93f), Rgb(0x282828, 0.90f), y / 50);
    return Mix(Rgb(0x242424, 0.88f), Rgb(0x141414, 0.90f), (y - 50) / 310);
  });
  // Accent line under the title (y 24..47) and a quiet rule above the page
  // counter (y 332); both fade out towards the text margins x 25 and 515.
  auto fade = [](float x, float from, float to) {
    return std::min(1.0f, std::min(x - from, to - x) / 60.0f);
  };
  for (int x = 25; x < 515; ++x) {
    float f = fade(x + 0.5f, 25, 515);
    c.Blend(x, 50, Rgb(kOrange), f);
    c.Blend(x, 51, Rgb(0x8C5408), f);
    c.Blend(x, 326, Rgb(0x4A4A4A), f);
  }
  return c;
}

// [SECTION] Settings menu: highlight bar, arrows, key help, logo

// The highlight bar of the selected menu row.
Canvas BlueBar() {
  Canvas c(600, 35);
  c.Set([](float, float fy) {
    int y = int(fy);
    if (y == 0) return Rgb(0x86BAF6);
    if (y == 34) return Rgb(0x163A70);
    return Mix(Rgb(0x4D8DDC), Rgb(0x1F54A0), (y - 1) / 32.0f);
  });
  return c;
}

// An arrow beside a changeable value, on the highlight bar's pixels at atX.
Canvas Arrow(const Canvas &bar, int atX, bool left) {
  Canvas c = bar.Crop(atX, kArrowY, 9, 15);
  auto tri = [&](float dy) {
    return left ? sh::Polygon({{0.6f, 7.0f + dy}, {8.2f, 0.4f + dy}, {8.2f, 13.6f + dy}})
                : sh::Polygon({{8.4f, 7.0f + dy}, {0.8f, 0.4f + dy}, {0.8f, 13.6f + dy}});
  };
  c.Fill(tri(1.0f), Rgb(0x0A1E40, 0.45f));
  c.Fill(tri(0), VerticalGradient(1, Rgb(0xFFFFFF), 14, Rgb(0xD6E2F4)));
  return c;
}

struct HelpFonts {
  Font key, word;
};

// A key-help bar: for each key a coloured key cap with its name, then the
// word of what it does.
Canvas HelpBar(const HelpFonts &f, int width, const std::string &okWord,
               const std::string &exitWord) {
  Canvas c(width, 22, Rgb(kPageFill4444));
  struct Key {
    const char *name;
    const std::string &word;
    uint32_t frame, top, bottom;
  } keys[] = {{"OK", okWord, 0x1E6A26, 0x5DC062, 0x2E8F38},
              {"EXIT", exitWord, 0x7E1C14, 0xEE6A5C, 0xBE3428}};
  int x = 4;
  const int capY0 = 3, capY1 = 19, baseline = 15, groupGap = 8;
  for (const Key &k : keys) {
    int capW = f.key.Width(k.name) + 8;
    Tile(c, x + 0.5f, capY0 + 0.5f, x + capW - 0.5f, capY1 - 0.5f, 3.5f, Rgb(k.frame), Rgb(k.top),
         Rgb(k.bottom));
    int textX = x + 4;
    f.key.Draw(c, textX, baseline, k.name, Solid(Rgb(0x000000, 0.35f)));
    f.key.Draw(c, textX, baseline - 1, k.name, Solid(Rgb(0xFFFFFF)));
    x = f.word.Draw(c, x + capW + 4, baseline, k.word, Solid(Rgb(0xD2D2DC))) + groupGap;
  }
  int used = x - groupGap;
  if (used > width - 2)
    throw std::runtime_error("key help \"" + okWord + "\" needs " + std::to_string(used + 2) +
                             " pixels, the image has " + std::to_string(width));
  return c;
}

// The "NOVTI" wordmark with an orange O, on the menu page's colour.
Canvas Logo(const std::string &fontDir) {
  Canvas c(90, 43, Rgb(kPageFill));
  Font mark(fontDir + "/DejaVuSans-Bold.ttf", 25);
  Font small(fontDir + "/DejaVuSans.ttf", 9);
  const int baseline = 25;
  Paint light = VerticalGradient(6, Rgb(0xFFFFFF), 25, Rgb(0xC8C8DC));
  Paint orange = VerticalGradient(6, Rgb(0xFFB44A), 25, Rgb(0xD87408));
  int x = (90 - mark.Width("NOVTI")) / 2;
  x = mark.Draw(c, x, baseline, "N", light);
  x = mark.Draw(c, x, baseline, "O", orange);
  mark.Draw(c, x, baseline, "VTI", light);
  // A thin orange rule that fades at both ends, and the tag line below it.
  for (int px = 6; px < 84; ++px)
    c.Blend(px, 30, Rgb(kOrange), std::min(1.0f, (std::min(px - 6, 83 - px) + 1) / 10.0f));
  const std::string tag = "NEWS TICKER";
  small.Draw(c, (90 - small.Width(tag, 1)) / 2, 40, tag, Solid(Rgb(0x9C9CAC)), 1);
  return c;
}

// The image in its pixel format, packed.
EncodedImage Encode(const Built &b) {
  EncodedImage im;
  im.header = b.header;
  im.format = b.format;
  im.width = b.canvas.width();
  im.height = b.canvas.height();
  im.pixels = b.format == 1 ? ToArgb8888(b.canvas) : ToArgb4444(b.canvas, true);
  im.compressed = Compress(im.pixels, b.format == 1 ? 4 : 2);
  return im;
}

}  // namespace

std::vector<EncodedImage> BuildImages(const std::string &fontDir) {
  HelpFonts help{Font(fontDir + "/DejaVuSans-Bold.ttf", 9), Font(fontDir + "/DejaVuSans.ttf", 12)};
  // The arrows carry the highlight bar's pixels as ARGB4444 holds them.
  Canvas bar = BlueBar();
  Canvas barPixels = FromArgb4444(ToArgb4444(bar, true), bar.width(), bar.height());

  std::vector<Built> built;
  built.push_back({"_ticker_bg_Gd", 1, TickerBar()});
  built.push_back({"_feedGd", 0, FeedIcon(true)});
  built.push_back({"_feed_bwGd", 0, FeedIcon(false)});
  built.push_back({"_progressGd", 0, ProgressSegment()});
  built.push_back({"_update_1Gd", 0, SearchFrame(0)});
  built.push_back({"_update_2Gd", 0, SearchFrame(1)});
  built.push_back({"_update_3Gd", 0, SearchFrame(2)});
  built.push_back({"_updateGd", 0, Badge()});
  built.push_back({"_info_bg_Gd", 1, InfoBackground()});
  built.push_back({"_bluebarGd", 0, bar});
  built.push_back({"_pfeil_lGd", 0, Arrow(barPixels, kArrowLeftX, true)});
  built.push_back({"_pfeil_rGd", 0, Arrow(barPixels, kArrowRightX, false)});
  built.push_back({"_submenu_enGd", 0, HelpBar(help, 141, "select", "close")});
  built.push_back({"_submenuGd", 0, HelpBar(help, 205, "auswählen", "schließen")});
  built.push_back({"_seldesel_enGd", 0, HelpBar(help, 232, "switch feed on/off", "back")});
  built.push_back({"_seldesel_deGd", 0, HelpBar(help, 302, "Feed ein-/ausschalten", "zurück")});
  built.push_back({"_novtilogo_Gd", 1, Logo(fontDir)});

  std::vector<EncodedImage> out;
  for (const Built &b : built) out.push_back(Encode(b));
  return out;
}

}  // namespace imagegen
