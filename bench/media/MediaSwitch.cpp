// Switches between addresses with the application's engine (video child window, event pump,
// events delivered to the GUI thread) and prints how long each switch took to play.
// Usage: bench_media_switch <address A> <address B> <switches>
#include <QApplication>
#include <QWidget>

#include <clocale>
#include <cstdlib>

#include "SwitchClock.h"
#include "bridge/EventHub.h"
#include "media/MpvState.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QWidget mainWindow;
  mainWindow.resize(640, 360);
  mainWindow.show();
  tavio::bridge::EventHub hub;
  tavio::media::MpvState state(hub, [&mainWindow] { return &mainWindow; });

  const std::string addresses[] = {argv[1], argv[2]};
  const int switches = std::atoi(argv[3]);
  for (int index = 0; index < switches; ++index) {
    const std::string& url = addresses[index % 2];
    const auto start = switchclock::Clock::now();
    if (!state.load(QString::fromStdString(url), 0).ok) return 1;
    const double milliseconds = switchclock::untilMoving(
        url, start, [&state](const char* name) { return state.readProperty(name); },
        [] { QCoreApplication::processEvents(); });
    switchclock::report(index, url, milliseconds);
    if (index + 1 == 5 || index + 1 == switches) switchclock::reportMemory(index + 1);
  }
  state.stopEngine();
  return 0;
}
