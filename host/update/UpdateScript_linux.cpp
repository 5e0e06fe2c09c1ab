#include "update/UpdateScript.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/SpawnAttributes_posix.h"

extern char** environ;

namespace tavio::update {

namespace {

// Single quotes keep every character literal in the shell; a single quote itself is closed,
// escaped and reopened.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char character : text) {
    if (character == '\'') {
      quoted += "'\\''";
    } else {
      quoted += character;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string_view UpdateScript::installerFileName() { return "TAVIO_update_setup.run"; }

std::string_view UpdateScript::scriptFileName() { return "tavio_update.sh"; }

std::string_view UpdateScript::silentSwitch() { return "--silent"; }

std::string UpdateScript::text(const std::filesystem::path& installer,
                               const std::filesystem::path& executable) {
  std::string script = "#!/bin/sh\n";
  script += "sleep 1\n";
  script += shellQuoted(installer.string()) + " " + std::string(silentSwitch()) + "\n";
  script += shellQuoted(executable.string()) + " >/dev/null 2>&1 &\n";
  script += "rm -f -- \"$0\"\n";
  return script;
}

std::optional<std::filesystem::path> UpdateScript::createPrivateFolder(
    const std::filesystem::path& root, std::string* reason) {
  // mkdtemp creates the folder with mode 0700 under a name nobody could have planted.
  std::string pattern = (root / (std::string(kFolderPrefix) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    if (reason) *reason = std::strerror(errno);
    return std::nullopt;
  }
  return std::filesystem::path(buffer.data());
}

bool UpdateScript::isOwnLeftover(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

std::optional<std::string> UpdateScript::makeRunnable(const std::filesystem::path& installer) {
  if (::chmod(installer.c_str(), S_IRUSR | S_IWUSR | S_IXUSR) != 0) return std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> UpdateScript::launchDetached(const std::filesystem::path& script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null",
                                     descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  // The installer must not inherit the application's sockets and files.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // Its own session: the installer outlives the application it replaces.
  const platform::SpawnAttributes attributes(platform::SpawnAttributes::Detachment::Session);

  const std::string scriptPath = script.string();
  char shell[] = "/bin/sh";
  std::vector<char*> arguments{shell, const_cast<char*>(scriptPath.c_str()), nullptr};
  pid_t child = 0;
  const int failure =
      ::posix_spawn(&child, shell, &actions, attributes.get(), arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return std::strerror(failure);
  // The script outlives this process; until then its exit status is collected here so it never
  // lingers as a zombie.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

}  // namespace tavio::update
