#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <map>
#include <memory>

#include "bridge/CommandResult.h"
#include "bridge/PageScope.h"
#include "bridge/ProtocolDeclaration.h"

namespace tavio::bridge {

// Handlers receive arguments already checked against the declaration.
using CommandHandler = std::function<CommandResult(const QJsonObject& args)>;

// Handlers of commands that wait on the network without holding any thread: started on the GUI
// thread, they must return at once with a future that completes when the work ends (on any
// thread). The scope is that of the calling page; work it starts registers there so that it is
// cancelled when the page goes away.
using AsyncCommandHandler =
    std::function<QFuture<CommandResult>(const QJsonObject& args, PageScope& scope)>;

// Dispatches host commands by name. Every declared command answers: those whose subsystem has
// not registered a handler say they are not available in this build.
class CommandDispatcher {
 public:
  explicit CommandDispatcher(
      const ProtocolDeclaration& declaration = ProtocolDeclaration::instance(),
      QThreadPool* pool = QThreadPool::globalInstance());

  // GUI thread, at start-up. A name missing from the declaration is a programming error.
  void registerHandler(const QString& name, CommandHandler handler);
  // Same for a waiting command (declared "pool": it answers later, off the GUI thread).
  void registerAsyncHandler(const QString& name, AsyncCommandHandler handler);

  // GUI thread. Answers the envelope {"ok":true,"result":…} or {"ok":false,"error":"…"} as
  // JSON text. Gui-thread commands run before this returns (the future is ready); pool commands
  // run on the worker pool and the future completes when they end; waiting commands start at
  // once and complete when their work does. `scope` is the calling page's (none: a scope of the
  // call's own that never ends early).
  QFuture<QString> dispatch(const QString& name, const QString& argumentsJson,
                            std::shared_ptr<PageScope> scope = nullptr);

  // Same, with the call already decoded (tests and host-side callers).
  CommandResult dispatchNow(const QString& name, const QJsonObject& args);

  static QString envelope(const CommandResult& result);

 private:
  const ProtocolDeclaration& declaration_;
  QThreadPool* pool_;
  std::map<QString, CommandHandler> handlers_;
  std::map<QString, AsyncCommandHandler> asyncHandlers_;
};

}  // namespace tavio::bridge
