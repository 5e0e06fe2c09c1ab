#pragma once

#include <functional>
#include <memory>

#include "update/UpdateInstaller.h"

namespace tavio::bridge {
class CommandDispatcher;
class EventHub;
}  // namespace tavio::bridge

namespace tavio::update {

// Ends the process. The default ends it at once with code 0 without running any exit code.
using ProcessEnder = std::function<void()>;
void endProcessImmediately();

// How long the process lives on after the installer is handed over, so the command's answer
// still reaches the page.
inline constexpr int kProcessEndDelayMs = 600;

// GUI thread, at start-up: registers `apply_update` (a pool command) with progress reported as
// `update-progress` events. After a hand-over, ender runs on the GUI thread kProcessEndDelayMs
// later. The dispatcher and the hub must outlive every call.
void registerUpdateCommands(bridge::CommandDispatcher& dispatcher, bridge::EventHub& events,
                            UpdateInstallerSettings settings, ProcessEnder ender);

}  // namespace tavio::update
