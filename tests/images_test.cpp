// images_test.cpp - the seventeen built-in images: their headers, their
// packed pixel data, how they fit onto each other on the screens, and a
// sheet of every image drawn on the receiver (images-sheet.png in the build
// folder) for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"
#include "osd/resources/resources.h"
#include "platform/tap.h"
#include "receiver/image_formats.h"
#include "receiver/receiver.h"

namespace {

struct ImageCase {
  const char *name;
  const ImageHeader *gd;
  int width, height, format;
  uint32_t size;
};

const ImageCase kImages[] = {
    {"_ticker_bg_Gd", &_ticker_bg_Gd, 720, 50, 1, 144000},
    {"_feedGd", &_feedGd, 29, 38, 0, 2204},
    {"_feed_bwGd", &_feed_bwGd, 29, 38, 0, 2204},
    {"_progressGd", &_progressGd, 2, 10, 0, 40},
    {"_update_1Gd", &_update_1Gd, 32, 42, 0, 2688},
    {"_update_2Gd", &_update_2Gd, 32, 42, 0, 2688},
    {"_update_3Gd", &_update_3Gd, 32, 42, 0, 2688},
    {"_updateGd", &_updateGd, 84, 42, 0, 7056},
    {"_info_bg_Gd", &_info_bg_Gd, 540, 360, 1, 777600},
    {"_bluebarGd", &_bluebarGd, 600, 35, 0, 42000},
    {"_pfeil_lGd", &_pfeil_lGd, 9, 15, 0, 270},
    {"_pfeil_rGd", &_pfeil_rGd, 9, 15, 0, 270},
    {"_submenu_enGd", &_submenu_enGd, 141, 22, 0, 6204},
    {"_submenuGd", &_submenuGd, 205, 22, 0, 9020},
    {"_seldesel_enGd", &_seldesel_enGd, 232, 22, 0, 10208},
    {"_seldesel_deGd", &_seldesel_deGd, 302, 22, 0, 13288},
    {"_novtilogo_Gd", &_novtilogo_Gd, 90, 43, 1, 15480},
};

// An unpacker written from the format's description alone, independent of
// the receiver's: the image as ARGB8888 words (a 4-bit value v becomes
// v * 17), or an empty vector and the reason when the stream is malformed.
std::vector<uint32_t> Unpack(const ImageHeader &gd, std::string *why) {
  const size_t bpp = gd.dataFormat == 1 ? 4 : 2;
  std::vector<uint8_t> bytes;
  const uint8_t *p = gd.data;
  while (bytes.size() < gd.size) {
    const uint8_t control = *p++;
    const bool run = control >= 0x80;
    const size_t pixels = run ? control - 0x7F : control + 1;
    if (bytes.size() + pixels * bpp > gd.size) {
      *why = "a packet of " + std::to_string(pixels) + " pixels runs past the size at byte " +
             std::to_string(bytes.size());
      return {};
    }
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t *pixel = run ? p : p + i * bpp;
      bytes.insert(bytes.end(), pixel, pixel + bpp);
    }
    p += run ? bpp : pixels * bpp;
  }
  std::vector<uint32_t> argb;
  for (size_t i = 0; i < bytes.size(); i += bpp) {
    if (bpp == 4) {
      argb.push_back(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                     uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24);
    } else {
      const unsigned w = bytes[i] | bytes[i + 1] << 8;
      argb.push_back(((w >> 12) & 15) * 17u << 24 | ((w >> 8) & 15) * 17u << 16 |
                     ((w >> 4) & 15) * 17u << 8 | (w & 15) * 17u);
    }
  }
  return argb;
}

TEST(Images, HeadersMatchTheTable) {
  for (const ImageCase &c : kImages) {
    SCOPED_TRACE(c.name);
    const ImageHeader &gd = *c.gd;
    EXPECT_EQ(gd.version, 1);
    EXPECT_EQ(gd.reserved, 0);
    EXPECT_EQ(gd.dataFormat, c.format);
    EXPECT_EQ(gd.compressionMethod, 2);
    EXPECT_NE(gd.data, nullptr);
    EXPECT_EQ(gd.size, c.size);
    EXPECT_EQ(gd.width, c.width);
    EXPECT_EQ(gd.height, c.height);
  }
}

TEST(Images, EveryStreamUnpacksToItsSizeAndShowsSomething) {
  for (const ImageCase &c : kImages) {
    SCOPED_TRACE(c.name);
    std::string why;
    std::vector<uint32_t> px = Unpack(*c.gd, &why);
    ASSERT_EQ(px.size(), size_t(c.width) * c.height) << why;
    bool opaque = false;
    for (uint32_t p : px) opaque |= (p >> 24) == 0xFF;
    EXPECT_TRUE(opaque) << "no pixel of the image is opaque";
  }
}

// [SECTION] On the receiver

class ImagesOnReceiver : public novti_test::BootedReceiverTest {
 protected:
  static std::vector<uint32_t> Pixels(uint16_t rgn, int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    TAP_Osd_GetBox(rgn, 0, 0, w, h, px.data());
    return px;
  }
};

TEST_F(ImagesOnReceiver, PutGdDrawsEveryImageAsPacked) {
  for (const ImageCase &c : kImages) {
    SCOPED_TRACE(c.name);
    std::string why;
    std::vector<uint32_t> expected = Unpack(*c.gd, &why);
    uint16_t rgn = TAP_Osd_Create(0, 0, c.width, c.height, 0, OSD_Flag_Plane);
    ASSERT_NE(rgn, OSD_NoRegion);
    EXPECT_EQ(TAP_Osd_PutGd(rgn, 0, 0, c.gd, 0), 1);
    EXPECT_EQ(Pixels(rgn, c.width, c.height), expected);
    TAP_Osd_Delete(rgn);
  }
}

// What lies under an image that the screens copy (last argument 0) onto
// another: an image or a box of one colour.
struct Layer {
  const ImageHeader *gd;
  uint32_t colour;
  int width, height;
};
Layer Image(const ImageHeader &gd) {
  return {&gd, 0, gd.width, gd.height};
}
Layer Box(uint32_t colour, int w, int h) {
  return {nullptr, colour, w, h};
}

// The pixels of the top layer that must equal those under it; an arrow
// leaves free the two corners beside its tip.
enum Compare { kEveryPixel, kOuterFrame, kLeftCorners, kRightCorners };

struct FitCase {
  const char *name;
  Layer top, under;
  int x, y;         // where the screen puts the top layer on the one under it
  Compare compare;  // which pixels of the top layer must equal the ones under it
  int tolerance;    // per channel
};

// Where the screens put one element onto another. Copying replaces the
// pixels, alpha included, so an image must bring the background it covers
// with it: otherwise a box of another shade, or a hole to the television
// picture, shows around its motif.
const FitCase kFits[] = {
    {"feed icon on the ticker bar", Image(_feedGd), Image(_ticker_bg_Gd), 22, 7, kOuterFrame, 0},
    {"grey feed icon on the ticker bar", Image(_feed_bwGd), Image(_ticker_bg_Gd), 22, 7,
     kOuterFrame, 0},
    // Title and counter are drawn on an opaque box of 0xFF101010 (the text
    // cell plus one row), the roll-in bands in the same colour.
    {"title line box in the ticker bar", Box(0xFF101010, 596, 22), Image(_ticker_bg_Gd), 100, 26,
     kEveryPixel, 0},
    {"left arrow on the highlight bar", Image(_pfeil_lGd), Image(_bluebarGd), 310, 10, kLeftCorners,
     0},
    {"right arrow on the highlight bar", Image(_pfeil_rGd), Image(_bluebarGd), 580, 10,
     kRightCorners, 0},
    // The menu page is 0xFF101010; ARGB4444 holds 0x11 as the nearest grey.
    {"English options help on the page", Image(_submenu_enGd), Box(0xFF101010, 720, 576), 55, 486,
     kOuterFrame, 1},
    {"German options help on the page", Image(_submenuGd), Box(0xFF101010, 720, 576), 55, 486,
     kOuterFrame, 1},
    {"English feed-list help on the page", Image(_seldesel_enGd), Box(0xFF101010, 720, 576), 55,
     486, kOuterFrame, 1},
    {"German feed-list help on the page", Image(_seldesel_deGd), Box(0xFF101010, 720, 576), 55, 486,
     kOuterFrame, 1},
    {"logo on the page", Image(_novtilogo_Gd), Box(0xFF101010, 720, 576), 570, 486, kOuterFrame, 0},
};

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

TEST_F(ImagesOnReceiver, CopiedImagesFitWhatTheyAreDrawnOn) {
  for (const FitCase &c : kFits) {
    SCOPED_TRACE(c.name);
    auto draw = [](uint16_t rgn, const Layer &l, int x, int y) {
      if (l.gd) return TAP_Osd_PutGd(rgn, x, y, l.gd, 0);
      return TAP_Osd_FillBox(rgn, x, y, l.width, l.height, l.colour);
    };
    uint16_t rgn = TAP_Osd_Create(0, 0, c.under.width, c.under.height, 0, OSD_Flag_Plane);
    ASSERT_NE(rgn, OSD_NoRegion);
    ASSERT_EQ(draw(rgn, c.under, 0, 0), 1);
    std::vector<uint32_t> before = Pixels(rgn, c.under.width, c.under.height);
    ASSERT_EQ(draw(rgn, c.top, c.x, c.y), 1);
    std::vector<uint32_t> after = Pixels(rgn, c.under.width, c.under.height);
    TAP_Osd_Delete(rgn);

    const int w = c.top.width, h = c.top.height;
    int mismatches = 0, holes = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        size_t at = size_t(c.y + y) * c.under.width + c.x + x;
        // Nothing of the image may be more transparent than what it covers.
        if ((after[at] >> 24) < (before[at] >> 24)) ++holes;
        bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        bool topOrBottom = y == 0 || y == h - 1;
        bool checked = c.compare == kEveryPixel || (c.compare == kOuterFrame && edge) ||
                       (c.compare == kLeftCorners && topOrBottom && x == 0) ||
                       (c.compare == kRightCorners && topOrBottom && x == w - 1);
        if (checked && !Near(after[at], before[at], c.tolerance)) {
          if (++mismatches <= 3)
            ADD_FAILURE() << "at " << x << "," << y << ": 0x" << std::hex << after[at] << " on 0x"
                          << before[at];
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(holes, 0);
  }
}

// Draws `images` one after the other into one new region in blending mode,
// as the search symbol turns and the badge is redrawn, with `number` (if
// any) on the badge after each; returns the region's pixels at the end.
std::vector<uint32_t> Blended(const std::vector<const ImageHeader *> &images,
                              const std::vector<const char *> &numbers) {
  const int w = images[0]->width, h = images[0]->height;
  uint16_t rgn = TAP_Osd_Create(40, 500, w, h, 0, OSD_Flag_Plane);
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(TAP_Osd_PutGd(rgn, 0, 0, images[i], 1), 1);
    if (i < numbers.size())
      FM_PutString(rgn, 38, 10, 84, numbers[i], 0xFF181818, 0, &Franklin_Gothic_Medium_14_FontData,
                   0, 1);
  }
  std::vector<uint32_t> px(size_t(w) * h);
  TAP_Osd_GetBox(rgn, 0, 0, w, h, px.data());
  TAP_Osd_Delete(rgn);
  return px;
}

// The search symbol's frames and the badge are blended into their regions
// again and again: whatever the previous frame or number drew must be gone,
// so the image is opaque wherever anything of it changes. Only the edges of
// the outline, blended onto themselves, grow more opaque.
TEST_F(ImagesOnReceiver, RedrawingInBlendModeLeavesNoTrace) {
  struct Redraw {
    const char *name;
    std::vector<const ImageHeader *> sequence;
    std::vector<const char *> numbers;
  } redraws[] = {
      {"frame 0 after 1, 2", {&_update_2Gd, &_update_3Gd, &_update_1Gd}, {}},
      {"frame 1 after 2, 0", {&_update_3Gd, &_update_1Gd, &_update_2Gd}, {}},
      {"frame 2 after 0, 1", {&_update_1Gd, &_update_2Gd, &_update_3Gd}, {}},
      {"badge 7 after 300", {&_updateGd, &_updateGd}, {"300", "7"}},
      {"badge 12 after 88", {&_updateGd, &_updateGd}, {"88", "12"}},
  };
  for (const Redraw &r : redraws) {
    SCOPED_TRACE(r.name);
    std::vector<uint32_t> over = Blended(r.sequence, r.numbers);
    std::vector<const char *> lastNumber;
    if (!r.numbers.empty()) lastNumber.push_back(r.numbers.back());
    std::vector<uint32_t> fresh = Blended({r.sequence.back()}, lastNumber);
    int traces = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
      bool seen = (fresh[i] >> 24) != 0;
      bool sameColour = !seen || Near(over[i] | 0xFF000000u, fresh[i] | 0xFF000000u, 2);
      if (!sameColour || (over[i] >> 24) < (fresh[i] >> 24) || (!seen && over[i] >> 24)) ++traces;
    }
    EXPECT_EQ(traces, 0);
  }
}

// [SECTION] The sheet: four screens with every image where the screens put
// it, with texts in the application's fonts, written as one PNG.

void Text(uint16_t rgn, int x, int y, int maxX, const char *text, uint32_t fg, uint32_t bg,
          const FM_Font &font, int align) {
  FM_PutString(rgn, x, y, maxX, text, fg, bg, &font, 1, align);
}

int PutAll(uint16_t rgn, std::initializer_list<std::tuple<int, int, const ImageHeader *>> list,
           int sprite = 0) {
  int ok = 1;
  for (auto [x, y, gd] : list) ok &= TAP_Osd_PutGd(rgn, x, y, gd, sprite);
  return ok;
}

void DrawTickerAndInfo() {
  const FM_Font &f13 = Franklin_Gothic_Medium_13_FontData,
                &f14 = Franklin_Gothic_Medium_14_FontData;
  uint16_t bar = TAP_Osd_Create(0, 500, 720, 50, 0, OSD_Flag_Plane);
  EXPECT_EQ(PutAll(bar, {{0, 0, &_ticker_bg_Gd}, {22, 7, &_feedGd}}), 1);
  const char *name = "Evening News - World";
  int x = (720 - FM_GetStringWidth(name, &f13)) / 2;
  Text(bar, x + 1, 3, 620, name, 0xFF0A0A0A, 0, f13, 0);
  Text(bar, x, 2, 620, name, 0xFFE89211, 0, f13, 0);
  const char *title = "Storm warning for the north coast: ferries stay in port until Friday";
  Text(bar, 100, 26, 620, title, 0xFFFFFFE0, 0xFF101010, f13, 1);
  Text(bar, 620, 26, 695, "3/45", 0xFFFFFFE0, 0xFF101010, f13, 2);
  TAP_Osd_FillBox(bar, 100, 28, 595, 1, 0xFF101010);
  TAP_Osd_FillBox(bar, 100, 45, 595, 1, 0xFF101010);

  uint16_t info = TAP_Osd_Create(90, 70, 540, 360, 0, OSD_Flag_Plane);
  EXPECT_EQ(TAP_Osd_PutGd(info, 0, 0, &_info_bg_Gd, 0), 1);
  Text(info, 25, 24, 515, title, 0xFFE89211, 0, f14, 0);
  const char *lines[] = {"The weather service warns of gusts of up to 120 km/h",
                         "along the whole coast from this evening on. Ferries to",
                         "the islands have cancelled their crossings until noon",
                         "tomorrow. Straßen und Fähren: Grüße an alle Pendler.",
                         "",
                         "Residents are asked to stay indoors and to secure",
                         "loose objects on balconies and in gardens."};
  int i = 0;
  for (const char *line : lines) {
    std::vector<char> iso(strlen(line) + 1);
    StrToISO(line, iso.data(), uint32_t(iso.size()));
    FM_PutString(info, 25, 56 + 22 * i++, 515, iso.data(), 0xFFFFFFE0, 0, &f14, 0, 0);
  }
  Text(info, 26, 333, 515, "1/1", 0xFF181818, 0, f13, 2);
  Text(info, 25, 332, 515, "1/1", 0xFFFFFFE0, 0, f13, 2);
}

void DrawMenu(bool feedList, bool german) {
  const FM_Font &f14 = Franklin_Gothic_Medium_14_FontData,
                &f19 = Franklin_Gothic_Medium_19_FontData;
  uint16_t m = TAP_Osd_Create(0, 0, 720, 576, 0, OSD_Flag_Plane);
  TAP_Osd_Draw3dBoxFill(m, 0, 0, 720, 576, 0xFF101010, 0xFF101010, 0xFF101010);
  TAP_Osd_Draw3dBoxFill(m, 60, 96, 600, 367, 0xFF1E1E1E, 0xFF1E1E1E, 0xFF1E1E1E);
  Text(m, 53, 45, 300, translations[0][german ? 2 : 0], 0xFFE6E6FA, 0, f19, 0);
  for (int i = 0; i < 10; ++i) TAP_Osd_DrawRectangle(m, 60, 131 + 37 * i, 600, 2, 1, 0xFF101010);
  const char *values[] = {
      "Enabled", "Passive", "Endless", "5 Seconds", "Notice", "Automatic (60 Min.)",
      "Enabled", "4 Sec.",  "OK",      "OK"};
  const char *feeds[] = {"http://news.example.org/world.rss", "http://weather.example.net/feed.xml",
                         "http://sport.example.com/rss/latest"};
  const int selected = feedList ? 1 : 3, rows = feedList ? 3 : 10;
  for (int i = 0; i < rows; ++i) {
    int y = 96 + 37 * i;
    if (i == selected) {
      EXPECT_EQ(TAP_Osd_PutGd(m, 60, y, &_bluebarGd, 0), 1);
      if (!feedList) {
        EXPECT_EQ(PutAll(m, {{370, y + 10, &_pfeil_lGd}, {640, y + 10, &_pfeil_rGd}}), 1);
      }
    }
    if (feedList) {
      Text(m, 66, y + 5, 654, feeds[i], i == 2 ? 0xFF808080 : 0xFFE6E6FA, 0, f14, 0);
    } else {
      Text(m, 66, y + 5, 370, menuoptions[i][german ? 2 : 0], 0xFFE6E6FA, 0, f14, 0);
      Text(m, 390, y + 5, 654, values[i], 0xFFE6E6FA, 0, f14, 0);
    }
  }
  const ImageHeader *help = feedList ? (german ? &_seldesel_deGd : &_seldesel_enGd)
                                     : (german ? &_submenuGd : &_submenu_enGd);
  EXPECT_EQ(PutAll(m, {{55, 486, help}, {570, 486, &_novtilogo_Gd}}), 1);
  TAP_Osd_DrawRectangle(m, 51, 480, 613, 2, 1, 0xFF808080);
}

void DrawStatus() {
  uint16_t bar = TAP_Osd_Create(0, 500, 720, 50, 0, OSD_Flag_Plane);
  EXPECT_EQ(PutAll(bar, {{0, 0, &_ticker_bg_Gd}, {22, 7, &_feed_bwGd}}), 1);
  const char *wait = translations[9][0];
  const FM_Font &f13 = Franklin_Gothic_Medium_13_FontData;
  int x = (720 - FM_GetStringWidth(wait, &f13)) / 2;
  Text(bar, x + 1, 3, 620, wait, 0xFF0A0A0A, 0, f13, 0);
  Text(bar, x, 2, 620, wait, 0xFFFFFFE0, 0, f13, 0);
  TAP_Osd_Draw3dBoxFill(bar, 258, 30, 204, 14, 0xFF7F7F7F, 0xFF7F7F7F, 0xFF181818);
  for (int k = 0; k < 133; k += 2) EXPECT_EQ(TAP_Osd_PutGd(bar, 260 + k, 32, &_progressGd, 0), 1);
  // The search symbol and the badge belong at 40,500 with the bar closed;
  // here they stand in a row above it.
  const ImageHeader *frames[] = {&_update_1Gd, &_update_2Gd, &_update_3Gd};
  for (int f = 0; f < 3; ++f) {
    uint16_t s = TAP_Osd_Create(40 + 50 * f, 420, 32, 42, 0, OSD_Flag_Plane);
    for (int k = 0; k <= f; ++k) EXPECT_EQ(TAP_Osd_PutGd(s, 0, 0, frames[k], 1), 1);
  }
  uint16_t badge = TAP_Osd_Create(200, 420, 84, 42, 0, OSD_Flag_Plane);
  EXPECT_EQ(TAP_Osd_PutGd(badge, 0, 0, &_updateGd, 1), 1);
  FM_PutString(badge, 38, 10, 84, "12", 0xFF181818, 0, &Franklin_Gothic_Medium_14_FontData, 0, 1);
}

TEST_F(ImagesOnReceiver, SheetOfEveryImageOnTheScreens) {
  const int cols = 2, rows = 2, W = rx::kScreenWidth, H = rx::kScreenHeight;
  std::vector<uint32_t> sheet(size_t(W) * cols * H * rows);
  auto screen = [&](int index, auto draw) {
    draw();
    TAP_Osd_Sync();
    std::vector<uint32_t> frame = rx::Frame();
    ASSERT_EQ(frame.size(), size_t(W) * H);
    int ox = (index % cols) * W, oy = (index / cols) * H;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        sheet[size_t(oy + y) * W * cols + ox + x] = frame[size_t(y) * W + x];
    Reboot();
  };
  screen(0, DrawTickerAndInfo);
  screen(1, [] { DrawMenu(false, false); });
  screen(2, DrawStatus);
  screen(3, [] { DrawMenu(true, true); });

  const std::string path = std::string(NOVTI_BINARY_DIR) + "/images-sheet.png";
  EXPECT_TRUE(rx::WritePngFile(path, sheet.data(), W * cols, H * rows)) << path;
}

}  // namespace
