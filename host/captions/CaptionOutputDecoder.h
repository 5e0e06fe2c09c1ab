#pragma once

#include <QJsonValue>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavio::captions {

// Turns the sidecar's output bytes into `caption` payloads: one per line that, trimmed, is a
// JSON value. Empty lines and lines that are not JSON are dropped; a line that is not UTF-8 ends
// the output. Lines longer than kLongestLineBytes are dropped whole, so a sidecar that never
// ends a line cannot make the host hold unbounded text.
class CaptionOutputDecoder {
 public:
  static constexpr std::size_t kLongestLineBytes = 1 << 20;

  enum class Progress { Continue, Stop };
  using PayloadSink = std::function<void(const QJsonValue& payload)>;

  explicit CaptionOutputDecoder(PayloadSink sink);

  // One thread at a time. Feeds the next bytes; answers Stop once a line was not UTF-8 (nothing
  // after it is read).
  Progress feed(std::string_view bytes);
  // At the end of the output: decodes a last line that had no line feed.
  Progress finish();

 private:
  Progress decodeLine(std::string_view line);

  PayloadSink sink_;
  std::string pending_;
  bool skippingLongLine_ = false;
};

}  // namespace tavio::captions
