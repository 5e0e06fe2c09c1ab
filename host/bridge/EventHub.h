#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace tavio::bridge {

// Broadcasts host events and page-to-page events to every page of every window.
class EventHub : public QObject {
  Q_OBJECT
 public:
  explicit EventHub(QObject* parent = nullptr) : QObject(parent) {}

  // Any thread. The event reaches listeners on the GUI thread in the order of the calls made
  // from one thread. The payload travels as JSON text.
  void emitEvent(const QString& name, const QJsonValue& payload);
  void emitEventJson(const QString& name, const QString& payloadJson);

 signals:
  // Emitted on the GUI thread; every page endpoint forwards it to its page.
  void eventRaised(const QString& name, const QString& payloadJson);
};

}  // namespace tavio::bridge
