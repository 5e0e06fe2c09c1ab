/*
 * Fills a posix_spawn attribute set so the child starts detached in its own group or session, with
 * an empty signal mask and every signal reset to its default.
 */
#include "platform/SpawnAttributes_posix.h"

#include <signal.h>

namespace tavio::platform {

SpawnAttributes::SpawnAttributes(Detachment detachment) {
  posix_spawnattr_init(&attributes_);
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t everySignal;
  sigfillset(&everySignal);
  // A new session also makes the child its own group leader, so only the group case needs
  // setpgroup.
  const short own = detachment == Detachment::Session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setflags(
      &attributes_, static_cast<short>(own | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  // A group id of 0 makes the child's group id equal to its own process id.
  if (detachment == Detachment::ProcessGroup) posix_spawnattr_setpgroup(&attributes_, 0);
  posix_spawnattr_setsigmask(&attributes_, &noSignals);
  posix_spawnattr_setsigdefault(&attributes_, &everySignal);
}

SpawnAttributes::~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }

}  // namespace tavio::platform
