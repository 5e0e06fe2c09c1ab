/*
 * Builds the three stages of one conversion in member order: the map, the reader writing into it,
 * and the decoder feeding the reader, each after what it refers to. feed stops passing bytes at
 * the first failure. finish either serializes the map with its index or answers the first error
 * text available: the decoder's, then the reader's, then a generic one.
 */
#include "guide/GuideConversion.h"

#include <exception>

namespace tavio::guide {

GuideConversion::GuideConversion(GuideWindow window, const GuideLimits& limits)
    : map_(limits.maxGuideMapBytes),
      reader_(window, map_, limits.maxParserMemoryBytes),
      decoder_(reader_, limits.maxDocumentBytes) {}

bool GuideConversion::feed(const char* data, std::size_t size) {
  if (failed_) return false;
  failed_ = !decoder_.feed(data, size);
  return !failed_;
}

std::string GuideConversion::failureText() const {
  if (!decoder_.error().empty()) return decoder_.error();
  if (!reader_.error().empty()) return reader_.error();
  return "XML parse error: the document could not be read";
}

GuideResult GuideConversion::finish() {
  // The decoder's finish runs only when nothing failed before; it catches truncated gzip data and
  // incomplete documents.
  if (failed_ || !decoder_.finish()) {
    failed_ = true;
    return GuideResult::failure(failureText());
  }
  try {
    std::string index;
    std::string json = map_.toJson(&index);
    return GuideResult::success(std::move(json), std::move(index));
  } catch (const std::exception& error) {
    return GuideResult::failure(std::string("serialize: ") + error.what());
  }
}

}  // namespace tavio::guide
