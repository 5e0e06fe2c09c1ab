#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace tavio::testsupport {

// What the X server really shows: window rectangles in root coordinates and screen pixels.
class ScreenProbe {
 public:
  // The window's inner rectangle on the screen as the X server reports it (empty on failure).
  static QRect windowRect(QWidget& window);
  // The whole screen as it is composited now (null on failure).
  static QImage grab();
  // Colour classes for checks that must survive video colour conversion.
  static bool isRed(QColor colour);
  static bool isGreen(QColor colour);
  static bool isBlue(QColor colour);
};

}  // namespace tavio::testsupport
