#include "media/MpvState.h"

namespace tavio::media {

void MpvState::stopEngine() { std::lock_guard lock(mutex_); }

}  // namespace tavio::media
