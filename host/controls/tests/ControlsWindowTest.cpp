// The controls window on a real display (a compositing manager makes transparency real),
// together with the media engine drawing under it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonObject>
#include <QMoveEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <chrono>
#include <memory>

#include "EventRecorder.h"
#include "GuiTestEnvironment.h"
#include "MediaFixtures.h"
#include "ScreenProbe.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "controls/ControlsCommands.h"
#include "controls/ControlsWindowController.h"
#include "controls/SkipTaskbarHint.h"
#include "media/MpvCommands.h"
#include "media/MpvState.h"
#include "media/VideoChildWidget.h"

namespace tavio::controls {
namespace {

using namespace std::chrono_literals;
using testsupport::ScreenProbe;
using testsupport::waitUntil;

// A main window that reports its events the way the application's main window does.
class TestMainWindow : public QWidget {
 public:
  // Each callback does nothing until SetUp replaces it, so events arriving during construction are
  // harmless.
  std::function<void()> onGeometry = [] {};
  std::function<void()> onFocusGained = [] {};
  std::function<void()> onFocusLost = [] {};

  TestMainWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new QWebEngineView(this);
    // The green page fills the whole client area, so the pixel test knows the colour wherever
    // neither video nor overlay draws.
    page_->setHtml(QStringLiteral("<html><body style='background:#00ff00'></body></html>"));
    layout->addWidget(page_);
  }

 protected:
  // Moves and resizes both go to onGeometry, which SetUp points at the video resize and the
  // controls placement.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    onGeometry();
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    onGeometry();
  }
  // Activation changes turn into onFocusGained or onFocusLost, depending on whether this window is
  // active afterwards.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
      isActiveWindow() ? onFocusGained() : onFocusLost();
  }

 private:
  QWebEngineView* page_;
};

// The overlay stand-in: one red square at the top left, transparent everywhere else.
QWebEngineView* testOverlay() {
  auto* view = new QWebEngineView;
  view->setHtml(QStringLiteral(
      "<html><body style='margin:0;background:transparent'>"
      "<div style='position:absolute;left:0;top:0;width:120px;height:120px;background:#ff0000'>"
      "</div></body></html>"));
  return view;
}

class ControlsWindowTest : public ::testing::Test {
 protected:
  // Skips instead of failing without a display. The main window is built first because both the
  // media state and the controller reach it through main_.get() each time they need it.
  void SetUp() override {
    if (!testsupport::hasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY unset)";
    main_ = std::make_unique<TestMainWindow>();
    mpv_ = std::make_shared<media::MpvState>(hub_, [this] { return main_.get(); });
    controller_ =
        std::make_unique<ControlsWindowController>(testOverlay, [this] { return main_.get(); });
    media::registerMpvCommands(dispatcher_, mpv_);
    registerControlsCommands(dispatcher_, *controller_);
    main_->onGeometry = [this] {
      // The video size is given in physical pixels: at a ratio of 1.5 a 640 by 400 window asks for
      // 960 by 600.
      const qreal ratio = main_->devicePixelRatioF();
      mpv_->resizeVideo(qRound(main_->width() * ratio), qRound(main_->height() * ratio));
      controller_->syncGeometry();
    };
    main_->onFocusGained = [this] { controller_->onFocusGained(); };
    main_->onFocusLost = [this] { controller_->onFocusLost(); };
    // The pixel test works out its screen points from this client rect at (100, 80), 640 by 400.
    main_->setGeometry(100, 80, 640, 400);
    main_->show();
    main_->activateWindow();
    // Every test starts with the main window active, so the focus test starts from a known state.
    ASSERT_TRUE(waitUntil([this] { return main_->isActiveWindow(); }));
  }

  // The engine is stopped and the controller destroyed while main_ still exists, since both reach
  // it through main_.get().
  void TearDown() override {
    if (mpv_) mpv_->stopEngine();
    controller_.reset();
    main_.reset();
  }

  // Runs the handler synchronously with an empty argument object.
  bridge::CommandResult run(const char* command) { return dispatcher_.dispatchNow(command, {}); }

  int controlsWindowCount() const {
    int count = 0;
    // Only visible ControlsWindow top-levels count, so a hidden window or one waiting for
    // deleteLater does not.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      count += (qobject_cast<ControlsWindow*>(widget) && widget->isVisible()) ? 1 : 0;
    }
    return count;
  }

  // True once the X server shows the controls window exactly over the main client area.
  bool coversClientArea() {
    ControlsWindow* window = controller_->window();
    if (!window) return false;
    const QRect client = ScreenProbe::windowRect(*main_);
    // An empty main rect fails the check, so two empty rects never count as a match.
    return !client.isEmpty() && ScreenProbe::windowRect(*window) == client;
  }

  bridge::EventHub hub_;
  bridge::CommandDispatcher dispatcher_;
  std::unique_ptr<TestMainWindow> main_;
  std::shared_ptr<media::MpvState> mpv_;
  std::unique_ptr<ControlsWindowController> controller_;
};

TEST_F(ControlsWindowTest, OpenTwiceLeavesOneUndecoratedWindowOutOfTheTaskbar) {
  // close with no window returns success, because the controller's close then does nothing.
  EXPECT_TRUE(run("pctl_close").ok);  // nothing to close yet
  ASSERT_TRUE(run("pctl_open").ok);
  // The second open finds the existing window and only places, shows and focuses it again.
  ASSERT_TRUE(run("pctl_open").ok);
  ControlsWindow* window = controller_->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(controlsWindowCount(), 1);
  EXPECT_EQ(window->objectName(), "pctl");
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
  // Equal minimum and maximum sizes come from setFixedSize in syncGeometry.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
  EXPECT_TRUE(waitUntil([window] { return SkipTaskbarHint::isApplied(*window); }));
  EXPECT_TRUE(waitUntil([this] { return coversClientArea(); }));
  EXPECT_TRUE(waitUntil([window] { return window->isActiveWindow(); }));

  ASSERT_TRUE(run("pctl_close").ok);
  // close drops the pointer at once while the widget is deleted later, hence the wait on the
  // visible count.
  EXPECT_EQ(controller_->window(), nullptr);
  EXPECT_TRUE(waitUntil([this] { return controlsWindowCount() == 0; }));
  ASSERT_TRUE(run("pctl_open").ok);  // absent again: a fresh window
  EXPECT_EQ(controlsWindowCount(), 1);
}

TEST_F(ControlsWindowTest, FollowsTheClientAreaThroughMoveResizeAndFullscreen) {
  ASSERT_TRUE(run("pctl_open").ok);
  ASSERT_TRUE(waitUntil([this] { return coversClientArea(); }));

  main_->move(260, 190);
  EXPECT_TRUE(waitUntil([this] { return coversClientArea(); })) << "after move";
  main_->resize(900, 620);
  EXPECT_TRUE(waitUntil([this] { return coversClientArea(); })) << "after resize";

  // Starting from a window that is not fullscreen, the three toggles go fullscreen, back, then
  // fullscreen again; each result is the new state that toggleFullscreen returns.
  for (const bool expected : {true, false, true}) {
    const bridge::CommandResult result = run("pctl_fullscreen");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value.toBool(), expected);
    EXPECT_TRUE(waitUntil([this] { return coversClientArea(); })) << "fullscreen " << expected;
    EXPECT_EQ(main_->isFullScreen(), expected);
  }
}

TEST_F(ControlsWindowTest, FocusLeavingTheApplicationHidesAndReturningShows) {
  ASSERT_TRUE(run("pctl_open").ok);
  ControlsWindow* window = controller_->window();
  ASSERT_TRUE(waitUntil([window] { return window->isActiveWindow(); }));
  // Focus moving between our own two windows keeps the controls up.
  main_->activateWindow();
  ASSERT_TRUE(waitUntil([this] { return main_->isActiveWindow(); }));
  // 400 ms is twice the controller's 200 ms focus-loss delay, so a pending hide would have run by
  // now.
  testsupport::pump(400ms);
  EXPECT_TRUE(window->isVisible());

  // A separate top-level takes focus, so after the delay neither the main window nor the controls
  // window is active and the controller hides the controls.
  QWidget other;
  other.setGeometry(1000, 700, 200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(waitUntil([&other] { return other.isActiveWindow(); }));
  EXPECT_TRUE(waitUntil([window] { return !window->isVisible(); }, 2s));

  // Reactivating the main window calls onFocusGained, which applies the taskbar hint again, shows
  // the window and places it.
  main_->activateWindow();
  EXPECT_TRUE(waitUntil([window] { return window->isVisible(); }, 2s));
  EXPECT_TRUE(waitUntil([this] { return coversClientArea(); }));
  EXPECT_TRUE(waitUntil([window] { return SkipTaskbarHint::isApplied(*window); }));
}

TEST_F(ControlsWindowTest, VideoDrawsOverThePageAndShowsThroughTheControls) {
  // The centre of the 640 by 400 client area at (100, 80) is (420, 280); (140, 120) lies inside
  // the overlay's 120-pixel red square.
  const QPoint centre(100 + 320, 80 + 200);
  const QPoint overlaySquare(100 + 40, 80 + 40);
  const auto pixel = [](const QImage& screen, QPoint at) { return screen.pixelColor(at); };
  // Green at the centre first proves the page has rendered before any video is loaded.
  ASSERT_TRUE(
      waitUntil([&] { return ScreenProbe::isGreen(pixel(ScreenProbe::grab(), centre)); }, 20s))
      << "the page never showed";

  const bridge::CommandResult loaded =
      mpv_->load(QString::fromStdString(testsupport::MediaFixtures::blueClip()), std::nullopt);
  ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
  // Blue at the centre shows the video child drawing above the page.
  EXPECT_TRUE(
      waitUntil([&] { return ScreenProbe::isBlue(pixel(ScreenProbe::grab(), centre)); }, 20s))
      << "the video is not over the page";

  ASSERT_TRUE(run("pctl_open").ok);
  QImage screen;
  // With the controls open, red at the square and blue at the centre together show the overlay
  // drawing its square while its transparent area lets the video through.
  EXPECT_TRUE(waitUntil(
      [&] {
        screen = ScreenProbe::grab();
        return ScreenProbe::isRed(pixel(screen, overlaySquare)) &&
               ScreenProbe::isBlue(pixel(screen, centre));
      },
      20s))
      << "square " << pixel(screen, overlaySquare).name().toStdString() << ", centre "
      << pixel(screen, centre).name().toStdString();
}

TEST_F(ControlsWindowTest, PointerMovingOverUncoveredVideoIsReported) {
  testsupport::EventRecorder events(hub_);
  const auto movePointer = [](QPoint target) {
    // With --sync, xdotool returns only once the pointer has reached the target.
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(target.x()),
                                  QString::number(target.y())});
  };
  const QPoint corner = main_->mapToGlobal(QPoint(0, 0));
  // (900, 600) from the client corner lies outside the 640 by 400 window, so the later moves enter
  // it from outside.
  movePointer(corner + QPoint(900, 600));  // the viewer comes in from outside the window
  const bridge::CommandResult loaded =
      mpv_->load(QString::fromStdString(testsupport::MediaFixtures::blueClip()), std::nullopt);
  ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
  // Waits until the video child is revealed, then pumps 500 ms before moving the pointer.
  ASSERT_TRUE(waitUntil([this] { return mpv_->videoChild() && mpv_->videoChild()->isRevealed(); }));
  testsupport::pump(500ms);
  // The controls are never opened here, so both points land on bare video; each move must raise
  // the mpv-mouse count above its value just before that move.
  for (const QPoint offset : {QPoint(100, 100), QPoint(200, 150)}) {
    const int before = events.count("mpv-mouse");
    movePointer(corner + offset);
    EXPECT_TRUE(waitUntil([&events, before] { return events.count("mpv-mouse") > before; }, 3s));
  }
}

}  // namespace
}  // namespace tavio::controls
