#pragma once

namespace tavio::bridge {
class CommandDispatcher;
}

namespace tavio::controls {

class ControlsWindowController;

// GUI thread, at start-up: registers pctl_open, pctl_close and pctl_fullscreen. The controller
// outlives the dispatcher's use of it (both belong to the application).
void registerControlsCommands(bridge::CommandDispatcher& dispatcher,
                              ControlsWindowController& controller);

}  // namespace tavio::controls
