/*
 * Decides whether a page may load an address. A NUL character anywhere is refused first. Then the
 * leading scheme is scanned by hand, and the address passes only when that scheme, compared
 * without case, is on the fixed streaming list.
 */
#include "media/StreamAddressPolicy.h"

#include <QStringList>

namespace tavio::media {

std::optional<QString> StreamAddressPolicy::refusal(const QString& url) {
  if (url.contains(QChar(u'\0'))) return QStringLiteral("bad value");
  static const QStringList kStreamingSchemes = {"http",  "https", "rtmp",  "rtmps", "rtmpe",
                                                "rtmpt", "rtsp",  "rtsps", "rtp",   "udp",
                                                "srt",   "mms",   "mmsh",  "mmst"};
  // A scheme is letters, digits, "+", "-" and "." after a first letter, ended by ":".
  qsizetype length = 0;
  // The scan stops at the first character a scheme cannot hold. Digits, "+", "-" and "." count
  // only after the first letter, so "3gp:..." scans to length 0 and is refused.
  while (length < url.size()) {
    const QChar character = url.at(length);
    const bool allowed =
        (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') ||
        (length > 0 && ((character >= u'0' && character <= u'9') || character == u'+' ||
                        character == u'-' || character == u'.'));
    if (!allowed) break;
    ++length;
  }
  if (length == 0 || length >= url.size() || url.at(length) != u':' ||
      !kStreamingSchemes.contains(url.left(length).toLower())) {
    return QStringLiteral("bad url");
  }
  return std::nullopt;
}

}  // namespace tavio::media
