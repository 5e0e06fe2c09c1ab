#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace tavio::app {

// Serves the pages, scripts, style sheet and logo compiled into the executable, the bridge
// script, and the configuration script, under app://tavio/.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // Main thread. The configuration script is fixed for the run.
  explicit AppSchemeHandler(QByteArray configurationScript, QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QByteArray configurationScript_;
};

}  // namespace tavio::app
