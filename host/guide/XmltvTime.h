#pragma once

#include <cstdint>
#include <string_view>

namespace tavio::guide {

// Times as XMLTV writes them: "YYYYMMDDhhmmss", optionally followed by " +hhmm" or " -hhmm".
class XmltvTime {
 public:
  // Any thread; pure. Answers Unix seconds (UTC), or 0 when the text is unreadable (fewer than
  // 14 leading digits). Fields are not range-checked: out-of-range values carry arithmetically
  // into the next unit. An offset whose sign is not '+' or '-' is ignored; an offset pair that
  // is not two digits counts as 0.
  static std::int64_t parse(std::string_view text);

  // Seconds since 1970-01-01 00:00:00 UTC of a proleptic Gregorian date and time.
  static std::int64_t unixSeconds(std::int64_t year, std::int64_t month, std::int64_t day,
                                  std::int64_t hour, std::int64_t minute, std::int64_t second);
};

}  // namespace tavio::guide
