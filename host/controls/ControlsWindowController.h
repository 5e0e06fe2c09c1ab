#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "controls/ControlsWindow.h"

class QWebEngineView;

namespace tavio::controls {

// Owns the controls window's life: creation and re-showing, placement exactly over the main
// window's client area, hiding when focus leaves the application, and the main window's
// fullscreen switch. Lives on the GUI thread; every method runs there.
class ControlsWindowController : public QObject {
  Q_OBJECT
 public:
  // Makes the web view that shows the overlay page; the window takes ownership of it.
  using ContentFactory = std::function<QWebEngineView*()>;
  // Finds the main window (null when it does not exist).
  using MainWindowLocator = std::function<QWidget*()>;

  ControlsWindowController(ContentFactory content, MainWindowLocator mainWindow,
                           QObject* parent = nullptr);
  ~ControlsWindowController() override;

  // `pctl_open`: creates the window (placed, shown, focused), or places, shows and focuses the
  // existing one.
  void open();
  // `pctl_close` and the main window closing: closes the window if it exists.
  void close();
  // `pctl_fullscreen`: switches the main window; answers the new state (false without one).
  bool toggleFullscreen();

  // Moves and sizes the window over the main window's client area; nothing when either is
  // missing.
  void syncGeometry();
  // Main or controls window gained focus: show the window if it exists, then place it.
  void onFocusGained();
  // Main or controls window lost focus: 200 ms later, hide the window unless one of the two
  // has focus by then.
  void onFocusLost();

  // The window, or null when there is none (tests and the application's hooks).
  ControlsWindow* window() const { return window_.data(); }

 private:
  void showAndFocus();
  void hideUnlessFocused();

  ContentFactory content_;
  MainWindowLocator mainWindow_;
  QPointer<ControlsWindow> window_;
};

}  // namespace tavio::controls
