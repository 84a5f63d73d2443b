// feeds_newitems_test.cpp - isNew, the signatures in newslist and count,
// and the refresh of the known items in cmpnews.
#include <gtest/gtest.h>

#include <string>

#include "feeds/feeds.h"
#include "feeds/twins.h"
#include "state/state.h"
#include "tests/harness.h"

namespace {

class NewItems : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
};

TEST_F(NewItems, KnownOnlyAfterTheCopy) {
  EXPECT_EQ(isNew("Title", "Text"), 1);
  EXPECT_EQ(count, 1);
  // Not yet copied: the same item is new again and recorded a second time.
  EXPECT_EQ(isNew("Title", "Text"), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(newslist[1].titleSum, newslist[0].titleSum);

  CopyNewsSignatures();
  EXPECT_EQ(isNew("Title", "Text"), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(isNew("Title", "Text."), 1) << "a changed text is a new item";
  EXPECT_EQ(isNew("Titlf", "Text"), 1) << "a changed title is a new item";
}

TEST_F(NewItems, SignatureSumsSignedBytes) {
  EXPECT_EQ(isNew("\xE4"
                  "a",
                  "ab"),
            1);
  EXPECT_EQ(newslist[0].titleSum, -28 + 97);
  EXPECT_EQ(newslist[0].textSum, 97 + 98);
  EXPECT_EQ(isNew("", ""), 1);
  EXPECT_EQ(newslist[1].titleSum, 1) << "a title sum of 0 is kept as 1";
  EXPECT_EQ(newslist[1].textSum, 0);
}

TEST_F(NewItems, SignaturesOfLongTextsAreTheirSignedByteSums) {
  // Texts of every length around the eight-byte and 1024-byte steps of the
  // summing, all bytes 1..255, up to the 10239 bytes that count. The twin
  // is also asked from each of the first eight bytes, so that every byte
  // value stands at every place of a word: the cycle of 1..255 (255 is odd)
  // does that, and runs of 0x7F, 0x80 and 0xFF fill the word sums' lanes
  // to their largest and smallest.
  novti_test::SeededNumbers numbers(3);
  const size_t lengths[] = {0,    1,    7,    8,    9,    15,    16,    1023,  1024,
                            1025, 1031, 1032, 2048, 5000, 10238, 10239, 10240, 12000};
  for (size_t length : lengths) {
    for (int kind = 0; kind < 7; kind++) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", kind " << kind);
      ResetState();
      std::string text;
      for (size_t i = 0; i < length; i++) {
        // Mostly ASCII, half high bytes, only high bytes, the cycle of
        // every byte value, one byte throughout.
        const uint32_t same[] = {0x7F, 0x80, 0xFF};
        uint32_t b = kind == 0   ? 1 + numbers.Below(127)
                     : kind == 1 ? 1 + numbers.Below(255)
                     : kind == 2 ? 128 + numbers.Below(128)
                     : kind == 3 ? 1 + (uint32_t)(i % 255)
                                 : same[kind - 4];
        text += (char)b;
      }
      int32_t expected = 0;
      for (size_t i = 0; i < text.size() && i < 10239; i++) expected += (int8_t)text[i];
      for (size_t from = 0; from < 8 && from <= text.size(); from++) {
        for (int32_t limit : {10239, 0x7FFFFFFF, 7})
          EXPECT_EQ(ByteSumWords(text.c_str() + from, limit),
                    ByteSumPlain(text.c_str() + from, limit))
              << "the byte-wise twin, from byte " << from << ", limit " << limit;
      }
      ASSERT_EQ(isNew("T", text.c_str()), 1);
      EXPECT_EQ(newslist[0].textSum, expected);
      ASSERT_EQ(isNew(text.c_str(), "x"), 1);
      int32_t whole = 0;
      for (char c : text) whole += (int8_t)c;
      EXPECT_EQ(newslist[1].titleSum, whole == 0 ? 1 : whole) << "a title counts whole";
    }
  }
}

TEST_F(NewItems, EqualSumsAreTakenForOneAnother) {
  EXPECT_EQ(isNew("ab", "xy"), 1);
  CopyNewsSignatures();
  EXPECT_EQ(isNew("ba", "yx"), 0);
}

TEST_F(NewItems, TextCountsUpTo10239Bytes) {
  std::string base(10239, 'a');
  EXPECT_EQ(isNew("T", (base + "b").c_str()), 1);
  CopyNewsSignatures();
  EXPECT_EQ(isNew("T", (base + "c").c_str()), 0) << "the byte past 10239 is not summed";
  EXPECT_EQ(isNew("T", (base.substr(1) + "c").c_str()), 1);
}

TEST_F(NewItems, TitleSummingToZeroCountsAsOne) {
  // 0 ends the list of known items: a title whose bytes sum to 0 is kept
  // and compared as 1, so the items behind it stay known.
  struct {
    const char *title;
  } zeroSums[] = {{"A\xBF"}, {"\x01\xFF"}, {""}};
  for (const auto &c : zeroSums) {
    SCOPED_TRACE(c.title);
    ResetState();
    EXPECT_EQ(isNew("A", "x"), 1);
    EXPECT_EQ(isNew(c.title, "y"), 1);
    EXPECT_EQ(isNew("B", "z"), 1);
    EXPECT_EQ(newslist[1].titleSum, 1);
    CopyNewsSignatures();
    EXPECT_EQ(isNew("A", "x"), 0);
    EXPECT_EQ(isNew(c.title, "y"), 0);
    EXPECT_EQ(isNew("B", "z"), 0) << "the records behind it are looked at";
    EXPECT_EQ(count, 3);
  }
  // A title that sums to 1 is the same title to the signature.
  EXPECT_EQ(isNew("\x01", "y"), 0);
}

TEST_F(NewItems, CountWrapsOnlyAtTheEndOfASearch) {
  // With 300 new items from count 2699 the last record written is 2998;
  // the final record stays zero, the end mark of every copy. The records
  // before hold signatures of earlier searches.
  for (int i = 0; i < COUNTWRAP - 1; i++) newslist[i] = {1000 + i, 0};
  count = COUNTWRAP - 1;
  for (int i = 0; i < 300; i++) {
    std::string title = "Item " + std::to_string(i);
    ASSERT_EQ(isNew(title.c_str(), "Text"), 1);
  }
  EXPECT_EQ(count, MAXSIGNATURES - 1);
  EXPECT_NE(newslist[MAXSIGNATURES - 2].titleSum, 0);
  EXPECT_EQ(newslist[MAXSIGNATURES - 1].titleSum, 0);

  // An empty search wraps it.
  availablelists = 0;
  ReceiveRSS(0);
  EXPECT_EQ(count, 0);
  // Records beyond count stay known after the next copy until overwritten.
  CopyNewsSignatures();
  EXPECT_EQ(isNew("Item 299", "Text"), 0);
}

TEST_F(NewItems, EmptySearchWrapsFrom2700Only) {
  availablelists = 0;
  for (int before : {COUNTWRAP - 1, COUNTWRAP, COUNTWRAP + 5}) {
    count = before;
    ReceiveRSS(1);
    EXPECT_EQ(count, before >= COUNTWRAP ? 0 : before) << "count before " << before;
  }
}

}  // namespace
