#pragma once

#include <string>
#include <string_view>

namespace tavio::log {

// Removes provider credentials from text bound for the diagnostic log: the user and password
// segments of stream paths (/live/<user>/<pass>/, /movie/, /series/, /timeshift/) and of the short
// form scheme://host[:port]/<user>/<pass>/<number>[.<extension>], the values of `username=` and
// `password=` query parameters, and user:password@ in an address. Names match in any letter
// case, and addresses percent-encoded once or twice inside another address are found as well.
// The work is linear in the length of the text.
class LogRedaction {
 public:
  // Any thread; pure function.
  static std::string redact(std::string_view text);
};

}  // namespace tavio::log
