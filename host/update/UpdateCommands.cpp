/*
 * Connects the installer to the command bridge. Progress reports become update-progress events,
 * apply_update passes the url and sha256 arguments to the installer, and a completed hand-over
 * schedules ender after kProcessEndDelayMs.
 */
#include "update/UpdateCommands.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"

namespace tavio::update {

using bridge::CommandResult;

// std::_Exit skips atexit handlers and static destructors.
void endProcessImmediately() { std::_Exit(0); }

void registerUpdateCommands(bridge::CommandDispatcher& dispatcher, bridge::EventHub& events,
                            UpdateInstallerSettings settings, ProcessEnder ender) {
  auto progress = [&events](const UpdateProgress& report) {
    events.emitEvent(
        QStringLiteral("update-progress"),
        QJsonObject{{"downloaded", static_cast<qint64>(report.downloaded)},
                    {"total", static_cast<qint64>(report.total)},
                    {"phase", report.phase == UpdatePhase::Install ? QStringLiteral("install")
                                                                   : QStringLiteral("download")}});
  };
  auto handedOver = [ender = std::move(ender)] {
    // The timer lives on the GUI thread, so the event loop keeps delivering the answer and the
    // last events until the process ends.
    QCoreApplication* application = QCoreApplication::instance();
    // With no Qt application object there is no event loop for a timer, so a detached thread
    // sleeps the same delay and then calls ender itself.
    if (!application) {
      std::thread([ender] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kProcessEndDelayMs));
        ender();
      }).detach();
      return;
    }
    // handedOver runs on the thread that called apply. The queued call moves the timer's creation
    // onto the application object's thread, whose event loop then fires it.
    QMetaObject::invokeMethod(
        application, [ender] { QTimer::singleShot(kProcessEndDelayMs, ender); },
        Qt::QueuedConnection);
  };
  // Held by shared pointer so that each copy of the handler keeps the same installer, with its
  // mutex and hand-over flag, alive.
  auto installer = std::make_shared<UpdateInstaller>(std::move(settings), progress, handedOver);
  dispatcher.registerHandler(QStringLiteral("apply_update"), [installer](const QJsonObject& args) {
    const auto failure = installer->apply(args.value("url").toString().toStdString(),
                                          args.value("sha256").toString().toStdString());
    return failure ? CommandResult::failure(*failure) : CommandResult::success();
  });
}

}  // namespace tavio::update
