#pragma once

#include <spawn.h>

namespace tavio::platform {

// posix_spawn attributes for a helper process that must not inherit this process's signal state:
// nothing blocked and every handler at its default, whatever the web engine changed here. Lives on
// the spawning thread's stack for one spawn; any thread.
class SpawnAttributes {
 public:
  enum class Detachment {
    // Its own process group, which the host can signal as a whole.
    ProcessGroup,
    // Its own session: no terminal hang-up or group signal aimed at the application reaches it.
    Session,
  };

  explicit SpawnAttributes(Detachment detachment);
  ~SpawnAttributes();
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace tavio::platform
