#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavio::update {

// Everything about handing a verified installer over that differs between operating systems:
// file names, the script that outlives the application, and how that script is started.
class UpdateScript {
 public:
  // The installer's file name inside the update folder.
  static std::string_view installerFileName();
  // The script's file name inside the update folder.
  static std::string_view scriptFileName();
  // The switch that makes the installer run without asking anything.
  static std::string_view silentSwitch();

  // Any thread; pure. The script text: wait one second, run the installer silently and wait for
  // it, start the application again without waiting, remove the script. An empty executable
  // path is written as it is (the restart then does nothing).
  static std::string text(const std::filesystem::path& installer,
                          const std::filesystem::path& executable);

  // Any thread. Creates a fresh folder only the current user can enter, below root, named
  // with kFolderPrefix and a random part. Answers the folder, or the system's reason.
  static std::optional<std::filesystem::path> createPrivateFolder(const std::filesystem::path& root,
                                                                  std::string* reason);

  // Any thread. True for a folder left by an earlier update that this user may clear: a real
  // folder (not a link) owned by the current user.
  static bool isOwnLeftover(const std::filesystem::path& folder);

  // Any thread. Lets the verified installer be run. Answers the system's reason on failure.
  static std::optional<std::string> makeRunnable(const std::filesystem::path& installer);

  // Any thread. Starts the script detached from this process (it must survive the process's
  // end) and does not wait for it. Answers the system's reason when it cannot be started.
  static std::optional<std::string> launchDetached(const std::filesystem::path& script);

  static constexpr std::string_view kFolderPrefix = "tavio-update-";
};

}  // namespace tavio::update
