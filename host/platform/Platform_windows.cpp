#include "platform/Platform.h"

#include <QWidget>

namespace tavio::platform {

void prepareProcessMemory() {}

void prepareWebEngineEnvironment() {}

void keepOutOfTaskbar(QWidget& window) { window.setWindowFlag(Qt::Tool, true); }

}  // namespace tavio::platform
