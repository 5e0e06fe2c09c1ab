#include "app/AppSchemeHandler.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

#include <optional>

#include "app/AppScheme.h"
#include "app/ProviderBodyDevice.h"
#include "guide/GuideMapBodies.h"
#include "net/ProviderStreams.h"

namespace tavio::app {

namespace {

// tavio-config.js gets text/javascript; any unlisted suffix gets application/octet-stream.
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

AppSchemeHandler::AppSchemeHandler(QByteArray configurationScript,
                                   std::shared_ptr<net::ProviderStreams> streams, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      configurationScript_(std::move(configurationScript)),
      streams_(std::move(streams)) {}

void AppSchemeHandler::serveProviderBody(QWebEngineUrlRequestJob* job) {
  // Only a page of ours may read a reply, and each reply only once.
  if (!streams_ || !AppScheme::isOwnUrl(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString id = QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("id"));
  // take removes the entry, so a second request with the same id gets UrlNotFound.
  auto stream = streams_->take(id.toStdString());
  if (!stream) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The page gives the reply its status and content type from the head it was answered; this
  // is the body alone.
  job->reply("application/octet-stream", new ProviderBodyDevice(std::move(stream), job));
}

void AppSchemeHandler::serveGuideMap(QWebEngineUrlRequestJob* job) {
  if (!AppScheme::isOwnUrl(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString id = QUrlQuery(job->requestUrl()).queryItemValue(QStringLiteral("id"));
  // Same take-once rule as provider bodies, against the shared guide map store.
  std::optional<QByteArray> text = guide::GuideMapBodies::instance().take(id.toStdString());
  if (!text) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(*text));
  buffer->open(QIODevice::ReadOnly);
  job->reply("application/json", buffer);
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!AppScheme::isOwnUrl(url) || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  if (url.path() == QLatin1String("/provider-body")) {
    serveProviderBody(job);
    return;
  }
  if (url.path() == QLatin1String("/guide-map")) {
    serveGuideMap(job);
    return;
  }
  // Drops the leading slash; a bare "/" gives an empty name, which the pattern rejects.
  QString name = url.path().mid(1);
  // Only flat file names: no folders, no dot-dot, nothing outside the compiled-in set.
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9]+)?$"));
  // "a/b", ".." and "x.tar.gz" fail here; "player" and "app.js" pass.
  if (!allowed.match(name).hasMatch()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // "player" becomes "player.html"; a name with a suffix is kept as it is.
  if (!name.contains('.')) name += QStringLiteral(".html");  // pages are addressed by name

  QByteArray body;
  // The configuration script is served from memory, never from a file.
  if (name == QLatin1String("tavio-config.js")) {
    body = configurationScript_;
  } else {
    // qwebchannel.js comes from Qt's own resource; every other name is looked up under :/ui/.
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
  // The content type follows the final name, so an unsuffixed page is sent as text/html.
  job->reply(mimeTypeOf(name), buffer);
}

}  // namespace tavio::app
