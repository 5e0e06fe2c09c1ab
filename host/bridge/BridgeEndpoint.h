#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tavio::bridge {

class CommandDispatcher;
class EventHub;
class PageScope;

// The object one page sees as its host (registered in that page's web channel). Calls from a
// page that is not one of the application's own pages are refused.
class BridgeEndpoint : public QObject {
  Q_OBJECT
 public:
  // GUI thread. The dispatcher and hub outlive every endpoint; isTrustedPage tells whether the
  // page currently shown is one of the application's own.
  BridgeEndpoint(CommandDispatcher& dispatcher, EventHub& hub, std::function<bool()> isTrustedPage,
                 QObject* parent = nullptr);
  // Cancels whatever the page still has under way.
  ~BridgeEndpoint() override;

  // GUI thread, when the view starts loading another page: work the old page started (pending
  // transfers) is cancelled; later calls belong to the new page.
  void pageChanged();

  // Called by the page: command name and JSON object text of its arguments; answers the
  // envelope JSON text when the command ends.
  Q_INVOKABLE QFuture<QString> call(const QString& name, const QString& argumentsJson);

  // Called by the page: relays a declared page event to every page of every window. Any other
  // name, and a payload of another shape than declared (an object, or null for none), is
  // dropped.
  Q_INVOKABLE void emitEvent(const QString& name, const QString& payloadJson);

 signals:
  void hostEvent(const QString& name, const QString& payloadJson);

 private:
  CommandDispatcher& dispatcher_;
  EventHub& hub_;
  std::function<bool()> isTrustedPage_;
  std::shared_ptr<PageScope> scope_;
};

}  // namespace tavio::bridge
