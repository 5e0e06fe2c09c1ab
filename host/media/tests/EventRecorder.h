#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <vector>

#include "bridge/EventHub.h"

namespace tavio::testsupport {

struct RecordedEvent {
  QString name;
  QJsonValue payload;
};

// Keeps every event the hub delivers on the GUI thread, in order.
class EventRecorder : public QObject {
  Q_OBJECT
 public:
  explicit EventRecorder(bridge::EventHub& hub);

  const std::vector<RecordedEvent>& events() const { return events_; }
  int count(const QString& name) const;
  // The payload of the latest event of that name (undefined when none).
  QJsonValue last(const QString& name) const;
  void clear() { events_.clear(); }

 private:
  std::vector<RecordedEvent> events_;
};

}  // namespace tavio::testsupport
