#pragma once

#include <cstdint>
#include <string>

namespace tavio::guide {

// The time window a caller asks for, in Unix seconds (UTC). A programme is kept when it overlaps
// the window: stop >= fromTs, start < stop and start <= toTs.
struct GuideWindow {
  std::int64_t fromTs = 0;
  std::int64_t toTs = 0;

  bool includes(std::int64_t start, std::int64_t stop) const {
    return stop >= fromTs && start < stop && start <= toTs;
  }
};

// Bounds that keep one conversion small and finite whatever the server sends.
struct GuideLimits {
  long timeoutSeconds = 60;
  std::int64_t maxDownloadBytes = 209715200;  // 200 MiB
  // Large real guides reach about 1 GiB uncompressed; twice that leaves room for growth while a
  // compressed bomb still ends within seconds. Memory does not depend on it (the document is
  // streamed), only the time spent reading.
  std::int64_t maxDocumentBytes = std::int64_t{2} << 30;
  // Everything the XML reader holds at once: its input window, the open-element stack and the
  // names it has seen. Real guides need well under 1 MiB; a single endless token or an endless
  // nesting stops here instead of exhausting memory.
  std::int64_t maxParserMemoryBytes = std::int64_t{64} << 20;
  // The guide map itself: its JSON text plus the bookkeeping per channel and programme. A
  // seven-hour window of 2,000 channels needs about 5 MiB; a window that needs more than this
  // fails with "guide too large" instead of growing (and then being copied and widened for the
  // page) without bound.
  std::int64_t maxGuideMapBytes = std::int64_t{128} << 20;
};

// The outcome of one conversion: the guide map as compact JSON text with where each channel's
// list lies in it (see GuideMap::toJson), or one error text.
struct GuideResult {
  bool ok = false;
  std::string json;
  std::string error;
  std::string index;

  static GuideResult success(std::string json, std::string index = {}) {
    return {true, std::move(json), {}, std::move(index)};
  }
  static GuideResult failure(std::string error) { return {false, {}, std::move(error), {}}; }
};

}  // namespace tavio::guide
