#include <QWidget>

#include "controls/SkipTaskbarHint.h"

namespace tavio::controls {

// Elsewhere the Tool window flag already keeps the window out of the taskbar.
void SkipTaskbarHint::apply(QWidget&) {}

bool SkipTaskbarHint::isApplied(QWidget& window) { return window.windowFlags().testFlag(Qt::Tool); }

}  // namespace tavio::controls
