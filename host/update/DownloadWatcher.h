#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>

#include "update/UpdateProgress.h"

namespace tavio::update {

// Reports the size of a file being downloaded from a thread of its own: once at once, then
// every interval until stopped.
class DownloadWatcher {
 public:
  static constexpr std::chrono::milliseconds kInterval{250};

  // Starts the watcher thread. The sink must stay callable until stop() returned.
  DownloadWatcher(std::filesystem::path file, std::int64_t totalBytes, UpdateProgressSink sink,
                  std::chrono::milliseconds interval = kInterval);
  ~DownloadWatcher();
  DownloadWatcher(const DownloadWatcher&) = delete;
  DownloadWatcher& operator=(const DownloadWatcher&) = delete;

  // Any thread but the watcher's. Returns once the watcher has sent its last report; no report
  // follows. Calling it again does nothing.
  void stop();

 private:
  void run();

  std::filesystem::path file_;
  std::int64_t totalBytes_;
  UpdateProgressSink sink_;
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tavio::update
