#pragma once

#include <QWidget>

namespace tavio::app {

class PageView;

// The window labelled `main`: one page at a time, the video child window above the page while
// something plays. Reports the window events the application reacts to.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // GUI thread. The view becomes a child of the window.
  explicit MainWindow(PageView* view);

  PageView& view() const { return *view_; }

 signals:
  void geometryChanged();
  void closeRequested();
  void focusGained();
  void focusLost();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  PageView* view_;
};

}  // namespace tavio::app
