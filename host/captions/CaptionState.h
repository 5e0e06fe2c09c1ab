#pragma once

#include <mutex>

namespace tavio::captions {

// The host's one captions sidecar slot: a lock around the optional sidecar process.
class CaptionState {
 public:
  // GUI thread. Stops the sidecar if one runs.
  void stopSidecar();

 private:
  std::mutex mutex_;
};

}  // namespace tavio::captions
