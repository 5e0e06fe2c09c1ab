/*
 * Connects five bridge commands to one shared CaptionState. Each handler holds the state through
 * its own copy of the shared pointer and reads its string arguments from the JSON object. It
 * answers success, carrying the state's value where there is one, or failure with the reason that
 * start gives. captions_start gives the state a callback that broadcasts every payload it receives
 * through the event hub as a `caption` event.
 */
#include "captions/CaptionsCommands.h"

#include <QJsonObject>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "captions/CaptionState.h"

namespace tavio::captions {

using bridge::CommandResult;

void registerCaptionsCommands(bridge::CommandDispatcher& dispatcher,
                              std::shared_ptr<CaptionState> state, bridge::EventHub& events) {
  dispatcher.registerHandler("captions_available", [state](const QJsonObject&) {
    return CommandResult::success(state->available());
  });
  dispatcher.registerHandler("captions_start", [state, &events](const QJsonObject& args) {
    // A key that is missing or not a string becomes an empty string through toString(); the state
    // decides what an empty target, model or context means.
    const CaptionRequest request{args.value("target").toString(), args.value("model").toString(),
                                 args.value("context").toString()};
    // The callback captures only a reference to the hub, so the hub itself is never copied into
    // the sidecar's reader.
    const auto failure = state->start(request, [&events](const QJsonValue& payload) {
      events.emitEvent(QStringLiteral("caption"), payload);
    });
    // An empty optional means the sidecar started, and the success then carries a null value.
    return failure ? CommandResult::failure(*failure) : CommandResult::success();
  });
  dispatcher.registerHandler("captions_context", [state](const QJsonObject& args) {
    state->sendContext(args.value("context").toString());
    return CommandResult::success();
  });
  dispatcher.registerHandler("captions_running", [state](const QJsonObject&) {
    return CommandResult::success(state->running());
  });
  dispatcher.registerHandler("captions_stop", [state](const QJsonObject&) {
    state->stopSidecar();
    return CommandResult::success();
  });
}

}  // namespace tavio::captions
