#pragma once

#include <string>

namespace tavio::media {

// Readable reasons for the engine's negative error numbers, for events and log lines.
class MpvErrorText {
 public:
  // Any thread. Unknown numbers read "error <code>".
  static std::string describe(int code);
};

}  // namespace tavio::media
