#pragma once

#include <string>

namespace tavio::media {

// Which engine properties pages may set. Pages only ever change playback and subtitle looks;
// every other property stays out of reach, above all those that write files, load scripts or
// start programs.
class MpvPropertyPolicy {
 public:
  // Any thread.
  static bool isSettable(const std::string& name);
};

}  // namespace tavio::media
