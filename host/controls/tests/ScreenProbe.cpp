/*
 * Asks external X tools what the screen really shows: xwininfo for a window's absolute position
 * and size, and the import tool for a capture of the root window written to a temporary PNG. The
 * colour checks sort pixels into coarse bands. Each call blocks until its process ends or its
 * timeout passes.
 */
#include "ScreenProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tavio::testsupport {

QRect ScreenProbe::windowRect(QWidget& window) {
  QProcess info;
  info.start(QStringLiteral("xwininfo"),
             {QStringLiteral("-id"), QString::number(static_cast<qulonglong>(window.winId()))});
  // A process that does not finish within 10 s answers an empty rectangle.
  if (!info.waitForFinished(10000)) return {};
  const QString text = QString::fromUtf8(info.readAllStandardOutput());
  // Takes the first "<name>: <integer>" line of the output; a missing field captures nothing and
  // converts to 0.
  const auto field = [&text](const char* name) {
    const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
    return pattern.match(text).captured(1).toInt();
  };
  return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
               field("Height"));
}

QImage ScreenProbe::grab() {
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("screen.png"));
  QProcess import;
  import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
  if (!import.waitForFinished(20000) || import.exitCode() != 0) return {};
  return QImage(file);
}

bool ScreenProbe::isRed(QColor colour) {
  // One channel must be above 190 and both others below 70, so 230,40,30 counts as red while
  // 180,20,20 does not.
  return colour.red() > 190 && colour.green() < 70 && colour.blue() < 70;
}

bool ScreenProbe::isGreen(QColor colour) {
  return colour.green() > 190 && colour.red() < 70 && colour.blue() < 70;
}

bool ScreenProbe::isBlue(QColor colour) {
  return colour.blue() > 190 && colour.red() < 70 && colour.green() < 70;
}

}  // namespace tavio::testsupport
