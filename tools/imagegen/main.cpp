// main.cpp - novti-imagegen: draws the seventeen images of the screens and
// writes them as C++ source (osd/resources/images.cpp).
//
//   novti-imagegen [--fonts DIR] [--preview FILE.png] OUTPUT.cpp
//
// --fonts names the folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf
// (Debian's fonts-dejavu-core by default); --preview also writes a PNG sheet
// of mock screens for judging the artwork.
#include <getopt.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "artwork.h"
#include "encode.h"
#include "preview.h"

namespace {

constexpr const char *kDefaultFonts = "/usr/share/fonts/truetype/dejavu";
// The generator as the build with -DNOVTI_TOOLS=ON in the folder "build"
// places it; the first line of the output names it so.
constexpr const char *kProgram = "build/tools/imagegen/novti-imagegen";

int Usage() {
  std::fprintf(stderr, "usage: novti-imagegen [--fonts DIR] [--preview FILE.png] OUTPUT.cpp\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::string fonts = kDefaultFonts, preview, output, command = kProgram;
  static const option kOptions[] = {
      {"fonts", required_argument, nullptr, 'f'},
      {"preview", required_argument, nullptr, 'p'},
      {nullptr, 0, nullptr, 0},
  };
  for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'f':
        fonts = optarg;
        command += " --fonts " + fonts;
        break;
      case 'p':
        preview = optarg;
        break;
      default:
        return Usage();
    }
  }
  if (optind + 1 != argc) return Usage();
  output = argv[optind];
  if (output.empty()) return Usage();
  command += " " + output + " (run in the source root)";
  try {
    std::vector<imagegen::EncodedImage> images = imagegen::BuildImages(fonts);
    size_t packed = 0, raw = 0;
    for (const imagegen::EncodedImage &im : images) {
      if (!imagegen::UnpacksToItsPixels(im)) {
        std::fprintf(stderr, "novti-imagegen: %s does not unpack to its pixels\n",
                     im.header.c_str());
        return 1;
      }
      packed += im.compressed.size();
      raw += im.pixels.size();
    }
    std::ofstream out(output, std::ios::binary);
    out << imagegen::SourceFile(images, command);
    out.close();
    if (!out) {
      std::fprintf(stderr, "novti-imagegen: cannot write %s\n", output.c_str());
      return 1;
    }
    std::printf("%s: %zu images, %zu bytes of pixels packed to %zu\n", output.c_str(),
                images.size(), raw, packed);
    if (!preview.empty() && !imagegen::WritePreview(preview, images, fonts)) {
      std::fprintf(stderr, "novti-imagegen: cannot write %s\n", preview.c_str());
      return 1;
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "novti-imagegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
