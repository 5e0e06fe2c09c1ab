#include "media/DecimalText.h"

#include <array>
#include <charconv>

namespace tavio::media {

std::string DecimalText::format(double value) {
  // Fixed notation of the largest double has 309 digits before the point.
  std::array<char, 400> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

}  // namespace tavio::media
