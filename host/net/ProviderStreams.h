#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/ProviderStream.h"
#include "net/TransferEngine.h"

namespace tavio::net {

// Whether a reply may come from, or go into, the one short-lived copy the host keeps: the
// sign-in keeps the playlist it checked, and the browse screen that follows reuses it instead
// of downloading it again. A refresh asks fresh.
enum class ReplyCopy { Fresh, Keep, Reuse };

// The provider replies the pages read as streams, by id. A page opens a reply (the transfer
// starts; the answer is its head), then reads the body from the application scheme with the id.
class ProviderStreams : public std::enable_shared_from_this<ProviderStreams> {
 public:
  // How long the kept copy stays and how many replies may wait for their reader.
  static constexpr std::chrono::seconds kCopyLifetime{120};
  static constexpr std::size_t kMostOpen = 512;

  // Owned by a shared_ptr (transfers that end late find it gone safely).
  explicit ProviderStreams(std::shared_ptr<TransferEngine> engine);

  struct Opened {
    std::string id;
    ProviderHead head;
  };
  // Any thread. Checks the address and starts the transfer with the fetch settings (30 s,
  // 100 MiB, the host User-Agent, redirects to http(s) only) but without failing on an HTTP
  // error status, and with the body decoded as a browser would (gzip, deflate, …). `answer`
  // runs once, on the engine's I/O thread or on the calling thread: the id and head, or an
  // error text ("Invalid URL", "Fetch failed (curl exit <code>)"). Answers the id of the
  // reply ("" when refused at once).
  std::string open(const std::string& address, ReplyCopy copy,
                   std::function<void(std::optional<Opened>, QString error)> answer);

  // Any thread. The reply for its reader, once: later calls with the same id find nothing.
  std::shared_ptr<ProviderStream> take(const std::string& id);

  // Any thread. The failure text of a reply whose body failed, once; empty when none.
  QString failure(const std::string& id);

  // Any thread. Forgets a reply and cancels its transfer (its page went away).
  void drop(const std::string& id);

 private:
  struct Entry {
    std::shared_ptr<ProviderStream> stream;
    bool taken = false;
  };
  struct Copy {
    std::string address;
    ProviderHead head;
    std::shared_ptr<const std::string> body;
    std::chrono::steady_clock::time_point storedAt;
  };

  std::string newId();
  void finished(const std::string& id);

  std::shared_ptr<TransferEngine> engine_;
  std::mutex mutex_;
  std::map<std::string, Entry> open_;
  std::optional<Copy> copy_;
};

}  // namespace tavio::net
