#include "platform/Platform.h"

#include <QWidget>
#include <QtGlobal>

#include <unistd.h>

namespace tavio::platform {

void prepareWebEngineEnvironment() {
  // Chromium refuses to start its sandbox as root; everything else keeps the sandbox on.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

void keepOutOfTaskbar(QWidget& window) {
  // Qt::Tool already keeps the window out of most X11 taskbars; the window-state hint for the
  // rest is set by the controls window where it has the X11 connection at hand.
  window.setWindowFlag(Qt::Tool, true);
}

}  // namespace tavio::platform
