/*
 * Notes the diagnostic log's size at construction and later reads only the bytes past that offset.
 * This way a test sees only the lines written after it made the tail.
 */
#include "LogTail.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "log/DiagnosticLog.h"

namespace tavio::testsupport {
namespace {

std::filesystem::path logFile() { return log::DiagnosticLog::directory() / "debug.log"; }

}  // namespace

LogTail::LogTail() {
  std::error_code error;
  startOffset_ = std::filesystem::file_size(logFile(), error);
  // A missing log file counts as size 0, so everything written later is read.
  if (error) startOffset_ = 0;
}

std::vector<std::string> LogTail::lines() const {
  std::ifstream stream(logFile(), std::ios::binary);
  stream.seekg(static_cast<std::streamoff>(startOffset_));
  std::vector<std::string> result;
  std::string line;
  while (std::getline(stream, line)) {
    // "HH:MM:SS.mmm text"
    result.push_back(line.size() > 13 ? line.substr(13) : line);
  }
  return result;
}

int LogTail::count(const std::string& text) const {
  const std::vector<std::string> all = lines();
  // Counts lines equal to the text as a whole, not lines that merely contain it.
  return static_cast<int>(std::count(all.begin(), all.end(), text));
}

}  // namespace tavio::testsupport
