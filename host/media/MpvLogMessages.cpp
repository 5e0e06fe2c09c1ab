/*
 * Decides per module and level which engine log messages are kept, and formats each kept one as a
 * single log line.
 */
#include "media/MpvLogMessages.h"

namespace tavio::media {
namespace {

// Matches the module or any sub-module: "vo" and "vo/gpu" match, but "vox" does not, because the
// next character must be a slash.
bool isModuleOrBelow(std::string_view prefix, std::string_view module) {
  return prefix == module ||
         (prefix.size() > module.size() && prefix.substr(0, module.size()) == module &&
          prefix[module.size()] == '/');
}

}  // namespace

std::optional<std::string> MpvLogMessages::lineFor(std::string_view prefix,
                                                   std::string_view levelName, int level,
                                                   std::string_view text) {
  const bool verboseModule = isModuleOrBelow(prefix, "vd") || isModuleOrBelow(prefix, "vo");
  const int finest = verboseModule ? MPV_LOG_LEVEL_V : MPV_LOG_LEVEL_WARN;
  // Engine levels grow with verbosity. A level above the module's finest allowed one is dropped,
  // and none or below is never kept.
  if (level <= MPV_LOG_LEVEL_NONE || level > finest) return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string line = "[mpv.";
  line.append(prefix).append("] ").append(levelName).append(": ").append(text);
  return line;
}

}  // namespace tavio::media
