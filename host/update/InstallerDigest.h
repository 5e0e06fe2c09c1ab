#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavio::update {

// The SHA-256 digest a release row gives for its installer.
class InstallerDigest {
 public:
  // Any thread; pure. Answers the digest as 64 lower-case hexadecimal characters when the text
  // is one (blanks around it and capital letters are accepted), else nothing.
  static std::optional<std::string> normalise(std::string_view text);
};

}  // namespace tavio::update
