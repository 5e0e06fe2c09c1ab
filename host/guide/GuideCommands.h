#pragma once

namespace tavio::bridge {
class CommandDispatcher;
}

namespace tavio::guide {

// GUI thread, at start-up: registers `fetch_epg`. The dispatcher runs it on its worker pool;
// every call converts independently, so calls may overlap.
void registerGuideCommands(tavio::bridge::CommandDispatcher& dispatcher);

}  // namespace tavio::guide
