#pragma once

#include <QJsonValue>
#include <QString>

namespace tavio::bridge {

// What a host command answers: a JSON result, or one plain error text shown to the UI as is.
struct CommandResult {
  bool ok = true;
  QJsonValue value;  // null for commands that return nothing
  QString error;

  static CommandResult success(QJsonValue value = QJsonValue::Null) {
    return CommandResult{true, std::move(value), {}};
  }
  static CommandResult failure(QString error) {
    return CommandResult{false, QJsonValue::Null, std::move(error)};
  }
};

}  // namespace tavio::bridge
