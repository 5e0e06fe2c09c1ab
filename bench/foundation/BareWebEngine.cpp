// Baseline for the start-up benchmark: the least a Qt WebEngine program does to show a page.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWebEngineView view;
  view.resize(1280, 800);
  view.setHtml(QStringLiteral("<!doctype html><title>bare</title><h1>TAVIO</h1>"),
               QUrl(QStringLiteral("https://bare.invalid/")));
  view.show();
  return QApplication::exec();
}
