// png.cpp - PNG files with libpng: the screen as at the last sync
// (rx::WritePng) and the TV picture of --picture (ReadPng).
#include <png.h>

#include <cstdio>
#include <cstring>

#include "receiver/internal.h"

namespace rx {

bool WritePng(const std::string &path) {
  std::vector<uint32_t> frame = Frame();
  FILE *out = fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(out);
    remove(path.c_str());
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(kScreenWidth * 3);
  for (int y = 0; y < kScreenHeight; y++) {
    for (int x = 0; x < kScreenWidth; x++) {
      uint32_t p = frame[y * kScreenWidth + x];
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(out) == 0;
}

bool ReadPng(const std::string &path, std::vector<uint32_t> *pixels, int *w, int *h) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;  // little-endian words: 0xAARRGGBB
  if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
    png_image_free(&image);
    return false;
  }
  pixels->assign((size_t)image.width * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *w = (int)image.width;
  *h = (int)image.height;
  return true;
}

}  // namespace rx
