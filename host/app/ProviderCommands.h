#pragma once

#include <memory>

namespace tavio::bridge {
class CommandDispatcher;
}
namespace tavio::net {
class ProviderStreams;
}

namespace tavio::app {

// Registers provider_open and provider_error, the host side of the pages' streamed provider
// requests (the bodies are read from app://tavio/provider-body). GUI thread, at start-up.
void registerProviderCommands(bridge::CommandDispatcher& dispatcher,
                              std::shared_ptr<net::ProviderStreams> streams);

}  // namespace tavio::app
