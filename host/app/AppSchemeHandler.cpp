#include "app/AppSchemeHandler.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QWebEngineUrlRequestJob>

#include "app/AppScheme.h"

namespace tavio::app {

namespace {

QByteArray mimeTypeOf(const QString& fileName) {
  if (fileName.endsWith(".html")) return "text/html";
  if (fileName.endsWith(".js")) return "text/javascript";
  if (fileName.endsWith(".css")) return "text/css";
  if (fileName.endsWith(".svg")) return "image/svg+xml";
  if (fileName.endsWith(".png")) return "image/png";
  if (fileName.endsWith(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace

AppSchemeHandler::AppSchemeHandler(QByteArray configurationScript, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), configurationScript_(std::move(configurationScript)) {}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!AppScheme::isOwnUrl(url) || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  QString name = url.path().mid(1);
  // Only flat file names: no folders, no dot-dot, nothing outside the compiled-in set.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9]+)?$"));
  if (!allowed.match(name).hasMatch()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (!name.contains('.')) name += QStringLiteral(".html");  // pages are addressed by name

  QByteArray body;
  if (name == QLatin1String("tavio-config.js")) {
    body = configurationScript_;
  } else {
    QFile file(name == QLatin1String("qwebchannel.js")
                   ? QStringLiteral(":/qtwebchannel/qwebchannel.js")
                   : QStringLiteral(":/ui/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    body = file.readAll();
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mimeTypeOf(name), buffer);
}

}  // namespace tavio::app
