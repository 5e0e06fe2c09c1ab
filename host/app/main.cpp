#include <QApplication>

#include <clocale>

#include "app/AppIdentity.h"
#include "app/AppScheme.h"
#include "app/Application.h"
#include "log/DiagnosticLog.h"
#include "platform/Platform.h"

#ifdef TAVIO_PRODUCTION_BUILD
// Release tooling looks for this marker in the executable; the host never reads it.
[[gnu::used]] static const char kBuildMarker[] = "TAVIO-BUILD=PROD";
#endif

int main(int argc, char* argv[]) {
  tavio::platform::prepareProcessMemory();
  tavio::log::DiagnosticLog::write("==================== app session start ====================");
  tavio::platform::prepareWebEngineEnvironment();
  tavio::app::AppScheme::registerScheme();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(tavio::app::kProductName));
  QApplication::setApplicationVersion(QString::fromLatin1(tavio::app::applicationVersion()));
  QApplication::setDesktopFileName(QString::fromLatin1(tavio::app::kApplicationIdentifier));
  // The media engine parses numbers with the C locale.
  std::setlocale(LC_NUMERIC, "C");

  tavio::app::Application host;
  host.start();
  return QApplication::exec();
}
