/*
 * Holds the single optional engine instance behind a mutex and turns page commands into engine
 * calls with success or failure results. Loads go through startAndLoad, which starts the engine on
 * first use. A preload records its address, start and options under a generation number and arms a
 * timer, and a matching load takes it over. The timer, stopEngine callers and destruction all tear
 * the engine down outside the lock.
 */
#include "media/MpvState.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "log/DiagnosticLog.h"
#include "media/DecimalText.h"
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

bridge::CommandResult MpvState::load(const QString& url, std::optional<double> startAt,
                                     const StreamOptions& options) {
  std::lock_guard lock(mutex_);
  // A missing start counts as 0 on both sides, so a load without a start matches a preload that
  // also had none.
  if (takePreload(url.toStdString(), startAt.value_or(0), options)) {
    log::DiagnosticLog::write("[mpv] preloaded stream taken over");
    return bridge::CommandResult::success();
  }
  return startAndLoad(url, startAt, std::nullopt, options);
}

bridge::CommandResult MpvState::preload(const QString& url, std::optional<double> startAt,
                                        std::optional<double> volumePercent,
                                        const StreamOptions& options) {
  std::lock_guard lock(mutex_);
  bridge::CommandResult result = startAndLoad(url, startAt, volumePercent, options);
  if (!result.ok) return result;
  // Each preload gets a new generation, so a timer armed for an earlier preload cannot end a later
  // one.
  const std::uint64_t generation = ++preloadGeneration_;
  preload_ = Preload{url.toStdString(), startAt.value_or(0), options, generation};
  // The timer holds only a weak reference, so it does nothing if the state is gone by the time it
  // fires.
  QTimer::singleShot(preloadExpiry_, [weak = weak_from_this(), generation] {
    if (const auto state = weak.lock()) state->expirePreload(generation);
  });
  return result;
}

// Holds the lock. Any load ends a preload not yet taken over.
bridge::CommandResult MpvState::startAndLoad(const QString& url, std::optional<double> startAt,
                                             std::optional<double> volumePercent,
                                             const StreamOptions& options) {
  preload_.reset();
  if (!engine_) {
    MpvEngineStart started = MpvEngine::start(mainWindow_ ? mainWindow_() : nullptr, events_);
    if (!started.engine)
      return bridge::CommandResult::failure(QString::fromStdString(started.error));
    engine_ = std::move(started.engine);
  }
  // A non-finite volume is ignored; others are clamped, so 150 becomes 100 and -5 becomes 0.
  if (volumePercent && std::isfinite(*volumePercent)) {
    engine_->setProperty("volume", DecimalText::format(std::clamp(*volumePercent, 0.0, 100.0)));
  }
  // A failed load keeps the instance: the next load reuses it.
  if (const auto error =
          engine_->load(url.toStdString(), startAt.value_or(0), options.engineOptions())) {
    return bridge::CommandResult::failure(QString::fromStdString(*error));
  }
  return bridge::CommandResult::success();
}

// Holds the lock. The preload is taken over only while its file is still open: one that failed
// or was replaced is loaded again, so its failure reaches the screen now listening.
bool MpvState::takePreload(const std::string& url, double startAt, const StreamOptions& options) {
  // The pending preload is removed whatever the outcome, so a mismatch leaves none behind.
  std::optional<Preload> preload = std::exchange(preload_, std::nullopt);
  if (!preload || !engine_ || preload->url != url || preload->startAt != startAt ||
      !(preload->options == options)) {
    return false;
  }
  // "idle-active" reads "no" only while a file is open; an unreadable property counts as not open.
  return engine_->readProperty("idle-active") == std::optional<std::string>("no");
}

void MpvState::expirePreload(std::uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    // A different generation means this preload was already taken over, replaced or cleared, so
    // nothing is stopped.
    if (!preload_ || preload_->generation != generation) return;
    preload_.reset();
  }
  log::DiagnosticLog::write("[mpv] preloaded stream never taken over");
  // Runs after the block has released the lock, because stopEngine takes the lock itself.
  stopEngine();
}

bridge::CommandResult MpvState::set(const QString& property, const QString& value) {
  std::lock_guard lock(mutex_);
  if (!engine_) return bridge::CommandResult::failure(kNotRunning);
  const std::string name = property.toStdString();
  // Names containing NUL are refused before the policy check, since the engine takes names and
  // values as C strings.
  if (property.contains(QChar(u'\0')) || !MpvPropertyPolicy::isSettable(name)) {
    return bridge::CommandResult::failure(QStringLiteral("bad name"));
  }
  if (value.contains(QChar(u'\0')))
    return bridge::CommandResult::failure(QStringLiteral("bad value"));
  const int code = engine_->setProperty(name, value.toStdString());
  // A negative number is an engine error, reported with the property name, for example "set volume
  // failed (-4)".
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
    preload_.reset();
    // Moving the engine out under the lock means any later command already sees no instance while
    // the old one is torn down below.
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
