#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "bridge/ProtocolDeclaration.h"

namespace tavio::bridge {

// Checks a call's named arguments against the command's declaration before its handler runs.
class ArgumentReader {
 public:
  // Any thread; pure. Answers the refusal text (naming the argument and the command) or nothing
  // when every declared argument is present with its declared type. Extra arguments are ignored.
  static std::optional<QString> check(const CommandDeclaration& command, const QJsonObject& args);
};

}  // namespace tavio::bridge
