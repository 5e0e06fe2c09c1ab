#pragma once

#include <QJsonArray>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/CommandResult.h"
#include "media/StreamOptions.h"

namespace tavio::bridge {
class EventHub;
}

namespace tavio::media {

class MpvEngine;
class VideoChildWidget;

// The host's one media engine slot: a lock around the optional engine instance. Shared by the
// command handlers and the exit handler (each holds a std::shared_ptr). Every operation runs on
// the GUI thread and holds the lock for its whole run, except teardown, which lets go of the
// lock before it waits for the event pump.
class MpvState : public std::enable_shared_from_this<MpvState> {
 public:
  static constexpr std::chrono::milliseconds kPreloadExpiry{10000};

  // Finds the main window each time an engine starts (null when it does not exist).
  using MainWindowLocator = std::function<QWidget*()>;

  // The hub and whatever the locator returns outlive this state's engine: the application tears
  // the engine down before either goes away.
  MpvState(bridge::EventHub& events, MainWindowLocator mainWindow);
  ~MpvState();

  // Starts the engine instance if none is live, then loads `url` at `startAt` seconds. A load of
  // the address and start a preload began, while that file is still open, takes the preload over
  // instead of loading it again.
  // `options` apply to this file only (see StreamOptions).
  bridge::CommandResult load(const QString& url, std::optional<double> startAt,
                             const StreamOptions& options = {});
  // The screen that asks for a play starts the engine before it hands over to the player page, so
  // the engine opens the stream while that page loads. `volumePercent` (0 to 100) is applied
  // before the load, so a muted viewer hears nothing meanwhile. A preload nobody takes over
  // within `kPreloadExpiry` ends with the instance, so no stream plays on unseen.
  bridge::CommandResult preload(const QString& url, std::optional<double> startAt,
                                std::optional<double> volumePercent,
                                const StreamOptions& options = {});
  bridge::CommandResult set(const QString& property, const QString& value);
  bridge::CommandResult seek(double position);
  // [] with no engine instance.
  QJsonArray tracks();
  QJsonArray chapters();
  // Physical pixels relative to the main window's client area. Never fails.
  void setGeometry(int x, int y, int width, int height);
  // The main window's client area changed to width × height physical pixels.
  void resizeVideo(int width, int height) { setGeometry(0, 0, width, height); }

  // Tears the engine instance down exactly as `mpv_stop` does; nothing happens when there is
  // none.
  void stopEngine();

  // Tests and benchmarks: an engine property as text (nothing without an instance or value).
  std::optional<std::string> readProperty(const std::string& name);

  // Tests: a shorter life for preloads nobody takes over.
  void setPreloadExpiry(std::chrono::milliseconds expiry) { preloadExpiry_ = expiry; }

  // Tests: whether an instance is live and its video child window (null when none).
  bool isRunning();
  VideoChildWidget* videoChild();

 private:
  bridge::EventHub& events_;
  MainWindowLocator mainWindow_;
  std::mutex mutex_;
  std::unique_ptr<MpvEngine> engine_;

  bridge::CommandResult startAndLoad(const QString& url, std::optional<double> startAt,
                                     std::optional<double> volumePercent,
                                     const StreamOptions& options);
  bool takePreload(const std::string& url, double startAt, const StreamOptions& options);
  void expirePreload(std::uint64_t generation);

  struct Preload {
    std::string url;
    double startAt = 0;
    StreamOptions options;
    std::uint64_t generation = 0;
  };
  // The preload not yet taken over; cleared by any load and by teardown.
  std::optional<Preload> preload_;
  std::uint64_t preloadGeneration_ = 0;
  std::chrono::milliseconds preloadExpiry_ = kPreloadExpiry;
};

}  // namespace tavio::media
