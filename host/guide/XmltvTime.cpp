#include "guide/XmltvTime.h"

#include "guide/Utf8Text.h"

namespace tavio::guide {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t digits(std::string_view text, std::size_t offset, std::size_t count) {
  std::int64_t value = 0;
  for (std::size_t index = offset; index < offset + count; ++index) {
    value = value * 10 + (text[index] - '0');
  }
  return value;
}

// Two ASCII digits as a number; anything else counts as 0.
std::int64_t offsetPair(std::string_view text, std::size_t offset) {
  if (!isDigit(text[offset]) || !isDigit(text[offset + 1])) return 0;
  return digits(text, offset, 2);
}

// Floor division, so that months below 1 and days before the era still compute consistently.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

}  // namespace

std::int64_t XmltvTime::unixSeconds(std::int64_t year, std::int64_t month, std::int64_t day,
                                    std::int64_t hour, std::int64_t minute, std::int64_t second) {
  // Days from the civil date, counting from a year that starts in March so the leap day falls
  // at the end. Months outside 1..12 roll into neighbouring years.
  const std::int64_t monthIndex = month - 1;
  year += floorDivide(monthIndex, 12);
  const std::int64_t monthOfYear = monthIndex - floorDivide(monthIndex, 12) * 12 + 1;  // 1..12
  const std::int64_t marchYear = monthOfYear <= 2 ? year - 1 : year;
  const std::int64_t era = floorDivide(marchYear, 400);
  const std::int64_t yearOfEra = marchYear - era * 400;
  const std::int64_t marchMonth = monthOfYear > 2 ? monthOfYear - 3 : monthOfYear + 9;
  const std::int64_t dayOfYear = (153 * marchMonth + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

std::int64_t XmltvTime::parse(std::string_view text) {
  text = Utf8Text::trim(text);
  if (text.size() < 14) return 0;
  for (std::size_t index = 0; index < 14; ++index) {
    if (!isDigit(text[index])) return 0;
  }
  const std::int64_t local =
      unixSeconds(digits(text, 0, 4), digits(text, 4, 2), digits(text, 6, 2), digits(text, 8, 2),
                  digits(text, 10, 2), digits(text, 12, 2));
  const std::string_view zone = Utf8Text::trim(text.substr(14));
  if (zone.size() < 5) return local;
  const std::int64_t offset = offsetPair(zone, 1) * 3600 + offsetPair(zone, 3) * 60;
  if (zone[0] == '+') return local - offset;
  if (zone[0] == '-') return local + offset;
  return local;
}

}  // namespace tavio::guide
