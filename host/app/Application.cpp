#include "app/Application.h"

#include <QApplication>

#include <chrono>
#include <thread>

#include "app/AppScheme.h"
#include "app/AppSchemeHandler.h"
#include "app/ConfigurationFile.h"
#include "app/CoreCommands.h"
#include "app/MainWindow.h"
#include "app/PageView.h"
#include "app/ProviderCommands.h"
#include "captions/CaptionState.h"
#include "captions/CaptionsCommands.h"
#include "controls/ControlsCommands.h"
#include "controls/ControlsWindowController.h"
#include "guide/GuideCommands.h"
#include "log/DiagnosticLog.h"
#include "media/MpvCommands.h"
#include "media/MpvState.h"
#include "net/ProviderStreams.h"
#include "net/TransferEngine.h"
#include "update/UpdateCommands.h"

namespace tavio::app {

Application::Application()
    : mpvState_(std::make_shared<media::MpvState>(
          events_, [this]() -> QWidget* { return mainWindow_.get(); })),
      captionState_(std::make_shared<captions::CaptionState>()),
      transfers_(std::make_shared<net::TransferEngine>()),
      providerStreams_(std::make_shared<net::ProviderStreams>(transfers_)) {
  registerCommands();
}

Application::~Application() {
  // The engine draws into a child of the main window: it must go before any widget does.
  mpvState_->stopEngine();
}

void Application::registerCommands() {
  registerCoreCommands(dispatcher_, transfers_);
  registerProviderCommands(dispatcher_, providerStreams_);
  captions::registerCaptionsCommands(dispatcher_, captionState_, events_);
  media::registerMpvCommands(dispatcher_, mpvState_);
  guide::registerGuideCommands(dispatcher_);
  // The overlay page is made when the controls window is first opened, after start().
  controls_ = std::make_unique<controls::ControlsWindowController>(
      [this] {
        auto* view = new PageView(*profile_, dispatcher_, events_);
        view->showPage(QStringLiteral("pctl"));
        return view;
      },
      [this]() -> QWidget* { return mainWindow_.get(); });
  controls::registerControlsCommands(dispatcher_, *controls_);
  update::registerUpdateCommands(dispatcher_, events_,
                                 update::UpdateInstaller::runningApplicationSettings(),
                                 [this] { endForUpdate(); });
}

void Application::start() {
  // A named profile keeps the settings store (localStorage) on disk across runs.
  profile_ = new QWebEngineProfile(QStringLiteral("tavio"), this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->installUrlSchemeHandler(
      AppScheme::kScheme,
      new AppSchemeHandler(ConfigurationFile::asScript(ConfigurationFile::load()), providerStreams_,
                           this));

  auto* view = new PageView(*profile_, dispatcher_, events_);
  mainWindow_ = std::make_unique<MainWindow>(view);
  connect(mainWindow_.get(), &MainWindow::geometryChanged, this,
          &Application::onMainGeometryChanged);
  connect(mainWindow_.get(), &MainWindow::closeRequested, this, &Application::onMainCloseRequested);
  connect(mainWindow_.get(), &MainWindow::focusGained, this, &Application::onFocusGained);
  connect(mainWindow_.get(), &MainWindow::focusLost, this, &Application::onFocusLost);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::runExitHandler);

  view->showPage(QStringLiteral("auth"));
  mainWindow_->show();
}

void Application::onMainGeometryChanged() {
  // The video child follows the client area, then the controls window follows the main window.
  const qreal ratio = mainWindow_->devicePixelRatioF();
  mpvState_->resizeVideo(qRound(mainWindow_->width() * ratio),
                         qRound(mainWindow_->height() * ratio));
  controls_->syncGeometry();
}

void Application::onMainCloseRequested() {
  // The controls window closes with the main window.
  controls_->close();
  runExitHandler();
  QCoreApplication::exit(0);
}

void Application::onFocusGained() { controls_->onFocusGained(); }

void Application::onFocusLost() { controls_->onFocusLost(); }

void Application::endForUpdate() {
  // The hand-over skips the exit handler, and a sidecar must not outlive the process it serves.
  captionState_->stopSidecar();
  disconnect(qApp, &QCoreApplication::aboutToQuit, this, &Application::runExitHandler);
  // The event loop still ends normally so the web profile writes the settings store to disk
  // (the pending update among it); a shutdown that hangs is cut short before the update script
  // starts the installer.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kUpdateShutdownLimitMs));
    update::endProcessImmediately();
  }).detach();
  QCoreApplication::exit(0);
}

void Application::runExitHandler() {
  mpvState_->stopEngine();
  log::DiagnosticLog::write("[exit] mpv stopped on app exit");
  // A sidecar left running would outlive the app, and the next start would run a second one.
  captionState_->stopSidecar();
}

}  // namespace tavio::app
