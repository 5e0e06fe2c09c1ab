/*
 * Backs the pages' provider_open and provider_error commands with one shared ProviderStreams.
 * provider_open is asynchronous: it opens a reply, and the open callback fulfils a promise with
 * the reply's id, status and content type, or with the error text. The page's scope also learns to
 * drop that reply when the page goes away. provider_error answers whatever streams->failure gives
 * for the id named in the call.
 */
#include "app/ProviderCommands.h"

#include <QJsonObject>
#include <QPromise>

#include "bridge/CommandDispatcher.h"
#include "net/ProviderStreams.h"

namespace tavio::app {

using bridge::CommandResult;

namespace {

// Only the exact texts "keep" and "reuse" pick those modes; anything else, a missing value
// included, gives Fresh.
net::ReplyCopy replyCopyOf(const QJsonValue& value) {
  if (value == QLatin1String("keep")) return net::ReplyCopy::Keep;
  if (value == QLatin1String("reuse")) return net::ReplyCopy::Reuse;
  return net::ReplyCopy::Fresh;
}

// Starts a provider reply for a page; answers its head when the final response's headers are
// in. The reply is dropped (its transfer cancelled) when the page goes away.
QFuture<CommandResult> openReply(const std::shared_ptr<net::ProviderStreams>& streams,
                                 const QJsonObject& args, bridge::PageScope& scope) {
  // Shared with the open callback, which may run after this function has returned, so it can still
  // finish the future handed back here.
  auto promise = std::make_shared<QPromise<CommandResult>>();
  promise->start();
  QFuture<CommandResult> future = promise->future();
  const std::string id = streams->open(
      args.value("url").toString().toStdString(), replyCopyOf(args.value("cache")),
      [promise](std::optional<net::ProviderStreams::Opened> opened, QString error) {
        promise->addResult(
            opened ? CommandResult::success(QJsonObject{
                         {"id", QString::fromStdString(opened->id)},
                         {"status", opened->head.status},
                         {"contentType", QString::fromStdString(opened->head.contentType)}})
                   : CommandResult::failure(error));
        promise->finish();
      });
  // Only a reply that got an id is registered for dropping; the weak pointer keeps the scope from
  // holding the streams alive, and once they are gone the drop does nothing.
  if (!id.empty()) {
    std::weak_ptr<net::ProviderStreams> weak = streams;
    scope.add([weak, id] {
      if (auto alive = weak.lock()) alive->drop(id);
    });
  }
  return future;
}

}  // namespace

void registerProviderCommands(bridge::CommandDispatcher& dispatcher,
                              std::shared_ptr<net::ProviderStreams> streams) {
  dispatcher.registerAsyncHandler("provider_open",
                                  [streams](const QJsonObject& args, bridge::PageScope& scope) {
                                    return openReply(streams, args, scope);
                                  });
  dispatcher.registerHandler("provider_error", [streams](const QJsonObject& args) {
    return CommandResult::success(streams->failure(args.value("id").toString().toStdString()));
  });
}

}  // namespace tavio::app
