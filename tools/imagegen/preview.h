// preview.h - a sheet that shows the images as the screens will put them
// over a television picture, for judging the artwork without a receiver.
#pragma once

#include <string>
#include <vector>

#include "encode.h"

namespace imagegen {

// Writes a PNG of three mock screens (ticker bar and info window, the
// settings menu, the search symbol and badge) and every small image enlarged
// three or five times. The texts are stand-ins in DejaVu Sans; the images are unpacked
// from their compressed data. Returns false when the file cannot be written.
bool WritePreview(const std::string &path, const std::vector<EncodedImage> &images,
                  const std::string &fontDir);

}  // namespace imagegen
