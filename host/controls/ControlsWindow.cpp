#include "controls/ControlsWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/Platform.h"

namespace tavio::controls {

ControlsWindow::ControlsWindow(QWebEngineView* content) : content_(content) {
  setObjectName(QStringLiteral("pctl"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  platform::keepOutOfTaskbar(*this);
  // Without a compositing manager X11 shows these pixels black; with one the video shows
  // through wherever the page draws nothing.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
  content_->setAttribute(Qt::WA_TranslucentBackground);
  content_->page()->setBackgroundColor(Qt::transparent);
}

void ControlsWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      emit focusGained();
    } else {
      emit focusLost();
    }
  }
}

void ControlsWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  event->accept();
}

}  // namespace tavio::controls
