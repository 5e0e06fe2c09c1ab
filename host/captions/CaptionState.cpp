#include "captions/CaptionState.h"

namespace tavio::captions {

void CaptionState::stopSidecar() { std::lock_guard lock(mutex_); }

}  // namespace tavio::captions
