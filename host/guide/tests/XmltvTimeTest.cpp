#include "guide/XmltvTime.h"

#include <gtest/gtest.h>

namespace tavio::guide {
namespace {

struct TimeCase {
  const char* text;
  std::int64_t expected;
};

constexpr std::int64_t kNoon = 1704110400;  // 2024-01-01 12:00:00 UTC

TEST(XmltvTimeTest, ReadsDigitsAndOffsets) {
  const TimeCase cases[] = {
      {"20240101120000", kNoon},
      {"20240101120000 +0000", kNoon},
      {"20240101120000 +0100", kNoon - 3600},
      {"20240101120000 -0500", kNoon + 5 * 3600},
      {"20240101120000+0130", kNoon - 5400},
      {"  20240101120000   -0500  ", kNoon + 5 * 3600},
      {"20240101120000 +01xx", kNoon - 3600},  // a pair that is no number counts as 0
      {"20240101120000 +xx30", kNoon - 1800},
      {"20240101120000 *0100", kNoon},  // no sign: taken as UTC
      {"20240101120000 +010", kNoon},   // fewer than 5 bytes after the digits: UTC
      {"20240101120000 GMT", kNoon},
      {"20240101120000 UTC+0100", kNoon},  // 'U' is no sign
      {"19700101000000", 0},
      {"20000229235959", 951868799},  // leap day
      {"19691231235959", -1},
      {"202401011200", 0},    // 12 digits: unreadable
      {"2024010112000x", 0},  // a non-digit among the first 14
      {"", 0},
      {"   ", 0},
      {"20240101120000\xC2\xA0+0100", kNoon - 3600},  // Unicode white space is trimmed
  };
  for (const TimeCase& timeCase : cases) {
    EXPECT_EQ(XmltvTime::parse(timeCase.text), timeCase.expected) << '"' << timeCase.text << '"';
  }
}

TEST(XmltvTimeTest, FieldsOutOfRangeCarryOver) {
  // Month 13 is January of the next year; day 32 of January is 1 February; hour 24 is the next
  // day's midnight.
  EXPECT_EQ(XmltvTime::parse("20231301120000"), kNoon);
  EXPECT_EQ(XmltvTime::parse("20240132000000"), XmltvTime::unixSeconds(2024, 2, 1, 0, 0, 0));
  EXPECT_EQ(XmltvTime::parse("20231231240000"), XmltvTime::unixSeconds(2024, 1, 1, 0, 0, 0));
  EXPECT_EQ(XmltvTime::parse("20240100000000"), XmltvTime::unixSeconds(2023, 12, 31, 0, 0, 0));
  EXPECT_EQ(XmltvTime::parse("00000000000000"), XmltvTime::unixSeconds(-1, 11, 30, 0, 0, 0));
}

}  // namespace
}  // namespace tavio::guide
