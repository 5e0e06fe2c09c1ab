#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio::net {

// The address check shared by every command that takes a web address.
class WebAddress {
 public:
  // Any thread; pure. Trims Unicode white space at both ends of the UTF-8 text and answers the
  // trimmed address when it begins with "http://" or "https://" (case-sensitive), else nothing.
  static std::optional<std::string> check(std::string_view text);

  // The text without leading and trailing Unicode white space.
  static std::string_view trim(std::string_view text);
};

}  // namespace tavio::net
