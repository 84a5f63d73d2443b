// encode.h - the packer of compression method 2 (its decoder is the
// receiver's, receiver/image_formats.h) and the writer of the generated C++
// source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

// Packs pixels of bpp bytes into method-2 packets: a run packet for every
// two or more equal pixels in a row (up to 128), literal packets (up to 128
// pixels) for the rest. Runs go on across the ends of image rows.
std::vector<uint8_t> Compress(const std::vector<uint8_t> &pixels, int bpp);

// One finished image as it goes into the source file.
struct EncodedImage {
  std::string header;  // "_feedGd"; the data array is named with Cpm for Gd
  int format = 0;      // 0 ARGB4444, 1 ARGB8888
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;      // width * height * bpp bytes
  std::vector<uint8_t> compressed;  // method 2
};

// The image's ARGB8888 pixels, as the receiver decodes its packed data;
// empty when the data is malformed or has bytes left over.
std::vector<uint32_t> Unpack(const EncodedImage &im);
// Whether the packed data unpacks to exactly its pixels.
bool UnpacksToItsPixels(const EncodedImage &im);

// "_feedGd" -> "_feedCpm".
std::string DataName(const std::string &header);

// The whole generated file: a first line naming the tool and `command`, a
// header comment, the compressed arrays and the ImageHeader records.
std::string SourceFile(const std::vector<EncodedImage> &images, const std::string &command);

}  // namespace imagegen
