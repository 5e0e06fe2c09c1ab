/*
 * Runs the loop that turns engine events and polled engine properties into host events, on a
 * thread of its own. Each pass waits up to 0.2 s for one engine event and handles log, end-of-file
 * and file-loaded events. It then polls playback time, mouse position, track count and end-of-file
 * state, and emits only on a change or when the time interval has run out. The loop shares only
 * the stop flag with the engine and reaches the video child through a queued call.
 */
#include "media/MpvEventPump.h"

#include <QJsonObject>
#include <QMetaObject>

#include <chrono>
#include <string>

#include "bridge/EventHub.h"
#include "log/DiagnosticLog.h"
#include "media/MpvErrorText.h"
#include "media/MpvLogMessages.h"

namespace tavio::media {
namespace {

using Clock = std::chrono::steady_clock;
// The wait bounds how long the loop takes to notice the stop flag, and how long it goes between
// polls while the engine is quiet.
constexpr double kWaitSeconds = 0.2;
constexpr auto kTimeInterval = std::chrono::milliseconds(500);

}  // namespace

MpvEventPump::MpvEventPump(MpvClient client, VideoChildWidget* videoChild,
                           std::shared_ptr<std::atomic<bool>> stopFlag, bridge::EventHub& events)
    : client_(client), videoChild_(videoChild), stopFlag_(std::move(stopFlag)), events_(events) {}

void MpvEventPump::showVideoChild() {
  // Widgets belong to the GUI thread; the pump never waits for it, so teardown can join us.
  QMetaObject::invokeMethod(videoChild_, &VideoChildWidget::reveal, Qt::QueuedConnection);
}

void MpvEventPump::run() {
  // Backdated by one second, which exceeds the 500 ms interval, so the very first pass already
  // emits a time event.
  Clock::time_point lastTime = Clock::now() - std::chrono::seconds(1);
  std::string lastMousePosition;
  std::string lastTrackCount;
  bool lastEndOfFile = false;
  bool shown = false;

  const auto emitTime = [&] {
    events_.emitEvent(QStringLiteral("mpv-time"), client_.timePayload());
    lastTime = Clock::now();
  };

  while (!stopFlag_->load()) {
    const mpv_event* event = client_.waitEvent(kWaitSeconds);
    // A shutdown event ends the loop even while the stop flag is still false.
    if (event->event_id == MPV_EVENT_SHUTDOWN) break;
    if (event->event_id == MPV_EVENT_LOG_MESSAGE && event->data) {
      const auto* message = static_cast<const mpv_event_log_message*>(event->data);
      if (const auto line = MpvLogMessages::lineFor(
              message->prefix ? message->prefix : "", message->level ? message->level : "",
              message->log_level, message->text ? message->text : "")) {
        log::DiagnosticLog::writeEngineMessage(*line);
      }
    }
    if (event->event_id == MPV_EVENT_END_FILE && event->data) {
      const auto* endFile = static_cast<const mpv_event_end_file*>(event->data);
      if (endFile->reason == MPV_END_FILE_REASON_EOF) {
        events_.emitEvent(QStringLiteral("mpv-eof"), QJsonValue::Null);
      } else if (endFile->reason == MPV_END_FILE_REASON_ERROR) {
        // A stream that never opens would otherwise leave the player screen black and silent.
        const std::string reason = MpvErrorText::describe(endFile->error);
        log::DiagnosticLog::write("[mpv] end of file with error: " + reason);
        events_.emitEvent(
            QStringLiteral("mpv-error"),
            QJsonObject{{"code", endFile->error}, {"reason", QString::fromStdString(reason)}});
      }
    } else if (event->event_id == MPV_EVENT_FILE_LOADED) {
      // The child is revealed at most once per pump; later loaded files only refresh tracks and
      // time.
      if (!shown) {
        showVideoChild();
        shown = true;
        log::DiagnosticLog::write("[mpv] video child shown at FILE_LOADED");
      }
      events_.emitEvent(QStringLiteral("mpv-tracks"), client_.trackList());
      emitTime();
    }

    if (Clock::now() - lastTime >= kTimeInterval) emitTime();

    if (const auto mousePosition = client_.readProperty("mouse-pos");
        mousePosition && *mousePosition != lastMousePosition) {
      events_.emitEvent(QStringLiteral("mpv-mouse"), QJsonValue::Null);
      lastMousePosition = *mousePosition;
    }

    // Comparing the count text catches tracks that appear or disappear outside a file-loaded
    // event; an unreadable count reads as empty text.
    const std::string trackCount = client_.readProperty("track-list/count").value_or("");
    if (trackCount != lastTrackCount) {
      events_.emitEvent(QStringLiteral("mpv-tracks"), client_.trackList());
      lastTrackCount = trackCount;
    }

    // Only the change from not reached to reached emits, so with keep-open a file held at its end
    // is reported once rather than on every pass.
    const bool endOfFile = client_.readProperty("eof-reached") == "yes";
    if (endOfFile && !lastEndOfFile) events_.emitEvent(QStringLiteral("mpv-eof"), QJsonValue::Null);
    lastEndOfFile = endOfFile;
  }
}

}  // namespace tavio::media
