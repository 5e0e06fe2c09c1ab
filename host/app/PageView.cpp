#include "app/PageView.h"

#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "app/AppScheme.h"
#include "bridge/BridgeEndpoint.h"

namespace tavio::app {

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
}

void PageView::showPage(const QString& name) { setUrl(AppScheme::pageUrl(name)); }

}  // namespace tavio::app
