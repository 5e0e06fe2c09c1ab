#include "controls/ControlsWindowController.h"

#include <QTimer>
#include <QWebEngineView>

#include "controls/SkipTaskbarHint.h"

namespace tavio::controls {
namespace {

constexpr int kFocusLossCheckMs = 200;

}  // namespace

ControlsWindowController::ControlsWindowController(ContentFactory content,
                                                   MainWindowLocator mainWindow, QObject* parent)
    : QObject(parent), content_(std::move(content)), mainWindow_(std::move(mainWindow)) {}

ControlsWindowController::~ControlsWindowController() { delete window_.data(); }

void ControlsWindowController::open() {
  if (!window_) {
    window_ = new ControlsWindow(content_());
    connect(window_, &ControlsWindow::focusGained, this, &ControlsWindowController::onFocusGained);
    connect(window_, &ControlsWindow::focusLost, this, &ControlsWindowController::onFocusLost);
    // Closed by the window system: forget it at once, so the next open makes a fresh one.
    connect(window_, &ControlsWindow::closing, this, [this] {
      if (ControlsWindow* closing = window_.data()) {
        window_.clear();
        closing->deleteLater();
      }
    });
  }
  syncGeometry();
  showAndFocus();
}

void ControlsWindowController::showAndFocus() {
  if (!window_->isVisible()) SkipTaskbarHint::apply(*window_);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void ControlsWindowController::close() {
  if (ControlsWindow* closing = window_.data()) {
    window_.clear();
    closing->hide();
    closing->deleteLater();
  }
}

bool ControlsWindowController::toggleFullscreen() {
  QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
  if (!main) return false;
  const bool fullscreen = !main->isFullScreen();
  // Toggling the flag alone keeps a maximised window maximised when it comes back.
  main->setWindowState(main->windowState() ^ Qt::WindowFullScreen);
  syncGeometry();
  if (window_) window_->activateWindow();
  return fullscreen;
}

void ControlsWindowController::syncGeometry() {
  QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
  if (!main || !window_) return;
  // Both windows are placed in Qt's device-independent pixels on the same screen, which Qt
  // turns into the same physical pixels for both.
  const QRect clientArea(main->mapToGlobal(QPoint(0, 0)), main->size());
  if (clientArea.isEmpty()) return;
  // Fixed size: window managers then offer no resizing for the controls window.
  window_->setFixedSize(clientArea.size());
  window_->move(clientArea.topLeft());
}

void ControlsWindowController::onFocusGained() {
  if (window_ && !window_->isVisible()) {
    SkipTaskbarHint::apply(*window_);
    window_->show();
  }
  syncGeometry();
}

void ControlsWindowController::onFocusLost() {
  // Focus moving between our two windows passes through "nobody has it" for a moment; the
  // delay lets it settle before deciding.
  QTimer::singleShot(kFocusLossCheckMs, this, &ControlsWindowController::hideUnlessFocused);
}

void ControlsWindowController::hideUnlessFocused() {
  QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
  if (main && main->isActiveWindow()) return;
  if (window_ && window_->isActiveWindow()) return;
  if (window_) window_->hide();
}

}  // namespace tavio::controls
