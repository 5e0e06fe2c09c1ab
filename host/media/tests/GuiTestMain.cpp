// Runs the tests inside a real QApplication when a display is there; tests that need windows
// skip themselves without one.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

#include <QTemporaryDir>

#include <clocale>
#include <fstream>
#include <memory>

#include "GuiTestEnvironment.h"
#include "platform/Platform.h"

namespace {

// Test machines have no sound card. Without any audio output the engine drops the audio track
// it was asked to play, so track selection could not be observed; a null ALSA device gives it
// an output that accepts everything.
void provideSilentAudioOutput(const QTemporaryDir& folder) {
  if (!qEnvironmentVariableIsEmpty("ALSA_CONFIG_PATH")) return;
  const QString path = folder.filePath(QStringLiteral("asound.conf"));
  std::ofstream(path.toStdString())
      << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  qputenv("ALSA_CONFIG_PATH", path.toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QTemporaryDir configuration;
  provideSilentAudioOutput(configuration);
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
