#pragma once

#include <memory>

namespace tavio::bridge {
class CommandDispatcher;
}
namespace tavio::net {
class TransferEngine;
}

namespace tavio::app {

// Registers the log, identity, address and fetch commands: app_log, app_version,
// is_test_build, open_url, fetch_text. GUI thread, at start-up. fetch_text runs on `transfers`,
// which the dispatcher's handlers share.
void registerCoreCommands(bridge::CommandDispatcher& dispatcher,
                          std::shared_ptr<net::TransferEngine> transfers);

}  // namespace tavio::app
