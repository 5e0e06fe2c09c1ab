#pragma once

#include <QJsonObject>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace tavio::media {

struct StreamOptionsReading;

// Request options of one play (user agent, referrer, extra request headers) as the engine's own
// per-file options. Pages name them `userAgent`, `referrer` and `headers`; no other name reaches
// the engine, and no value can carry a line break or NUL into a request.
class StreamOptions {
 public:
  // Any thread; pure. `json` is the play's options object: only the three names, string values,
  // header names that are HTTP tokens. Refusals: "bad name", "bad value".
  static StreamOptionsReading read(const QJsonObject& json);

  // The engine's per-file options for these, each "name=%<bytes>%value" so that commas, colons
  // and equals signs inside a value stay part of it. Empty when no option is set.
  std::vector<std::string> engineOptions() const;

  bool empty() const { return userAgent_.empty() && referrer_.empty() && headers_.empty(); }
  bool operator==(const StreamOptions& other) const = default;

 private:
  std::string userAgent_;
  std::string referrer_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// The checked options of one play, or why they were refused.
struct StreamOptionsReading {
  StreamOptions options;
  QString error;  // empty when the options were accepted
};

}  // namespace tavio::media
