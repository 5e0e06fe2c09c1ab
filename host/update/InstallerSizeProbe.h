#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavio::update {

// Learns the installer's size before downloading it, from the response headers alone.
class InstallerSizeProbe {
 public:
  // Blocking: run on a worker thread. Asks for the headers only, following redirects; answers
  // the last readable Content-Length of the whole chain, or 0 when none was readable or the
  // probe failed.
  static std::int64_t totalBytes(const std::string& address);

  // Any thread; pure. Reads one raw header line (line ending included or not): the value of a
  // Content-Length header in any letter case, blanks around it and a leading "+" allowed.
  // Nothing for every other line and for values that are not a whole number that fits.
  static std::optional<std::int64_t> readContentLength(std::string_view line);
};

}  // namespace tavio::update
