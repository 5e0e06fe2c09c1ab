#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/TransferEngine.h"

namespace tavio::net {

// The head of a provider reply: what a page's Response carries besides its body.
struct ProviderHead {
  int status = 0;
  std::string contentType;
};

// One provider reply on its way from the engine's I/O thread to the page that asked for it. The
// body waits here in a small buffer: past kHighWaterBytes the transfer pauses until the reader
// drains it, so a huge or endless body never holds more than about that much memory. The buffer
// is a queue of chunks of kChunkBytes, each filled up before the next is begun; read chunks are
// kept for reuse (a few), so a long body streams without an allocation per piece.
class ProviderStream : public std::enable_shared_from_this<ProviderStream> {
 public:
  static constexpr std::size_t kHighWaterBytes = std::size_t{4} << 20;
  static constexpr std::size_t kLowWaterBytes = std::size_t{1} << 20;
  static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;
  static constexpr std::size_t kSpareChunks = 4;

  // A reply whose body is already complete (a kept copy): no transfer behind it.
  ProviderStream(ProviderHead head, std::shared_ptr<const std::string> body);
  // A reply that the engine delivers; attach() ties it to its transfer.
  ProviderStream();

  // Any thread, once, as the transfer starts: the engine to pause, resume and cancel it on.
  void attach(std::weak_ptr<TransferEngine> engine, TransferId id);
  // Before callbacks(): keep a whole copy of a successful body and hand it to `kept` (on the
  // I/O thread) before the reader learns of the end.
  void keepWholeBody(std::function<void(ProviderHead, std::shared_ptr<const std::string>)> kept) {
    keepWholeBody_ = true;
    keptSink_ = std::move(kept);
  }

  // Any thread, once, for a stream owned by a shared_ptr: the callbacks of its transfer, which
  // then run on the engine's I/O thread. headReady runs once, when the final
  // response's head is known (before its first body byte, or at a successful end); failure
  // texts are fetch_text's.
  TransferCallbacks callbacks(std::function<void(ProviderHead)> headReady,
                              std::function<void(QString error)> failedBeforeHead);

  // Reader thread (any one thread at a time). Copies up to maxSize buffered bytes: answers the
  // count, 0 when nothing is buffered yet (the wake-up callback runs when that changes), or -1
  // once the transfer failed.
  std::int64_t read(char* data, std::int64_t maxSize);
  // Reader thread: true once the transfer succeeded and every byte was read.
  bool atEnd() const;
  std::int64_t bytesAvailable() const;
  // Reader thread: the reader went away; an unfinished transfer is cancelled.
  void closeReader();
  // Any thread: runs (on the I/O thread) when bytes, the end or a failure arrive while the
  // reader waits.
  void onWake(std::function<void()> wake);

  // Any thread: how many body bytes the reader has taken so far.
  std::size_t bytesRead() const;

  // Any thread: the transfer ended successfully.
  bool succeeded() const;
  // Any thread: the failure text once the transfer failed after its head, else empty.
  QString failure() const;
  // Any thread: after a successful transfer with keepWholeBody(), the whole body (else null).
  std::shared_ptr<const std::string> keptBody() const;
  ProviderHead head() const;

 private:
  void wakeReader(std::unique_lock<std::mutex>& lock);
  // With the mutex held: appends body bytes to the chunk queue.
  void append(const char* data, std::size_t size);
  // With the mutex held: drops every buffered byte and the spare chunks.
  void dropBuffered();

  mutable std::mutex mutex_;
  std::weak_ptr<TransferEngine> engine_;
  TransferId id_ = 0;
  bool keepWholeBody_ = false;
  ProviderHead head_;
  std::deque<std::string> chunks_;
  std::size_t chunkOffset_ = 0;           // bytes of chunks_.front() already read
  std::vector<std::string> spareChunks_;  // read chunks, emptied, their memory kept
  std::size_t buffered_ = 0;
  std::shared_ptr<const std::string> completeBody_;  // a kept copy served as is, until read
  std::size_t completeOffset_ = 0;
  std::size_t bytesRead_ = 0;
  std::string whole_;
  std::shared_ptr<const std::string> kept_;
  bool paused_ = false;
  bool finished_ = false;
  bool readerWaiting_ = false;
  bool readerClosed_ = false;
  QString failure_;
  std::function<void()> wake_;
  std::function<void(ProviderHead, std::shared_ptr<const std::string>)> keptSink_;
};

}  // namespace tavio::net
