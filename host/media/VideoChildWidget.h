#pragma once

#include <QWidget>

namespace tavio::media {

// The native child window the engine draws into. Qt never paints it: the engine owns its
// pixels, and a Qt paint would flicker over the picture.
class VideoChildWidget : public QWidget {
  Q_OBJECT
 public:
  // GUI thread. Created hidden, as a native child of `parent`, at (0, 0) with the parent's size.
  explicit VideoChildWidget(QWidget* parent);

  QPaintEngine* paintEngine() const override { return nullptr; }
};

}  // namespace tavio::media
