/*
 * Drives the fetch_epg command end to end. A local HTTP server serves a guide,
 * registerGuideCommands installs the command on a fresh CommandDispatcher, and call() sends JSON
 * arguments and decodes the JSON answer. The first test checks the inline map and two error texts.
 * The second asks for delivery "body": the answer is then an id, and GuideMapBodies hands out the
 * map for that id once and drops the oldest maps past its bound.
 */
#include "guide/GuideCommands.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

#include "bridge/CommandDispatcher.h"
#include "guide/GuideMapBodies.h"
#include "guide/tests/GuideTestSupport.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::guide {
namespace {

using testing::gzip;
using testing::kEleven;
using testing::kTen;
using testing::serve;

// Sends the arguments as compact JSON text, blocks until the future finishes, and parses the
// answer text into an object carrying ok with either result or error.
QJsonObject call(bridge::CommandDispatcher& dispatcher, const QJsonObject& args) {
  QFuture<QString> future = dispatcher.dispatch(
      "fetch_epg", QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
  future.waitForFinished();
  return QJsonDocument::fromJson(future.result().toUtf8()).object();
}

TEST(GuideCommandsTest, FetchEpgAnswersTheGuideMapOrAnErrorText) {
  testsupport::LocalHttpServer server;
  // The id Sport.DE comes back lower-cased as sport.de and the UTF-8 title passes through
  // unchanged; with +0000 offsets the times equal kTen and kEleven.
  serve(server, "/guide.xml.gz",
        gzip(testing::guide("<programme start=\"20240101100000 +0000\" stop=\"20240101110000 "
                            "+0000\" channel=\"Sport.DE\"><title>Fu\xC3\x9F"
                            "ball</title>"
                            "</programme>")));
  bridge::CommandDispatcher dispatcher;
  registerGuideCommands(dispatcher);

  const QJsonObject answer =
      call(dispatcher, {{"url", QString::fromStdString(server.url("/guide.xml.gz"))},
                        {"fromTs", static_cast<qint64>(kTen)},
                        {"toTs", static_cast<qint64>(kEleven)}});
  ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
  EXPECT_EQ(
      answer.value("result").toString(),
      QString::fromUtf8(R"({"sport.de":[{"s":1704103200,"e":1704106800,"t":"Fußball","d":""}]})"));

  const QJsonObject invalid =
      call(dispatcher, {{"url", "ftp://example.invalid/g.xml"}, {"fromTs", 0}, {"toTs", 1}});
  EXPECT_FALSE(invalid.value("ok").toBool());
  EXPECT_EQ(invalid.value("error").toString(), "Invalid URL");

  // /none is never routed on this server, so curl reports the HTTP failure as exit 22.
  const QJsonObject missing =
      call(dispatcher,
           {{"url", QString::fromStdString(server.url("/none"))}, {"fromTs", 0}, {"toTs", 1}});
  EXPECT_EQ(missing.value("error").toString(), "Fetch failed (curl exit 22)");
}

TEST(GuideCommandsTest, FetchEpgKeepsTheMapForThePageToReadOnceWhenAskedTo) {
  testsupport::LocalHttpServer server;
  serve(server, "/guide.xml",
        testing::guide("<programme start=\"20240101100000 +0000\" stop=\"20240101110000 "
                       "+0000\" channel=\"A\"><title>T</title></programme>"));
  bridge::CommandDispatcher dispatcher;
  registerGuideCommands(dispatcher);
  const QJsonObject args{{"url", QString::fromStdString(server.url("/guide.xml"))},
                         {"fromTs", static_cast<qint64>(kTen)},
                         {"toTs", static_cast<qint64>(kEleven)},
                         {"delivery", "body"}};

  const QJsonObject answer = call(dispatcher, args);
  ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
  const std::string id = answer.value("result").toString().toStdString();
  const std::optional<QByteArray> text = GuideMapBodies::instance().take(id);
  // Worked through: in {"a":[...]} the list's opening bracket sits at byte 5, after {"a":, and the
  // 48-byte list ends just before byte 53, so the end is exclusive.
  ASSERT_TRUE(text.has_value());
  // The index line first: where the list of "a" lies in the map that follows it.
  EXPECT_EQ(*text, QByteArray(R"([["a",5,53]])"
                              "\n"
                              R"({"a":[{"s":1704103200,"e":1704106800,"t":"T","d":""}]})"));
  // Taking removes the map, so a second take of the same id finds nothing.
  EXPECT_FALSE(GuideMapBodies::instance().take(id).has_value());

  // Unread maps do not pile up: past the bound the oldest go.
  std::vector<std::string> ids;
  // index <= kMostHeld makes kMostHeld + 1 calls, one past the bound, so the first id must have
  // been dropped while the last is still held.
  for (std::size_t index = 0; index <= GuideMapBodies::kMostHeld; ++index) {
    ids.push_back(call(dispatcher, args).value("result").toString().toStdString());
  }
  EXPECT_FALSE(GuideMapBodies::instance().take(ids.front()).has_value());
  EXPECT_TRUE(GuideMapBodies::instance().take(ids.back()).has_value());
}

}  // namespace
}  // namespace tavio::guide
