/*
 * Wraps calls on one engine handle through the MpvEntryPoints table, turning std strings, integer
 * result codes and engine-allocated C strings into std types and Qt JSON. Every string passed in
 * is first checked for an embedded NUL, since the engine receives C strings and would see only the
 * part before it. readProperty copies and frees each engine string, and the parse helpers turn
 * that text into counts, integers or doubles, falling back to 0 or nothing on malformed text.
 * trackList, chapterList and timePayload build JSON from many such reads, indexed up to the
 * engine's list count.
 */
#include "media/MpvClient.h"

#include <charconv>
#include <cmath>

namespace tavio::media {
namespace {

bool containsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string quotedList(const std::vector<std::string>& arguments) {
  std::string list = "[";
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (index > 0) list += ", ";
    // Builds the list form used in runCommand's error text; for example, {"loadfile", "x"} gives
    // ["loadfile", "x"].
    list += "\"" + arguments[index] + "\"";
  }
  return list + "]";
}

// Gives a default QString when the engine has no value, so the JSON field is still present.
QString textOrEmpty(const std::optional<std::string>& text) {
  return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

int MpvClient::setOption(const std::string& name, const std::string& value) const {
  // Refused before reaching the engine, because a NUL would end the C string early and set a
  // shorter value than the one asked for.
  if (containsNul(name) || containsNul(value)) return MPV_ERROR_INVALID_PARAMETER;
  return api_.setOptionString(handle_, name.c_str(), value.c_str());
}

int MpvClient::setProperty(const std::string& name, const std::string& value) const {
  if (containsNul(name) || containsNul(value)) return MPV_ERROR_INVALID_PARAMETER;
  return api_.setPropertyString(handle_, name.c_str(), value.c_str());
}

std::optional<std::string> MpvClient::readProperty(const std::string& name) const {
  if (containsNul(name)) return std::nullopt;
  // The engine returns a string it allocated; it is copied and then released with the library's
  // own free, so the caller never holds engine memory.
  char* value = api_.getPropertyString(handle_, name.c_str());
  if (!value) return std::nullopt;
  std::string copy(value);
  api_.free(value);
  return copy;
}

std::optional<std::string> MpvClient::runCommand(const std::vector<std::string>& arguments) const {
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    if (!containsNul(argument)) pointers.push_back(argument.c_str());
  }
  // The engine takes a null-terminated array, which is why the reserve makes room for one entry
  // beyond the arguments.
  pointers.push_back(nullptr);
  const int code = api_.command(handle_, pointers.data());
  // A code of zero or above is success and gives no text. A refused {"stop"} with code -4 gives
  // command ["stop"] failed (-4).
  if (code >= 0) return std::nullopt;
  return "command " + quotedList(arguments) + " failed (" + std::to_string(code) + ")";
}

// from_chars must consume the whole text: "12" gives 12, while "12a", "", "-1" or a value too
// large for size_t gives 0, so a bad count yields an empty list.
std::size_t MpvClient::parseCount(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::size_t value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  return (error == std::errc() && stop == end) ? value : 0;
}

long long MpvClient::parseInteger(const std::optional<std::string>& text) {
  if (!text) return 0;
  long long value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  return (error == std::errc() && stop == end) ? value : 0;
}

// from_chars accepts forms such as "12.5", "1e3", "inf" and "nan" but no leading space or '+', and
// it must use the whole text.
std::optional<double> MpvClient::parseNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  double value = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

QJsonArray MpvClient::trackList() const {
  QJsonArray tracks;
  // Each field is read as its own property under track-list/<index>/; a missing one becomes an
  // empty string, an id of 0, or selected false.
  const std::size_t count = parseCount(readProperty("track-list/count"));
  for (std::size_t index = 0; index < count; ++index) {
    const std::string prefix = "track-list/" + std::to_string(index) + "/";
    tracks.append(QJsonObject{
        {"type", textOrEmpty(readProperty(prefix + "type"))},
        {"id", parseInteger(readProperty(prefix + "id"))},
        {"lang", textOrEmpty(readProperty(prefix + "lang"))},
        {"title", textOrEmpty(readProperty(prefix + "title"))},
        {"codec", textOrEmpty(readProperty(prefix + "codec"))},
        {"selected", readProperty(prefix + "selected") == "yes"},
    });
  }
  return tracks;
}

QJsonArray MpvClient::chapterList() const {
  QJsonArray chapters;
  const std::size_t count = parseCount(readProperty("chapter-list/count"));
  for (std::size_t index = 0; index < count; ++index) {
    const std::string prefix = "chapter-list/" + std::to_string(index) + "/";
    // A missing or malformed chapter time becomes 0, while an infinite or NaN one becomes JSON
    // null rather than 0 as in timePayload.
    const double time = parseNumber(readProperty(prefix + "time")).value_or(0);
    chapters.append(QJsonObject{
        {"title", textOrEmpty(readProperty(prefix + "title"))},
        {"time", std::isfinite(time) ? QJsonValue(time) : QJsonValue(QJsonValue::Null)},
    });
  }
  return chapters;
}

QJsonObject MpvClient::timePayload() const {
  // A number the engine cannot give (or an infinite one) reads as 0: JSON has no infinities.
  const auto finiteOrZero = [](std::optional<double> value) {
    return value && std::isfinite(*value) ? *value : 0.0;
  };
  return QJsonObject{
      {"pos", finiteOrZero(parseNumber(readProperty("time-pos")))},
      {"dur", finiteOrZero(parseNumber(readProperty("duration")))},
      {"paused", readProperty("pause") == "yes"},
  };
}

}  // namespace tavio::media
