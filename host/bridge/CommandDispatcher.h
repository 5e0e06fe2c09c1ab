#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>

#include "bridge/CommandResult.h"
#include "bridge/ProtocolDeclaration.h"

namespace tavio::bridge {

// Handlers receive arguments already checked against the declaration.
using CommandHandler = std::function<CommandResult(const QJsonObject& args)>;

// Dispatches host commands by name. Every declared command answers: those whose subsystem has
// not registered a handler say they are not available in this build.
class CommandDispatcher {
 public:
  explicit CommandDispatcher(
      const ProtocolDeclaration& declaration = ProtocolDeclaration::instance(),
      QThreadPool* pool = QThreadPool::globalInstance());

  // GUI thread, at start-up. A name missing from the declaration is a programming error.
  void registerHandler(const QString& name, CommandHandler handler);

  // GUI thread. Answers the envelope {"ok":true,"result":…} or {"ok":false,"error":"…"} as
  // JSON text. Gui-thread commands run before this returns (the future is ready); pool commands
  // run on the worker pool and the future completes when they end.
  QFuture<QString> dispatch(const QString& name, const QString& argumentsJson);

  // Same, with the call already decoded (tests and host-side callers).
  CommandResult dispatchNow(const QString& name, const QJsonObject& args);

  static QString envelope(const CommandResult& result);

 private:
  const ProtocolDeclaration& declaration_;
  QThreadPool* pool_;
  std::map<QString, CommandHandler> handlers_;
};

}  // namespace tavio::bridge
