#pragma once

#include <mutex>

namespace tavio::media {

// The host's one media engine slot: a lock around the optional engine instance. Shared by the
// command handlers and the exit handler (each holds a std::shared_ptr).
class MpvState {
 public:
  // GUI thread. Tears the engine instance down exactly as `mpv_stop` does; nothing happens when
  // there is none.
  void stopEngine();

 private:
  std::mutex mutex_;
};

}  // namespace tavio::media
