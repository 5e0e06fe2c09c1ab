/*
 * Checks MpvLogMessages::lineFor, which turns one engine log message into an optional host log
 * line "[mpv.<prefix>] <level>: <text>" with the trailing CR and LF removed. Warnings and worse
 * are kept from every prefix, verbose detail only from video prefixes, and info, debug and none
 * are dropped.
 */
#include "media/MpvLogMessages.h"

#include <gtest/gtest.h>

namespace tavio::media {
namespace {

TEST(MpvLogMessagesTest, KeepsWarningsEverywhereAndDetailForVideo) {
  const struct {
    const char* prefix;
    const char* levelName;
    int level;
    const char* text;
    // nullopt means the message is dropped; the "vox" row shows that "vo" must be a whole prefix
    // component, not the start of a longer word.
    std::optional<std::string> line;
  } cases[] = {
      {"ffmpeg", "error", MPV_LOG_LEVEL_ERROR, "http: HTTP error 404\n",
       "[mpv.ffmpeg] error: http: HTTP error 404"},
      {"cplayer", "warn", MPV_LOG_LEVEL_WARN, "late\r\n", "[mpv.cplayer] warn: late"},
      {"cplayer", "info", MPV_LOG_LEVEL_INFO, "Playing: x\n", std::nullopt},
      {"vo/gpu/opengl", "v", MPV_LOG_LEVEL_V, "GL_VERSION\n", "[mpv.vo/gpu/opengl] v: GL_VERSION"},
      {"vd", "v", MPV_LOG_LEVEL_V, "Selected codec\n", "[mpv.vd] v: Selected codec"},
      {"vd", "debug", MPV_LOG_LEVEL_DEBUG, "frame\n", std::nullopt},
      {"vox", "v", MPV_LOG_LEVEL_V, "not the video output\n", std::nullopt},
      {"overflow", "fatal", MPV_LOG_LEVEL_FATAL, "messages lost\n",
       "[mpv.overflow] fatal: messages lost"},
      {"x", "no", MPV_LOG_LEVEL_NONE, "", std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(MpvLogMessages::lineFor(test.prefix, test.levelName, test.level, test.text),
              test.line)
        << test.prefix << " " << test.text;
  }
}

}  // namespace
}  // namespace tavio::media
