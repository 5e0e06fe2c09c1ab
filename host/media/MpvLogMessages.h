#pragma once

#include <mpv/client.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavio::media {

// Which of the engine's own messages are kept, and the log line each becomes: warnings and
// worse from every module, and the noisier "v" level from the video decoder and output ("vd",
// "vo" and their sub-modules such as "vo/gpu").
class MpvLogMessages {
 public:
  // The level asked of the engine; finer filtering happens in `lineFor`.
  static constexpr const char* kRequestedLevel = "v";

  // Any thread; pure function. "[mpv.<prefix>] <level>: <text>" without the text's trailing
  // line feed, or nothing when the message is not kept.
  static std::optional<std::string> lineFor(std::string_view prefix, std::string_view levelName,
                                            int level, std::string_view text);
};

}  // namespace tavio::media
