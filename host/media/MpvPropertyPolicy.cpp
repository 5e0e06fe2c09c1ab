/*
 * Answers whether a page may set an engine property, by exact, case-sensitive match against a
 * fixed list of playback and subtitle names.
 */
#include "media/MpvPropertyPolicy.h"

#include <array>
#include <string_view>

namespace tavio::media {

bool MpvPropertyPolicy::isSettable(const std::string& name) {
  static constexpr std::array<std::string_view, 13> kSettable = {
      "pause",
      "volume",
      "mute",
      "aid",
      "sid",
      "speed",
      "sub-scale",
      "sub-color",
      "sub-border-style",
      "sub-back-color",
      "sub-shadow-color",
      "sub-shadow-offset",
      "sub-pos",
  };
  for (std::string_view settable : kSettable) {
    if (name == settable) return true;
  }
  return false;
}

}  // namespace tavio::media
