#include "net/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include "net/WebAddress.h"

namespace tavio::net {

void UrlOpener::open(const std::string& address) {
  const auto checked = WebAddress::check(address);
  if (!checked) return;
  // TolerantMode keeps characters such as & and ^ exactly as typed.
  const QUrl url(QString::fromStdString(*checked), QUrl::TolerantMode);
  QDesktopServices::openUrl(url);  // failures to start the browser are not reported
}

}  // namespace tavio::net
