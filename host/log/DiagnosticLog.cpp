#include "log/DiagnosticLog.h"

#include <chrono>
#include <cstdio>

#include "log/LogFolder.h"
#include "log/LogRedaction.h"

namespace tavio::log {
namespace {

const LogFolder& folder() {
  // A function-local static is built once, under the language's initialisation guard.
  static const LogFolder instance(LogFolder::locate());
  return instance;
}

std::string timestampedLine(std::string_view text) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto epochMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return DiagnosticLog::formatLine(epochMilliseconds, DiagnosticLog::safeText(text));
}

bool isContinuationByte(char character) {
  return (static_cast<unsigned char>(character) & 0xC0) == 0x80;
}

}  // namespace

std::string DiagnosticLog::formatLine(std::int64_t epochMilliseconds, std::string_view text) {
  if (epochMilliseconds < 0) epochMilliseconds = 0;
  const std::int64_t seconds = epochMilliseconds / 1000;
  const int hours = static_cast<int>((seconds % 86400) / 3600);
  const int minutes = static_cast<int>((seconds % 3600) / 60);
  const int secondsOfMinute = static_cast<int>(seconds % 60);
  const int milliseconds = static_cast<int>(epochMilliseconds % 1000);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", hours, minutes, secondsOfMinute,
                milliseconds);
  std::string line;
  line.reserve(text.size() + 14);
  line.append(stamp);
  line.append(text);
  line.push_back('\n');
  return line;
}

std::string DiagnosticLog::safeText(std::string_view text) {
  // Redact the whole text before cutting it, so no cut can leave half an address unmasked.
  std::string redacted = LogRedaction::redact(text);
  if (redacted.size() <= kMaxTextBytes) return redacted;
  std::size_t keep = kMaxTextBytes;
  while (keep > 0 && isContinuationByte(redacted[keep])) --keep;
  const std::size_t cut = redacted.size() - keep;
  redacted.resize(keep);
  redacted.append(" [+" + std::to_string(cut) + " bytes cut]");
  return redacted;
}

const std::filesystem::path& DiagnosticLog::directory() { return folder().path(); }

void DiagnosticLog::write(std::string_view text) {
  const std::string line = timestampedLine(text);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  // Open, write, close per line: the line is on disk when this returns, even if the process
  // is killed right after.
  folder().append("debug.log", line);
}

void DiagnosticLog::writeEngineMessage(std::string_view text) {
  folder().append("mpv.log", timestampedLine(text));
}

}  // namespace tavio::log
