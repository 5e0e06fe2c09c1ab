#pragma once

#include <mpv/client.h>

#include <string>
#include <vector>

namespace tavio::media {

// The libmpv entry points the host uses, resolved at run time so the application starts (and
// everything but playback works) on a machine without the library.
struct MpvEntryPoints {
  mpv_handle* (*create)() = nullptr;
  void (*terminateDestroy)(mpv_handle*) = nullptr;
  int (*initialize)(mpv_handle*) = nullptr;
  int (*setOptionString)(mpv_handle*, const char*, const char*) = nullptr;
  int (*setPropertyString)(mpv_handle*, const char*, const char*) = nullptr;
  char* (*getPropertyString)(mpv_handle*, const char*) = nullptr;
  int (*command)(mpv_handle*, const char**) = nullptr;
  mpv_event* (*waitEvent)(mpv_handle*, double) = nullptr;
  void (*free)(void*) = nullptr;
  int (*requestLogMessages)(mpv_handle*, const char*) = nullptr;
};

// Either the entry points of a loaded library, or the text that says why loading failed.
struct MpvLoadResult {
  const MpvEntryPoints* entryPoints = nullptr;  // owned by the library cache, lives for the process
  std::string error;
};

// Binds the engine library once per process and never unloads it.
class MpvLibrary {
 public:
  // The file name on this platform; error texts name it.
  static const char* fileName();

  // Any thread (serialised). Loads the library from the executable's folder, else by the
  // system's standard search, and resolves every entry point. A failure keeps nothing, so the
  // next call tries again.
  static MpvLoadResult shared();

  // Any thread. Tries each candidate path in turn and resolves the entry points from the first
  // one that opens. On success the library stays loaded for the process and the returned entry
  // points are owned by this class. `displayName` is the file named in the error text.
  static MpvLoadResult open(const std::vector<std::string>& candidates,
                            const std::string& displayName);
};

}  // namespace tavio::media
