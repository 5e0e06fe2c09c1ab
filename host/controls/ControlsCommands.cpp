#include "controls/ControlsCommands.h"

#include <QJsonObject>

#include "bridge/CommandDispatcher.h"
#include "controls/ControlsWindowController.h"

namespace tavio::controls {

void registerControlsCommands(bridge::CommandDispatcher& dispatcher,
                              ControlsWindowController& controller) {
  using bridge::CommandResult;
  // Window work must happen on the GUI thread, where these are declared to run; none blocks.
  dispatcher.registerHandler("pctl_open", [&controller](const QJsonObject&) {
    controller.open();
    return CommandResult::success();
  });
  dispatcher.registerHandler("pctl_close", [&controller](const QJsonObject&) {
    controller.close();
    return CommandResult::success();
  });
  dispatcher.registerHandler("pctl_fullscreen", [&controller](const QJsonObject&) {
    return CommandResult::success(controller.toggleFullscreen());
  });
}

}  // namespace tavio::controls
