// preview.cpp - mock screens built from the packed images, written as PNG.
#include "preview.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "canvas.h"
#include "osd/resources/resources.h"
#include "receiver/image_formats.h"
#include "state/state.h"

namespace imagegen {

namespace {

// A made-up television picture: sky, sun, sea and a bright beach, so that
// translucent images show over light and dark parts alike.
Canvas TvPicture() {
  Canvas c(720, 576);
  // The shoreline is 470 plus a wave of at most 10 pixels either way (6 + 4), so the sea ends
  // somewhere between rows 460 and 480.
  c.Set([](float x, float y) {
    if (y < 330) return Mix(Rgb(0x2A5FA8), Rgb(0xB9D8F2), y / 330);
    float wave = 6 * std::sin(x / 37.0f) + 4 * std::sin(x / 13.0f + 1);
    if (y < 470 + wave) return Mix(Rgb(0x0E5C7A), Rgb(0x2F9DB0), (y - 330) / 140);
    return Mix(Rgb(0xF3E3B5), Rgb(0xC9A56A), (y - 470) / 106);
  });
  c.Fill(shape::Circle(560, 120, 46), Rgb(0xFFF4C8));
  for (auto [cx, cy, r] : {std::tuple{150.0f, 90.0f, 34.0f},
                           {190.0f, 80.0f, 40.0f},
                           {235.0f, 95.0f, 30.0f},
                           {400.0f, 200.0f, 26.0f},
                           {430.0f, 190.0f, 32.0f}})
    c.Fill(shape::Circle(cx, cy, r), Rgb(0xFFFFFF, 0.9f));
  // A white and a black block reach into rows 500 to 549, where TickerBar is placed, so the bar is
  // seen over both extremes.
  c.Fill(shape::RoundRect(300, 505, 420, 576, 6), Rgb(0xFFFFFF));
  c.Fill(shape::RoundRect(600, 520, 700, 576, 6), Rgb(0x101010));
  return c;
}

// A drawing surface of its own: drawing coordinates count from its top left corner, and x, y only
// matter once Composite places it on the picture.
struct Region {
  int x, y;
  Canvas pixels;
};

// The receiver's TAP_Osd_PutGd: mode 0 copies, mode 1 blends.
void PutGd(Region &r, int x, int y, const EncodedImage &im, int mode) {
  std::vector<uint32_t> px = Unpack(im);
  // Unpack gives an empty vector for malformed data; the image is then left out and the region
  // stays as it was.
  if (px.empty()) return;
  Canvas c = FromArgb(px, im.width, im.height);
  for (int j = 0; j < im.height; ++j)
    for (int i = 0; i < im.width; ++i) {
      int tx = x + i, ty = y + j;
      // Clipping is done per pixel, so an image may hang over any edge of the region.
      if (tx < 0 || ty < 0 || tx >= r.pixels.width() || ty >= r.pixels.height()) continue;
      // Copying replaces alpha too: a transparent image pixel makes the region transparent there,
      // whatever was drawn before. Blending keeps what lies beneath.
      if (mode == 0)
        r.pixels.at(tx, ty) = c.at(i, j);
      else
        r.pixels.Blend(tx, ty, c.at(i, j), 1);
    }
}

// Overwrites colour and alpha instead of blending. Only the right and bottom edges are clipped, so
// x and y must not be negative.
void FillBox(Region &r, int x, int y, int w, int h, uint32_t argb) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (i < r.pixels.width() && j < r.pixels.height())
        r.pixels.at(i, j) = Rgb(argb & 0xFFFFFF, (argb >> 24) / 255.0f);
}

// Text as the toolkit draws it: glyph coverage mixes the colour with the
// region's pixel and takes the text colour's alpha.
void Text(Region &r, const Font &font, int x, int y, int maxX, const std::string &s, uint32_t fg,
          int align, uint32_t bg = 0) {
  // align 0 starts at x, 1 centres between x and maxX, 2 ends at maxX. With x = 100, maxX = 620
  // and a width of 400, centred text starts at 100 + (520 - 400) / 2 = 160. maxX does not cut off
  // longer text.
  int w = font.Width(s);
  if (align == 1) x = x + (maxX - x - w) / 2;
  if (align == 2) x = maxX - w;
  // A bg with zero alpha, the default, means no box. As x has already been aligned, the box runs
  // from the start of the text to maxX, not from the x passed in.
  if (bg >> 24) FillBox(r, x, y, maxX - x, 22, bg);
  // The glyphs go to a separate canvas so that its alpha can be read as pure coverage; y is the
  // top of the line, with the baseline 16 pixels below.
  Canvas glyphs(r.pixels.width(), r.pixels.height());
  font.Draw(glyphs, x, y + 16, s, Solid(Rgb(fg & 0xFFFFFF)));
  for (int j = 0; j < glyphs.height(); ++j)
    for (int i = 0; i < glyphs.width(); ++i) {
      float cov = glyphs.at(i, j).a;
      if (cov <= 0) continue;
      Rgba &p = r.pixels.at(i, j);
      Rgba f = Rgb(fg & 0xFFFFFF);
      p = Mix(p, f, cov);
      // Even a faintly covered pixel becomes opaque, so the television picture does not show
      // through the edges of letters. The callers here all pass colours with alpha 0xFF.
      p.a = 1;
    }
}

// An unknown name yields the first image, so a misspelt name shows up as a wrong picture. The list
// must not be empty, and the reference lives only as long as the list.
const EncodedImage &Find(const std::vector<EncodedImage> &images, const std::string &name) {
  for (const EncodedImage &im : images)
    if (im.header == name) return im;
  return images.front();
}

// Works on a copy of the picture; later regions land on top of earlier ones where they overlap.
Canvas Composite(const Canvas &tv, const std::vector<Region> &regions) {
  Canvas out = tv;
  for (const Region &r : regions) out.Draw(r.pixels, r.x, r.y);
  return out;
}

// The ticker bar with its icon and a heading centred in its top line, over
// a dark shadow one pixel down and right.
Region TickerBar(const std::vector<EncodedImage> &im, const Font &f13, const std::string &icon,
                 const std::string &heading, uint32_t colour) {
  Region bar{0, 500, Canvas(720, 50)};
  PutGd(bar, 0, 0, Find(im, "_ticker_bg_Gd"), 0);
  PutGd(bar, 22, 7, Find(im, icon), 0);
  int x = (720 - f13.Width(heading)) / 2;
  // The shadow has to come first, or it would cover the heading.
  Text(bar, f13, x + 1, 3, 620, heading, 0xFF0A0A0A, 0);
  Text(bar, f13, x, 2, 620, heading, colour, 0);
  return bar;
}

Canvas TickerScreen(const std::vector<EncodedImage> &im, const Font &f13, const Font &f14) {
  Region bar = TickerBar(im, f13, "_feedGd", "Evening News - World and Weather", 0xFFE89211);
  Text(bar, f13, 100, 26, 620, "Storm warning for the north coast: ferries stay in port",
       0xFFFFFFE0, 1, 0xFF101010);
  Text(bar, f13, 620, 26, 695, "3/45", 0xFFFFFFE0, 2, 0xFF101010);
  // These two lines fall inside the 22-row text boxes that start at row 26, so they must follow
  // the texts: they paint over whatever glyph parts lie on rows 28 and 45.
  FillBox(bar, 100, 28, 595, 1, 0xFF101010);
  FillBox(bar, 100, 45, 595, 1, 0xFF101010);

  Region info{90, 70, Canvas(540, 360)};
  PutGd(info, 0, 0, Find(im, "_info_bg_Gd"), 0);
  Text(info, f14, 25, 24, 515, "Storm warning for the north coast: ferries stay in port",
       0xFFE89211, 0);
  const char *lines[] = {"The weather service has warned of gusts of up to 120 km/h",
                         "along the whole coast from this evening on. Ferry lines",
                         "to the islands have cancelled their crossings until",
                         "tomorrow noon; trains run with delays.",
                         "",
                         "Residents are asked to stay indoors and to secure loose",
                         "objects on balconies and in gardens."};
  // The count must match the array. Lines are 22 pixels apart, from 56 to 188, and the empty
  // string leaves a blank line between the paragraphs.
  for (int i = 0; i < 7; ++i) Text(info, f14, 25, 56 + 22 * i, 515, lines[i], 0xFFFFFFE0, 0);
  Text(info, f13, 26, 333, 515, "1/1", 0xFF181818, 2);
  Text(info, f13, 25, 332, 515, "1/1", 0xFFFFFFE0, 2);
  return Composite(TvPicture(), {bar, info});
}

Canvas WaitScreen(const std::vector<EncodedImage> &im, const Font &f13, const Font &f14) {
  Region bar = TickerBar(im, f13, "_feed_bwGd", "Read RSS-Feeds - please wait!", 0xFFFFFFE0);
  // TAP_Osd_Draw3dBoxFill(258, 30, 204, 14, grey frame, dark fill), then segments.
  FillBox(bar, 258, 30, 204, 14, 0xFF7F7F7F);
  // One pixel smaller on each side than the grey box, which leaves that box visible as a frame.
  FillBox(bar, 259, 31, 202, 12, 0xFF181818);
  // Segments start every 2 pixels from 260 to 392, while the dark inside reaches to 460, so the
  // bar appears partly filled.
  for (int k = 0; k < 133; k += 2) PutGd(bar, 260 + k, 32, Find(im, "_progressGd"), 0);

  // Regions are copied into the vector, so each must be completely drawn before it is added; later
  // drawing on bar would not show.
  std::vector<Region> regions = {bar};
  for (int f = 0; f < 3; ++f) {
    Region s{40 + 60 * f, 300, Canvas(32, 42)};
    // Each frame is drawn over the one before, as the turning symbol is.
    for (int k = 0; k <= f; ++k)
      PutGd(s, 0, 0, Find(im, "_update_" + std::to_string(k + 1) + "Gd"), 1);
    regions.push_back(s);
  }
  Region badge{260, 300, Canvas(84, 42)};
  PutGd(badge, 0, 0, Find(im, "_updateGd"), 1);
  Text(badge, f14, 38, 10, 84, "12", 0xFF181818, 1);
  regions.push_back(badge);
  Region badge2{380, 300, Canvas(84, 42)};
  PutGd(badge2, 0, 0, Find(im, "_updateGd"), 1);
  Text(badge2, f14, 38, 10, 84, "300", 0xFF181818, 1);
  // The badge is blended again over the old count before the shorter one is written, so the sheet
  // shows whether traces of "300" remain around the "7".
  PutGd(badge2, 0, 0, Find(im, "_updateGd"), 1);
  Text(badge2, f14, 38, 10, 84, "7", 0xFF181818, 1);
  regions.push_back(badge2);
  return Composite(TvPicture(), regions);
}

// Sets the global lang and does not restore it, so the language of the last call stays in force
// afterwards.
Canvas MenuScreen(const std::vector<EncodedImage> &im, const Font &f14, const Font &f19, bool de) {
  Region m{0, 0, Canvas(720, 576)};
  FillBox(m, 0, 0, 720, 576, 0xFF101010);
  FillBox(m, 60, 96, 600, 367, 0xFF1E1E1E);
  // The menu's own texts by name, in the sheet's language; the tables are
  // ISO 8859-1, the sheet's text UTF-8.
  lang = de ? LAN_German : LAN_English;
  // Each Latin-1 byte from 0x80 up becomes two UTF-8 bytes: 0xFC gives 0xC0 | 3 = 0xC3 and 0x80 |
  // 0x3C = 0xBC.
  auto utf8 = [](const char *latin1) {
    std::string out;
    for (const char *p = latin1; *p != 0; ++p) {
      // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test below
      // without this cast.
      unsigned char byte = static_cast<unsigned char>(*p);
      if (byte < 0x80) {
        out += static_cast<char>(byte);
      } else {
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    return out;
  };
  // The leading :: is needed to reach the text table's function; plain Text is the drawing
  // function of this namespace.
  auto text = [&](int row) { return utf8(::Text(row)); };
  Text(m, f19, 53, 45, 300, text(TEXT_SETTINGS), 0xFFE6E6FA, 0);
  // A sample of values, each row's as the menu writes it.
  std::string values[MENUROWS];
  // Indexed by the menu's row constants, so the values follow their rows if the order changes. A
  // row given no value keeps an empty string.
  values[MENU_AUTOSTART] = text(TEXT_ENABLED);
  values[MENU_ACTIVEMODE] = text(TEXT_PASSIVE);
  values[MENU_SCROLLMODE] = text(TEXT_ENDLESS);
  values[MENU_SCROLLSPEED] = "5 " + text(TEXT_SECONDS);
  values[MENU_DOUPDATE] = text(TEXT_NOTICE);
  values[MENU_UPDATEDURATION] = text(TEXT_AUTOMATIC) + " (60 " + text(TEXT_MIN) + ")";
  values[MENU_SEARCHSYMBOL] = text(TEXT_ENABLED);
  values[MENU_TIMEOUT] = "4 " + text(TEXT_SEC);
  values[MENU_RELOAD] = text(TEXT_OK);
  values[MENU_FEEDLIST] = text(TEXT_OK);
  const int sel = MENU_SCROLLSPEED;
  for (int i = 0; i < MENUROWS; ++i) {
    if (i == sel) {
      // The bar is copied, not blended, so it has to precede the row's label and value. Rows are
      // 37 pixels apart: row 2 starts at 96 + 74 = 170.
      PutGd(m, 60, 96 + 37 * i, Find(im, "_bluebarGd"), 0);
      PutGd(m, 370, 106 + 37 * i, Find(im, "_pfeil_lGd"), 0);
      PutGd(m, 640, 106 + 37 * i, Find(im, "_pfeil_rGd"), 0);
    }
    Text(m, f14, 66, 101 + 37 * i, 370, utf8(menuoptions[i][TextColumn()]), 0xFFE6E6FA, 0);
    Text(m, f14, 390, 101 + 37 * i, 654, values[i], 0xFFE6E6FA, 0);
  }
  // Each divider fills the last 2 of a row's 37 pixels (131 - 96 = 35). Drawing them after all
  // rows keeps them on top of the selection bar.
  for (int i = 0; i < MENUROWS; ++i) FillBox(m, 60, 131 + 37 * i, 600, 2, 0xFF101010);
  PutGd(m, 55, 486, Find(im, de ? "_submenuGd" : "_submenu_enGd"), 0);
  PutGd(m, 55, 520, Find(im, de ? "_seldesel_deGd" : "_seldesel_enGd"), 0);
  FillBox(m, 51, 480, 613, 2, 0xFF808080);
  PutGd(m, 570, 486, Find(im, "_novtilogo_Gd"), 0);
  return Composite(TvPicture(), {m});
}

// Every image but the two large backgrounds, four times enlarged on a
// checkerboard, so that edges and transparency show.
Canvas Zoom(const std::vector<EncodedImage> &im) {
  Canvas c(1440, 640);
  c.Set([](float x, float y) {
    // Squares of 8 pixels: (8, 0) gives 1 + 0, odd and light; (8, 8) gives 1 + 1, even and dark.
    return ((int(x) / 8 + int(y) / 8) & 1) ? Rgb(0x9A9A9A) : Rgb(0x6A6A6A);
  });
  int x = 8, y = 8, rowH = 0;
  for (const EncodedImage &e : im) {
    if (e.width > 320) continue;
    // At most 320 * 3 = 960 or 120 * 5 = 600 pixels wide, so any image that passes the width test
    // fits into one row.
    const int z = e.width > 120 ? 3 : 5;
    // Starts a new row below the tallest image of the finished one, with 8 pixels between.
    if (x + e.width * z > 1432) x = 8, y += rowH + 8, rowH = 0;
    Region r{0, 0, Canvas(e.width, e.height)};
    PutGd(r, 0, 0, e, 0);
    for (int j = 0; j < e.height * z; ++j)
      for (int i = 0; i < e.width * z; ++i) c.Blend(x + i, y + j, r.pixels.at(i / z, j / z), 1);
    x += e.width * z + 8;
    rowH = std::max(rowH, e.height * z);
  }
  return c;
}

bool WritePng(const std::string &path, const Canvas &c) {
  std::vector<uint32_t> argb(size_t(c.width()) * c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Rgba &p = c.at(x, y);
      // Alpha is dropped and the PNG is opaque. Channels must lie within 0 to 1, as a larger value
      // would spill into the neighbouring byte; 0.5 becomes 128.
      argb[size_t(y) * c.width() + x] = 0xFF000000u | uint32_t(std::lround(p.r * 255)) << 16 |
                                        uint32_t(std::lround(p.g * 255)) << 8 |
                                        uint32_t(std::lround(p.b * 255));
    }
  return rx::WritePngFile(path, argb.data(), c.width(), c.height());
}

}  // namespace

bool WritePreview(const std::string &path, const std::vector<EncodedImage> &images,
                  const std::string &fontDir) {
  // The sizes loaded are 15, 16 and 22, not the numbers in the variable names.
  Font f13(fontDir + "/DejaVuSans.ttf", 15), f14(fontDir + "/DejaVuSans.ttf", 16),
      f19(fontDir + "/DejaVuSans.ttf", 22);
  // Two by two screens of 720 x 576 make 1440 x 1152, with the 640 rows of Zoom below.
  Canvas sheet(1440, 1152 + 640);
  sheet.Draw(TickerScreen(images, f13, f14), 0, 0);
  sheet.Draw(MenuScreen(images, f14, f19, false), 720, 0);
  sheet.Draw(WaitScreen(images, f13, f14), 0, 576);
  sheet.Draw(MenuScreen(images, f14, f19, true), 720, 576);
  sheet.Draw(Zoom(images), 0, 1152);
  return WritePng(path, sheet);
}

}  // namespace imagegen
