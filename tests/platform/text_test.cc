/*
 * Tests the text helpers. NumericValue reads the number at the start of a string, and RoundToInt32
 * and RoundToInt16 round halves to even and throw kOverflow outside their range. NumberText and
 * BlankNumberText format numbers, while LogLine, DateText, TimeText and DateTimeText build stamps.
 * Three comparisons differ in how they treat case and spaces.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/error.h"

namespace kav {
namespace {

TEST(NumericValueTest, ReadsTheNumberAtTheStart) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 255", 255}, {"007", 7},     {"-3", -3},     {"2.5x", 2.5}, {".5", 0.5},
      {"1e3", 1000}, {"1e", 1},      {"1e+", 1},     {"abc", 0},    {"", 0},
      {"   ", 0},    {"+4", 4},      {"-", 0},       {".", 0},      {"-.5", -0.5},
      {"12 34", 12}, {"\t9", 9},     {"2E-2", 0.02}, {"3.", 3},     {"-0", 0},
      {"1e-999", 0}, {"97.5", 97.5}, {"a1", 0},      {"--1", 0},    {"0x10", 0},
  };
  // Leading blanks and tabs are skipped, and reading stops at the first character that cannot
  // extend the number. An exponent with no digits is ignored ("1e+" gives 1), no hex prefix is
  // read ("0x10" gives 0), and text with no number gives 0.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
  }
  // Too small for a double, with or without an exponent: 0, no overflow.
  EXPECT_EQ(NumericValue("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(NumericValue("-1e-400"), 0.0);
}

TEST(NumericValueTest, TooLargeIsAnOverflow) {
  try {
    // 1e999 is past a double's range, so it throws kOverflow, unlike the underflows above, which
    // give 0.
    NumericValue("1e999");
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kOverflow);
  }
}

TEST(RoundingTest, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int32_t rounded;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {1.5, 2},
               {2.4, 2},
               {2.6, 3},
               {-0.4, 0},
               {2147483647.4, 2147483647},
               {-2147483648.5, -2147483648}};
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. -2147483648.5 goes to the even
  // -2147483648 and still fits.
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.value), c.rounded) << c.value;
}

TEST(RoundingTest, OutsideTheRangeIsAnOverflow) {
  // 2147483647.5 would round to the even 2147483648, one past the largest int32, so it overflows.
  // NaN and infinity overflow too.
  for (double value :
       {2147483647.5, -2147483649.0, 1e300, double{NAN}, double{INFINITY}}) {
    try {
      RoundToInt32(value);
      ADD_FAILURE() << value << " gave no overflow";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kOverflow);
    }
  }
  EXPECT_EQ(RoundToInt16(32767.4), 32767);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  // 32767.5 rounds to the even 32768, one past the largest int16.
  EXPECT_THROW(RoundToInt16(32767.5), Error);
}

TEST(NumberTextTest, PlainAndWithLeadingBlank) {
  const struct {
    double value;
    const char* plain;
    const char* blank;
  } cases[] = {
      {512, "512", " 512"},
      {255, "255", " 255"},
      {0.5, "0.5", " .5"},
      {-3, "-3", "-3"},
      {-0.5, "-0.5", "-.5"},
      {1000, "1000", " 1000"},
      {0, "0", " 0"},
      {7, "7", " 7"},
      {97.5, "97.5", " 97.5"},
      {0.1, "0.1", " .1"},
      {1e20, "1E+20", " 1E+20"},
      {123456789012345, "123456789012345", " 123456789012345"},
      {0.0001, "0.0001", " .0001"},
      {0.00001, "1E-05", " 1E-05"},
      {2.25e-7, "2.25E-07", " 2.25E-07"},
  };
  // BlankNumberText puts a blank before a non-negative number and drops the zero before the point.
  // Exponent form appears below 0.0001 (1E-05) and at 1e20, while a 15-digit integer stays plain.
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.plain) << c.value;
    EXPECT_EQ(BlankNumberText(c.value), c.blank) << c.value;
  }
}

TEST(LogLineTest, DateTimeFractionAndMessage) {
  const DateTime when{2024, 12, 11, 22, 17, 5};
  // Only the fraction of seconds is taken from the float; the clock fields come from when, as
  // 3605.73046875 still shows 22:17:05. For 80225.73046875, the fraction .73046875 is 93.5 steps
  // of 1/128, which the single rounds to the even 94 steps, 0.734375.
  const struct {
    float seconds;
    const char* message;
    const char* line;
  } cases[] = {
      {80225.25f, "message", "12-11-2024 22:17:05.25| message"},
      {80225.0f, "message", "12-11-2024 22:17:05| message"},
      // Seven significant digits of the single-precision fraction.
      {3605.73046875f, "x", "12-11-2024 22:17:05.7304688| x"},
      // Near 80225 a single has steps of 1/128: the reading is what it holds.
      {80225.73046875f, "x", "12-11-2024 22:17:05.734375| x"},
      {80225.5f, "", "12-11-2024 22:17:05.5| "},
      {0.125f, "   ", "12-11-2024 22:17:05.125|    "},
  };
  for (const auto& c : cases) EXPECT_EQ(LogLine(when, c.seconds, c.message), c.line);
  // 3*3600 + 4*60 + 5 = 11045, a whole number, so no fraction is shown.
  EXPECT_EQ(LogLine(DateTime{2025, 1, 2, 3, 4, 5}, 11045.0f, "m"),
            "01-02-2025 03:04:05| m");
}

TEST(DateTimeTextTest, StampForm) {
  // DateTimeText separates with slashes while DateText uses dashes; every field is zero-padded,
  // month first.
  EXPECT_EQ(DateTimeText(DateTime{2024, 12, 11, 22, 15, 30}), "12/11/2024 22:15:30");
  EXPECT_EQ(DateText(DateTime{2025, 3, 4, 0, 0, 0}), "03-04-2025");
  EXPECT_EQ(TimeText(DateTime{2025, 3, 4, 7, 8, 9}), "07:08:09");
}

TEST(ComparisonTest, ThreeKinds) {
  const struct {
    const char* a;
    const char* b;
    bool exact, keys, contains;
  } cases[] = {
      {"Key", "Key", true, true, true},
      {"Key", "KEY", false, true, true},
      {" key ", "KEY", false, true, true},
      {"Key", "Ke", false, false, true},
      {"Window state", "window STATE", false, true, true},
      {"abc", "x", false, false, false},
      {"\tKey", "Key", false, false, true},  // only spaces are trimmed
      {"", "", true, true, true},
  };
  // EqualExact heeds case and spaces. EqualKeys trims spaces and ignores case. ContainsNoCase asks
  // whether a contains b, ignoring case, so "Key" contains "Ke" but the reverse fails.
  for (const auto& c : cases) {
    EXPECT_EQ(EqualExact(c.a, c.b), c.exact) << c.a << "|" << c.b;
    EXPECT_EQ(EqualKeys(c.a, c.b), c.keys) << c.a << "|" << c.b;
    EXPECT_EQ(ContainsNoCase(c.a, c.b), c.contains) << c.a << "|" << c.b;
  }
  EXPECT_EQ(Trim("  a b  "), "a b");
  // Only ASCII letters change case; the byte above ASCII passes through unchanged.
  EXPECT_EQ(ToUpper("a\xe9z"), "A\xe9Z");
}

}  // namespace
}  // namespace kav
