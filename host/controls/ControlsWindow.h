#pragma once

#include <QWidget>

class QWebEngineView;

namespace tavio::controls {

// The window labelled `pctl`: an undecorated, transparent, always-on-top top-level window kept
// out of the taskbar, showing the controls overlay page over the video. Reports its own focus
// changes and a close by the window system.
class ControlsWindow : public QWidget {
  Q_OBJECT
 public:
  // GUI thread. Takes ownership of `content`, whose page background is made transparent.
  explicit ControlsWindow(QWebEngineView* content);

  QWebEngineView& content() const { return *content_; }

 signals:
  void focusGained();
  void focusLost();
  void closing();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWebEngineView* content_;
};

}  // namespace tavio::controls
