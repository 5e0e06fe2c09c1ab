#include "app/PageView.h"

#include <QDateTime>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <string>

#include "app/AppScheme.h"
#include "bridge/BridgeEndpoint.h"
#include "log/DiagnosticLog.h"

namespace tavio::app {
namespace {

const char* terminationName(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return "ended";
    case QWebEnginePage::AbnormalTerminationStatus:
      return "failed";
    case QWebEnginePage::CrashedTerminationStatus:
      return "crashed";
    case QWebEnginePage::KilledTerminationStatus:
      return "was killed";
  }
  return "ended";
}

}  // namespace

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // Outside addresses never load in our windows; links to them go through open_url.
  return AppScheme::isOwnUrl(url);
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

void AppPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                       const QString&) {
  // Pages log through app_log on purpose; console noise stays out of the diagnostic log.
}

PageView::PageView(QWebEngineProfile& profile, bridge::CommandDispatcher& dispatcher,
                   bridge::EventHub& hub, QWidget* parent)
    : QWebEngineView(parent) {
  auto* page = new AppPage(&profile, this);
  setPage(page);
  QWebEngineSettings* settings = page->settings();
  // Pages talk to IPTV providers over plain http directly.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

  auto* channel = new QWebChannel(page);
  auto* endpoint = new bridge::BridgeEndpoint(
      dispatcher, hub, [page] { return AppScheme::isOwnUrl(page->url()); }, channel);
  channel->registerObject(QStringLiteral("host"), endpoint);
  // A page that goes away takes its pending transfers with it.
  connect(page, &QWebEnginePage::loadStarted, endpoint, &bridge::BridgeEndpoint::pageChanged);
  page->setWebChannel(channel);

  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            reloadAfterRendererLoss(status, exitCode);
          });
}

void PageView::reloadAfterRendererLoss(QWebEnginePage::RenderProcessTerminationStatus status,
                                       int exitCode) {
  const QString name = url().path().mid(1);
  const std::string what = "[app] renderer of page " + name.toStdString() + " " +
                           terminationName(status) + " (exit code " + std::to_string(exitCode) +
                           ")";
  // A page that takes its renderer down on every load (the same stored input each time) is
  // not reloaded for ever: a few quick losses in a row leave it as it is.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (!lastRendererLoss_.isValid() || lastRendererLoss_.msecsTo(now) > kRendererLossWindowMs) {
    quickRendererLosses_ = 0;
  }
  lastRendererLoss_ = now;
  if (++quickRendererLosses_ > kMaxQuickReloads) {
    log::DiagnosticLog::write(what + "; not reloading again");
    return;
  }
  log::DiagnosticLog::write(what + "; reloading");
  // Not from inside the signal: the web engine is still tearing the old renderer down.
  QTimer::singleShot(0, this, [this] { reload(); });
}

void PageView::showPage(const QString& name) { setUrl(AppScheme::pageUrl(name)); }

}  // namespace tavio::app
