/*
 * Sets up the native window the engine draws into, with every Qt paint path switched off. It
 * starts below its siblings and goes above them only through reveal.
 */
#include "media/VideoChildWidget.h"

namespace tavio::media {

VideoChildWidget::VideoChildWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("taviompv"));
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setUpdatesEnabled(false);
  setGeometry(0, 0, parent->width(), parent->height());
  lower();
  show();
}

void VideoChildWidget::reveal() {
  revealed_ = true;
  raise();
}

}  // namespace tavio::media
