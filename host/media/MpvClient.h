#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

#include "media/MpvLibrary.h"

namespace tavio::media {

// Thin calls on one engine handle, shared by the command handlers and the event pump (libmpv
// accepts calls on one handle from several threads). Owns nothing: the handle belongs to the
// engine instance, the entry points to the library.
class MpvClient {
 public:
  MpvClient(const MpvEntryPoints& api, mpv_handle* handle) : api_(api), handle_(handle) {}

  // Any thread. The result of every option set is the caller's to ignore.
  int setOption(const std::string& name, const std::string& value) const;
  int setProperty(const std::string& name, const std::string& value) const;

  // Any thread. The property as text, or nothing ("no value") when the engine has none or the
  // name cannot be passed to it.
  std::optional<std::string> readProperty(const std::string& name) const;

  // Pump thread only (libmpv allows one waiter per handle). Never null; a time-out gives an
  // event whose id is MPV_EVENT_NONE.
  const mpv_event* waitEvent(double timeoutSeconds) const {
    return api_.waitEvent(handle_, timeoutSeconds);
  }

  // Any thread. Runs an engine command; answers the error text
  // "command [\"a\", \"b\"] failed (<code>)" when the engine refuses it. Arguments containing a
  // NUL character are left out of the command but still listed in the error.
  std::optional<std::string> runCommand(const std::vector<std::string>& arguments) const;

  // Any thread. Track records and chapter records as the bridge sends them.
  QJsonArray trackList() const;
  QJsonArray chapterList() const;
  // The `mpv-time` payload: pos, dur, paused.
  QJsonObject timePayload() const;

  // Parsers for engine texts; exposed for tests.
  static std::size_t parseCount(const std::optional<std::string>& text);
  static long long parseInteger(const std::optional<std::string>& text);
  // Nothing when the text is missing or not a number; infinities and NaN pass through.
  static std::optional<double> parseNumber(const std::optional<std::string>& text);

 private:
  const MpvEntryPoints& api_;
  mpv_handle* handle_;
};

}  // namespace tavio::media
