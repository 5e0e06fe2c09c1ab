#include "media/StreamOptions.h"

#include <QJsonValue>

namespace tavio::media {
namespace {

const QString kBadName = QStringLiteral("bad name");
const QString kBadValue = QStringLiteral("bad value");

// A line break would end the header and start a request line of the value's choosing; NUL ends
// the engine's C string early.
bool isHeaderSafe(const QString& value) {
  return !value.contains(QChar(u'\r')) && !value.contains(QChar(u'\n')) &&
         !value.contains(QChar(u'\0'));
}

bool isTokenCharacter(QChar character) {
  const char16_t code = character.unicode();
  if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
      (code >= u'0' && code <= u'9')) {
    return true;
  }
  return QStringView(u"!#$%&'*+-.^_`|~").contains(character);
}

bool isHeaderName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar character : name) {
    if (!isTokenCharacter(character)) return false;
  }
  return true;
}

std::string lengthQuoted(const std::string& value) {
  return "%" + std::to_string(value.size()) + "%" + value;
}

}  // namespace

StreamOptionsReading StreamOptions::read(const QJsonObject& json) {
  StreamOptionsReading reading;
  StreamOptions& options = reading.options;
  for (auto field = json.begin(); field != json.end(); ++field) {
    const QString name = field.key();
    const QJsonValue value = field.value();
    if (name == QLatin1String("userAgent") || name == QLatin1String("referrer")) {
      if (!value.isString() || !isHeaderSafe(value.toString())) return {{}, kBadValue};
      (name == QLatin1String("userAgent") ? options.userAgent_ : options.referrer_) =
          value.toString().toStdString();
    } else if (name == QLatin1String("headers")) {
      if (!value.isObject()) return {{}, kBadValue};
      const QJsonObject headers = value.toObject();
      for (auto header = headers.begin(); header != headers.end(); ++header) {
        if (!isHeaderName(header.key())) return {{}, kBadName};
        const QJsonValue headerValue = header.value();
        if (!headerValue.isString() || !isHeaderSafe(headerValue.toString()))
          return {{}, kBadValue};
        // The engine's header list escapes its commas with a backslash: a value ending in one
        // would swallow the comma that separates it from the next header.
        if (headerValue.toString().endsWith(QChar(u'\\'))) return {{}, kBadValue};
        options.headers_.emplace_back(header.key().toStdString(),
                                      headerValue.toString().toStdString());
      }
    } else {
      return {{}, kBadName};
    }
  }
  return reading;
}

std::vector<std::string> StreamOptions::engineOptions() const {
  std::vector<std::string> result;
  if (!userAgent_.empty()) result.push_back("user-agent=" + lengthQuoted(userAgent_));
  if (!referrer_.empty()) result.push_back("referrer=" + lengthQuoted(referrer_));
  if (!headers_.empty()) {
    std::string list;
    for (const auto& [name, value] : headers_) {
      if (!list.empty()) list += ',';
      list += name;
      list += ": ";
      // Inside the list a comma separates headers unless a backslash escapes it.
      for (const char character : value) {
        if (character == ',') list += '\\';
        list += character;
      }
    }
    result.push_back("http-header-fields=" + lengthQuoted(list));
  }
  return result;
}

}  // namespace tavio::media
