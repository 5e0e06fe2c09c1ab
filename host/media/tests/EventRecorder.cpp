/*
 * Records every hub event as a name and a parsed payload, in arrival order. Counts and latest
 * payloads are answered by scanning that list.
 */
#include "EventRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavio::testsupport {

EventRecorder::EventRecorder(bridge::EventHub& hub) {
  connect(&hub, &bridge::EventHub::eventRaised, this,
          [this](const QString& name, const QString& payloadJson) {
            // Brackets turn any payload, even a bare 5 or "x", into a one-element array. Text that
            // fails to parse gives an empty array, and at(0) then yields undefined.
            const QJsonDocument wrapped =
                QJsonDocument::fromJson(("[" + payloadJson + "]").toUtf8());
            events_.push_back({name, wrapped.array().at(0)});
          });
}

int EventRecorder::count(const QString& name) const {
  int total = 0;
  for (const RecordedEvent& event : events_) total += event.name == name ? 1 : 0;
  return total;
}

QJsonValue EventRecorder::last(const QString& name) const {
  // Walks from the back, so the newest match wins.
  for (auto event = events_.rbegin(); event != events_.rend(); ++event) {
    if (event->name == name) return event->payload;
  }
  return QJsonValue(QJsonValue::Undefined);
}

}  // namespace tavio::testsupport
