#pragma once

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "media/MpvClient.h"
#include "media/VideoChildWidget.h"

namespace tavio::bridge {
class EventHub;
}

namespace tavio::media {

// Turns the engine's state into host events: `mpv-time`, `mpv-tracks`, `mpv-eof`, `mpv-mouse`
// and `mpv-error`. Runs on its own thread, one per engine instance; never takes the engine
// state's lock.
class MpvEventPump {
 public:
  // The handle, the video child and the hub outlive the pump: teardown joins the pump thread
  // before it destroys any of them.
  MpvEventPump(MpvClient client, VideoChildWidget* videoChild,
               std::shared_ptr<std::atomic<bool>> stopFlag, bridge::EventHub& events);

  // Pump thread. Returns within one 0.2 s wait after the stop flag turns true, or at the
  // engine's shutdown event.
  void run();

 private:
  void showVideoChild();

  MpvClient client_;
  VideoChildWidget* videoChild_;
  std::shared_ptr<std::atomic<bool>> stopFlag_;
  bridge::EventHub& events_;
};

}  // namespace tavio::media
