/*
 * Puts the page view edge to edge in a window of at least 900 by 600 that opens at 1280 by 800,
 * and re-raises window events as signals: resize and move as geometryChanged, close as
 * closeRequested, activation changes as focusGained or focusLost.
 */
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "app/AppIdentity.h"
#include "app/PageView.h"

namespace tavio::app {

MainWindow::MainWindow(PageView* view) : view_(view) {
  setWindowTitle(QString::fromLatin1(kProductName));
  setObjectName(QStringLiteral("main"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setMinimumSize(900, 600);
  resize(1280, 800);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit geometryChanged();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  emit geometryChanged();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  emit closeRequested();
  // Accepted after the signal whatever the listeners do, so none of them can keep the window open
  // through this event.
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      emit focusGained();
    } else {
      emit focusLost();
    }
  }
}

}  // namespace tavio::app
