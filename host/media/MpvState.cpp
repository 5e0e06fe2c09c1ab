#include "media/MpvState.h"

#include "media/MpvEngine.h"
#include "media/MpvPropertyPolicy.h"
#include "media/VideoChildWidget.h"

namespace tavio::media {
namespace {

const QString kNotRunning = QStringLiteral("mpv not running");

}  // namespace

MpvState::MpvState(bridge::EventHub& events, MainWindowLocator mainWindow)
    : events_(events), mainWindow_(std::move(mainWindow)) {}

MpvState::~MpvState() { stopEngine(); }

bridge::CommandResult MpvState::load(const QString& url, std::optional<double> startAt) {
  std::lock_guard lock(mutex_);
  if (!engine_) {
    MpvEngineStart started = MpvEngine::start(mainWindow_ ? mainWindow_() : nullptr, events_);
    if (!started.engine)
      return bridge::CommandResult::failure(QString::fromStdString(started.error));
    engine_ = std::move(started.engine);
  }
  // A failed load keeps the instance: the next load reuses it.
  if (const auto error = engine_->load(url.toStdString(), startAt.value_or(0))) {
    return bridge::CommandResult::failure(QString::fromStdString(*error));
  }
  return bridge::CommandResult::success();
}

bridge::CommandResult MpvState::set(const QString& property, const QString& value) {
  std::lock_guard lock(mutex_);
  if (!engine_) return bridge::CommandResult::failure(kNotRunning);
  const std::string name = property.toStdString();
  if (property.contains(QChar(u'\0')) || !MpvPropertyPolicy::isSettable(name)) {
    return bridge::CommandResult::failure(QStringLiteral("bad name"));
  }
  if (value.contains(QChar(u'\0')))
    return bridge::CommandResult::failure(QStringLiteral("bad value"));
  const int code = engine_->setProperty(name, value.toStdString());
  if (code < 0) {
    return bridge::CommandResult::failure(
        QStringLiteral("set %1 failed (%2)").arg(property).arg(code));
  }
  return bridge::CommandResult::success();
}

bridge::CommandResult MpvState::seek(double position) {
  std::lock_guard lock(mutex_);
  if (!engine_) return bridge::CommandResult::failure(kNotRunning);
  if (const auto error = engine_->seek(position)) {
    return bridge::CommandResult::failure(QString::fromStdString(*error));
  }
  return bridge::CommandResult::success();
}

QJsonArray MpvState::tracks() {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->tracks() : QJsonArray();
}

QJsonArray MpvState::chapters() {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->chapters() : QJsonArray();
}

void MpvState::setGeometry(int x, int y, int width, int height) {
  std::lock_guard lock(mutex_);
  if (engine_) engine_->setGeometry(x, y, width, height);
}

void MpvState::stopEngine() {
  std::unique_ptr<MpvEngine> engine;
  {
    std::lock_guard lock(mutex_);
    engine = std::move(engine_);
  }
  engine.reset();
}

std::optional<std::string> MpvState::readProperty(const std::string& name) {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->readProperty(name) : std::nullopt;
}

bool MpvState::isRunning() {
  std::lock_guard lock(mutex_);
  return engine_ != nullptr;
}

VideoChildWidget* MpvState::videoChild() {
  std::lock_guard lock(mutex_);
  return engine_ ? engine_->videoChild() : nullptr;
}

}  // namespace tavio::media
