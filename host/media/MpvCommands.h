#pragma once

#include <memory>

namespace tavio::bridge {
class CommandDispatcher;
}

namespace tavio::media {

class MpvState;

// GUI thread, at start-up: registers mpv_load, mpv_set, mpv_seek, mpv_stop, mpv_tracks,
// mpv_chapters and mpv_geometry. The handlers share ownership of the state.
void registerMpvCommands(bridge::CommandDispatcher& dispatcher, std::shared_ptr<MpvState> state);

}  // namespace tavio::media
