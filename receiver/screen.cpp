// screen.cpp - the emulated screen: regions and their pixels, the simple
// drawing calls (FillBox, DrawRectangle, Draw3dBoxFill, GetBox, PutBox), the
// firmware's own screen elements switched on and off, the TV picture, and
// the sync that publishes a frame. What the test card and the elements look
// like is drawn in artwork.cpp.
//
// Index:
//   [SECTION] Regions and the published frame
//   [SECTION] TV picture and firmware elements
//   [SECTION] Compositing
//   [SECTION] Firmware operations
//   [SECTION] Looking at the screen (receiver.h)
//
// A region owns its pixels (ARGB8888, 0 = transparent when created). A sync
// publishes a scene: the regions' pixel buffers shared, not copied (a buffer
// that a frame still holds is copied before the next drawing call writes to
// it), the elements switched on, the texts. The frame is composited only
// when someone looks at it, so a ticker that syncs every tick costs little.
// The published scene is read from other threads (the web page): it has its
// own lock and condition variable.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "receiver/image_formats.h"
#include "receiver/internal.h"

namespace rx {

// [SECTION] Regions and the published frame

using Pixels = std::vector<uint32_t>;

struct Region {
  bool used = false;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t flag = 0;
  uint64_t order = 0;  // creation order
  std::shared_ptr<Pixels> pixels;
  // The buffer the region drew into before its last copy, kept for the
  // next one: once no frame holds it any more, a copy goes into it instead
  // of into newly allocated memory.
  std::shared_ptr<Pixels> spare;
};

struct Layer {
  int x, y, w, h;
  std::shared_ptr<const Pixels> pixels;
};

struct Scene {
  std::vector<Layer> layers;  // bottom to top
  bool elements[3] = {true, true, true};
  std::string clock = "20:15";
  uint64_t number = 0;
  std::vector<TextItem> texts;
};

static constexpr int kMaxRegionSide = 4096;

static Region regions[kMaxRegions];
static uint64_t nextOrder = 1;
static bool elements[3] = {true, true, true};  // as switched now; published at sync

static std::mutex frameMutex;
static std::condition_variable frameChanged;
static Scene published;
static std::shared_ptr<const Pixels> picture;  // the TV picture, opaque
// The last composed frame, the scene and picture it was composed from, and
// the picture with the firmware's elements drawn on it. The ticker syncs on
// every idle event of action mode, mostly without a change: such a frame is
// the one before, and only a change of pixels costs a compositing. Guarded
// by composeMutex (taken before frameMutex).
static std::mutex composeMutex;
static bool cachedValid = false;
static uint64_t changedAt = 0;  // number of the first frame with cachedFrame's pixels
static Scene cachedScene;
static std::shared_ptr<const Pixels> cachedPicture;
static Pixels cachedFrame;
static bool baseValid = false;
static bool baseElements[3];
static std::string baseClock;
static Pixels cachedBase;

// Find - the region of a handle, or nullptr.
static Region *Find(uint16_t rgn) {
  if (rgn >= kMaxRegions || !regions[rgn].used) return nullptr;
  return &regions[rgn];
}

bool RegionExists(uint16_t rgn) {
  return Find(rgn) != nullptr;
}

bool RegionCoversScreen() {
  for (const Region &region : regions) {
    if (region.used && region.x <= 0 && region.y <= 0 && region.x + region.w >= kScreenWidth &&
        region.y + region.h >= kScreenHeight)
      return true;
  }
  return false;
}

bool RegionIsTop(uint16_t rgn) {
  Region *region = Find(rgn);
  return region && (region->flag & OSD_Flag_Top);
}

// RegionPixels - the region's pixels, copied first if a frame shares them.
uint32_t *RegionPixels(uint16_t rgn, int *w, int *h) {
  Region *region = Find(rgn);
  if (!region) return nullptr;
  if (region->pixels.use_count() > 1) {
    std::shared_ptr<Pixels> copy;
    if (region->spare && region->spare.use_count() == 1 &&
        region->spare->size() == region->pixels->size()) {
      copy = std::move(region->spare);
      std::copy(region->pixels->begin(), region->pixels->end(), copy->begin());
    } else {
      copy = std::make_shared<Pixels>(*region->pixels);
    }
    region->spare = std::move(region->pixels);
    region->pixels = std::move(copy);
  }
  *w = region->w;
  *h = region->h;
  return region->pixels->data();
}

const uint32_t *RegionPixelsToRead(uint16_t rgn, int *w, int *h) {
  Region *region = Find(rgn);
  if (!region) return nullptr;
  *w = region->w;
  *h = region->h;
  return region->pixels->data();
}

// Clip - the part of the box (x, y, w, h) inside a w x h region; false if none.
static bool Clip(int64_t x, int64_t y, int64_t w, int64_t h, int regionW, int regionH, int *x0,
                 int *y0, int *x1, int *y1) {
  int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  int64_t right = std::min<int64_t>(x + w, regionW), bottom = std::min<int64_t>(y + h, regionH);
  if (left >= right || top >= bottom) return false;
  *x0 = (int)left;
  *y0 = (int)top;
  *x1 = (int)right;
  *y1 = (int)bottom;
  return true;
}

// Fill - sets the pixels of a box of a region (clipped) to one colour.
static void Fill(uint32_t *pixels, int w, int h, int64_t x, int64_t y, int64_t bw, int64_t bh,
                 uint32_t color) {
  int x0, y0, x1, y1;
  if (!Clip(x, y, bw, bh, w, h, &x0, &y0, &x1, &y1)) return;
  for (int row = y0; row < y1; row++)
    std::fill(pixels + row * w + x0, pixels + row * w + x1, color);
}

static std::string Box(int64_t x, int64_t y, int64_t w, int64_t h) {
  return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
         std::to_string(h);
}

void DeleteAllRegions() {
  for (int i = 0; i < kMaxRegions; i++) {
    if (regions[i].used) TAP_Osd_Delete((uint16_t)i);
  }
}

// PublishFrame - the sync: the current regions, elements and texts become
// the frame that Frame(), Texts() and WritePng show.
void PublishFrame() {
  std::vector<const Region *> order;
  for (const Region &region : regions) {
    if (region.used) order.push_back(&region);
  }
  std::stable_sort(order.begin(), order.end(), [](const Region *a, const Region *b) {
    bool topA = (a->flag & OSD_Flag_Top) != 0, topB = (b->flag & OSD_Flag_Top) != 0;
    if (topA != topB) return topB;
    return a->order < b->order;
  });
  Scene scene;
  for (const Region *region : order) {
    scene.layers.push_back({region->x, region->y, region->w, region->h, region->pixels});
  }
  std::copy(elements, elements + 3, scene.elements);
  scene.clock = FirmwareTime();
  scene.texts = TextSnapshot();
  uint64_t number;
  {
    std::lock_guard<std::mutex> lock(frameMutex);
    scene.number = published.number + 1;
    number = scene.number;
    published = std::move(scene);
  }
  frameChanged.notify_all();
  Record("sync " + std::to_string(number));
}

// [SECTION] TV picture and firmware elements (their artwork: artwork.cpp)

// ScaledPicture - a PNG as the TV picture, scaled to the screen; nullptr
// when it cannot be read.
static std::shared_ptr<Pixels> ScaledPicture(const std::string &path) {
  Pixels source;
  int w = 0, h = 0;
  if (!ReadPngFile(path, &source, &w, &h) || w <= 0 || h <= 0) return nullptr;
  auto px = std::make_shared<Pixels>(kScreenWidth * kScreenHeight);
  for (int y = 0; y < kScreenHeight; y++) {
    for (int x = 0; x < kScreenWidth; x++) {
      uint32_t c = source[(int64_t)(y * h / kScreenHeight) * w + x * w / kScreenWidth];
      (*px)[y * kScreenWidth + x] = BlendOver(0xFF000000, c);
    }
  }
  return px;
}

// [SECTION] Compositing

uint32_t BlendOver(uint32_t dst, uint32_t src, unsigned coverage) {
  unsigned sa = ((src >> 24) * coverage + 127) / 255;
  if (sa == 0) return dst;
  if (sa == 255) return src | 0xFF000000u;
  unsigned da = dst >> 24;
  unsigned keep = (da * (255 - sa) + 127) / 255;  // dst's share of the result
  unsigned oa = sa + keep;
  uint32_t out = oa << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    unsigned c = (s * sa + d * keep + oa / 2) / oa;
    out |= std::min(c, 255u) << shift;
  }
  return out;
}

// Base - the picture with the scene's firmware elements drawn on it,
// composed again only when the elements or the clock change.
static const Pixels &Base(const Scene &scene, const std::shared_ptr<const Pixels> &background) {
  bool same = baseValid && cachedPicture == background && baseClock == scene.clock &&
              std::equal(scene.elements, scene.elements + 3, baseElements);
  if (!same) {
    cachedBase = *background;
    DrawFirmwareElements(cachedBase, scene.elements, scene.clock);
    std::copy(scene.elements, scene.elements + 3, baseElements);
    baseClock = scene.clock;
    baseValid = true;
  }
  return cachedBase;
}

// SamePixels - two scenes give the same screen over the same picture: the
// same elements and clock, and the same regions with the same pixels.
static bool SamePixels(const Scene &a, const Scene &b) {
  if (a.layers.size() != b.layers.size() || a.clock != b.clock ||
      !std::equal(a.elements, a.elements + 3, b.elements))
    return false;
  for (size_t i = 0; i < a.layers.size(); i++) {
    const Layer &la = a.layers[i], &lb = b.layers[i];
    if (la.x != lb.x || la.y != lb.y || la.w != lb.w || la.h != lb.h) return false;
    if (la.pixels != lb.pixels && *la.pixels != *lb.pixels) return false;
  }
  return true;
}

// Compose - the screen of one scene: picture, elements, regions.
static Pixels Compose(const Scene &scene, const Pixels &base) {
  Pixels px = base;
  for (const Layer &layer : scene.layers) {
    int x0, y0, x1, y1;
    if (!Clip(layer.x, layer.y, layer.w, layer.h, kScreenWidth, kScreenHeight, &x0, &y0, &x1, &y1))
      continue;
    for (int row = y0; row < y1; row++) {
      const uint32_t *src = layer.pixels->data() + (row - layer.y) * layer.w - layer.x;
      uint32_t *dst = px.data() + row * kScreenWidth;
      for (int col = x0; col < x1; col++) {
        uint32_t s = src[col];
        unsigned a = s >> 24;
        if (a == 255) {
          dst[col] = s;
        } else if (a != 0) {
          dst[col] = BlendOver(dst[col], s);
        }
      }
    }
  }
  return px;
}

// ResetScreen - no regions, elements on, the TV picture, frame 0 published.
void ResetScreen(const Config &config) {
  for (Region &region : regions) region = Region();
  nextOrder = 1;
  std::fill(elements, elements + 3, true);
  std::shared_ptr<const Pixels> background;
  if (!config.picture.empty()) {
    background = ScaledPicture(config.picture);
    if (!background)
      LogLine(LogKind::kPicture,
              "picture: cannot read " + config.picture + ", showing the test card",
              {{"path", config.picture}});
  }
  if (!background) {
    static std::shared_ptr<const Pixels> testCard;
    if (!testCard) testCard = std::make_shared<Pixels>(TestCard());
    background = testCard;
  }
  std::lock_guard<std::mutex> compose(composeMutex);
  cachedValid = false;
  baseValid = false;
  changedAt = 0;
  std::lock_guard<std::mutex> lock(frameMutex);
  picture = background;
  published = Scene();
}

}  // namespace rx

// [SECTION] Firmware operations

using namespace rx;

uint16_t TAP_Osd_Create(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t lutIdx,
                        uint32_t flag) {
  if (w == 0 || h == 0 || w > kMaxRegionSide || h > kMaxRegionSide || x > kMaxRegionSide ||
      y > kMaxRegionSide) {
    Record("region create refused: " + Box(x, y, w, h));
    return OSD_NoRegion;
  }
  for (int i = 0; i < kMaxRegions; i++) {
    Region &region = regions[i];
    if (region.used) continue;
    region.used = true;
    region.x = (int)x;
    region.y = (int)y;
    region.w = (int)w;
    region.h = (int)h;
    region.flag = flag;
    region.order = nextOrder++;
    region.pixels = std::make_shared<Pixels>((size_t)w * h, 0u);
    Record("region " + std::to_string(i) + " create " + Box(x, y, w, h) + " flag " + Hex(flag));
    return (uint16_t)i;
  }
  Record("region create failed: all " + std::to_string(kMaxRegions) + " regions in use");
  return OSD_NoRegion;
}

int32_t TAP_Osd_Delete(uint16_t rgn) {
  Region *region = Find(rgn);
  if (!region) {
    Record("region " + std::to_string(rgn) + " delete: no such region");
    return 0;
  }
  *region = Region();
  ForgetRegionTexts(rgn);
  Record("region " + std::to_string(rgn) + " delete");
  return 1;
}

int32_t TAP_Osd_FillBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                        uint32_t color) {
  int rw, rh;
  uint32_t *px = RegionPixels(rgn, &rw, &rh);
  Record("fillbox " + std::to_string(rgn) + " " + Box(x, y, w, h) + " " + Hex8(color) +
         (px ? "" : ": no such region"));
  if (!px) return 0;
  Fill(px, rw, rh, x, y, w, h, color);
  CoverBox(rgn, x, y, w, h);
  return 1;
}

int32_t TAP_Osd_DrawRectangle(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              uint32_t thickness, uint32_t color) {
  int rw, rh;
  uint32_t *px = RegionPixels(rgn, &rw, &rh);
  Record("rectangle " + std::to_string(rgn) + " " + Box(x, y, w, h) + " thickness " +
         std::to_string(thickness) + " " + Hex8(color) + (px ? "" : ": no such region"));
  if (!px) return 0;
  int64_t t = thickness == 0 ? 1 : thickness;
  int64_t X = x, Y = y, W = w, H = h;
  int64_t tw = std::min(t, W), th = std::min(t, H);
  const int64_t bars[4][4] = {{X, Y, W, th},            // top
                              {X, Y + H - th, W, th},   // bottom
                              {X, Y, tw, H},            // left
                              {X + W - tw, Y, tw, H}};  // right
  for (const auto &bar : bars) {
    Fill(px, rw, rh, bar[0], bar[1], bar[2], bar[3], color);
    CoverBox(rgn, bar[0], bar[1], bar[2], bar[3]);
  }
  return 1;
}

int32_t TAP_Osd_Draw3dBoxFill(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                              uint32_t frame1, uint32_t frame2, uint32_t fill) {
  int rw, rh;
  uint32_t *px = RegionPixels(rgn, &rw, &rh);
  Record("3dbox " + std::to_string(rgn) + " " + Box(x, y, w, h) + " frame " + Hex8(frame1) + " " +
         Hex8(frame2) + " fill " + Hex8(fill) + (px ? "" : ": no such region"));
  if (!px) return 0;
  int64_t X = x, Y = y, W = w, H = h;
  if (W <= 0 || H <= 0) return 1;
  Fill(px, rw, rh, X + 1, Y + 1, W - 2, H - 2, fill);
  Fill(px, rw, rh, X, Y, W, 1, frame1);          // top
  Fill(px, rw, rh, X, Y, 1, H, frame1);          // left
  Fill(px, rw, rh, X, Y + H - 1, W, 1, frame2);  // bottom
  Fill(px, rw, rh, X + W - 1, Y, 1, H, frame2);  // right
  CoverBox(rgn, x, y, w, h);
  return 1;
}

int32_t TAP_Osd_GetBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       uint32_t *data) {
  Region *region = Find(rgn);
  if (!region || !data) return 0;
  const Pixels &px = *region->pixels;
  for (uint64_t row = 0; row < h; row++) {
    for (uint64_t col = 0; col < w; col++) {
      uint64_t rx = x + col, ry = y + row;
      bool inside = rx < (uint64_t)region->w && ry < (uint64_t)region->h;
      data[row * w + col] = inside ? px[ry * region->w + rx] : 0;
    }
  }
  return 1;
}

int32_t TAP_Osd_PutBox(uint16_t rgn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       const uint32_t *data) {
  int rw, rh;
  uint32_t *px = data ? RegionPixels(rgn, &rw, &rh) : nullptr;
  Record("putbox " + std::to_string(rgn) + " " + Box(x, y, w, h) + (px ? "" : ": refused"));
  if (!px) return 0;
  int x0, y0, x1, y1;
  if (Clip(x, y, w, h, rw, rh, &x0, &y0, &x1, &y1)) {
    for (int row = y0; row < y1; row++) {
      const uint32_t *src = data + (uint64_t)(row - y) * w + (x0 - x);
      std::copy(src, src + (x1 - x0), px + row * rw + x0);
    }
  }
  CoverBox(rgn, x, y, w, h);
  return 1;
}

int32_t TAP_Osd_GetRegionSize(uint16_t rgn, uint32_t *w, uint32_t *h) {
  Region *region = Find(rgn);
  if (w) *w = region ? region->w : 0;
  if (h) *h = region ? region->h : 0;
  return region ? 1 : 0;
}

void TAP_Osd_Sync(void) {
  PublishFrame();
}

int32_t TAP_SysOsdControl(uint32_t element, uint32_t onOff) {
  if (element > 2) return 0;
  bool on = onOff != 0;
  if (elements[element] != on) {
    elements[element] = on;
    Record("firmware element " + std::to_string(element) + (on ? " on" : " off"));
  }
  return 1;
}

// [SECTION] Looking at the screen (receiver.h)

namespace rx {

// UpdateFrame - cachedFrame becomes the last synced frame (composeMutex held).
static void UpdateFrame() {
  Scene scene;
  std::shared_ptr<const Pixels> background;
  {
    std::lock_guard<std::mutex> lock(frameMutex);
    if (cachedValid && cachedScene.number == published.number && cachedPicture == picture) return;
    scene = published;
    background = picture;
  }
  if (!background) {
    static const auto black =
        std::make_shared<const Pixels>(kScreenWidth * kScreenHeight, 0xFF000000);
    background = black;
  }
  if (!cachedValid || cachedPicture != background || !SamePixels(scene, cachedScene)) {
    if (cachedPicture != background) baseValid = false;
    cachedPicture = background;
    cachedFrame = Compose(scene, Base(scene, background));
    changedAt = scene.number;
  }
  cachedScene = std::move(scene);
  cachedValid = true;
}

std::vector<uint32_t> Frame() {
  std::lock_guard<std::mutex> compose(composeMutex);
  UpdateFrame();
  return cachedFrame;
}

// FrameUncached - the plain twin of Frame: the last synced scene composed
// from scratch, without either cache. The caches are kept for bench/run's
// "receiver CPU, live mode, one page open" figure.
bool WritePng(const std::string &path) {
  std::vector<uint32_t> frame = Frame();
  return WritePngFile(path, frame.data(), kScreenWidth, kScreenHeight);
}

std::vector<uint32_t> FrameUncached() {
  Scene scene;
  std::shared_ptr<const Pixels> background;
  {
    std::lock_guard<std::mutex> lock(frameMutex);
    scene = published;
    background = picture;
  }
  Pixels base = background ? *background : Pixels(kScreenWidth * kScreenHeight, 0xFF000000);
  DrawFirmwareElements(base, scene.elements, scene.clock);
  return Compose(scene, base);
}

bool ChangedFrame(uint64_t since, std::vector<uint32_t> *pixels, uint64_t *number) {
  std::lock_guard<std::mutex> compose(composeMutex);
  UpdateFrame();
  if (number) *number = cachedScene.number;
  if (changedAt <= since) return false;
  if (pixels) *pixels = cachedFrame;
  return true;
}

uint64_t FrameNumber() {
  std::lock_guard<std::mutex> lock(frameMutex);
  return published.number;
}

std::vector<TextItem> Texts() {
  std::lock_guard<std::mutex> lock(frameMutex);
  return published.texts;
}

uint64_t WaitFrame(uint64_t seen, int timeoutMs) {
  std::unique_lock<std::mutex> lock(frameMutex);
  frameChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                        [seen] { return published.number > seen; });
  return published.number;
}

int RegionCount() {
  int count = 0;
  for (const Region &region : regions) count += region.used ? 1 : 0;
  return count;
}

}  // namespace rx
