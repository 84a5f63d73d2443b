// artwork.h - the seventeen images of the screens, drawn from scratch.
#pragma once

#include <string>
#include <vector>

#include "encode.h"

namespace imagegen {

// Draws every image, in the order of osd/resources/resources.h, converts it
// to its pixel format and packs it. fontDir holds DejaVuSans.ttf and
// DejaVuSans-Bold.ttf, the face of the words on the key-help bars and the
// logo. Throws when a text does not fit its image.
std::vector<EncodedImage> BuildImages(const std::string &fontDir);

}  // namespace imagegen
