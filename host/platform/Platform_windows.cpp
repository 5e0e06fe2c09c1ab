#include "platform/Platform.h"

#include <QWidget>

namespace tavio::platform {

void prepareProcessMemory() {}

// The system heap gives large blocks back as they are freed.
void returnFreedMemory() {}

void prepareWebEngineEnvironment() {}

void keepOutOfTaskbar(QWidget& window) { window.setWindowFlag(Qt::Tool, true); }

}  // namespace tavio::platform
