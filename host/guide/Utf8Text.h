#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavio::guide {

// UTF-8 helpers on the reader's hot path. The reader hands these well-formed UTF-8; stray bytes
// are still handled (never read past the end, never taken for white space).
class Utf8Text {
 public:
  // Any thread; pure. The text without leading and trailing Unicode white space.
  static std::string_view trim(std::string_view text);
  static std::string_view trimStart(std::string_view text);

  // The first `count` Unicode scalar values of the text (the whole text when it is shorter).
  static std::string_view prefix(std::string_view text, std::size_t count);

  // Whether any character other than Unicode white space occurs in the text.
  static bool hasNonWhiteSpace(std::string_view text);

  // Appends the text to `out` as a JSON string literal with its quotes. Quote, backslash and
  // control characters are escaped the way compact JSON writers do ("\n", "\u001f"); each
  // invalid UTF-8 sequence becomes U+FFFD.
  static void appendJsonString(std::string& out, std::string_view text);
};

}  // namespace tavio::guide
