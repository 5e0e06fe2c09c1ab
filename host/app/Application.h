#pragma once

#include <QObject>
#include <QWebEngineProfile>

#include <memory>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"

namespace tavio::media {
class MpvState;
}
namespace tavio::captions {
class CaptionState;
}
namespace tavio::controls {
class ControlsWindowController;
}
namespace tavio::net {
class ProviderStreams;
class TransferEngine;
}  // namespace tavio::net

namespace tavio::app {

class MainWindow;

// Owns everything the host keeps for the whole run: the shared engine and sidecar state, the
// command dispatcher, the event hub, the web profile and the windows. Lives on the main thread
// from start-up to the end of the event loop.
class Application : public QObject {
  Q_OBJECT
 public:
  Application();
  ~Application() override;

  // Main thread: creates the main window on page `auth` and shows it.
  void start();

  bridge::CommandDispatcher& dispatcher() { return dispatcher_; }
  bridge::EventHub& events() { return events_; }

 private:
  void registerCommands();
  void onMainGeometryChanged();
  void onMainCloseRequested();
  void onFocusGained();
  void onFocusLost();
  // Runs for the exit request and again for the final exit.
  void runExitHandler();
  // Main thread, after an update hand-over: ends the event loop without the exit handler.
  void endForUpdate();

  // The update script waits one second from the hand-over before it starts the installer; the
  // process has ended before then even when the web engine's shutdown hangs.
  static constexpr int kUpdateShutdownLimitMs = 700;

  std::shared_ptr<media::MpvState> mpvState_;
  std::shared_ptr<captions::CaptionState> captionState_;
  // Every page transfer runs here; the handlers keep it until the dispatcher goes.
  std::shared_ptr<net::TransferEngine> transfers_;
  // The provider replies the pages read as streams (commands and the scheme handler share them).
  std::shared_ptr<net::ProviderStreams> providerStreams_;
  bridge::EventHub events_;
  bridge::CommandDispatcher dispatcher_;
  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<MainWindow> mainWindow_;
  // Declared after the main window: goes first, taking the controls window with it.
  std::unique_ptr<controls::ControlsWindowController> controls_;
};

}  // namespace tavio::app
