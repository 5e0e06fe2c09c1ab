#include "bridge/EventHub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace tavio::bridge {

void EventHub::emitEvent(const QString& name, const QJsonValue& payload) {
  // QJsonDocument only wraps arrays and objects; scalars are wrapped and unwrapped by hand.
  const QByteArray wrapped = QJsonDocument(QJsonArray{payload}).toJson(QJsonDocument::Compact);
  emitEventJson(name, QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2)));
}

void EventHub::emitEventJson(const QString& name, const QString& payloadJson) {
  // Queued even on the GUI thread keeps the order of events from every thread consistent.
  QMetaObject::invokeMethod(
      this, [this, name, payloadJson] { emit eventRaised(name, payloadJson); },
      Qt::QueuedConnection);
}

}  // namespace tavio::bridge
