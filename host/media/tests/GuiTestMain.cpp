// Runs the tests inside a real QApplication when a display is there; tests that need windows
// skip themselves without one.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#include <QTemporaryDir>

#include <clocale>
#include <memory>

#include "GuiTestEnvironment.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The diagnostic log of this run goes to a folder of its own, never the user's.
  const QTemporaryDir logHome;
  qputenv("XDG_CACHE_HOME", logHome.path().toUtf8());
  std::unique_ptr<QCoreApplication> application;
  if (tavio::testsupport::hasDisplay()) {
    tavio::platform::prepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    application = std::make_unique<QApplication>(argc, argv);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  // The engine reads numbers in the C locale.
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
