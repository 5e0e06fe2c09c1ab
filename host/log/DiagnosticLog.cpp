#include "log/DiagnosticLog.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "log/LogRedaction.h"

namespace tavio::log {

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

const std::filesystem::path& DiagnosticLog::directory() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    std::filesystem::path result = temporary / "tavio";
    std::filesystem::create_directories(result, error);  // a failure only loses lines
    return result;
  }();
  return folder;
}

void DiagnosticLog::write(std::string_view text) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto epochMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  const std::string line = formatLine(epochMilliseconds, LogRedaction::redact(text));

  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);

  // Open, write, close per line: the line is on disk when this returns, even if the process
  // is killed right after.
  const std::filesystem::path file = directory() / "debug.log";
  if (std::FILE* handle = std::fopen(file.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), handle);
    std::fclose(handle);
  }
}

}  // namespace tavio::log
