#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "update/UpdateProgress.h"

namespace tavio::update {

struct UpdateInstallerSettings {
  std::filesystem::path temporaryRoot;   // the user's temporary folder
  std::filesystem::path executablePath;  // started again after installing; empty when unknown
};

// Downloads a release's installer, checks it against the release's SHA-256 digest and hands it
// to a script that outlives the application: the script waits a second, runs the installer
// silently and starts the application again. Nothing downloaded is ever run unverified.
class UpdateInstaller {
 public:
  // progress receives every `update-progress` report (from the calling thread and the watcher
  // thread); handedOver runs once, on the calling thread, after the script has started: the
  // owner ends the process then. Both must outlive the installer.
  UpdateInstaller(UpdateInstallerSettings settings, UpdateProgressSink progress,
                  std::function<void()> handedOver);

  // The user's temporary folder and the running executable (needs the Qt application object).
  static UpdateInstallerSettings runningApplicationSettings();

  // Blocking for the whole download: run on a worker thread. Answers the error text to show,
  // or nothing once the installer is handed over. Calls are taken one at a time; once one has
  // handed over, later calls answer nothing at once (the process is about to end).
  std::optional<QString> apply(const std::string& address, const std::string& sha256);

 private:
  std::optional<QString> downloadVerifyAndHandOver(const std::string& address,
                                                   const std::string& digest,
                                                   const std::filesystem::path& folder);
  void clearLeftovers() const;

  UpdateInstallerSettings settings_;
  UpdateProgressSink progress_;
  std::function<void()> handedOver_;
  std::mutex mutex_;
  bool handOverDone_ = false;
};

}  // namespace tavio::update
