/*
 * Routes page commands by name to registered handlers, but only after checking that the command is
 * declared and its arguments fit. dispatch answers envelope text through a future. Asynchronous
 * handlers run with a PageScope and have their envelope built on the pool, and worker-thread
 * handlers run on the pool. Refusals and gui-thread commands answer with a ready future.
 * dispatchNow is the blocking, same-thread variant that answers the bare CommandResult. A declared
 * command without a handler answers that it is not available in this build.
 */
#include "bridge/CommandDispatcher.h"

#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>

#include "bridge/ArgumentReader.h"

namespace tavio::bridge {
namespace {

// A handler that throws (a text the platform cannot convert, memory running out) answers an
// error instead of taking the bridge or the worker pool down with it.
CommandResult runGuarded(const QString& name, const CommandHandler& handler,
                         const QJsonObject& args) {
  try {
    return handler(args);
  } catch (const std::exception& error) {
    return CommandResult::failure(
        QStringLiteral("%1 failed: %2").arg(name, QString::fromLocal8Bit(error.what())));
  } catch (...) {
    return CommandResult::failure(QStringLiteral("%1 failed").arg(name));
  }
}

}  // namespace

CommandDispatcher::CommandDispatcher(const ProtocolDeclaration& declaration, QThreadPool* pool)
    : declaration_(declaration), pool_(pool) {}

// An undeclared name throws; registering a name again replaces its handler.
void CommandDispatcher::registerHandler(const QString& name, CommandHandler handler) {
  if (!declaration_.command(name)) {
    throw std::logic_error("handler for undeclared command " + name.toStdString());
  }
  handlers_[name] = std::move(handler);
}

void CommandDispatcher::registerAsyncHandler(const QString& name, AsyncCommandHandler handler) {
  if (!declaration_.command(name)) {
    throw std::logic_error("handler for undeclared command " + name.toStdString());
  }
  asyncHandlers_[name] = std::move(handler);
}

// Success gives {"ok":true,"result":…} and failure gives {"ok":false,"error":…}, as compact JSON.
QString CommandDispatcher::envelope(const CommandResult& result) {
  QJsonObject object;
  object.insert("ok", result.ok);
  if (result.ok) {
    object.insert("result", result.value);
  } else {
    object.insert("error", result.error);
  }
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

CommandResult CommandDispatcher::dispatchNow(const QString& name, const QJsonObject& args) {
  const CommandDeclaration* command = declaration_.command(name);
  if (!command) return CommandResult::failure(QStringLiteral("unknown command: %1").arg(name));
  if (auto refusal = ArgumentReader::check(*command, args)) return CommandResult::failure(*refusal);
  // A name registered as both kinds takes the asynchronous handler, here and in dispatch.
  const auto waiting = asyncHandlers_.find(name);
  if (waiting != asyncHandlers_.end()) {
    // Host-side callers and tests only: blocks until the work ends.
    PageScope scope;
    QFuture<CommandResult> future = waiting->second(args, scope);
    future.waitForFinished();
    return future.result();
  }
  const auto handler = handlers_.find(name);
  if (handler == handlers_.end()) {
    return CommandResult::failure(QStringLiteral("%1 is not available in this build").arg(name));
  }
  return runGuarded(name, handler->second, args);
}

QFuture<QString> CommandDispatcher::dispatch(const QString& name, const QString& argumentsJson,
                                             std::shared_ptr<PageScope> scope) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(argumentsJson.toUtf8(), &parseError);
  // Empty argument text is accepted: the parse fails, and document.object() then gives an empty
  // object.
  if (!argumentsJson.isEmpty() &&
      (parseError.error != QJsonParseError::NoError || !document.isObject())) {
    return QtFuture::makeReadyFuture(envelope(CommandResult::failure(
        QStringLiteral("command %1: arguments must be a JSON object").arg(name))));
  }
  const QJsonObject args = document.object();
  const CommandDeclaration* command = declaration_.command(name);
  const auto waiting = asyncHandlers_.find(name);
  // check answers nothing when the arguments fit, hence the negation; a refused asynchronous call
  // falls through to the branch below, where dispatchNow reports the refusal.
  if (command && waiting != asyncHandlers_.end() && !ArgumentReader::check(*command, args)) {
    // A caller that passes no scope gets one that lives only as long as the continuation holding
    // it.
    if (!scope) scope = std::make_shared<PageScope>();
    // The envelope of a large body is CPU work: it is built on the pool, not where the
    // transfer ended.
    return waiting->second(args, *scope).then(pool_, [scope](const CommandResult& result) {
      return envelope(result);
    });
  }
  const auto handler = handlers_.find(name);
  // Refusals and gui-thread commands answer at once; only real pool work leaves this thread.
  if (!command || command->thread == CommandThread::Gui || handler == handlers_.end() ||
      ArgumentReader::check(*command, args)) {
    return QtFuture::makeReadyFuture(envelope(dispatchNow(name, args)));
  }
  // The pool task gets its own copy of the handler, not a reference into handlers_.
  CommandHandler work = handler->second;
  return QtConcurrent::run(pool_,
                           [name, work, args] { return envelope(runGuarded(name, work, args)); });
}

}  // namespace tavio::bridge
