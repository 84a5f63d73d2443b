// draw_image.cpp - TAP_Osd_PutGd: decodes an image in compression method 2
// (as platform/tap.h defines it, image_formats.cpp) and copies or blends it
// into a region.
#include "receiver/image_formats.h"
#include "receiver/internal.h"

namespace rx {

// DecodeGd - the image's pixels; false when the header or the stream is
// malformed (a packet that runs past the image's size).
static bool DecodeGd(const ImageHeader *gd, std::vector<uint32_t> *out) {
  if (!gd || !gd->data || gd->version != 1 || gd->compressionMethod != GD_COMPRESSION_RLE)
    return false;
  int bpp = Method2PixelBytes(gd->dataFormat);
  uint64_t count = (uint64_t)gd->width * gd->height;
  if (bpp == 0 || count * bpp != gd->size) return false;
  return DecodeMethod2(gd->data, SIZE_MAX, gd->dataFormat, count, out);
}

}  // namespace rx

using namespace rx;

int32_t TAP_Osd_PutGd(uint16_t rgn, int32_t x, int32_t y, const ImageHeader *gd, int32_t sprite) {
  std::string what =
      "putgd " + std::to_string(rgn) + " " + std::to_string(x) + "," + std::to_string(y);
  if (gd) {
    what += " " + std::to_string(gd->width) + "x" + std::to_string(gd->height) + " format " +
            std::to_string(gd->dataFormat);
  }
  what += " sprite " + std::to_string(sprite);
  int rw, rh;
  if (!RegionExists(rgn)) {
    Record(what + ": no such region");
    return 0;
  }
  std::vector<uint32_t> image;
  if (!DecodeGd(gd, &image)) {
    Record(what + ": malformed image, nothing drawn");
    return 0;
  }
  Record(what);
  int w = gd->width, h = gd->height;
  // Redrawing an image as it already stands (the ticker's feed icon, on
  // every idle event of action mode) changes no pixel: the region is then
  // left alone, so that a frame that shares its pixels need not be copied.
  const uint32_t *now = RegionPixelsToRead(rgn, &rw, &rh);
  bool changes = false;
  for (int row = 0; row < h && !changes; row++) {
    int64_t ty = (int64_t)y + row;
    if (ty < 0 || ty >= rh) continue;
    for (int col = 0; col < w && !changes; col++) {
      int64_t tx = (int64_t)x + col;
      if (tx < 0 || tx >= rw) continue;
      uint32_t dst = now[ty * rw + tx];
      uint32_t src = image[(size_t)row * w + col];
      changes = (sprite == 1 ? BlendOver(dst, src) : src) != dst;
    }
  }
  if (changes) {
    uint32_t *px = RegionPixels(rgn, &rw, &rh);
    for (int row = 0; row < h; row++) {
      int64_t ty = (int64_t)y + row;
      if (ty < 0 || ty >= rh) continue;
      for (int col = 0; col < w; col++) {
        int64_t tx = (int64_t)x + col;
        if (tx < 0 || tx >= rw) continue;
        uint32_t &dst = px[ty * rw + tx];
        uint32_t src = image[(size_t)row * w + col];
        dst = sprite == 1 ? BlendOver(dst, src) : src;
      }
    }
  }
  CoverBox(rgn, x, y, w, h);
  return 1;
}
