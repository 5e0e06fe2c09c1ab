#include "app/CoreCommands.h"

#include <QJsonObject>

#include "app/AppIdentity.h"
#include "bridge/CommandDispatcher.h"
#include "log/DiagnosticLog.h"
#include "net/TextFetcher.h"
#include "net/UrlOpener.h"

namespace tavio::app {

using bridge::CommandResult;

void registerCoreCommands(bridge::CommandDispatcher& dispatcher) {
  dispatcher.registerHandler("app_log", [](const QJsonObject& args) {
    log::DiagnosticLog::write(args.value("line").toString().toStdString());
    return CommandResult::success();
  });
  dispatcher.registerHandler("app_version", [](const QJsonObject&) {
    return CommandResult::success(QString::fromLatin1(kVersion));
  });
  dispatcher.registerHandler(
      "is_test_build", [](const QJsonObject&) { return CommandResult::success(kIsTestBuild); });
  dispatcher.registerHandler("open_url", [](const QJsonObject& args) {
    net::UrlOpener::open(args.value("url").toString().toStdString());
    return CommandResult::success();
  });
  // Declared as a pool command: the transfer never holds the GUI thread.
  dispatcher.registerHandler("fetch_text", [](const QJsonObject& args) {
    const net::FetchedText fetched =
        net::TextFetcher::fetch(args.value("url").toString().toStdString());
    return fetched.ok ? CommandResult::success(fetched.text)
                      : CommandResult::failure(fetched.error);
  });
}

}  // namespace tavio::app
