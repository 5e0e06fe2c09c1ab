#pragma once

#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "media/MpvClient.h"
#include "media/VideoChildWidget.h"

namespace tavio::bridge {
class EventHub;
}

namespace tavio::media {

class MpvEngine;

// A started engine instance, or the text that says why it could not start.
struct MpvEngineStart {
  std::unique_ptr<MpvEngine> engine;
  std::string error;
};

// One engine instance: the libmpv handle, the video child window it draws into and its event
// pump thread. Created and destroyed on the GUI thread; destroying it tears everything down in
// the order that keeps the window system and the pump safe.
class MpvEngine {
 public:
  // GUI thread. Binds the library if needed, creates the handle and the hidden video child of
  // `mainWindow` (null answers "no main window"), sets the start-up options, initialises and
  // starts the pump. Every failure leaves nothing behind.
  static MpvEngineStart start(QWidget* mainWindow, bridge::EventHub& events);

  // GUI thread: stop flag, join the pump, destroy the handle, destroy the child, log.
  ~MpvEngine();

  MpvEngine(const MpvEngine&) = delete;
  MpvEngine& operator=(const MpvEngine&) = delete;

  // GUI thread. `fileOptions` are per-file engine options ("name=value") for this file only.
  // Answers the engine command's error text on failure.
  std::optional<std::string> load(const std::string& url, double startAt,
                                  const std::vector<std::string>& fileOptions = {});
  std::optional<std::string> seek(double position);
  // The engine's negative error number, or 0.
  int setProperty(const std::string& name, const std::string& value);
  std::optional<std::string> readProperty(const std::string& name) const {
    return client_.readProperty(name);
  }
  QJsonArray tracks() const { return client_.trackList(); }
  QJsonArray chapters() const { return client_.chapterList(); }
  // Physical pixels relative to the main window's client area; w or h of 0 or less does nothing.
  void setGeometry(int x, int y, int width, int height);

  // Tests look at the child window itself.
  VideoChildWidget* videoChild() const { return videoChild_.data(); }

 private:
  MpvEngine(const MpvEntryPoints& api, mpv_handle* handle, VideoChildWidget* videoChild);
  void setStartupOptions();
  void learnCommandForms();
  void startPump(bridge::EventHub& events);

  const MpvEntryPoints& api_;
  mpv_handle* handle_;
  MpvClient client_;
  QPointer<VideoChildWidget> videoChild_;
  std::shared_ptr<std::atomic<bool>> stopFlag_ = std::make_shared<std::atomic<bool>>(false);
  std::thread pump_;
  // Engines before 0.38 take no playlist index between the mode and the options of loadfile.
  bool loadfileTakesIndex_ = true;
};

}  // namespace tavio::media
