/*
 * Links one page to the shared dispatcher and event hub. Every command call, every host event
 * passed down and every page event passed up first asks isTrustedPage about the page shown at that
 * moment. Commands run under the endpoint's current PageScope, which pageChanged and the
 * destructor end, so work tied to the previous page is cancelled. Page events are parsed and
 * checked against their declared shape before the hub relays them.
 */
#include "bridge/BridgeEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "bridge/PageScope.h"
#include "bridge/ProtocolDeclaration.h"

namespace tavio::bridge {

BridgeEndpoint::BridgeEndpoint(CommandDispatcher& dispatcher, EventHub& hub,
                               std::function<bool()> isTrustedPage, QObject* parent)
    : QObject(parent),
      dispatcher_(dispatcher),
      hub_(hub),
      isTrustedPage_(std::move(isTrustedPage)),
      scope_(std::make_shared<PageScope>()) {
  connect(&hub_, &EventHub::eventRaised, this, [this](const QString& name, const QString& payload) {
    if (isTrustedPage_()) emit hostEvent(name, payload);
  });
}

BridgeEndpoint::~BridgeEndpoint() { scope_->end(); }

void BridgeEndpoint::pageChanged() {
  scope_->end();
  scope_ = std::make_shared<PageScope>();
}

QFuture<QString> BridgeEndpoint::call(const QString& name, const QString& argumentsJson) {
  if (!isTrustedPage_()) {
    return QtFuture::makeReadyFuture(CommandDispatcher::envelope(CommandResult::failure(
        QStringLiteral("host commands are only for the application's pages"))));
  }
  return dispatcher_.dispatch(name, argumentsJson, scope_);
}

void BridgeEndpoint::emitEvent(const QString& name, const QString& payloadJson) {
  if (!isTrustedPage_()) return;
  // Only the declared page events: a page must never speak as the host (`mpv-eof`, `caption`).
  const PageEventDeclaration* declaration = ProtocolDeclaration::instance().pageEvent(name);
  if (!declaration) return;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(
      ("[" + (payloadJson.isEmpty() ? QStringLiteral("null") : payloadJson) + "]").toUtf8(),
      &error);
  if (error.error != QJsonParseError::NoError || document.array().size() != 1) return;
  const QJsonValue payload = document.array().first();
  const bool fits =
      declaration->payload == PagePayload::Object ? payload.isObject() : payload.isNull();
  if (!fits) return;
  hub_.emitEvent(name, payload);
}

}  // namespace tavio::bridge
