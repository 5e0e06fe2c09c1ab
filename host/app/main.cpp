#include <QApplication>
#include <QByteArray>
#include <QtGlobal>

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

namespace {

// The pages' script engine may grow its young generation to 16 MiB per half. Reading a big
// playlist keeps nearly everything it allocates, which grows that generation to the cap, and
// the engine holds it until an idle collection: some 15 MiB of the page's process that nothing
// uses. 2 MiB halves keep it small and read playlists as fast (measured). Main thread, before
// the web engine starts; a --js-flags of the viewer's own wins.
void limitScriptYoungGeneration() {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains("--js-flags")) return;
  flags.append(" --js-flags=--max-semi-space-size=2");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

}  // namespace

int main(int argc, char* argv[]) {
  tavio::platform::prepareProcessMemory();
  tavio::log::DiagnosticLog::write("==================== app session start ====================");
  tavio::platform::prepareWebEngineEnvironment();
  limitScriptYoungGeneration();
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
