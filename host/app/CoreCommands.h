#pragma once

namespace tavio::bridge {
class CommandDispatcher;
}

namespace tavio::app {

// Registers the log, identity, address and fetch commands: app_log, app_version,
// is_test_build, open_url, fetch_text. GUI thread, at start-up.
void registerCoreCommands(bridge::CommandDispatcher& dispatcher);

}  // namespace tavio::app
