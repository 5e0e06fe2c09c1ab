/*
 * Checks that DecimalText::format writes each number as plain decimal text without an exponent, in
 * the short forms listed.
 */
#include "media/DecimalText.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavio::media {
namespace {

TEST(DecimalTextTest, ShortestPlainDecimalThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {12, "12"},
      {12.5, "12.5"},
      {-5, "-5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {3600.25, "3600.25"},
  };
  for (const auto& test : cases) EXPECT_EQ(DecimalText::format(test.value), test.text) << test.text;
  // The largest double still fits, in full, without an exponent.
  const std::string largest = DecimalText::format(std::numeric_limits<double>::max());
  // The largest double is about 1.8e308, so its integer part has 309 digits, all written out.
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.find('e'), std::string::npos);
}

}  // namespace
}  // namespace tavio::media
