/*
 * Builds the configuration record from a JSON file, taken from the TAVIO_CONFIG_FILE path or else
 * the user's configuration folder, and keeps only the four known keys plus a version. asScript
 * turns the record into a single statement the pages run.
 */
#include "app/ConfigurationFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

#include "app/AppIdentity.h"

namespace tavio::app {

QJsonObject ConfigurationFile::load() {
  QString path = qEnvironmentVariable("TAVIO_CONFIG_FILE");
  if (path.isEmpty()) {
    path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tavio/config.json");
  }
  QJsonObject stored;
  QFile file(path);
  // At most 1 MiB is read; a longer file, bad JSON or a non-object parses to an empty object, and
  // every key then comes out blank.
  if (file.open(QIODevice::ReadOnly)) stored = QJsonDocument::fromJson(file.read(1 << 20)).object();

  QJsonObject record;
  for (const char* key : {"SUPABASE_URL", "SUPABASE_ANON_KEY", "OMDB_KEY", "OMDB_URL"}) {
    const QJsonValue value = stored.value(QLatin1String(key));
    // A non-string value such as a number becomes ""; " key " becomes "key".
    record.insert(QLatin1String(key), value.isString() ? value.toString().trimmed() : QString());
  }
  const QString version = stored.value("TAVIO_VERSION").toString();
  record.insert("TAVIO_VERSION",
                version.isEmpty() ? QString::fromLatin1(applicationVersion()) : version);
  return record;
}

QByteArray ConfigurationFile::asScript(const QJsonObject& record) {
  QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
  // "</" and the line separators cannot end the script early or break the statement.
  json.replace("</", "<\\/");
  json.replace("\xE2\x80\xA8", "\\u2028");
  json.replace("\xE2\x80\xA9", "\\u2029");
  return "window.TAVIO_CONFIG = Object.freeze(" + json + ");\n";
}

}  // namespace tavio::app
