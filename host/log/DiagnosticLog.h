#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavio::log {

// The run's diagnostic log: `debug.log` in the folder `tavio` of the temporary folder.
// Every line is "HH:MM:SS.mmm <text>\n" (UTC time of day). Nothing here ever fails towards the
// caller: a line that cannot be written is lost.
class DiagnosticLog {
 public:
  // Any thread. Formats the line, echoes it to stdout, then appends it with one open, one write
  // and one close, so lines from different threads never mix. Credentials inside provider
  // addresses are redacted before the line leaves this function.
  static void write(std::string_view text);

  // Formats one line for the given milliseconds since the epoch (negative counts as 0).
  static std::string formatLine(std::int64_t epochMilliseconds, std::string_view text);

  // The log folder of this run; computed (and created) once on first use.
  static const std::filesystem::path& directory();
};

}  // namespace tavio::log
