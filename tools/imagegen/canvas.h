// canvas.h - the drawing surface of the image generator: straight-alpha float
// pixels, anti-aliased shapes given by signed distances, FreeType text, and
// the conversion to the receiver's two pixel formats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imagegen {

// A colour with straight (not premultiplied) alpha, every channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with the given alpha (0..1).
Rgba Rgb(uint32_t rgb, float alpha = 1.0f);
// Linear interpolation of every channel, t 0 gives a, 1 gives b.
Rgba Mix(const Rgba &a, const Rgba &b, float t);
// The same colour seen as grey (Rec. 601 luma), alpha kept.
Rgba Grey(const Rgba &c);

// A shape is a signed distance in pixels from a point to its outline,
// negative inside. A paint gives the colour at a point.
using Shape = std::function<float(float x, float y)>;
using Paint = std::function<Rgba(float x, float y)>;

namespace shape {
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Circle(float cx, float cy, float r);
Shape Ring(float cx, float cy, float rInner, float rOuter);
// A convex polygon, points in either winding.
Shape Polygon(std::vector<std::pair<float, float>> points);
// Points whose angle around (cx, cy), measured clockwise on screen from
// "right", lies in [from, from + span] degrees; span below 180.
Shape Wedge(float cx, float cy, float fromDeg, float spanDeg);
Shape Intersect(Shape a, Shape b);
Shape Unite(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// The shape turned clockwise by deg degrees around (cx, cy).
Shape Rotate(Shape s, float cx, float cy, float deg);
Shape Offset(Shape s, float dx, float dy);
}  // namespace shape

// Vertical gradient from `top` at y0 to `bottom` at y1, held beyond them.
Paint VerticalGradient(float y0, Rgba top, float y1, Rgba bottom);
Paint Solid(Rgba c);

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Rgba fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba &at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
  const Rgba &at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

  // Source-over of colour c with the given coverage onto one pixel.
  void Blend(int x, int y, Rgba c, float coverage);
  // Paints everything inside the shape, edges anti-aliased.
  void Fill(const Shape &s, const Paint &paint);
  void Fill(const Shape &s, Rgba c) { Fill(s, Solid(c)); }
  // Replaces every pixel with paint (no blending).
  void Set(const Paint &paint);
  // Source-over of another canvas with its top left at x, y.
  void Draw(const Canvas &src, int x, int y);
  // A copy of the w x h rectangle at x, y.
  Canvas Crop(int x, int y, int w, int h) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgba> pixels_;
};

// One face of a TrueType file at one pixel size, hinted, 8-bit coverage.
class Font {
 public:
  Font(const std::string &file, int pixelSize);
  ~Font();
  Font(const Font &) = delete;
  Font &operator=(const Font &) = delete;
  // Advance width in pixels of a UTF-8 text, `tracking` extra pixels after
  // every character but the last.
  int Width(const std::string &utf8, int tracking = 0) const;
  // Height of the capital letters above the baseline, in pixels.
  int CapHeight() const;
  // Draws the text with its baseline at y and its pen starting at x; returns
  // the pen position after it.
  int Draw(Canvas &canvas, int x, int y, const std::string &utf8, const Paint &paint,
           int tracking = 0) const;

 private:
  struct Impl;
  Impl *impl_;
};

// The receiver's pixel formats: bytes of the image, row by row, every pixel
// a little-endian word. ARGB4444 may be dithered (4 x 4 ordered dither), so
// gradients show no bands; colours that the format holds exactly stay exact.
std::vector<uint8_t> ToArgb8888(const Canvas &c);
std::vector<uint8_t> ToArgb4444(const Canvas &c, bool dither);
// The pixels of a converted image as a canvas again (for drawing over them).
Canvas FromArgb4444(const std::vector<uint8_t> &bytes, int width, int height);
Canvas FromArgb(const std::vector<uint32_t> &words, int width, int height);  // 0xAARRGGBB

}  // namespace imagegen
