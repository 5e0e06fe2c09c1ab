/*
 * Checks that fetch_text calls run side by side on the shared TransferEngine while a gui-thread
 * command answers at once, and that a file address is refused. The local server's route sleeps two
 * seconds per request and counts how many requests it is serving at the same moment.
 */
#include "app/CoreCommands.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bridge/CommandDispatcher.h"
#include "net/TransferEngine.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::app {
namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Blocks until the command ends, then parses its envelope text into an object.
QJsonObject envelopeOf(QFuture<QString> future) {
  future.waitForFinished();
  return QJsonDocument::fromJson(future.result().toUtf8()).object();
}

TEST(CoreCommandsTest, ManySlowFetchesRunSideBySideAndGuiCommandsStayImmediate) {
  auto transfers = std::make_shared<net::TransferEngine>();
  bridge::CommandDispatcher dispatcher;
  registerCoreCommands(dispatcher, transfers);

  LocalHttpServer server;
  std::atomic<int> now{0};
  std::atomic<int> peak{0};
  server.route("/slow", [&](const HttpRequest& request) {
    const int current = ++now;
    // Raises peak to current unless another request already pushed it at least as high; a failed
    // compare_exchange_weak reloads seen, so the loop tests again against the newer peak.
    for (int seen = peak; current > seen && !peak.compare_exchange_weak(seen, current);) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    --now;
    HttpResponse response;
    response.body = "reply " + request.target;
    return response;
  });

  const QString call = QStringLiteral(R"({"url":"%1"})");
  std::vector<QFuture<QString>> fetches;
  for (int index = 0; index < 64; ++index) {
    const std::string address = server.url("/slow?n=" + std::to_string(index));
    fetches.push_back(dispatcher.dispatch("fetch_text", call.arg(QString::fromStdString(address))));
  }
  // A gui-thread command answers before this call returns, whatever the transfers do.
  const QFuture<QString> version = dispatcher.dispatch("app_version", "{}");
  EXPECT_TRUE(version.isFinished());
  // Every request sleeps two seconds on the server, so the last fetch cannot have answered yet.
  EXPECT_FALSE(fetches.back().isFinished());

  for (int index = 0; index < 64; ++index) {
    const QJsonObject answer = envelopeOf(fetches[static_cast<std::size_t>(index)]);
    ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
    // Each reply carries its own request's path and query, so every answer is matched to its call
    // even though the calls ran together.
    EXPECT_EQ(answer.value("result").toString(), QStringLiteral("reply /slow?n=%1").arg(index));
  }
  // Side by side, never past the per-server cap.
  EXPECT_EQ(peak, transfers->limits().perServer);

  EXPECT_EQ(envelopeOf(dispatcher.dispatch("fetch_text", R"({"url":"file:///etc/hostname"})"))
                .value("error")
                .toString(),
            "Invalid URL");
}

}  // namespace
}  // namespace tavio::app
