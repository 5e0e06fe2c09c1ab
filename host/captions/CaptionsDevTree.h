#pragma once

#include <filesystem>
#include <optional>

namespace tavio::captions {

// Where the captions sidecar lives in a developer's source tree. Installed copies have no such
// tree, so captions are simply unavailable there.
class CaptionsDevTree {
 public:
  // Any thread. The nearest folder, starting at the executable's folder and going up to the
  // root of its volume, below which the sidecar script exists. The working folder is never
  // searched: a folder planted above it must not decide what runs.
  static std::optional<std::filesystem::path> findRoot(
      const std::filesystem::path& executableFolder);

  static std::filesystem::path scriptPath(const std::filesystem::path& root);
  // The sidecar's working folder.
  static std::filesystem::path workingFolder(const std::filesystem::path& root);
  // The interpreter of the script's virtual environment.
  static std::filesystem::path interpreterPath(const std::filesystem::path& root);
};

}  // namespace tavio::captions
