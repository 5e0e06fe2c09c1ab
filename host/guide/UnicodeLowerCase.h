#pragma once

#include <string>
#include <string_view>

namespace tavio::guide {

// Full Unicode lower-casing (one character may become several, a final capital sigma becomes
// the final small sigma), independent of the user's locale.
class UnicodeLowerCase {
 public:
  // Any thread; pure. ASCII text takes a fast path; other text goes through ICU. Invalid UTF-8
  // sequences come back as U+FFFD.
  static std::string apply(std::string_view text);
};

}  // namespace tavio::guide
