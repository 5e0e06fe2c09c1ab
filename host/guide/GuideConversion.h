#pragma once

#include <cstdint>
#include <string>

#include "guide/DocumentDecoder.h"
#include "guide/GuideMap.h"
#include "guide/GuideSettings.h"
#include "guide/XmltvReader.h"

namespace tavio::guide {

// One guide on its way from bytes to the guide map: gzip detection and inflating, XML reading,
// the window filter, the map. Bytes go in as they arrive; nothing but the map grows.
class GuideConversion {
 public:
  // Create, feed and finish on one thread.
  GuideConversion(GuideWindow window, const GuideLimits& limits);

  // The next bytes of the download. Answers false once the conversion has failed; later bytes
  // are then ignored. May throw on exhausted memory.
  bool feed(const char* data, std::size_t size);
  bool failed() const { return failed_; }

  // The end of the download: the guide map, or "gunzip: …", "XML parse error: …",
  // "guide too large: …" or "serialize: …".
  GuideResult finish();

 private:
  std::string failureText() const;

  GuideMap map_;
  XmltvReader reader_;
  DocumentDecoder decoder_;
  bool failed_ = false;
};

}  // namespace tavio::guide
