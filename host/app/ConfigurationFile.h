#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tavio::app {

// The configuration record every page loads: SUPABASE_URL, SUPABASE_ANON_KEY, OMDB_KEY,
// OMDB_URL (the OMDb API address; blank means the public https address) and TAVIO_VERSION. It lives
// outside the executable so keys are settings, not built-in values: the file named by
// TAVIO_CONFIG_FILE, else tavio/config.json in the user's configuration folder. A missing or broken
// file gives blank values (the cloud layer then stays off).
class ConfigurationFile {
 public:
  // Main thread, at start-up.
  static QJsonObject load();

  // The record as the script the pages include (`window.TAVIO_CONFIG = {...};`). Values are
  // serialised as JSON, so no text from the file can become script.
  static QByteArray asScript(const QJsonObject& record);
};

}  // namespace tavio::app
