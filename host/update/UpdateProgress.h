#pragma once

#include <cstdint>
#include <functional>

namespace tavio::update {

enum class UpdatePhase { Download, Install };

// One `update-progress` report: bytes so far, bytes expected (0 when unknown) and the phase.
struct UpdateProgress {
  std::int64_t downloaded = 0;
  std::int64_t total = 0;
  UpdatePhase phase = UpdatePhase::Download;
};

// Receives progress reports; called from the downloading thread and the watcher thread.
using UpdateProgressSink = std::function<void(const UpdateProgress&)>;

}  // namespace tavio::update
