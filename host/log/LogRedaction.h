#pragma once

#include <string>
#include <string_view>

namespace tavio::log {

// Removes provider credentials from text bound for the diagnostic log: the user and password
// segments of stream paths (/live/<user>/<pass>/, /movie/, /series/, /timeshift/), the values of
// `username=` and `password=` query parameters, and user:password@ in an address.
class LogRedaction {
 public:
  // Any thread; pure function.
  static std::string redact(std::string_view text);
};

}  // namespace tavio::log
