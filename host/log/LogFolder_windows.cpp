/*
 * Windows log folder: no directory handle is kept. folderHandle_ set to 0 only marks that the
 * folder exists and is not a symbolic link, and each append rebuilds the file path and opens it by
 * name.
 */
#include "log/LogFolder.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

namespace tavio::log {

// The temporary folder of a Windows account is already the user's own.
std::filesystem::path LogFolder::locate() {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  // If no temporary folder can be found, the current directory is used.
  if (error) temporary = ".";
  return temporary / "tavio";
}

LogFolder::LogFolder(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code error;
  std::filesystem::create_directories(path_, error);
  if (std::filesystem::is_symlink(path_, error) || error) return;
  // Nothing is opened here, so the destructor has nothing to close.
  folderHandle_ = 0;
}

LogFolder::~LogFolder() = default;

bool LogFolder::append(std::string_view fileName, std::string_view bytes) const {
  if (folderHandle_ < 0) return false;
  const std::filesystem::path file = path_ / std::string(fileName);
  std::error_code error;
  // A file name that is a symbolic link is never written to.
  if (std::filesystem::is_symlink(file, error)) return false;
  std::FILE* handle = _wfopen(file.c_str(), L"ab");
  if (!handle) return false;
  const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), handle) == bytes.size();
  std::fclose(handle);
  return complete;
}

}  // namespace tavio::log
