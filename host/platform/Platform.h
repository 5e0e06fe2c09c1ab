#pragma once

class QWidget;

namespace tavio::platform {

// Main thread, first thing in main(), before any other thread exists: settings of the C library's
// heap for a process whose media engine starts and ends a dozen threads on every play.
void prepareProcessMemory();

// Main thread, before the web engine starts: environment the embedded browser needs on this
// platform (for example its sandbox cannot run for the root user on Linux).
void prepareWebEngineEnvironment();

// Main thread: keeps a top-level window out of the taskbar and window switchers.
void keepOutOfTaskbar(QWidget& window);

}  // namespace tavio::platform
