#pragma once

#include <memory>

namespace tavio::bridge {
class CommandDispatcher;
class EventHub;
}  // namespace tavio::bridge

namespace tavio::captions {

class CaptionState;

// GUI thread, at start-up: registers captions_available, captions_start, captions_context,
// captions_running and captions_stop; sidecar output is broadcast as `caption` events. The hub
// must outlive every sidecar (the exit handler stops it).
void registerCaptionsCommands(bridge::CommandDispatcher& dispatcher,
                              std::shared_ptr<CaptionState> state, bridge::EventHub& events);

}  // namespace tavio::captions
