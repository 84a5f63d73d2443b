// encode.h - compression method 2 of the receiver's picture format and the
// writer of the generated C++ source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

// Packs pixels of bpp bytes into method-2 packets: a run packet for every
// two or more equal pixels in a row (up to 128), literal packets (up to 128
// pixels) for the rest. Runs go on across the ends of image rows.
std::vector<uint8_t> Compress(const std::vector<uint8_t> &pixels, int bpp);

// Unpacks a method-2 stream into exactly `size` bytes. Returns false when the
// stream ends early, when a packet would run past `size`, or when bytes are
// left over.
bool Decompress(const std::vector<uint8_t> &stream, int bpp, size_t size,
                std::vector<uint8_t> *pixels);

// One finished image as it goes into the source file.
struct EncodedImage {
  std::string header;  // "_feedGd"; the data array is named with Cpm for Gd
  int format = 0;      // 0 ARGB4444, 1 ARGB8888
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;      // width * height * bpp bytes
  std::vector<uint8_t> compressed;  // method 2
};

// "_feedGd" -> "_feedCpm".
std::string DataName(const std::string &header);

// The whole generated file: a first line naming the tool and `command`, a
// header comment, the compressed arrays and the ImageHeader records.
std::string SourceFile(const std::vector<EncodedImage> &images, const std::string &command);

}  // namespace imagegen
