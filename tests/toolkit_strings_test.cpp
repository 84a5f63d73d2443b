// toolkit_strings_test.cpp - StrMkUTF8 (ISO 8859-1 to UTF-8 in place) and
// StrToISO (two-byte UTF-8 sequences to one byte, everything else copied).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feeds/twins.h"
#include "platform/tap.h"
#include "tests/harness.h"

namespace {

TEST(ToolkitStrings, MkUTF8Table) {
  struct {
    const char *name;
    std::string in, out;
  } cases[] = {
      {"plain ASCII stays", "abc <b>", "abc <b>"},
      {"empty", "", ""},
      {"umlaut", "f\xFCr", "f\xC3\xBCr"},
      {"lowest and highest high byte", "\x80\xFF", "\xC2\x80\xC3\xBF"},
      {"several in a row", "\xA0\xE4\xC4x", "\xC2\xA0\xC3\xA4\xC3\x84x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly twice the text plus its zero, then a guard the conversion
    // must not touch.
    std::vector<char> buf(2 * c.in.size() + 1 + 4, 'G');
    std::copy(c.in.begin(), c.in.end(), buf.begin());
    buf[c.in.size()] = 0;
    StrMkUTF8(buf.data());
    EXPECT_EQ(std::string(buf.data()), c.out);
    EXPECT_EQ(std::string(buf.end() - 4, buf.end()), "GGGG");
  }
  StrMkUTF8(nullptr);  // must not crash
}

TEST(ToolkitStrings, MkUTF8OnLongTextsMatchesTheRuleByteForByte) {
  // High bytes alone, in runs and between ASCII runs of every length
  // around the eight-byte steps, at the start and at the end.
  novti_test::SeededNumbers numbers(5);
  for (int round = 0; round < 2000; round++) {
    std::string in;
    size_t length = numbers.Below(200);
    while (in.size() < length) {
      if (numbers.Below(3) == 0) {
        in.append(1 + numbers.Below(3), (char)(0x80 + numbers.Below(128)));
      } else {
        in.append(numbers.Below(20), (char)('a' + numbers.Below(26)));
      }
    }
    std::string expected;
    for (unsigned char b : in) {
      if (b >= 0x80) {
        expected += (char)(0xC0 + b / 64);
        expected += (char)(0x80 + b % 64);
      } else {
        expected += (char)b;
      }
    }
    // Exactly twice the text and its zero, in a heap block of its own.
    std::unique_ptr<char[]> buf(new char[2 * in.size() + 1]);
    memcpy(buf.get(), in.c_str(), in.size() + 1);
    StrMkUTF8(buf.get());
    ASSERT_EQ(std::string(buf.get()), expected) << "round " << round;
    // The byte-wise twin, the reference of the word-at-a-time path.
    memcpy(buf.get(), in.c_str(), in.size() + 1);
    StrMkUTF8Plain(buf.get());
    ASSERT_EQ(std::string(buf.get()), expected) << "twin, round " << round;
  }
}

TEST(ToolkitStrings, ToISOTable) {
  struct {
    const char *name;
    std::string in;
    uint32_t dstSize;
    std::string out;
  } cases[] = {
      {"ASCII", "News 1", 64, "News 1"},
      {"two-byte sequence", "f\xC3\xBCr", 64, "f\xFCr"},
      {"U+0080 and U+00FF", "\xC2\x80\xC3\xBF", 64, "\x80\xFF"},
      {"above U+00FF gives the low eight bits", "\xC5\x81", 64, "\x41"},  // U+0141
      {"U+07FF", "\xDF\xBF", 64, "\xFF"},
      {"euro sign passes as three bytes", "5 \xE2\x82\xAC", 64, "5 \xE2\x82\xAC"},
      {"four-byte sequence passes", "\xF0\x9F\x98\x80!", 64, "\xF0\x9F\x98\x80!"},
      {"lone continuation byte",
       "a\x80"
       "b",
       64,
       "a\x80"
       "b"},
      {"lead byte before a non-continuation",
       "\xC3"
       "a",
       64,
       "\xC3"
       "a"},
      {"lead byte at the end", "a\xC3", 64, "a\xC3"},
      {"lead byte before another sequence", "\xC3\xC3\xA4", 64, "\xC3\xE4"},
      {"cut to dstSize - 1", "f\xC3\xBCr!", 4, "f\xFCr"},
      {"cut inside a three-byte sequence", "\xE2\x82\xAC", 3, "\xE2\x82"},
      {"room for the zero only", "abc", 1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (auto convert : {StrToISO, StrToISOPlain}) {
      std::vector<char> dst(c.dstSize + 4, 'G');
      convert(c.in.c_str(), dst.data(), c.dstSize);
      EXPECT_EQ(std::string(dst.data()), c.out);
      EXPECT_EQ(std::string(dst.end() - 4, dst.end()), "GGGG");
    }
  }
}

TEST(ToolkitStrings, ToISOWithNoRoomOrNoSourceWritesSafely) {
  char dst[4] = {'G', 'G', 'G', 0};
  StrToISO("abc", dst, 0);
  EXPECT_EQ(std::string(dst), "GGG");
  StrToISO(nullptr, dst, sizeof dst);
  EXPECT_EQ(std::string(dst), "");
}

TEST(ToolkitStrings, EveryLatin1ByteSurvivesTheRoundTrip) {
  std::string latin1;
  for (int b = 1; b < 256; b++) latin1 += (char)b;
  std::vector<char> buf(2 * latin1.size() + 1);
  std::copy(latin1.begin(), latin1.end(), buf.begin());
  StrMkUTF8(buf.data());
  EXPECT_EQ(std::string(buf.data()).size(), 127u + 2 * 128u);
  std::vector<char> back(latin1.size() + 1);
  StrToISO(buf.data(), back.data(), (uint32_t)back.size());
  EXPECT_EQ(std::string(back.data()), latin1);
}

// The conversion one byte at a time, as its rule reads.
std::string ToISOByBytes(const std::string &in, size_t dstSize) {
  std::string out;
  for (size_t i = 0; i < in.size() && out.size() + 1 < dstSize;) {
    uint8_t first = (uint8_t)in[i], second = i + 1 < in.size() ? (uint8_t)in[i + 1] : 0;
    if (first >= 0xC0 && first <= 0xDF && second >= 0x80 && second <= 0xBF) {
      out += (char)((first % 4) * 64 + second % 64);
      i += 2;
    } else {
      out += in[i++];
    }
  }
  return out;
}

TEST(ToolkitStrings, ToISOOnLongTextsMatchesTheRuleByteForByte) {
  // ASCII runs of every length around the eight-byte steps, with
  // sequences, lone high bytes and the cut at every offset; each result
  // in a destination exactly as large as given, in its own heap block.
  const std::string pieces[] = {"Ã¼", "â¬", "", "Ã", "ß¿", "ð"};
  novti_test::SeededNumbers numbers(7);
  for (int round = 0; round < 2000; round++) {
    std::string in;
    size_t length = 1 + numbers.Below(120);
    while (in.size() < length) {
      if (numbers.Below(3) == 0) {
        in += pieces[numbers.Below(6)];
      } else {
        in.append(numbers.Below(20), (char)('a' + numbers.Below(26)));
      }
    }
    uint32_t dstSize = 1 + numbers.Below((uint32_t)in.size() + 8);
    std::unique_ptr<char[]> dst(new char[dstSize]);
    StrToISO(in.c_str(), dst.get(), dstSize);
    ASSERT_EQ(std::string(dst.get()), ToISOByBytes(in, dstSize)) << "round " << round;
    std::unique_ptr<char[]> twin(new char[dstSize]);
    StrToISOPlain(in.c_str(), twin.get(), dstSize);
    ASSERT_EQ(std::string(twin.get()), std::string(dst.get())) << "twin, round " << round;
  }
}

}  // namespace
