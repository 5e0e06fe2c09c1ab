#pragma once

#include <QWidget>

namespace tavio::media {

// The native child window the engine draws into. Qt never paints it: the engine owns its
// pixels, and a Qt paint would flicker over the picture.
//
// It is mapped from the start but kept under the page until the first file has loaded: showing
// a native window after the engine has put its own window inside races with the engine's map
// request, and the engine's window could stay unmapped (black, deaf to the pointer). Restacking
// never unmaps anything.
class VideoChildWidget : public QWidget {
  Q_OBJECT
 public:
  // GUI thread. Created at (0, 0) with the parent's size, below every sibling.
  explicit VideoChildWidget(QWidget* parent);

  QPaintEngine* paintEngine() const override { return nullptr; }

  // GUI thread. Puts the video above the page (once a file has loaded); stays revealed.
  void reveal();
  // GUI thread. Whether the video is above the page.
  bool isRevealed() const { return revealed_; }

 private:
  bool revealed_ = false;
};

}  // namespace tavio::media
