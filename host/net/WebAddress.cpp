#include "net/WebAddress.h"

#include <cstdint>

namespace tavio::net {

namespace {

bool isUnicodeWhiteSpace(std::uint32_t codePoint) {
  return (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x20 || codePoint == 0x85 ||
         codePoint == 0xA0 || codePoint == 0x1680 || (codePoint >= 0x2000 && codePoint <= 0x200A) ||
         codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F ||
         codePoint == 0x3000;
}

// Length in bytes of the UTF-8 sequence starting with this lead byte (1 for invalid bytes, so
// they are never taken for white space).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

std::uint32_t decode(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return lead;
  // An n-byte lead keeps its low 7 − n bits: for bytes C2 A0, 0xC2 & 0x1F is 0x02, then (0x02 <<
  // 6) | 0x20 gives 0xA0.
  std::uint32_t codePoint = lead & (0x7F >> bytes.size());
  for (std::size_t index = 1; index < bytes.size(); ++index) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[index]) & 0x3F);
  }
  return codePoint;
}

}  // namespace

std::string_view WebAddress::trim(std::string_view text) {
  // Leading white space.
  while (!text.empty()) {
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
    // A sequence that would run past the end of the text stops the trim.
    if (length > text.size() || !isUnicodeWhiteSpace(decode(text.substr(0, length)))) break;
    text.remove_prefix(length);
  }
  // Trailing white space: step back over continuation bytes to the lead byte.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // At most three continuation bytes are stepped over, the most a four-byte sequence has.
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const std::size_t length = sequenceLength(static_cast<unsigned char>(text[start]));
    // The trim stops unless the lead byte found begins a sequence ending exactly at the text's
    // end.
    if (start + length != text.size() || !isUnicodeWhiteSpace(decode(text.substr(start)))) break;
    text.remove_suffix(length);
  }
  return text;
}

std::optional<std::string> WebAddress::check(std::string_view text) {
  const std::string_view trimmed = trim(text);
  // The prefixes are compared case-sensitively, and callers get the trimmed text.
  if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) {
    return std::string(trimmed);
  }
  return std::nullopt;
}

}  // namespace tavio::net
