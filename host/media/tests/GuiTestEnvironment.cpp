/*
 * Lets GUI tests wait by running the Qt event loop in short slices instead of blocking.
 */
#include "GuiTestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>

namespace tavio::testsupport {

bool hasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // Past the deadline the condition is checked once more, so a change in the last slice still
    // counts.
    if (timer.elapsed() > timeout.count()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void pump(std::chrono::milliseconds duration) {
  // A condition that never holds turns waitUntil into a timed pump.
  waitUntil([] { return false; }, duration);
}

}  // namespace tavio::testsupport
