/*
 * Keeps the provider replies that pages open, in a map from a generated id to its stream, between
 * the start of a transfer and the page's reads. open() starts a transfer, or serves the one kept
 * copy, and answers the head; take() hands the stream to its reader once; failure() hands a
 * failure text out once; drop() forgets and cancels. finished() runs as each transfer's done() and
 * removes the entries that no later call is waiting for.
 */
#include "net/ProviderStreams.h"

#include <QRandomGenerator>

#include <cinttypes>
#include <cstdio>

#include "net/WebAddress.h"

namespace tavio::net {

ProviderStreams::ProviderStreams(std::shared_ptr<TransferEngine> engine)
    : engine_(std::move(engine)) {}

// Both parts are printed as 16 fixed-width hex digits, so ids sort in the std::map in the order
// they were made and open_.begin() is the oldest entry.
std::string ProviderStreams::newId() {
  // Ordered by age (the counter) and not guessable (the random part).
  static std::atomic<std::uint64_t> counter{0};
  char text[40];
  const std::uint64_t random = QRandomGenerator::system()->generate64();
  std::snprintf(text, sizeof text, "%016" PRIx64 "%016" PRIx64, ++counter, random);
  return text;
}

std::string ProviderStreams::open(
    const std::string& address, ReplyCopy copy,
    std::function<void(std::optional<Opened>, QString error)> answer) {
  const auto checked = WebAddress::check(address);
  if (!checked) {
    answer(std::nullopt, QStringLiteral("Invalid URL"));
    return {};
  }
  const std::string id = newId();
  std::shared_ptr<ProviderStream> dropped;
  {
    std::unique_lock lock(mutex_);
    if (open_.size() >= kMostOpen) {
      // The oldest reply nobody read is given up rather than growing without bound.
      dropped = open_.begin()->second.stream;
      open_.erase(open_.begin());
    }
    // The copy is served only for Reuse, the same checked address and within kCopyLifetime;
    // otherwise it stays in place and a fresh transfer starts.
    if (copy == ReplyCopy::Reuse && copy_ && copy_->address == *checked &&
        std::chrono::steady_clock::now() - copy_->storedAt < kCopyLifetime) {
      auto stream = std::make_shared<ProviderStream>(copy_->head, copy_->body);
      const ProviderHead head = copy_->head;
      copy_.reset();  // reused once: the memory goes back
      open_[id] = Entry{stream, false};
      lock.unlock();
      if (dropped) dropped->closeReader();
      // Here answer runs on the calling thread, before open returns the id.
      answer(Opened{id, head}, {});
      return id;
    }
  }
  if (dropped) dropped->closeReader();

  auto stream = std::make_shared<ProviderStream>();
  std::weak_ptr<ProviderStreams> self = weak_from_this();
  if (copy == ReplyCopy::Keep) {
    // The sink holds a weak reference, so a copy arriving after this object is gone is dropped;
    // otherwise it replaces any earlier copy.
    stream->keepWholeBody(
        [self, address = *checked](ProviderHead head, std::shared_ptr<const std::string> body) {
          auto alive = self.lock();
          if (!alive) return;
          std::lock_guard lock(alive->mutex_);
          alive->copy_ =
              Copy{address, std::move(head), std::move(body), std::chrono::steady_clock::now()};
        });
  }
  {
    std::lock_guard lock(mutex_);
    open_[id] = Entry{stream, false};
  }
  // The entry is in the map before the transfer starts, so a done() that comes at once still finds
  // it in finished().
  TransferCallbacks callbacks = stream->callbacks(
      [answer, id](ProviderHead head) {
        answer(Opened{id, std::move(head)}, {});
      },
      [answer](QString error) { answer(std::nullopt, std::move(error)); });
  // The stream's own done runs first, so finished() sees its final success or failure text.
  callbacks.done = [done = std::move(callbacks.done), self, id](int code, const std::string& text) {
    done(code, text);
    if (auto alive = self.lock()) alive->finished(id);
  };
  TransferSettings settings;
  settings.failOnHttpError = false;  // the page sees the status, as with its own fetch
  settings.decoding = ContentDecoding::Decode;
  settings.receiveBufferBytes = static_cast<long>(ProviderStream::kChunkBytes);
  const TransferId transfer = engine_->start(*checked, settings, std::move(callbacks));
  stream->attach(engine_, transfer);
  return id;
}

void ProviderStreams::finished(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto entry = open_.find(id);
  if (entry == open_.end()) return;
  const std::shared_ptr<ProviderStream> stream = entry->second.stream;
  const bool failed = !stream->failure().isEmpty();
  if (failed && stream->head().status == 0) {
    open_.erase(entry);  // failed before its head: the page got the failure as its answer
  } else if (!failed && entry->second.taken) {
    open_.erase(entry);  // the reader holds the stream to its end
  }
  // A failure after the head stays until the page asks for its text (or goes away).
}

std::shared_ptr<ProviderStream> ProviderStreams::take(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto entry = open_.find(id);
  if (entry == open_.end() || entry->second.taken) return nullptr;
  entry->second.taken = true;
  std::shared_ptr<ProviderStream> stream = entry->second.stream;
  // A stream still running stays so finished() removes it at its end; one that already succeeded
  // gets no later finished() call.
  if (stream->succeeded()) open_.erase(entry);
  return stream;
}

QString ProviderStreams::failure(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto entry = open_.find(id);
  if (entry == open_.end()) return {};
  const QString text = entry->second.stream->failure();
  // An entry with no failure yet stays, so an early call does not lose a text that arrives later.
  if (!text.isEmpty()) open_.erase(entry);
  return text;
}

void ProviderStreams::drop(const std::string& id) {
  std::shared_ptr<ProviderStream> stream;
  {
    std::lock_guard lock(mutex_);
    const auto entry = open_.find(id);
    if (entry == open_.end()) return;
    stream = entry->second.stream;
    open_.erase(entry);
  }
  // By now the entry is gone, so when the cancelled transfer's done() reaches finished() it
  // returns early.
  stream->closeReader();
}

}  // namespace tavio::net
