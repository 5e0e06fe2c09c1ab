#pragma once

#include <filesystem>
#include <string_view>

namespace tavio::log {

// The folder that holds this user's log files, and owner-only appends to them.
// Platform code: LogFolder_posix.cpp, LogFolder_windows.cpp.
class LogFolder {
 public:
  // Any thread. The folder's path for this user: on Linux `tavio` in the user's cache folder
  // ($XDG_CACHE_HOME, else ~/.cache), on Windows `tavio` in the user's temporary folder.
  static std::filesystem::path locate();

  // Any thread, once per run (the caller serialises). Creates the folder with owner-only access
  // if it is missing and opens it for the run. A folder that is a symbolic link or belongs to
  // another user is refused: every later append then fails.
  explicit LogFolder(std::filesystem::path path);
  ~LogFolder();
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Any thread. Appends `bytes` to `fileName` inside the folder with one open, one write and one
  // close; the file is created readable by its owner only, and a symbolic link is never
  // followed. Answers false when nothing could be written.
  bool append(std::string_view fileName, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
  int folderHandle_ = -1;  // POSIX: the folder opened once, so later appends cannot be redirected
};

}  // namespace tavio::log
