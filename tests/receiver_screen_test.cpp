// receiver_screen_test.cpp - the emulated screen: image decoding of both
// formats (and refusal of malformed streams), the drawing calls, region
// limits, compositing order with the notice plane on top, nothing visible
// before a sync, and the text journal.
#include <functional>
#include <string>
#include <vector>

#include "receiver/frontend.h"
#include "receiver/image_formats.h"
#include "tests/receiver_support.h"

namespace {

using rxtest::RxTest;

// Drawing calls paint into regions, and the checks read the result at two levels. Box fetches a
// region's own pixels, which change at once, while ScreenAt and rx::Texts() show what the last
// TAP_Osd_Sync published. A check of a drawing call therefore needs no sync, but one of stacking,
// visibility or the journal must sync first. The image tests describe their packed bytes with
// Header and hand them to TAP_Osd_PutGd; the ImageCodec test calls the decoder directly, without
// this fixture.
class RxScreenTest : public RxTest {
 protected:
  // Returns the box row by row, so pixel (x, y) of the box is at y * w + x. The buffer starts as
  // 0xDEADBEEF, so a pixel that the call leaves unwritten shows up as neither 0 nor a drawn
  // colour.
  std::vector<uint32_t> Box(uint16_t rgn, int x, int y, int w, int h) {
    std::vector<uint32_t> px(w * h, 0xDEADBEEF);
    EXPECT_EQ(1, TAP_Osd_GetBox(rgn, x, y, w, h, px.data()));
    return px;
  }
  // Takes screen coordinates, not a region's: pixel (5, 5) of a region created at (10, 10) is
  // ScreenAt(15, 15). The index is not checked, so x and y must lie on the screen.
  uint32_t ScreenAt(int x, int y) { return rx::Frame()[y * rx::kScreenWidth + x]; }
};

// The header keeps a pointer into data and copies nothing, so the vector must outlive the header
// and must not grow while it is in use.
ImageHeader Header(int format, const std::vector<uint8_t> &data, int w, int h) {
  ImageHeader gd = {};
  gd.version = 1;
  gd.dataFormat = (uint8_t)format;
  gd.compressionMethod = GD_COMPRESSION_RLE;
  gd.data = data.data();
  gd.width = (uint16_t)w;
  gd.height = (uint16_t)h;
  // The size is that of the unpacked pixels, not of the stream: a 3x2 ARGB4444 image gives 12,
  // although its packed data in the next test has 11 bytes.
  gd.size = w * h * (format == GD_FORMAT_ARGB8888 ? 4 : 2);
  return gd;
}

// 3x2 pixels: a literal packet of two, a run of three, a literal of one.
TEST_F(RxScreenTest, DecodesArgb4444) {
  // A control byte with its high bit set starts a run, one without it a literal; the low seven
  // bits are the pixel count less one, so 0x82 repeats one pixel three times. Pixels are stored
  // low byte first: 0x21, 0xF3 is 0xF321.
  std::vector<uint8_t> data = {0x01, 0x21, 0xF3, 0x00, 0x80,  // literal 2: 0xF321, 0x8000
                               0x82, 0x5A, 0xC7,              // run 3: 0xC75A
                               0x00, 0x0F, 0x10};             // literal 1: 0x100F
  ImageHeader gd = Header(GD_FORMAT_ARGB4444, data, 3, 2);
  uint16_t rgn = TAP_Osd_Create(0, 0, 10, 10, 0, OSD_Flag_Plane);
  ASSERT_EQ(1, TAP_Osd_PutGd(rgn, 1, 1, &gd, 0));
  // Each 4-bit channel is widened by doubling its digit, so 0xF321 becomes 0xFF332211. The run of
  // three begins on the last pixel of the first row and goes on into the second: packets take no
  // notice of row ends.
  std::vector<uint32_t> expected = {0xFF332211, 0x88000000, 0xCC7755AA,
                                    0xCC7755AA, 0xCC7755AA, 0x110000FF};
  EXPECT_EQ(expected, Box(rgn, 1, 1, 3, 2));
  EXPECT_EQ(0u, Box(rgn, 0, 0, 1, 1)[0]);  // outside the image: untouched
  EXPECT_EQ(0u, Box(rgn, 4, 1, 1, 1)[0]);
}

TEST_F(RxScreenTest, DecodesArgb8888) {
  // The four bytes of a pixel run blue, green, red, alpha, so 0x44, 0x33, 0x22, 0xFF reads as
  // 0xFF223344. The second packet, 0x01, is a literal of two pixels.
  std::vector<uint8_t> data = {0x81, 0x44, 0x33, 0x22, 0xFF,  // run 2: 0xFF223344
                               0x01, 0x01, 0x02, 0x03, 0x80, 0x0A, 0x0B, 0x0C, 0x00};
  ImageHeader gd = Header(GD_FORMAT_ARGB8888, data, 2, 2);
  uint16_t rgn = TAP_Osd_Create(0, 0, 4, 4, 0, OSD_Flag_Plane);
  ASSERT_EQ(1, TAP_Osd_PutGd(rgn, 0, 0, &gd, 0));
  // The last pixel has alpha 0 and still keeps its colour bits, since a PutGd with sprite 0 copies
  // pixels as they are.
  std::vector<uint32_t> expected = {0xFF223344, 0xFF223344, 0x80030201, 0x000C0B0A};
  EXPECT_EQ(expected, Box(rgn, 0, 0, 2, 2));
}

TEST_F(RxScreenTest, ARunOf128AndClippingAtTheRegionEdge) {
  // 0xFF is the longest run a control byte can express: 127 + 1 pixels.
  std::vector<uint8_t> data = {0xFF, 0x0F, 0xF0};  // one run of 128 pixels 0xF00F
  ImageHeader gd = Header(GD_FORMAT_ARGB4444, data, 128, 1);
  uint16_t rgn = TAP_Osd_Create(0, 0, 100, 2, 0, OSD_Flag_Plane);
  // At x = -10 the first 10 image columns fall off the left edge and the last 18 off the right,
  // which leaves columns 10 to 109 to fill the 100 of the region. Clipping is no failure, so the
  // call still returns 1.
  ASSERT_EQ(1, TAP_Osd_PutGd(rgn, -10, 1, &gd, 0));
  std::vector<uint32_t> row = Box(rgn, 0, 1, 100, 1);
  for (uint32_t p : row) ASSERT_EQ(0xFF0000FFu, p);
  EXPECT_EQ(0u, Box(rgn, 0, 0, 1, 1)[0]);
}

// One bad image. With tweak 0 the header agrees with the image size, so the stream alone has to
// cause the refusal.
struct Malformed {
  const char *name;
  std::vector<uint8_t> data;
  int format, w, h;
  int tweak;  // 1: wrong size field, 2: wrong compression, 3: wrong format
};

TEST_F(RxScreenTest, AMalformedImageDrawsNothing) {
  // The first three streams yield more pixels than the image's two: a run of 4, a literal of 3,
  // and a valid single pixel followed by a run of 2. The last three use a correct run of 2, so
  // that only the changed header field can be the reason for refusal.
  const Malformed cases[] = {
      {"run past the end", {0x83, 0x00, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 0},
      {"literal past the end", {0x02, 0, 0xF0, 0, 0xF0, 0, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 0},
      {"late overrun", {0x80, 0, 0xF0, 0x81, 0, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 0},
      {"size field wrong", {0x81, 0, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 1},
      {"compression 1", {0x81, 0, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 2},
      {"format 7", {0x81, 0, 0xF0}, GD_FORMAT_ARGB4444, 2, 1, 3},
  };
  uint16_t rgn = TAP_Osd_Create(0, 0, 4, 4, 0, OSD_Flag_Plane);
  // The cases share one region, which must still be empty after each of them.
  for (const Malformed &c : cases) {
    SCOPED_TRACE(c.name);
    ImageHeader gd = Header(c.format, c.data, c.w, c.h);
    if (c.tweak == 1) gd.size += 2;
    if (c.tweak == 2) gd.compressionMethod = 1;
    if (c.tweak == 3) gd.dataFormat = 7;
    EXPECT_EQ(0, TAP_Osd_PutGd(rgn, 0, 0, &gd, 0));
    // This matters most for the late overrun, whose first packet is valid: even that pixel must
    // not reach the region.
    for (uint32_t p : Box(rgn, 0, 0, 4, 4)) EXPECT_EQ(0u, p);
  }
  EXPECT_EQ(0, TAP_Osd_PutGd(rgn, 0, 0, nullptr, 0));
  EXPECT_TRUE(Journaled("malformed image, nothing drawn"));
}

// The image generator knows its stream's length: the decoder then stops at
// it and says how much it read.
TEST(ImageCodec, AStreamOfKnownLengthEndsThere) {
  // Three bytes for the run of two 0xF00F pixels, then three for the literal 0xF321, which makes
  // the three pixels asked for.
  const std::vector<uint8_t> stream = {0x81, 0x0F, 0xF0, 0x00, 0x21, 0xF3};  // run 2, literal 1
  struct Case {
    const char *name;
    size_t bytes;
    bool ok;
  };
  // The vector holds six bytes in each case; only the count passed to the decoder shrinks. Five
  // bytes cut the literal's pixel in half, four leave its control byte alone, and two cut the
  // pixel of the run.
  const Case cases[] = {
      {"whole stream", 6, true},
      {"literal cut short", 5, false},
      {"no byte of the literal", 4, false},
      {"run cut short", 2, false},
      {"empty", 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> argb;
    // A start value that no case can produce, so the check for 6 proves that the decoder set it.
    size_t used = 99;
    EXPECT_EQ(c.ok, rx::DecodeMethod2(stream.data(), c.bytes, GD_FORMAT_ARGB4444, 3, &argb, &used));
    // After a refusal neither the pixels nor the byte count are checked; callers should go by the
    // result alone.
    if (c.ok) {
      EXPECT_EQ(used, 6u);
      EXPECT_EQ(argb, (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFF332211}));
    }
  }
}

TEST_F(RxScreenTest, SpriteOneBlendsByAlpha) {
  uint16_t rgn = TAP_Osd_Create(0, 0, 2, 1, 0, OSD_Flag_Plane);
  TAP_Osd_FillBox(rgn, 0, 0, 2, 1, 0xFF0000FF);
  std::vector<uint8_t> data = {0x01, 0x00, 0x00, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0x00};
  ImageHeader gd = Header(GD_FORMAT_ARGB8888, data, 2, 1);  // half red, transparent red
  ASSERT_EQ(1, TAP_Osd_PutGd(rgn, 0, 0, &gd, 1));
  std::vector<uint32_t> px = Box(rgn, 0, 0, 2, 1);
  // Alpha 0x80 is 128 of 255: red gets 255 * 128 / 255 = 0x80, and the blue below keeps 255 * 127
  // / 255 = 0x7F. The result stays opaque.
  EXPECT_EQ(0xFF80007Fu, px[0]);
  EXPECT_EQ(0xFF0000FFu, px[1]);
  ASSERT_EQ(1, TAP_Osd_PutGd(rgn, 0, 0, &gd, 0));  // copies, alpha included
  px = Box(rgn, 0, 0, 2, 1);
  EXPECT_EQ(0x80FF0000u, px[0]);
  EXPECT_EQ(0x00FF0000u, px[1]);
}

TEST_F(RxScreenTest, BoxesRectanglesAnd3dBoxes) {
  uint16_t rgn = TAP_Osd_Create(0, 0, 8, 8, 0, OSD_Flag_Plane);
  // The box would reach column and row 15; in this 8x8 region only 6 and 7 remain of it.
  ASSERT_EQ(1, TAP_Osd_FillBox(rgn, 6, 6, 10, 10, 0xFF111111));  // clipped
  EXPECT_EQ(0xFF111111u, Box(rgn, 7, 7, 1, 1)[0]);
  EXPECT_EQ(0u, Box(rgn, 5, 5, 1, 1)[0]);

  ASSERT_EQ(1, TAP_Osd_DrawRectangle(rgn, 0, 0, 6, 6, 2, 0xFF222222));
  std::vector<uint32_t> px = Box(rgn, 0, 0, 6, 6);
  for (int y = 0; y < 6; y++) {
    for (int x = 0; x < 6; x++) {
      // The line of thickness 2 grows inwards from the 6x6 outline, so just the 2x2 middle,
      // columns and rows 2 and 3, stays empty.
      bool frame = x < 2 || y < 2 || x >= 4 || y >= 4;
      EXPECT_EQ(frame ? 0xFF222222u : 0u, px[y * 6 + x]) << x << "," << y;
    }
  }
  ASSERT_EQ(1, TAP_Osd_Draw3dBoxFill(rgn, 0, 0, 4, 3, 0xFF0000AA, 0xFF0000BB, 0xFF0000CC));
  px = Box(rgn, 0, 0, 4, 3);
  // The first colour is the top and left edge, the second the bottom and right edge, the third the
  // inside. Where the two edges meet, at the top right and bottom left, the second colour wins.
  std::vector<uint32_t> expected = {0xFF0000AA, 0xFF0000AA, 0xFF0000AA, 0xFF0000BB,
                                    0xFF0000AA, 0xFF0000CC, 0xFF0000CC, 0xFF0000BB,
                                    0xFF0000BB, 0xFF0000BB, 0xFF0000BB, 0xFF0000BB};
  EXPECT_EQ(expected, px);

  uint32_t w = 0, h = 0;
  EXPECT_EQ(1, TAP_Osd_GetRegionSize(rgn, &w, &h));
  EXPECT_EQ(8u, w);
  EXPECT_EQ(8u, h);
  std::vector<uint32_t> put = {1, 2, 3, 4};
  // Only the first source pixel lands inside, at the region's last column and row.
  ASSERT_EQ(1, TAP_Osd_PutBox(rgn, 7, 7, 2, 2, put.data()));  // clipped to one pixel
  EXPECT_EQ(1u, Box(rgn, 7, 7, 1, 1)[0]);
  // Reading past the edge succeeds as well, and the outside pixels are written as 0 instead of
  // being left at Box's filler.
  std::vector<uint32_t> got = Box(rgn, 7, 7, 2, 2);  // outside the region reads 0
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 0, 0}), got);
  EXPECT_EQ(0, TAP_Osd_FillBox(OSD_NoRegion, 0, 0, 1, 1, 0));
  EXPECT_EQ(0, TAP_Osd_GetRegionSize(9, &w, &h));
  // The width was 8 from the good call above, so this shows that a failed call resets it.
  EXPECT_EQ(0u, w);
}

TEST_F(RxScreenTest, SixteenRegionsAtMostAndHandlesAreReused) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 16; i++) {
    uint16_t rgn = TAP_Osd_Create(0, 0, 10, 10, 0, OSD_Flag_Plane);
    ASSERT_NE(OSD_NoRegion, rgn);
    handles.push_back(rgn);
  }
  EXPECT_EQ(16, rx::RegionCount());
  EXPECT_EQ(OSD_NoRegion, TAP_Osd_Create(0, 0, 10, 10, 0, OSD_Flag_Plane));
  ASSERT_EQ(1, TAP_Osd_Delete(handles[5]));
  EXPECT_EQ(0, TAP_Osd_Delete(handles[5]));
  // With the other 15 regions still alive, the freed handle is the one that can be given out
  // again.
  EXPECT_EQ(handles[5], TAP_Osd_Create(0, 0, 10, 10, 0, OSD_Flag_Plane));
  EXPECT_EQ(OSD_NoRegion, TAP_Osd_Create(0, 0, 0, 10, 0, OSD_Flag_Plane));
}

TEST_F(RxScreenTest, NothingIsVisibleBeforeTheSync) {
  uint32_t before = ScreenAt(100, 300);
  // The frame number counts syncs here: the drawing below must leave it alone, and the one sync
  // must raise it by exactly one.
  uint64_t frames = rx::FrameNumber();
  uint16_t rgn = TAP_Osd_Create(50, 250, 100, 100, 0, OSD_Flag_Plane);
  TAP_Osd_FillBox(rgn, 0, 0, 100, 100, 0xFF00FF00);
  TAP_Osd_PutS(rgn, 0, 0, 100, "Hidden", 0xFFFFFFFF, 0, 0, 0, 0, 0);
  EXPECT_EQ(before, ScreenAt(100, 300));
  EXPECT_EQ(frames, rx::FrameNumber());
  EXPECT_TRUE(rx::Texts().empty());
  TAP_Osd_Sync();
  EXPECT_EQ(frames + 1, rx::FrameNumber());
  EXPECT_EQ(0xFF00FF00u, ScreenAt(100, 300));
  // Drawing after the sync leaves the published frame alone.
  TAP_Osd_FillBox(rgn, 0, 0, 100, 100, 0xFFFF0000);
  EXPECT_EQ(0xFF00FF00u, ScreenAt(100, 300));
  // Deleting is held back like drawing: the region's pixels stay on the screen until the next
  // sync.
  TAP_Osd_Delete(rgn);
  EXPECT_EQ(0xFF00FF00u, ScreenAt(100, 300));
  TAP_Osd_Sync();
  EXPECT_EQ(before, ScreenAt(100, 300));
}

TEST_F(RxScreenTest, RegionsStackInCreationOrderAndTheNoticePlaneOnTop) {
  // Created first, this region would lie lowest by creation order; only its flag can bring it to
  // the top.
  uint16_t notice = TAP_Osd_Create(0, 0, 40, 40, 0, OSD_Flag_Top);
  uint16_t first = TAP_Osd_Create(10, 10, 40, 40, 0, OSD_Flag_Plane);
  uint16_t second = TAP_Osd_Create(20, 20, 40, 40, 0, OSD_Flag_Plane);
  TAP_Osd_FillBox(notice, 0, 0, 40, 40, 0xFFAA0000);
  TAP_Osd_FillBox(first, 0, 0, 40, 40, 0xFF00AA00);
  TAP_Osd_FillBox(second, 0, 0, 40, 40, 0xFF0000AA);
  TAP_Osd_Sync();
  EXPECT_EQ(0xFFAA0000u, ScreenAt(25, 25));  // all three: the notice plane
  EXPECT_EQ(0xFF0000AAu, ScreenAt(45, 45));  // first and second: the later one
  EXPECT_EQ(0xFF00AA00u, ScreenAt(15, 45));  // first only
  // A half-transparent region blends over what lies below.
  TAP_Osd_FillBox(second, 0, 0, 40, 40, 0x80FFFFFF);
  TAP_Osd_Sync();
  // White at alpha 0x80 over 0x00AA00 gives red and blue 0x80, and green 128 + 170 * 127 / 255,
  // about 213 or 0xD5. The green also shows that FillBox replaced the region's old blue instead of
  // blending with it.
  EXPECT_EQ(0xFF80D580u, ScreenAt(45, 45));
  // Transparent pixels show the TV picture.
  uint16_t clear = TAP_Osd_Create(600, 300, 50, 50, 0, OSD_Flag_Plane);
  // Taken from the last published frame, in which the new region does not yet appear, so this is
  // the bare picture.
  uint32_t picture = ScreenAt(610, 310);
  TAP_Osd_Sync();
  EXPECT_EQ(picture, ScreenAt(610, 310));
  TAP_Osd_Delete(clear);
}

TEST_F(RxScreenTest, CachedFramesAreTheFramesComposedAfresh) {
  // Each step changes the screen, or changes nothing, and syncs; the
  // cached frame is always the frame composed from scratch, and a frame
  // told unchanged has the pixels of the one before.
  uint16_t a = 0, b = 0;
  // The steps share a and b by reference and must run in this order: later ones draw into and
  // delete the regions that earlier ones created.
  const std::function<void()> steps[] = {
      [] {},
      [&] { a = TAP_Osd_Create(100, 100, 60, 40, 0, OSD_Flag_Plane); },
      [&] { TAP_Osd_FillBox(a, 0, 0, 60, 40, 0xFF336699); },
      [] {},  // a sync without a change
      [&] { b = TAP_Osd_Create(120, 110, 60, 40, 0, OSD_Flag_Top); },
      [&] { TAP_Osd_FillBox(b, 10, 10, 20, 20, 0x80FFFFFF); },
      [&] { TAP_Osd_FillBox(b, 10, 10, 20, 20, 0x80FFFFFF); },  // the same pixels again
      [] { TAP_SysOsdControl(0, 0); },
      [] { rx::AdvanceTicks(6000); },  // the firmware clock shows the next minute
      [] { TAP_SysOsdControl(0, 1); },
      [&] { TAP_Osd_Delete(a); },
      [&] { TAP_Osd_Delete(b); },
  };
  uint64_t seen = 0;
  std::vector<uint32_t> before = rx::FrameUncached();
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i]();
    TAP_Osd_Sync();
    std::vector<uint32_t> fresh = rx::FrameUncached();
    std::vector<uint32_t> pixels;
    uint64_t number = 0;
    // Asks whether the frame differs from the one numbered seen. A needless "changed" passes this
    // test as long as the pixels are right; a missed change does not.
    bool changed = rx::ChangedFrame(seen, &pixels, &number);
    if (changed) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole frames of 720 x 576
      // pixels.
      EXPECT_TRUE(pixels == fresh);
    } else {
      EXPECT_TRUE(fresh == before) << "a frame told unchanged has other pixels";
    }
    EXPECT_TRUE(rx::Frame() == fresh);
    seen = number;
    before = fresh;
  }
}

TEST_F(RxScreenTest, ARegionOutsideTheScreenIsClipped) {
  uint16_t rgn = TAP_Osd_Create(700, 560, 100, 100, 0, OSD_Flag_Plane);
  ASSERT_NE(OSD_NoRegion, rgn);
  TAP_Osd_FillBox(rgn, 0, 0, 100, 100, 0xFF123456);
  TAP_Osd_Sync();
  // The region reaches to (799, 659), so 20 columns and 16 rows of it are visible; this is the
  // screen's last pixel.
  EXPECT_EQ(0xFF123456u, ScreenAt(719, 575));
  EXPECT_EQ(size_t(rx::kScreenWidth * rx::kScreenHeight), rx::Frame().size());
}

TEST_F(RxScreenTest, FirmwareElementsAreSwitched) {
  uint32_t banner = ScreenAt(300, 45);
  ASSERT_EQ(1, TAP_SysOsdControl(0, 0));
  EXPECT_EQ(banner, ScreenAt(300, 45));  // until the sync
  TAP_Osd_Sync();
  EXPECT_NE(banner, ScreenAt(300, 45));
  TAP_SysOsdControl(0, 1);
  TAP_Osd_Sync();
  EXPECT_EQ(banner, ScreenAt(300, 45));
  // An element number that is not known is refused with 0.
  EXPECT_EQ(0, TAP_SysOsdControl(3, 0));
}

TEST_F(RxScreenTest, TheTextJournal) {
  uint16_t rgn = TAP_Osd_Create(0, 500, 720, 60, 0, OSD_Flag_Plane);
  // The text's place is its left edge, 341, with a width of 37; 100 and 620 are only the limits of
  // its field.
  TAP_Osd_NoteText(rgn, 100, 2, 620, 341, 37, 21, "Gr\xFC\xDF \"e\"", 0xFFFFFFE0, 0, "13");
  ASSERT_EQ(1, TAP_Osd_PutS(rgn, 10, 30, 300, "Firmware", 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0));
  TAP_Osd_Sync();
  std::vector<rx::TextItem> texts = rx::Texts();
  ASSERT_EQ(2u, texts.size());
  // The text comes in with one byte per character and leaves as UTF-8, so 0xFC becomes 0xC3 0xBC,
  // and its quotes are escaped. The height of 21 is not part of the JSON.
  EXPECT_EQ("{\"region\":" + std::to_string(rgn) +
                ",\"x\":100,\"y\":2,\"right\":620,\"left\":341,\"width\":37,"
                "\"text\":\"Gr\xC3\xBC\xC3\x9F \\\"e\\\"\",\"color\":\"0xFFFFFFE0\","
                "\"bg\":\"0x00000000\",\"font\":\"13\"}",
            texts[0].Json());
  EXPECT_EQ("firmware", texts[1].font);
  EXPECT_EQ("Firmware", texts[1].text);
  EXPECT_EQ(10, texts[1].left);
  EXPECT_GT(texts[1].width, 40);

  // Painting over a text's whole box removes it; painting part of it not.
  TAP_Osd_FillBox(rgn, 341, 2, 20, 21, 0xFF101010);
  // The box painted columns 341 to 360, while the text reaches to 377.
  TAP_Osd_Sync();
  EXPECT_EQ(2u, rx::Texts().size());
  // This covers columns 300 to 399 and rows 0 to 29, which takes in the first text whole. The
  // second starts at row 30, just below, and must survive.
  TAP_Osd_FillBox(rgn, 300, 0, 100, 30, 0xFF101010);
  TAP_Osd_Sync();
  ASSERT_EQ(1u, rx::Texts().size());
  EXPECT_EQ("Firmware", rx::Texts()[0].text);
  TAP_Osd_Delete(rgn);
  TAP_Osd_Sync();
  EXPECT_TRUE(rx::Texts().empty());

  // The text's box is as high as the call says, whatever the font's name:
  // a box of 30 rows leaves a 40-row text, one of 45 covers it.
  rgn = TAP_Osd_Create(0, 400, 720, 60, 0, OSD_Flag_Plane);
  // The text fills rows 2 to 41, so a box ending at row 29 leaves part of it and one ending at row
  // 44 does not.
  TAP_Osd_NoteText(rgn, 0, 2, 200, 0, 50, 40, "tall", 0xFFFFFFE0, 0, "any name");
  TAP_Osd_FillBox(rgn, 0, 0, 100, 30, 0xFF101010);
  TAP_Osd_Sync();
  ASSERT_EQ(1u, rx::Texts().size());
  TAP_Osd_FillBox(rgn, 0, 0, 100, 45, 0xFF101010);
  TAP_Osd_Sync();
  EXPECT_TRUE(rx::Texts().empty());
}

TEST_F(RxScreenTest, PutSAlignsClipsAndDrawsPixels) {
  uint16_t rgn = TAP_Osd_Create(0, 0, 300, 30, 0, OSD_Flag_Plane);
  TAP_Osd_PutS(rgn, 0, 0, 300, "ab", 0xFFFFFFFF, 0, 0, 0, 0, 0);
  int width = 0;
  TAP_Osd_Sync();
  // The width is taken from the journal, so the alignment checks below hold for whatever the font
  // measures.
  width = rx::Texts()[0].width;
  // Clearing the region also drops the old text from the journal, which makes item 0 the next text
  // drawn.
  TAP_Osd_FillBox(rgn, 0, 0, 300, 30, 0);
  TAP_Osd_PutS(rgn, 100, 0, 200, "ab", 0xFFFFFFFF, 0, 0, 0, 0, 1);
  TAP_Osd_Sync();
  // The last argument of PutS aligns the text between x and maxX: 0 left, 1 centred, 2 right. Here
  // the field is 100 pixels wide, from 100 to 200.
  EXPECT_EQ(100 + (100 - width) / 2, rx::Texts()[0].left);
  TAP_Osd_FillBox(rgn, 0, 0, 300, 30, 0);
  TAP_Osd_PutS(rgn, 100, 0, 200, "ab", 0xFFFFFFFF, 0, 0, 0, 0, 2);
  TAP_Osd_Sync();
  EXPECT_EQ(200 - width, rx::Texts()[0].left);
  TAP_Osd_FillBox(rgn, 0, 0, 300, 30, 0);
  TAP_Osd_PutS(rgn, 0, 0, 20, "wwwwwwwwww", 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0);
  TAP_Osd_Sync();
  rx::TextItem clipped = rx::Texts()[0];
  EXPECT_LE(clipped.width, 20);
  // The journal holds the text as it was cut to fit, not as it was passed.
  EXPECT_LT(clipped.text.size(), 10u);
  // The background box and some glyph pixels are drawn, nothing past maxX.
  std::vector<uint32_t> px = Box(rgn, 0, 0, 30, 18);
  int lit = 0;
  for (int y = 0; y < 18; y++) {
    for (int x = 0; x < 30; x++) {
      uint32_t p = px[y * 30 + x];
      if (x >= 20) {
        EXPECT_EQ(0u, p) << x << "," << y;
      }
      if (x < clipped.width) {
        EXPECT_EQ(0xFFu, p >> 24);
      }
      // The background is black, so a pixel with any colour in it belongs to a glyph.
      if ((p & 0xFFFFFF) != 0) lit++;
    }
  }
  EXPECT_GT(lit, 10);
}

TEST_F(RxScreenTest, APutSIntoTheNoticePlaneIsLogged) {
  uint16_t top = TAP_Osd_Create(30, 60, 660, 30, 0, OSD_Flag_Top);
  uint16_t plane = TAP_Osd_Create(0, 500, 720, 60, 0, OSD_Flag_Plane);
  TAP_Osd_PutS(plane, 3, 6, 657, "not a notice", 0xFFFFFFE0, 0xFF181818, 0, 0, 0, 1);
  TAP_Osd_PutS(top, 3, 6, 657, "Gr\xFC\xDF", 0xFFFFFFE0, 0xFF181818, 0, 0, 0, 1);
  // No sync comes before this check: the line is logged by the PutS call itself. Logged keeps the
  // lines it has taken, so the next check still searches them all.
  EXPECT_TRUE(Logged("notice Gr\xC3\xBC\xC3\x9F"));
  EXPECT_FALSE(Logged("not a notice"));
}

}  // namespace
