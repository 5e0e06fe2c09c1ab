#pragma once

class QWidget;

namespace tavio::controls {

// The window-manager hint that keeps a window out of taskbars and pagers. Qt's Tool flag does
// not set it on X11, and window managers drop it whenever the window is hidden, so it is
// applied before every show.
class SkipTaskbarHint {
 public:
  // GUI thread. Does nothing where the platform needs no hint.
  static void apply(QWidget& window);
  // GUI thread. Whether the window carries the hint now (tests).
  static bool isApplied(QWidget& window);
};

}  // namespace tavio::controls
