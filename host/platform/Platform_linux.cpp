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
  // flat.
  ::mallopt(M_ARENA_MAX, 2);
  // Blocks from this size up get their own mapping, which goes back to the system when freed.
  // Left to itself the library raises that size to the largest block freed so far (up to
  // 32 MiB). The web engine's part in this process frees a block of some 20 MiB while it starts,
  // so from then on its blocks of a few megabytes were carved from the heap, and each change of
  // page left the heap holding 20-40 MiB it no longer used (measured on the browse screen: 76 MiB
  // held, 50 MiB in use). A fixed size also fixes the heap's trim threshold at its default, so
  // freed memory at its top goes back too.
  ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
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
