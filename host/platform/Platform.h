#pragma once

class QWidget;

namespace tavio::platform {

// Main thread, first thing in main(), before any other thread exists: settings of the C library's
// heap for a process whose media engine starts and ends a dozen threads on every play, and whose
// web engine allocates and frees blocks of megabytes on every change of page. On Linux, blocks
// of kOwnMappingBytes and more are given back to the system as soon as they are freed.
void prepareProcessMemory();

// The size from which a heap block is a mapping of its own (Linux).
inline constexpr int kOwnMappingBytes = 512 * 1024;

// Any thread: hands the free pages of the C library's heap back to the system. After a big
// transfer that heap keeps most of what its buffers took: freeing a large block raises the
// library's own thresholds for giving memory back, so the process would stay tens of megabytes
// larger until it happened to need that memory again.
void returnFreedMemory();

// Main thread, before the web engine starts: environment the embedded browser needs on this
// platform (for example its sandbox cannot run for the root user on Linux).
void prepareWebEngineEnvironment();

// Main thread: keeps a top-level window out of the taskbar and window switchers.
void keepOutOfTaskbar(QWidget& window);

}  // namespace tavio::platform
