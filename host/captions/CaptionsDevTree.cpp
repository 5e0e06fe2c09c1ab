/*
 * Builds the fixed layout of the sidecar tree from a root folder. It finds that root by walking
 * upward from the executable's folder, one parent at a time, until a folder holding the script
 * turns up.
 */
#include "captions/CaptionsDevTree.h"

#include <system_error>

namespace tavio::captions {

std::filesystem::path CaptionsDevTree::workingFolder(const std::filesystem::path& root) {
  return root / "scripts" / "captions-spike";
}

std::filesystem::path CaptionsDevTree::scriptPath(const std::filesystem::path& root) {
  return workingFolder(root) / "captions_sidecar.py";
}

std::filesystem::path CaptionsDevTree::interpreterPath(const std::filesystem::path& root) {
#ifdef _WIN32
  return workingFolder(root) / ".venv" / "Scripts" / "python.exe";
#else
  return workingFolder(root) / ".venv" / "bin" / "python";
#endif
}

std::optional<std::filesystem::path> CaptionsDevTree::findRoot(
    const std::filesystem::path& executableFolder) {
  // A relative folder would be resolved against the working folder, which must not choose the
  // root, so a relative or empty folder answers nothing.
  if (executableFolder.empty() || !executableFolder.is_absolute()) return std::nullopt;
  std::filesystem::path candidate = executableFolder.lexically_normal();
  while (true) {
    std::error_code error;
    // An error such as a denied permission goes into error and counts as no script here, so the
    // walk goes on upward.
    if (std::filesystem::is_regular_file(scriptPath(candidate), error)) return candidate;
    const std::filesystem::path parent = candidate.parent_path();
    // The parent of a volume root is the root itself, which ends the walk.
    if (parent == candidate || parent.empty()) return std::nullopt;
    candidate = parent;
  }
}

}  // namespace tavio::captions
