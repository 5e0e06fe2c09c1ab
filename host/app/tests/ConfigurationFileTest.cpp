/*
 * Tests ConfigurationFile::load, which reads the file named by the TAVIO_CONFIG_FILE environment
 * variable, and asScript, which writes a record out as a script that assigns a frozen
 * window.TAVIO_CONFIG. Each test sets the variable itself because qputenv leaves it set for the
 * rest of the process.
 */
#include "app/ConfigurationFile.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace tavio::app {
namespace {

TEST(ConfigurationFileTest, BlankRecordWithoutFileAndVersionFallback) {
  QTemporaryDir folder;
  // A fresh temporary folder holds no such file, so every key reads empty and only the version
  // takes its built-in fallback.
  qputenv("TAVIO_CONFIG_FILE", (folder.path() + "/absent.json").toUtf8());
  const QJsonObject record = ConfigurationFile::load();
  EXPECT_EQ(record.value("SUPABASE_URL").toString(), "");
  EXPECT_EQ(record.value("SUPABASE_ANON_KEY").toString(), "");
  EXPECT_EQ(record.value("OMDB_KEY").toString(), "");
  EXPECT_EQ(record.value("OMDB_URL").toString(), "");
  EXPECT_EQ(record.value("TAVIO_VERSION").toString(), "1.16.3");
}

TEST(ConfigurationFileTest, ReadsStringsOnlyAndIgnoresBrokenFiles) {
  QTemporaryDir folder;
  const QString path = folder.path() + "/config.json";
  qputenv("TAVIO_CONFIG_FILE", path.toUtf8());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      R"({"SUPABASE_URL":" https://x.example ","SUPABASE_ANON_KEY":42,"OMDB_KEY":"abcd1234",)"
      R"("OMDB_URL":"http://127.0.0.1:9/"})");
  file.close();
  QJsonObject record = ConfigurationFile::load();
  EXPECT_EQ(record.value("SUPABASE_URL").toString(), "https://x.example");
  // A number where a string belongs reads as empty, not as the text "42".
  EXPECT_EQ(record.value("SUPABASE_ANON_KEY").toString(), "");
  EXPECT_EQ(record.value("OMDB_KEY").toString(), "abcd1234");
  EXPECT_EQ(record.value("OMDB_URL").toString(), "http://127.0.0.1:9/");

  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("{not json");
  file.close();
  // Unparsable text behaves like a missing file.
  EXPECT_EQ(ConfigurationFile::load().value("OMDB_KEY").toString(), "");
}

TEST(ConfigurationFileTest, ScriptCannotBeBrokenOutOfByValues) {
  QJsonObject record;
  record.insert("OMDB_KEY", "</script><script>alert(1)</script>\u2028");
  const QByteArray script = ConfigurationFile::asScript(record);
  EXPECT_FALSE(script.contains("</script"));
  // The UTF-8 bytes of the U+2028 line separator that the value above ends with.
  EXPECT_FALSE(script.contains("\xE2\x80\xA8"));
  EXPECT_TRUE(script.startsWith("window.TAVIO_CONFIG = Object.freeze({"));
  // The object literal is plain JSON once the escapes are undone.
  QByteArray json = script.mid(script.indexOf('(') + 1);
  // After mid the text starts at the object literal; chop removes the last ')' and whatever
  // follows it, leaving only the literal that sat between the parentheses.
  json.chop(json.size() - json.lastIndexOf(')'));
  EXPECT_EQ(QJsonDocument::fromJson(json).object().value("OMDB_KEY").toString(),
            record.value("OMDB_KEY").toString());
}

}  // namespace
}  // namespace tavio::app
