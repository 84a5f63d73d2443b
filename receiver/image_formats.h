// image_formats.h - the picture formats the receiver, its tests and the image
// generator share: compression method 2 of platform/tap.h, and PNG files
// and bytes through libpng's simplified API. Pixels are ARGB8888 words
// (0xAARRGGBB); PNGs are written without alpha, as the screen shows them.
// Built once, as the library novti_image_formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rx {

// [SECTION] Compression method 2

// Bytes a stored pixel of the format takes (GD_FORMAT_ARGB4444 2,
// GD_FORMAT_ARGB8888 4); 0 for any other format.
int Method2PixelBytes(int format);

// One stored pixel of the format as an ARGB8888 word.
uint32_t Method2Pixel(const uint8_t *p, int format);

// Unpacks a method-2 stream into exactly `count` pixels. `streamBytes` is
// the stream's length, or SIZE_MAX where only the pixel count bounds it
// (an ImageHeader carries none). False for an unknown format and when a
// packet runs past the pixels or past the stream; *used (when given) gets
// the bytes read.
bool DecodeMethod2(const uint8_t *stream, size_t streamBytes, int format, size_t count,
                   std::vector<uint32_t> *argb, size_t *used = nullptr);

// [SECTION] PNG

// How a PNG is written: kSmall the library's usual compression, kFast
// speed over size (the web page sends one after every sync, on loopback).
enum class PngSpeed { kSmall, kFast };

// The pixels as PNG bytes; false when libpng fails.
bool EncodePng(const uint32_t *argb, int width, int height, PngSpeed speed, std::string *out);
// The pixels as a PNG file; false (and no file) when it cannot be written.
bool WritePngFile(const std::string &path, const uint32_t *argb, int width, int height);
// A PNG file (or PNG bytes) as pixels, at most 8192 x 8192; false when it
// is not one.
bool ReadPngFile(const std::string &path, std::vector<uint32_t> *argb, int *width, int *height);
bool DecodePng(const std::string &bytes, std::vector<uint32_t> *argb, int *width, int *height);

}  // namespace rx
