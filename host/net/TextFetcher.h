#pragma once

#include <QString>

#include <functional>
#include <string>

#include "net/TransferEngine.h"

namespace tavio::net {

// Answer of a text download: the body, or one of the error texts the UI shows as they are.
struct FetchedText {
  bool ok = false;
  QString text;   // body decoded as UTF-8 (invalid bytes become U+FFFD) when ok
  QString error;  // "Invalid URL" or "Fetch failed (curl exit <code>)" otherwise
};

// The raw answer of a text download, before decoding (decoding a large body is CPU work that
// belongs off the I/O thread).
struct FetchedBytes {
  bool ok = false;
  std::string body;
  QString error;

  // Any thread: the body decoded as UTF-8, or the error.
  FetchedText decode() const;
};

// Downloads a text document with the fetch settings (redirects, fail on status >= 400, 30 s,
// 100 MiB, the host User-Agent).
class TextFetcher {
 public:
  // Any thread. Starts the download on the engine and answers its id; `done` runs once, on the
  // engine's I/O thread, or at once on the calling thread for an address that fails the check
  // (the answer is then 0).
  static TransferId start(TransferEngine& engine, const std::string& address,
                          std::function<void(FetchedBytes)> done);

  // Blocking: runs the download on the engine and waits for it. Never on the GUI thread.
  static FetchedText fetch(TransferEngine& engine, const std::string& address);
};

}  // namespace tavio::net
