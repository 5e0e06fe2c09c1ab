#pragma once

#include <QString>

#include <optional>

namespace tavio::media {

// Which addresses pages may hand the engine: streaming schemes only (http, https, rtmp and its
// variants, rtsp, rtsps, rtp, udp, srt, mms and its variants), the same list the pages check
// playlist addresses against. Local files, file descriptors, edit lists, device and filter
// inputs and every other engine-internal scheme stay out of reach of a stored or relayed
// address.
class StreamAddressPolicy {
 public:
  // Any thread. Nothing when the address may be loaded; otherwise the error text: "bad value"
  // for an address holding a NUL character, "bad url" for any other scheme or none at all.
  static std::optional<QString> refusal(const QString& url);
};

}  // namespace tavio::media
