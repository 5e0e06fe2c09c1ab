/*
 * Maps the engine's negative error numbers to short readable reasons: each listed constant gets a
 * fixed phrase, and any other number falls back to its value.
 */
#include "media/MpvErrorText.h"

#include <mpv/client.h>

namespace tavio::media {

std::string MpvErrorText::describe(int code) {
  switch (code) {
    case MPV_ERROR_NOMEM:
      return "out of memory";
    case MPV_ERROR_LOADING_FAILED:
      return "loading failed";
    case MPV_ERROR_AO_INIT_FAILED:
      return "audio output initialization failed";
    case MPV_ERROR_VO_INIT_FAILED:
      return "video output initialization failed";
    case MPV_ERROR_NOTHING_TO_PLAY:
      return "no audio or video data played";
    case MPV_ERROR_UNKNOWN_FORMAT:
      return "unrecognized file format";
    case MPV_ERROR_UNSUPPORTED:
      return "not supported";
    case MPV_ERROR_GENERIC:
      return "something happened";
    // An unlisted number keeps its value in the text, so -20 reads "error -20".
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace tavio::media
