/*
 * Windows side of the hand-over. It writes a batch script with CRLF line endings, creates a
 * randomly named folder below the temporary root, treats a real directory as a leftover, and
 * starts the script through cmd.exe in its own minimised console. makeRunnable changes nothing and
 * always succeeds.
 */
#include "update/UpdateScript.h"

#include <windows.h>

#include <random>
#include <system_error>

namespace tavio::update {

namespace {

// Batch files expand %…% even inside double quotes: a literal percent sign is written twice.
std::string batchLiteral(const std::string& text) {
  // For example, C:\50%\setup.exe is written as C:\50%%\setup.exe.
  std::string literal;
  for (char character : text) {
    literal += character;
    if (character == '%') literal += '%';
  }
  return literal;
}

std::string systemReason(DWORD code) {
  // The system's message text for a Win32 error code.
  return std::system_category().message(static_cast<int>(code));
}

}  // namespace

std::string_view UpdateScript::installerFileName() { return "TAVIO_update_setup.exe"; }

std::string_view UpdateScript::scriptFileName() { return "tavio_update.bat"; }

std::string_view UpdateScript::silentSwitch() { return "/S"; }

std::string UpdateScript::text(const std::filesystem::path& installer,
                               const std::filesystem::path& executable) {
  const std::string lineEnd = "\r\n";
  std::string script = "@echo off" + lineEnd;
  // /nobreak keeps a key press from cutting the one-second wait short; the countdown output is
  // discarded.
  script += "timeout /t 1 /nobreak >nul" + lineEnd;
  script += "\"" + batchLiteral(installer.string()) + "\" " + std::string(silentSwitch()) + lineEnd;
  // The empty "" is start's window title; without it the quoted application path would be taken as
  // the title.
  script += "start \"\" \"" + batchLiteral(executable.string()) + "\"" + lineEnd;
  // %~f0 is the script's own full path. The failing (goto) ends the batch context, so the delete
  // runs without cmd reading on from a removed file.
  script += "(goto) 2>nul & del \"%~f0\"" + lineEnd;
  return script;
}

std::optional<std::filesystem::path> UpdateScript::createPrivateFolder(
    const std::filesystem::path& root, std::string* reason) {
  // The user's temporary folder is private to the user already; the random name keeps every
  // attempt apart.
  std::random_device entropy;
  // Up to 16 names are tried. Only a name clash leads to another try; any other error ends at once
  // with its reason.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto folder = root / (std::string(kFolderPrefix) + std::to_string(entropy()));
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      if (reason) *reason = systemReason(error);
      return std::nullopt;
    }
  }
  if (reason) *reason = systemReason(ERROR_ALREADY_EXISTS);
  return std::nullopt;
}

bool UpdateScript::isOwnLeftover(const std::filesystem::path& folder) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a folder has a link type and is left alone;
  // an error also yields a type other than directory.
  return std::filesystem::symlink_status(folder, error).type() ==
         std::filesystem::file_type::directory;
}

std::optional<std::string> UpdateScript::makeRunnable(const std::filesystem::path&) {
  return std::nullopt;
}

std::optional<std::string> UpdateScript::launchDetached(const std::filesystem::path& script) {
  wchar_t systemFolder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH);
  // A result of MAX_PATH or more is the buffer size needed, not a path, so it is treated as a
  // failure.
  if (length == 0 || length >= MAX_PATH) return systemReason(::GetLastError());
  // The interpreter is passed as the application name with its full system path, so no search path
  // is consulted.
  const std::wstring interpreter = std::wstring(systemFolder) + L"\\cmd.exe";
  // start "" /MIN runs the script in a new minimised console; nothing here waits for it.
  std::wstring commandLine =
      L"\"" + interpreter + L"\" /C start \"\" /MIN \"" + script.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW hides the outer cmd, which ends once start has launched the script. Both
  // handles are closed at once because nothing waits on the process.
  if (!::CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    return systemReason(::GetLastError());
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return std::nullopt;
}

}  // namespace tavio::update
