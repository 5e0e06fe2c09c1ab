/*
 * Registers the app scheme with the web engine as a secure, local, CORS-enabled host scheme, and
 * builds and recognises the application's own addresses.
 */
#include "app/AppScheme.h"

#include <QWebEngineUrlScheme>

namespace tavio::app {

void AppScheme::registerScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl AppScheme::pageUrl(const QString& page) {
  return QUrl(QStringLiteral("%1://%2/%3").arg(kScheme, kHost, page));
}

bool AppScheme::isOwnUrl(const QUrl& url) {
  // Compares scheme and host only, so any path qualifies.
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost);
}

}  // namespace tavio::app
