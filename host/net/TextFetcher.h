#pragma once

#include <QString>

#include <string>

namespace tavio::net {

// Answer of a text download: the body, or one of the error texts the UI shows as they are.
struct FetchedText {
  bool ok = false;
  QString text;   // body decoded as UTF-8 (invalid bytes become U+FFFD) when ok
  QString error;  // "Invalid URL" or "Fetch failed (curl exit <code>)" otherwise
};

// Downloads a text document with the fetch settings (redirects, fail on status >= 400, 30 s,
// 100 MiB, the host User-Agent).
class TextFetcher {
 public:
  // Blocking: run on a worker thread. Owns nothing beyond the call.
  static FetchedText fetch(const std::string& address);
};

}  // namespace tavio::net
