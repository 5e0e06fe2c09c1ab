#pragma once

#include <QJsonValue>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tavio::captions {

class SidecarProcess;

// Receives `caption` payloads; called on a reader thread.
using CaptionSink = std::function<void(const QJsonValue& payload)>;

// The thread that forwards one sidecar's output as `caption` payloads and, when the output
// ends, {"type": "ended"}. It never touches the sidecar record.
class SidecarReader {
 public:
  static constexpr std::size_t kBufferBytes = 8 * 1024;

  // Starts the thread. The sink must stay callable until the reader is destroyed.
  SidecarReader(std::shared_ptr<SidecarProcess> process, CaptionSink sink);
  // Any thread but the reader's: stops reading (what is still unread is dropped), waits until
  // the thread has sent "ended" and returned.
  ~SidecarReader();
  SidecarReader(const SidecarReader&) = delete;
  SidecarReader& operator=(const SidecarReader&) = delete;

  // Any thread. True once "ended" was sent.
  bool finished() const { return finished_; }

 private:
  void run();

  std::shared_ptr<SidecarProcess> process_;
  CaptionSink sink_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace tavio::captions
