#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/CurlTransfer.h"

namespace tavio::net {

// What a body callback asks of its transfer.
enum class BodyVerdict { Continue, Pause, Abort };

// The callbacks of one transfer. All run on the engine's I/O thread: they must be quick and
// never block, or every other transfer waits.
struct TransferCallbacks {
  // The final response's status and content type, once: before its first body byte, or at a
  // successful end without a body. Optional.
  std::function<void(int status, const std::string& contentType)> response;
  // Each raw response header line (all responses of a redirect chain). Optional.
  std::function<void(std::string_view line)> header;
  // Body bytes as they arrive. Pause stops reading (the bytes are offered again after
  // resume()); Abort ends the transfer with kCurlWriteError. Optional: without it the body is
  // dropped.
  std::function<BodyVerdict(const char* data, std::size_t size)> body;
  // Exactly once, at the end: curl's result code (0 on success; kCurlFileTooLarge for a body
  // past the size cap; kCurlAborted when cancelled) and curl's description of a failure.
  std::function<void(int code, const std::string& errorText)> done;
};

// How many transfers run at once. Browsers keep about 6 connections per server on HTTP/1.1, but
// the pages fire up to 40 small provider requests at once at one panel (a guide page), and with
// 6 a slow panel would hold the last rows back seven round trips. 32 per server fills a guide
// page in two; 64 in all keeps sockets and buffers bounded.
struct TransferLimits {
  int perServer = 32;  // scheme, host and port of the first address
  int total = 64;
};

inline constexpr int kCurlAborted = 42;  // curl's code for a transfer stopped by its caller

using TransferId = std::uint64_t;

// Runs every network transfer of the host side by side on one I/O thread (libcurl's multi
// interface). Transfers past the limits wait in arrival order; a waiting transfer's time limit
// starts when it starts running. Owned by the application; shared with whoever starts
// transfers, so late cancels find it alive.
class TransferEngine {
 public:
  explicit TransferEngine(TransferLimits limits = {});
  ~TransferEngine();  // cancels everything still open (each done() runs) and joins the thread
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Any thread. Queues a transfer of `url` (already checked by the caller) and answers its id.
  TransferId start(std::string url, TransferSettings settings, TransferCallbacks callbacks);

  // Any thread. Ends a waiting or running transfer (its connection is closed); done() runs with
  // kCurlAborted. An id that has ended already is ignored.
  void cancel(TransferId id);

  // Any thread. Continues a transfer whose body callback answered Pause.
  void resume(TransferId id);

  const TransferLimits& limits() const { return limits_; }

 private:
  class Loop;
  TransferLimits limits_;
  std::unique_ptr<Loop> loop_;
};

}  // namespace tavio::net
