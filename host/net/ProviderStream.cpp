/*
 * Buffers one transfer's body between the engine's callbacks and a reader, under one mutex. The
 * body callback appends to a queue of chunks of up to kChunkBytes and pauses the transfer at
 * kHighWaterBytes. read drains the chunks, reuses emptied ones, and resumes the transfer once at
 * most kLowWaterBytes are left, through the engine and id given to attach. When the reader is
 * waiting and there is news, the wake function runs outside the lock. A finished 200 body can be
 * kept whole and handed to keptSink.
 */
#include "net/ProviderStream.h"

#include <algorithm>
#include <cstring>

namespace tavio::net {

ProviderStream::ProviderStream() = default;

// A stream made this way is finished from the start; read serves the shared body and never uses
// the chunks.
ProviderStream::ProviderStream(ProviderHead head, std::shared_ptr<const std::string> body)
    : head_(std::move(head)), completeBody_(std::move(body)), finished_(true) {}

// The weak pointer does not keep the engine alive; without attach, resume and cancel reach
// nothing.
void ProviderStream::attach(std::weak_ptr<TransferEngine> engine, TransferId id) {
  std::lock_guard lock(mutex_);
  engine_ = std::move(engine);
  id_ = id;
}

TransferCallbacks ProviderStream::callbacks(std::function<void(ProviderHead)> headReady,
                                            std::function<void(QString error)> failedBeforeHead) {
  // The engine keeps the callbacks, and with them this stream, until the transfer ends.
  auto self = shared_from_this();
  // Shared by the response and done callbacks, so done can tell whether headReady ran.
  auto headSent = std::make_shared<bool>(false);
  TransferCallbacks callbacks;
  callbacks.response = [self, headSent, headReady](int status, const std::string& contentType) {
    ProviderHead head{status, contentType};
    {
      std::lock_guard lock(self->mutex_);
      self->head_ = head;
    }
    *headSent = true;
    headReady(std::move(head));
  };
  callbacks.body = [self](const char* data, std::size_t size) {
    std::unique_lock lock(self->mutex_);
    if (self->readerClosed_) return BodyVerdict::Abort;
    // Checked before appending, so buffered_ can pass the high mark by at most one piece.
    if (self->buffered_ >= kHighWaterBytes) {
      // Not taken: the engine offers the same bytes again after the resume.
      self->paused_ = true;
      return BodyVerdict::Pause;
    }
    self->append(data, size);
    if (self->keepWholeBody_) self->whole_.append(data, size);
    self->wakeReader(lock);
    return BodyVerdict::Continue;
  };
  // Success sets finished_ and, for a kept 200 reply, moves the whole body into kept_. Failure
  // records a message and drops the buffers, so read answers -1.
  callbacks.done = [self, headSent, failedBeforeHead](int code, const std::string&) {
    std::unique_lock lock(self->mutex_);
    if (code == kCurlOk) {
      self->finished_ = true;
      if (self->keepWholeBody_ && self->head_.status == 200) {
        self->kept_ = std::make_shared<const std::string>(std::move(self->whole_));
      }
    } else {
      // For example, code 28 gives "Fetch failed (curl exit 28)".
      self->failure_ = QStringLiteral("Fetch failed (curl exit %1)").arg(code);
      self->dropBuffered();
    }
    // Swapping with an empty string frees the capacity, which clear alone may keep.
    std::string().swap(self->whole_);
    // Without a head, the outcome goes to failedBeforeHead, with an empty text if the code was
    // kCurlOk, and the reader is not woken.
    if (!*headSent) {
      const QString failure = self->failure_;
      lock.unlock();
      failedBeforeHead(failure);
      return;
    }
    // The sink runs without the lock, as the stream's getters take the same non-recursive mutex.
    if (self->kept_ && self->keptSink_) {
      const ProviderHead head = self->head_;
      const auto kept = self->kept_;
      const auto sink = self->keptSink_;
      lock.unlock();
      sink(head, kept);
      lock.lock();
    }
    self->wakeReader(lock);
  };
  return callbacks;
}

// Answers -1 after a failure. It answers 0 when nothing is buffered, marking the reader as waiting
// unless finished. Otherwise it answers the number of bytes copied.
std::int64_t ProviderStream::read(char* data, std::int64_t maxSize) {
  std::unique_lock lock(mutex_);
  if (!failure_.isEmpty()) return -1;
  std::size_t copied = 0;
  // A negative maxSize reads nothing.
  const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(maxSize, 0));
  if (completeBody_) {
    copied = std::min(wanted, completeBody_->size() - completeOffset_);
    std::memcpy(data, completeBody_->data() + completeOffset_, copied);
    completeOffset_ += copied;
    bytesRead_ += copied;
    // Read through: the copy goes now, not when the web engine lets go of the request.
    if (completeOffset_ == completeBody_->size()) completeBody_.reset();
    return static_cast<std::int64_t>(copied);
  }
  while (copied < wanted && !chunks_.empty()) {
    const std::string& front = chunks_.front();
    const std::size_t take = std::min(wanted - copied, front.size() - chunkOffset_);
    std::memcpy(data + copied, front.data() + chunkOffset_, take);
    copied += take;
    chunkOffset_ += take;
    if (chunkOffset_ == front.size()) {
      // Only a full chunk is done with: the last one may still be filling.
      if (front.size() < kChunkBytes && chunks_.size() == 1) break;
      // Up to kSpareChunks emptied strings are kept for append to reuse instead of allocating.
      if (spareChunks_.size() < kSpareChunks) {
        spareChunks_.push_back(std::move(chunks_.front()));
        spareChunks_.back().clear();
      }
      chunks_.pop_front();
      chunkOffset_ = 0;
    }
  }
  buffered_ -= copied;
  bytesRead_ += copied;
  // Once finished and fully read, the buffers and spares are released.
  if (finished_ && buffered_ == 0) dropBuffered();  // read through: the chunks go now
  if (copied == 0) {
    if (!finished_) readerWaiting_ = true;
    return 0;
  }
  // The gap between the high and low marks stops the transfer from pausing and resuming on every
  // read; the engine is called without the lock held.
  if (paused_ && buffered_ <= kLowWaterBytes) {
    paused_ = false;
    const auto engine = engine_.lock();
    const TransferId id = id_;
    lock.unlock();
    if (engine) engine->resume(id);
  }
  return static_cast<std::int64_t>(copied);
}

bool ProviderStream::atEnd() const {
  std::lock_guard lock(mutex_);
  if (!finished_) return false;
  // A failed transfer never sets finished_, so it never reports the end.
  return completeBody_ ? completeOffset_ == completeBody_->size() : buffered_ == 0;
}

std::int64_t ProviderStream::bytesAvailable() const {
  std::lock_guard lock(mutex_);
  if (completeBody_) return static_cast<std::int64_t>(completeBody_->size() - completeOffset_);
  return static_cast<std::int64_t>(buffered_);
}

// After this, body answers Abort. The transfer is cancelled only while it still runs.
void ProviderStream::closeReader() {
  std::unique_lock lock(mutex_);
  readerClosed_ = true;
  dropBuffered();
  const bool running = !finished_ && failure_.isEmpty();
  const auto engine = engine_.lock();
  const TransferId id = id_;
  lock.unlock();
  if (running && engine) engine->cancel(id);
}

void ProviderStream::onWake(std::function<void()> wake) {
  std::unique_lock lock(mutex_);
  wake_ = std::move(wake);
  // Whatever arrived before the reader came counts as news.
  readerWaiting_ = true;
  wakeReader(lock);
}

// Fills the last chunk up to kChunkBytes, then continues in a spare or a new chunk; buffered_
// grows by the full size first.
void ProviderStream::append(const char* data, std::size_t size) {
  buffered_ += size;
  while (size > 0) {
    if (chunks_.empty() || chunks_.back().size() >= kChunkBytes) {
      if (spareChunks_.empty()) {
        // A small reply keeps a small chunk; the chunk grows up to kChunkBytes as bytes come.
        chunks_.emplace_back().reserve(std::min(size, kChunkBytes));
      } else {
        chunks_.push_back(std::move(spareChunks_.back()));
        spareChunks_.pop_back();
      }
    }
    std::string& tail = chunks_.back();
    const std::size_t take = std::min(size, kChunkBytes - tail.size());
    tail.append(data, take);
    data += take;
    size -= take;
  }
}

void ProviderStream::dropBuffered() {
  chunks_.clear();
  chunkOffset_ = 0;
  buffered_ = 0;
  spareChunks_.clear();
}

// Calls wake at most once per waiting period, clearing the flag first. The lock is released during
// the call so wake may call read.
void ProviderStream::wakeReader(std::unique_lock<std::mutex>& lock) {
  const bool news = buffered_ > 0 || finished_ || !failure_.isEmpty();
  if (!readerWaiting_ || !wake_ || !news) return;
  readerWaiting_ = false;
  const std::function<void()> wake = wake_;
  lock.unlock();
  wake();
  lock.lock();
}

std::size_t ProviderStream::bytesRead() const {
  std::lock_guard lock(mutex_);
  return bytesRead_;
}

// True only for a kCurlOk end or the complete-body constructor.
bool ProviderStream::succeeded() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

QString ProviderStream::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::shared_ptr<const std::string> ProviderStream::keptBody() const {
  std::lock_guard lock(mutex_);
  return kept_;
}

ProviderHead ProviderStream::head() const {
  std::lock_guard lock(mutex_);
  return head_;
}

}  // namespace tavio::net
