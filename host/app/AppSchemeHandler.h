#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace tavio::net {
class ProviderStreams;
}

namespace tavio::app {

// Serves the pages, scripts, style sheet and logo compiled into the executable, the bridge
// script, and the configuration script, under app://tavio/; and the bodies of provider replies
// the pages opened (provider-body?id=…) and the guide maps they asked for (guide-map?id=…), for
// the application's own pages only.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // Main thread. The configuration script is fixed for the run.
  AppSchemeHandler(QByteArray configurationScript, std::shared_ptr<net::ProviderStreams> streams,
                   QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void serveProviderBody(QWebEngineUrlRequestJob* job);
  void serveGuideMap(QWebEngineUrlRequestJob* job);

  QByteArray configurationScript_;
  std::shared_ptr<net::ProviderStreams> streams_;
};

}  // namespace tavio::app
