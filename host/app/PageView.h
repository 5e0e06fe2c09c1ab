#pragma once

#include <QDateTime>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tavio::bridge {
class CommandDispatcher;
class EventHub;
}  // namespace tavio::bridge

namespace tavio::app {

// A web view that shows the application's own pages and gives them the host bridge
// (`host` in the page's web channel). Navigation away from the application's scheme is refused,
// so no outside page ever reaches the bridge.
class PageView : public QWebEngineView {
  Q_OBJECT
 public:
  // GUI thread. The profile, dispatcher and hub outlive the view.
  PageView(QWebEngineProfile& profile, bridge::CommandDispatcher& dispatcher, bridge::EventHub& hub,
           QWidget* parent = nullptr);

  // Loads a page by its name (auth, index, browse, player, pctl).
  void showPage(const QString& name);

 private:
  static constexpr int kMaxQuickReloads = 3;
  static constexpr qint64 kRendererLossWindowMs = 60000;

  // GUI thread. A renderer that died (crash, out of memory, killed) leaves a dead page on
  // screen: log it and load the page afresh.
  void reloadAfterRendererLoss(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

  QDateTime lastRendererLoss_;
  int quickRendererLosses_ = 0;
};

// The page object behind a PageView.
class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceId) override;
};

}  // namespace tavio::app
