#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavio::log {

// The run's diagnostic log: `debug.log` in this user's log folder (see LogFolder), and the
// engine's messages in `mpv.log` beside it. Every line is "HH:MM:SS.mmm <text>\n" (UTC time of
// day). Nothing here ever fails towards the caller: a line that cannot be written is lost.
class DiagnosticLog {
 public:
  // The longest text a line keeps, in bytes after redaction; longer texts are cut at a
  // character boundary and end in " [+<n> bytes cut]".
  static constexpr std::size_t kMaxTextBytes = 16 * 1024;

  // Any thread. Formats the line, echoes it to stdout, then appends it with one open, one write
  // and one close, so lines from different threads never mix. Credentials inside provider
  // addresses are redacted before the line leaves this function.
  static void write(std::string_view text);

  // Any thread. The same for one message of the media engine, appended to `mpv.log` only.
  static void writeEngineMessage(std::string_view text);

  // Formats one line for the given milliseconds since the epoch (negative counts as 0).
  static std::string formatLine(std::int64_t epochMilliseconds, std::string_view text);

  // Any thread; pure function. `text` redacted, then cut to kMaxTextBytes.
  static std::string safeText(std::string_view text);

  // The log folder of this run; computed (and created) once on first use.
  static const std::filesystem::path& directory();
};

}  // namespace tavio::log
