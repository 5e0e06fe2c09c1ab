#pragma once

#include <QString>
#include <QUrl>

namespace tavio::app {

// The application's own address scheme: pages and assets live at app://tavio/<name>.
class AppScheme {
 public:
  static constexpr const char* kScheme = "app";
  static constexpr const char* kHost = "tavio";

  // Main thread, before QApplication exists.
  static void registerScheme();

  // Address of a page by its name (auth, index, browse, player, pctl).
  static QUrl pageUrl(const QString& page);

  // Whether an address belongs to the application's own pages.
  static bool isOwnUrl(const QUrl& url);
};

}  // namespace tavio::app
