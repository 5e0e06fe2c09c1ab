#include "guide/GuideCommands.h"

#include <QJsonObject>
#include <QString>

#include <exception>

#include "bridge/CommandDispatcher.h"
#include "guide/GuideConverter.h"
#include "guide/GuideMapBodies.h"

namespace tavio::guide {

namespace {

bridge::CommandResult fetchGuide(const QJsonObject& args) {
  try {
    const GuideWindow window{args.value("fromTs").toInteger(), args.value("toTs").toInteger()};
    GuideResult result =
        GuideConverter::convertUrl(args.value("url").toString().toStdString(), window);
    if (!result.ok) return bridge::CommandResult::failure(QString::fromStdString(result.error));
    if (args.value("delivery").toString() == QLatin1String("body")) {
      // The page reads the bytes from the application scheme: no UTF-16 copy, no escaping. The
      // first line is the map's index, so that the page takes the channels it draws straight
      // from the bytes instead of decoding and scanning the whole text first.
      QByteArray bytes;
      bytes.reserve(static_cast<qsizetype>(result.index.size() + 1 + result.json.size()));
      bytes.append(result.index.data(), static_cast<qsizetype>(result.index.size()));
      bytes.append('\n');
      bytes.append(result.json.data(), static_cast<qsizetype>(result.json.size()));
      std::string().swap(result.json);
      return bridge::CommandResult::success(
          QString::fromStdString(GuideMapBodies::instance().put(std::move(bytes))));
    }
    // Large guide maps: keep only one copy of the text alive at a time.
    QString json =
        QString::fromUtf8(result.json.data(), static_cast<qsizetype>(result.json.size()));
    std::string().swap(result.json);
    return bridge::CommandResult::success(std::move(json));
  } catch (const std::exception& fault) {
    return bridge::CommandResult::failure(QStringLiteral("epg task: %1").arg(fault.what()));
  } catch (...) {
    return bridge::CommandResult::failure(QStringLiteral("epg task: unknown failure"));
  }
}

}  // namespace

void registerGuideCommands(bridge::CommandDispatcher& dispatcher) {
  dispatcher.registerHandler(QStringLiteral("fetch_epg"), &fetchGuide);
}

}  // namespace tavio::guide
