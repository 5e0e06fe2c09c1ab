#pragma once

#include <string>

namespace tavio::media {

// Numbers as the engine's command arguments and our log lines carry them.
class DecimalText {
 public:
  // Any thread. The shortest plain decimal text that reads back as the same number, never with
  // an exponent: 0 → "0", 12.5 → "12.5", 1e21 → "1000000000000000000000".
  static std::string format(double value);
};

}  // namespace tavio::media
