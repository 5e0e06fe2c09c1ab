#pragma once

class QWidget;

namespace tavio::platform {

// Main thread, before the web engine starts: environment the embedded browser needs on this
// platform (for example its sandbox cannot run for the root user on Linux).
void prepareWebEngineEnvironment();

// Main thread: keeps a top-level window out of the taskbar and window switchers.
void keepOutOfTaskbar(QWidget& window);

}  // namespace tavio::platform
