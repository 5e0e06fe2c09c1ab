/*
 * Polls the file's size on its own thread and passes each reading to the sink: the first at once,
 * then one per interval, until stop() sets the flag under the mutex and wakes the wait.
 */
#include "update/DownloadWatcher.h"

#include <system_error>

namespace tavio::update {

DownloadWatcher::DownloadWatcher(std::filesystem::path file, std::int64_t totalBytes,
                                 UpdateProgressSink sink, std::chrono::milliseconds interval)
    : file_(std::move(file)),
      totalBytes_(totalBytes),
      sink_(std::move(sink)),
      interval_(interval),
      thread_([this] { run(); }) {}

DownloadWatcher::~DownloadWatcher() { stop(); }

void DownloadWatcher::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DownloadWatcher::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The lock is released while the size is read and the sink runs, so stop() can set the flag
    // meanwhile. The wait's predicate then ends the loop without sleeping out the interval.
    lock.unlock();
    std::error_code error;
    const auto size = std::filesystem::file_size(file_, error);
    // A file not yet created, or any other size error, is reported as 0 bytes rather than ending
    // the watch.
    sink_(UpdateProgress{error ? 0 : static_cast<std::int64_t>(size), totalBytes_,
                         UpdatePhase::Download});
    lock.lock();
    wake_.wait_for(lock, interval_, [this] { return stopping_; });
  }
}

}  // namespace tavio::update
