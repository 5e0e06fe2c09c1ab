/*
 * POSIX log folder: locate picks a path from the environment, the constructor creates that folder,
 * opens it once and checks its owner, and append writes files relative to that open descriptor.
 * folderHandle_ is the shared state. It stays -1 when any constructor step fails, and every append
 * then answers false.
 */
#include "log/LogFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace tavio::log {
namespace {

// Only an absolute value counts; an unset or relative variable falls through to the next choice.
bool isAbsolute(const char* text) { return text != nullptr && text[0] == '/'; }

}  // namespace

std::filesystem::path LogFolder::locate() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); isAbsolute(cache)) {
    return std::filesystem::path(cache) / "tavio";
  }
  if (const char* home = std::getenv("HOME"); isAbsolute(home)) {
    return std::filesystem::path(home) / ".cache" / "tavio";
  }
  // No home at all: a folder in the shared temporary folder named after the user, guarded by
  // the same ownership check as any other.
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) temporary = "/tmp";
  return temporary / ("tavio-" + std::to_string(::getuid()));
}

LogFolder::LogFolder(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code ignored;
  std::filesystem::create_directories(path_.parent_path(), ignored);
  // An existing folder (EEXIST) is accepted and checked below; any other mkdir failure leaves the
  // handle at -1.
  if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) return;
  // O_NOFOLLOW makes open fail when the final component is a symbolic link, so a link in place of
  // the folder is refused.
  const int handle = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle < 0) return;
  struct stat status {};
  if (::fstat(handle, &status) != 0 || status.st_uid != ::getuid()) {
    ::close(handle);
    return;
  }
  // Group and other permission bits are removed, for example mode 0755 becomes 0700.
  if ((status.st_mode & 077) != 0) ::fchmod(handle, 0700);
  folderHandle_ = handle;
}

LogFolder::~LogFolder() {
  if (folderHandle_ >= 0) ::close(folderHandle_);
}

bool LogFolder::append(std::string_view fileName, std::string_view bytes) const {
  if (folderHandle_ < 0) return false;
  const std::string name(fileName);
  const int file = ::openat(folderHandle_, name.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return false;
  bool complete = true;
  while (!bytes.empty()) {
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    // EINTR retries the same write. A short write loops on the rest, and a zero or failed write
    // ends the loop and answers false.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      complete = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(file);
  return complete;
}

}  // namespace tavio::log
