#include "platform/Platform.h"

#include <QWidget>
#include <QtGlobal>

#include <malloc.h>
#include <unistd.h>

namespace tavio::platform {

void prepareProcessMemory() {
  // glibc gives threads their own heap arenas, up to eight per core. The engine's decoder and
  // output threads are new on every play and leave their arena fragmented, so zapping between
  // channels grew the process by a couple of megabytes per play (measured). Two arenas keep that
  // flat; the web engine allocates through its own allocator and is not affected.
  ::mallopt(M_ARENA_MAX, 2);
}

void returnFreedMemory() { ::malloc_trim(0); }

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
