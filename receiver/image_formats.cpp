// image_formats.cpp - compression method 2 and PNG (see image_formats.h).
#include "receiver/image_formats.h"

#include <png.h>

#include <cstring>

#include "platform/tap.h"

namespace rx {

// [SECTION] Compression method 2

int Method2PixelBytes(int format) {
  return format == GD_FORMAT_ARGB4444 ? 2 : format == GD_FORMAT_ARGB8888 ? 4 : 0;
}

// Any format other than ARGB4444 is read as four bytes, so the caller must have checked the format
// and that enough bytes are left.
uint32_t Method2Pixel(const uint8_t *p, int format) {
  if (format == GD_FORMAT_ARGB4444) {
    unsigned word = p[0] | p[1] << 8;
    uint32_t out = 0;
    // Times 17 repeats a 4-bit value in both halves of a byte (0x8 becomes 0x88), and doubling the
    // shift moves it to its 8-bit channel: 0xF8A0 becomes 0xFF88AA00.
    for (int shift = 0; shift < 16; shift += 4)
      out |= (uint32_t)((word >> shift) & 15) * 17 << (shift * 2);
    return out;
  }
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// When a packet fails, argb keeps its full size with zeros after the last good packet, and *used
// is left alone.
bool DecodeMethod2(const uint8_t *stream, size_t streamBytes, int format, size_t count,
                   std::vector<uint32_t> *argb, size_t *used) {
  const size_t bpp = Method2PixelBytes(format);
  if (bpp == 0 || !stream) return false;
  argb->assign(count, 0);
  size_t at = 0, done = 0;
  while (done < count) {
    if (at >= streamBytes) return false;
    unsigned c = stream[at++];
    // Both packet kinds hold 1 to 128 pixels: 0x02 is followed by 3 stored pixels, 0x82 by one
    // pixel to repeat 3 times.
    size_t n = c < 0x80 ? c + 1 : c - 0x7F;
    size_t bytes = c < 0x80 ? n * bpp : bpp;
    // Both limits are tested before the packet writes anything. The subtraction cannot wrap, since
    // at was below streamBytes before the control byte was taken.
    if (done + n > count || bytes > streamBytes - at) return false;
    if (c < 0x80) {
      for (size_t i = 0; i < n; i++, at += bpp) (*argb)[done++] = Method2Pixel(stream + at, format);
    } else {
      uint32_t pixel = Method2Pixel(stream + at, format);
      at += bpp;
      for (size_t i = 0; i < n; i++) (*argb)[done++] = pixel;
    }
  }
  // Bytes left over after the last pixel are no error; *used tells where they start.
  if (used) *used = at;
  return true;
}

// [SECTION] PNG

namespace {

// Limits a picture read from a PNG to 256 MiB of pixels (8192 x 8192 x 4).
constexpr png_uint_32 kMaxSide = 8192;

png_image Image(int width, int height) {
  png_image image;
  // libpng needs the structure zeroed, its opaque pointer included, before a read or write begins.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)width;
  image.height = (png_uint_32)height;
  image.format = PNG_FORMAT_RGB;
  return image;
}

// The words as the RGB bytes the PNG holds (alpha dropped).
std::vector<uint8_t> Rgb(const uint32_t *argb, int width, int height) {
  std::vector<uint8_t> rgb((size_t)width * height * 3);
  uint8_t *out = rgb.data();
  for (size_t i = 0, n = (size_t)width * height; i < n; i++, out += 3) {
    out[0] = (uint8_t)(argb[i] >> 16);
    out[1] = (uint8_t)(argb[i] >> 8);
    out[2] = (uint8_t)argb[i];
  }
  return rgb;
}

// Reads a started image as ARGB words; frees it in every case.
bool FinishRead(png_image *image, std::vector<uint32_t> *argb, int *width, int *height) {
  // The size comes from the PNG's header, so it is checked before memory is allocated for it.
  if (image->width == 0 || image->height == 0 || image->width > kMaxSide ||
      image->height > kMaxSide) {
    png_image_free(image);
    return false;
  }
  // The words' bytes in memory on a little-endian host: B, G, R, A.
  image->format = PNG_FORMAT_BGRA;
  argb->assign((size_t)image->width * image->height, 0);
  // Row stride 0 means rows without padding, which matches the buffer's size.
  if (!png_image_finish_read(image, nullptr, argb->data(), 0, nullptr)) {
    png_image_free(image);
    return false;
  }
  *width = (int)image->width;
  *height = (int)image->height;
  return true;
}

}  // namespace

bool EncodePng(const uint32_t *argb, int width, int height, PngSpeed speed, std::string *out) {
  png_image image = Image(width, height);
  if (speed == PngSpeed::kFast) image.flags |= PNG_IMAGE_FLAG_FAST;
  std::vector<uint8_t> rgb = Rgb(argb, width, height);
  // An upper bound for the encoded size, so one write is enough; the write then sets size to the
  // bytes really used.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  out->resize(size);
  if (!png_image_write_to_memory(&image, out->data(), &size, 0, rgb.data(), 0, nullptr)) {
    out->clear();
    return false;
  }
  out->resize(size);
  return true;
}

bool WritePngFile(const std::string &path, const uint32_t *argb, int width, int height) {
  png_image image = Image(width, height);
  std::vector<uint8_t> rgb = Rgb(argb, width, height);
  // libpng removes the file when the write fails.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool ReadPngFile(const std::string &path, std::vector<uint32_t> *argb, int *width, int *height) {
  png_image image = Image(0, 0);
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  return FinishRead(&image, argb, width, height);
}

bool DecodePng(const std::string &bytes, std::vector<uint32_t> *argb, int *width, int *height) {
  png_image image = Image(0, 0);
  // libpng reads from bytes in place, so the string must stay unchanged until FinishRead returns.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  return FinishRead(&image, argb, width, height);
}

}  // namespace rx
