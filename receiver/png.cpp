// png.cpp - the screen as at the last sync as a PNG file (rx::WritePng).
#include "receiver/imagecodec.h"
#include "receiver/internal.h"

namespace rx {

bool WritePng(const std::string &path) {
  std::vector<uint32_t> frame = Frame();
  return WritePngFile(path, frame.data(), kScreenWidth, kScreenHeight);
}

}  // namespace rx
