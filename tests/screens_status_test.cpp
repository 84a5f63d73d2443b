// screens_status_test.cpp - the notice line, the new-items badge, the search
// symbol, and the layout of the text tables.
#include <cstring>
#include <string>

#include "osd/osd.h"
#include "osd/resources/resources.h"
#include "state/state.h"
#include "tests/app_support.h"
#include "tests/cases.h"
#include "tests/harness.h"
#include "tests/screen_compare.h"

namespace {

using novti_test::PrintTo;

using app_test::IdleThrough;
using novti_test::MatchImage;
using novti_test::ShowsImage;

// Whether a journal record contains `part`.
bool Journaled(const std::string &part) {
  for (const std::string &line : rx::Journal())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// A started TAP with nothing on screen: autostart off.
class StatusTest : public novti_test::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    WriteFile(app_test::kFeedList, app_test::kDisabledFeed);
    WriteFile(app_test::kOptions, app_test::OptionsRecord({0, 1, 1, 4, 1, 7, 1, 9}));
    Start();
    regions = rx::RegionCount();
  }
  int regions = 0;
};

// [SECTION] Notice line

struct NoticeCase {
  const char *name;
  int32_t exitFlag;  // tapexit
  bool ends;         // the TAP ends when the notice closes
};

class NoticeTest : public StatusTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, SecondNoticeReplacesTheFirstAndClosesThreeSecondsLater) {
  tapexit = GetParam().exitFlag;
  ShowLog("First notice");
  EXPECT_TRUE(HasText("First notice"));
  EXPECT_EQ(rx::RegionCount(), regions + 1);

  rx::AdvanceTicks(200);
  ShowLog("Second notice");
  const uint32_t shown = rx::Now();
  EXPECT_TRUE(HasText("Second notice"));
  EXPECT_FALSE(HasText("First notice"));
  EXPECT_EQ(rx::RegionCount(), regions + 1);  // drawn over, not a second line

  IdleThrough(shown + 299);
  EXPECT_TRUE(HasText("Second notice"));
  EXPECT_FALSE(rx::TapEnded());

  IdleThrough(shown + 300);
  EXPECT_FALSE(HasText("Second notice"));
  EXPECT_EQ(rx::TapEnded(), GetParam().ends);
  if (!GetParam().ends) {
    EXPECT_EQ(rx::RegionCount(), regions);
  }
}

INSTANTIATE_TEST_SUITE_P(ExitFlag, NoticeTest,
                         ::testing::Values(NoticeCase{"KeepsRunning", 0, false},
                                           NoticeCase{"EndsTheTap", 1, true}),
                         novti_test::CaseName());

TEST_F(StatusTest, NoticeIsAFramedLineNearTheTop) {
  const std::vector<uint32_t> before = rx::Frame();
  ShowLog("Framed");
  rx::TextItem text = FindText("Framed");
  EXPECT_EQ(text.text, "Framed");
  EXPECT_EQ(text.font, "firmware");
  EXPECT_EQ(text.x, 3);
  EXPECT_EQ(text.y, 6);
  EXPECT_EQ(text.right, 657);
  EXPECT_EQ(text.color, 0xFFFFFFE0u);
  EXPECT_EQ(text.bg, 0xFF181818u);

  // The box covers 30,65 to 689,94: grey frame, dark fill inside.
  std::vector<uint32_t> frame = rx::Frame();
  auto index = [](int x, int y) { return static_cast<size_t>(y) * rx::kScreenWidth + x; };
  EXPECT_EQ(frame[index(30, 65)], 0xFF7F7F7Fu);
  EXPECT_EQ(frame[index(689, 94)], 0xFF7F7F7Fu);
  EXPECT_EQ(frame[index(31, 93)], 0xFF181818u);
  EXPECT_EQ(frame[index(688, 66)], 0xFF181818u);
  // Just outside the box the screen is as it was.
  for (auto [x, y] : {std::pair{29, 65}, {30, 64}, {690, 94}, {689, 95}})
    EXPECT_EQ(frame[index(x, y)], before[index(x, y)]) << x << "," << y;
}

// [SECTION] New-items badge

TEST_F(StatusTest, BadgeShowsTheNumberCentredAndTimesOut) {
  ShowUpdate(12);
  EXPECT_EQ(updateinfo, 1);
  EXPECT_EQ(rx::RegionCount(), regions + 1);
  rx::TextItem number = FindText("12");
  ASSERT_EQ(number.text, "12");
  EXPECT_EQ(number.font, "14");
  EXPECT_EQ(number.color, 0xFF181818u);
  EXPECT_EQ(number.x, 38);
  EXPECT_EQ(number.y, 10);
  EXPECT_EQ(number.right, 84);
  // Centred between x 38 and the region's last column, 83.
  EXPECT_EQ(number.left, 38 + (83 - 38 - number.width) / 2);

  // The badge image lies at 40,500, blended over the region, the number
  // drawn on it.
  EXPECT_TRUE(Journaled("putgd " + std::to_string(updateregion) + " 0,0 84x42 format 0 sprite 1"));
  int x0 = 40 + number.left, x1 = x0 + number.width;
  EXPECT_TRUE(ShowsImage("badge", _updateGd, 40, 500, {x0, 510, x1, 510 + 25}));

  rx::AdvanceTicks(400);
  ShowUpdate(3);
  const uint32_t shown = rx::Now();
  EXPECT_TRUE(HasText("3"));
  EXPECT_FALSE(HasText("12"));
  EXPECT_EQ(rx::RegionCount(), regions + 1);

  IdleThrough(shown + 999);
  EXPECT_TRUE(HasText("3"));
  IdleThrough(shown + 1000);
  EXPECT_FALSE(HasText("3"));
  EXPECT_EQ(updateinfo, 0);
  EXPECT_EQ(showupdatetick, 0u);
  EXPECT_EQ(rx::RegionCount(), regions);
}

// [SECTION] Search symbol

TEST_F(StatusTest, SearchSymbolTurnsThroughItsThreeFrames) {
  // The frames must differ for the turn to be seen at all.
  ShowSearch(0);
  ASSERT_TRUE(ShowsImage("search-frame-0", _update_1Gd, 40, 500));
  ASSERT_FALSE(MatchImage(rx::Frame(), _update_2Gd, 40, 500).Whole());

  const ImageHeader *expected[] = {&_update_2Gd, &_update_3Gd, &_update_1Gd};
  const int frames[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    ShowSearch(frames[i]);
    EXPECT_TRUE(
        ShowsImage(("search-frame-" + std::to_string(frames[i])).c_str(), *expected[i], 40, 500));
    EXPECT_EQ(rx::RegionCount(), regions + 1) << "frame " << frames[i];
  }
  EXPECT_EQ(searchinfo, 1);
  EXPECT_TRUE(Journaled("putgd " + std::to_string(searchregion) + " 0,0 32x42 format 0 sprite 1"));

  HideSearch();
  EXPECT_EQ(searchinfo, 0);
  EXPECT_EQ(rx::RegionCount(), regions);
}

// [SECTION] Text tables

// Every cell: text, zero terminator, zeros to its end; column 1 empty.
void CheckTable(const char (*table)[3][256], int rows, const char *name) {
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < 3; ++k) {
      const char *cell = table[r][k];
      size_t len = strnlen(cell, 256);
      ASSERT_LT(len, 256u) << name << " row " << r << " column " << k;
      for (size_t i = len; i < 256; ++i)
        ASSERT_EQ(cell[i], 0) << name << " row " << r << " column " << k << " byte " << i;
      if (k == 1) {
        EXPECT_EQ(len, 0u) << name << " row " << r;
      } else {
        EXPECT_GT(len, 0u) << name << " row " << r << " column " << k;
      }
    }
  }
}

TEST(TextTablesTest, CellsAreZeroPaddedAndColumnOneIsEmpty) {
  CheckTable(translations, 16, "translations");
  CheckTable(menuoptions, 10, "menuoptions");
}

TEST(TextTablesTest, GermanUmlautIsOneLatin1Byte) {
  EXPECT_EQ(std::string(menuoptions[5][2]), std::string("Intervall f\xFC"
                                                        "r Suche"));
  EXPECT_EQ(std::string(menuoptions[7][2]), std::string("Timeout f\xFC"
                                                        "r Feed-Download"));
  EXPECT_EQ(std::string(translations[14][2]), "Optimal");
  EXPECT_EQ(std::string(translations[8][0]), "OK");
  EXPECT_EQ(std::string(translations[8][2]), "OK");
}

}  // namespace
