#include "app/CoreCommands.h"

#include <QJsonObject>
#include <QPromise>

#include <atomic>

#include "app/AppIdentity.h"
#include "bridge/CommandDispatcher.h"
#include "log/DiagnosticLog.h"
#include "net/TextFetcher.h"
#include "net/TransferEngine.h"
#include "net/UrlOpener.h"

namespace tavio::app {

using bridge::CommandResult;

namespace {

// Starts a text download for a page. The future completes on the engine's I/O thread; the body
// is decoded where the dispatcher continues (its pool). The transfer is cancelled when the page
// goes away.
QFuture<CommandResult> fetchText(const std::shared_ptr<net::TransferEngine>& transfers,
                                 const QJsonObject& args, bridge::PageScope& scope) {
  auto promise = std::make_shared<QPromise<net::FetchedBytes>>();
  promise->start();
  QFuture<net::FetchedBytes> future = promise->future();
  auto id = std::make_shared<std::atomic<net::TransferId>>(0);
  std::weak_ptr<net::TransferEngine> engine = transfers;
  const bridge::PageScope::Token token = scope.add([engine, id] {
    if (auto alive = engine.lock(); alive && *id != 0) alive->cancel(*id);
  });
  // The scope outlives the call (the dispatcher holds it until the answer), but not the page.
  auto* scopeAddress = &scope;
  *id = net::TextFetcher::start(*transfers, args.value("url").toString().toStdString(),
                                [promise, token, scopeAddress](net::FetchedBytes bytes) {
                                  scopeAddress->remove(token);
                                  promise->addResult(std::move(bytes));
                                  promise->finish();
                                });
  if (scope.ended() && *id != 0) transfers->cancel(*id);
  // Decoding a large body is CPU work: it runs on the core-sized pool, not the I/O thread.
  return future.then(QtFuture::Launch::Async, [](const net::FetchedBytes& bytes) {
    const net::FetchedText fetched = bytes.decode();
    return fetched.ok ? CommandResult::success(fetched.text)
                      : CommandResult::failure(fetched.error);
  });
}

}  // namespace

void registerCoreCommands(bridge::CommandDispatcher& dispatcher,
                          std::shared_ptr<net::TransferEngine> transfers) {
  dispatcher.registerHandler("app_log", [](const QJsonObject& args) {
    log::DiagnosticLog::write(args.value("line").toString().toStdString());
    return CommandResult::success();
  });
  dispatcher.registerHandler("app_version", [](const QJsonObject&) {
    return CommandResult::success(QString::fromLatin1(applicationVersion()));
  });
  dispatcher.registerHandler(
      "is_test_build", [](const QJsonObject&) { return CommandResult::success(kIsTestBuild); });
  dispatcher.registerHandler("open_url", [](const QJsonObject& args) {
    net::UrlOpener::open(args.value("url").toString().toStdString());
    return CommandResult::success();
  });
  // Waits on the network without holding any thread; the GUI thread only starts it.
  dispatcher.registerAsyncHandler("fetch_text",
                                  [transfers](const QJsonObject& args, bridge::PageScope& scope) {
                                    return fetchText(transfers, args, scope);
                                  });
}

}  // namespace tavio::app
