// canvas.cpp - shapes, painting, FreeType text and pixel conversion of the
// image generator.
#include "canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace imagegen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) {
  return std::min(1.0f, std::max(0.0f, v));
}

// Decodes UTF-8 into code points; the generator's own texts are valid.
std::vector<uint32_t> CodePoints(const std::string &utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c, extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else {
      cp = c & 0x07, extra = 3;
    }
    ++i;
    // Each continuation byte adds six bits: "ü" is C3 BC, so 3 << 6 | 0x3C gives 0xFC. The size
    // check ends a sequence that the end of the text cuts short.
    for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (utf8[i] & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// Every Font opens its face in this one library, which starts on first use. If the start throws,
// the static stays uninitialised and the next call tries again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) throw std::runtime_error("FreeType does not start");
    return lib;
  }();
  return library;
}

// 4 x 4 ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Dithering adds an offset of 1/32 to 31/32 before rounding down, so a level of 7.25 becomes 8 at
// the four highest of the 16 thresholds and 7 at the others. A value the format holds exactly
// keeps its level everywhere: the offset stays below 1, and its half step absorbs float error just
// under a whole number.
int To4(float v, int x, int y, bool dither) {
  float s = Clamp01(v) * 15.0f;
  int q = dither ? int(std::floor(s + (kBayer[y & 3][x & 3] + 0.5f) / 16.0f)) : int(std::lround(s));
  return std::min(15, std::max(0, q));
}

int To8(float v) {
  return int(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

Rgba Rgb(uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
          alpha};
}

// t is not clamped, so values outside 0..1 extrapolate; VerticalGradient clamps before it calls
// this.
Rgba Mix(const Rgba &a, const Rgba &b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba Grey(const Rgba &c) {
  float y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return {y, y, y, c.a};
}

namespace shape {

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// The distance to the circle midway between both radii, less half the band's thickness, so the
// hole counts as outside.
Shape Ring(float cx, float cy, float rInner, float rOuter) {
  float mid = (rInner + rOuter) / 2, half = (rOuter - rInner) / 2;
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - mid) - half; };
}

Shape Polygon(std::vector<std::pair<float, float>> points) {
  // Wind the points clockwise on screen (y grows downwards).
  float area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    auto [ax, ay] = points[i];
    auto [bx, by] = points[(i + 1) % points.size()];
    area += ax * by - bx * ay;
  }
  // A negative sum means counter-clockwise on screen. The distance below relies on the other
  // winding; without the reversal inside and outside would swap.
  if (area < 0) std::reverse(points.begin(), points.end());
  return [points](float x, float y) {
    // The largest edge distance wins, which intersects the half-planes of all edges. That is why
    // the polygon must be convex, and why its corners stay pointed. The start value lies below any
    // real distance.
    float d = -1e9f;
    for (size_t i = 0; i < points.size(); ++i) {
      auto [ax, ay] = points[i];
      auto [bx, by] = points[(i + 1) % points.size()];
      float ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
      // With this winding the inside lies on the negative side of every edge.
      d = std::max(d, ((x - ax) * ey - (y - ay) * ex) / len);
    }
    return d;
  };
}

// Intersects the half-planes beside two rays, which describes the sector only while the span is
// below 180 degrees. From -90 with span 90 the rays point up and right, and the offset (1, -1)
// gives -1, inside. The ray vectors have length 1, so the cross products are distances in pixels.
Shape Wedge(float cx, float cy, float fromDeg, float spanDeg) {
  float a = fromDeg * kPi / 180, b = (fromDeg + spanDeg) * kPi / 180;
  float ax = std::cos(a), ay = std::sin(a), bx = std::cos(b), by = std::sin(b);
  return [=](float x, float y) {
    float px = x - cx, py = y - cy;
    float crossA = ax * py - ay * px;  // > 0: clockwise of the first ray
    float crossB = bx * py - by * px;  // < 0: counter-clockwise of the second
    return std::max(-crossA, crossB);
  };
}

Shape Intersect(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape Unite(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

// Negating b swaps its inside and outside, so this is the intersection of a with everything but b.
Shape Subtract(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

// Turns the queried point back by deg instead of moving the shape, hence the minus sign in r.
Shape Rotate(Shape s, float cx, float cy, float deg) {
  float r = -deg * kPi / 180, c = std::cos(r), sn = std::sin(r);
  return [=](float x, float y) {
    float px = x - cx, py = y - cy;
    return s(cx + px * c - py * sn, cy + px * sn + py * c);
  };
}

Shape Offset(Shape s, float dx, float dy) {
  return [=](float x, float y) { return s(x - dx, y - dy); };
}

}  // namespace shape

Paint VerticalGradient(float y0, Rgba top, float y1, Rgba bottom) {
  return [=](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

Paint Solid(Rgba c) {
  return [=](float, float) { return c; };
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(size_t(width) * height, fill) {}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
  // Pixels outside the canvas are dropped, so Font::Draw and Canvas::Draw may overhang the edges
  // without checks of their own.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Rgba &d = at(x, y);
  float oa = sa + d.a * (1 - sa);
  if (oa <= 0) {
    d = {};
    return;
  }
  // The old colour counts by its alpha times what the new one lets through, and dividing by oa
  // returns to straight alpha. White at 0.5 over opaque black gives opaque mid grey; over a
  // transparent pixel dw is 0, so the white stays white at alpha 0.5.
  float dw = d.a * (1 - sa);
  d.r = (c.r * sa + d.r * dw) / oa;
  d.g = (c.g * sa + d.g * dw) / oa;
  d.b = (c.b * sa + d.b * dw) / oa;
  d.a = oa;
}

void Canvas::Fill(const Shape &s, const Paint &paint) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Distances are taken at the pixel centre: -0.5 or less covers fully, 0 half, 0.5 or more
      // not at all. An edge on a whole coordinate therefore stays sharp, while one at .5 leaves a
      // half-covered row.
      float cov = Clamp01(0.5f - s(px, py));
      if (cov > 0) Blend(x, y, paint(px, py), cov);
    }
  }
}

void Canvas::Set(const Paint &paint) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) at(x, y) = paint(x + 0.5f, y + 0.5f);
}

void Canvas::Draw(const Canvas &src, int x, int y) {
  for (int sy = 0; sy < src.height(); ++sy)
    for (int sx = 0; sx < src.width(); ++sx) Blend(x + sx, y + sy, src.at(sx, sy), 1.0f);
}

// Reads through at(), which checks no bounds, so the rectangle must lie wholly inside this canvas.
Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas out(w, h);
  for (int cy = 0; cy < h; ++cy)
    for (int cx = 0; cx < w; ++cx) out.at(cx, cy) = at(x + cx, y + cy);
  return out;
}

struct Font::Impl {
  FT_Face face = nullptr;
};

Font::Font(const std::string &file, int pixelSize) : impl_(new Impl) {
  if (FT_New_Face(Library(), file.c_str(), 0, &impl_->face)) {
    // The destructor does not run when a constructor throws, so the holder is freed here.
    delete impl_;
    throw std::runtime_error("cannot open the font " + file);
  }
  // Width 0 tells FreeType to use the height for both directions.
  FT_Set_Pixel_Sizes(impl_->face, 0, pixelSize);
}

Font::~Font() {
  FT_Done_Face(impl_->face);
  delete impl_;
}

// Sums the same whole-pixel advances as Draw, so callers can centre or fit a text before drawing
// it. FreeType gives advances in 1/64 pixel, hence the shift by 6. A character that fails to load
// adds nothing.
int Font::Width(const std::string &utf8, int tracking) const {
  int w = 0;
  std::vector<uint32_t> cps = CodePoints(utf8);
  for (size_t i = 0; i < cps.size(); ++i) {
    if (FT_Load_Char(impl_->face, cps[i], FT_LOAD_DEFAULT)) continue;
    w += int(impl_->face->glyph->advance.x >> 6);
    if (i + 1 < cps.size()) w += tracking;
  }
  return w;
}

int Font::CapHeight() const {
  if (FT_Load_Char(impl_->face, 'H', FT_LOAD_DEFAULT)) return 0;
  return int(impl_->face->glyph->metrics.horiBearingY >> 6);
}

// Each load overwrites the face's single glyph slot, so a glyph is blended before the next is
// loaded. The paint receives canvas coordinates, not glyph ones, which lets one gradient run
// across the whole text.
int Font::Draw(Canvas &canvas, int x, int y, const std::string &utf8, const Paint &paint,
               int tracking) const {
  for (uint32_t cp : CodePoints(utf8)) {
    if (FT_Load_Char(impl_->face, cp, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = impl_->face->glyph;
    const FT_Bitmap &bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        // bitmap_top counts upwards from the baseline while canvas rows grow downwards, so it is
        // subtracted.
        int px = x + g->bitmap_left + int(col), py = y - g->bitmap_top + int(row);
        float cov = bm.buffer[row * bm.pitch + col] / 255.0f;
        if (cov > 0) canvas.Blend(px, py, paint(px + 0.5f, py + 0.5f), cov);
      }
    }
    x += int(g->advance.x >> 6) + tracking;
  }
  // Takes back the spacing added after the last character, so that another Draw can continue from
  // here.
  return x - tracking;
}

std::vector<uint8_t> ToArgb8888(const Canvas &c) {
  std::vector<uint8_t> out;
  out.reserve(size_t(c.width()) * c.height() * 4);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba &p = c.at(x, y);
      int a = To8(p.a);
      // Fully transparent pixels are all alike, which keeps the runs long.
      uint8_t b = a ? To8(p.b) : 0, g = a ? To8(p.g) : 0, r = a ? To8(p.r) : 0;
      // Blue goes first because the little-endian word is 0xAARRGGBB.
      out.insert(out.end(), {b, g, r, uint8_t(a)});
    }
  }
  return out;
}

std::vector<uint8_t> ToArgb4444(const Canvas &c, bool dither) {
  std::vector<uint8_t> out;
  out.reserve(size_t(c.width()) * c.height() * 2);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba &p = c.at(x, y);
      // Alpha is reduced first, because a pixel whose alpha rounds to 0 must drop its colour too.
      // All four channels share the threshold of their position.
      int a = To4(p.a, x, y, dither);
      int r = a ? To4(p.r, x, y, dither) : 0, g = a ? To4(p.g, x, y, dither) : 0,
          b = a ? To4(p.b, x, y, dither) : 0;
      // Opaque 0x111111 becomes 0xF111, stored as the bytes 11 F1.
      uint16_t w = uint16_t(a << 12 | r << 8 | g << 4 | b);
      out.push_back(uint8_t(w & 0xFF));
      out.push_back(uint8_t(w >> 8));
    }
  }
  return out;
}

// Expects two bytes per pixel, low byte first. Each level n returns as n / 15, which To4 maps back
// to n at any dither position, so a crop placed elsewhere converts again without changing.
Canvas FromArgb4444(const std::vector<uint8_t> &bytes, int width, int height) {
  Canvas c(width, height);
  for (int i = 0; i < width * height; ++i) {
    uint16_t w = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    c.at(i % width, i / width) = {((w >> 8) & 15) / 15.0f, ((w >> 4) & 15) / 15.0f,
                                  (w & 15) / 15.0f, (w >> 12) / 15.0f};
  }
  return c;
}

// Expects at least width * height words, row by row; alpha stays straight.
Canvas FromArgb(const std::vector<uint32_t> &words, int width, int height) {
  Canvas c(width, height);
  for (int i = 0; i < width * height; ++i) {
    const uint32_t w = words[size_t(i)];
    c.at(i % width, i / width) = {(w >> 16 & 255) / 255.0f, (w >> 8 & 255) / 255.0f,
                                  (w & 255) / 255.0f, (w >> 24) / 255.0f};
  }
  return c;
}

}  // namespace imagegen
