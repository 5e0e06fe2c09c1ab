#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavio::net {

// Whether a body compressed by the server (Content-Encoding) is handed on as served or decoded
// as a browser would.
enum class ContentDecoding { AsServed, Decode };

// Settings of one transfer, matching the command-line tool's options the host has always used.
struct TransferSettings {
  long timeoutSeconds = 30;           // --max-time, redirects included
  std::int64_t maxBytes = 104857600;  // --max-filesize, also enforced while streaming
  bool failOnHttpError = true;        // --fail
  bool followRedirects = true;        // -L
  bool headersOnly = false;           // probe: no body (HEAD-like)
  ContentDecoding decoding = ContentDecoding::AsServed;
  // How many bytes curl reads from the connection at once and hands on in one piece; 0 keeps
  // curl's default (16 KiB). Large bodies go through in fewer, larger pieces with a larger one.
  long receiveBufferBytes = 0;
};

// The User-Agent every host transfer sends.
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

// curl's own codes for the outcomes the host reports by number.
inline constexpr int kCurlOk = 0;
inline constexpr int kCurlHttpError = 22;
inline constexpr int kCurlWriteError = 23;
inline constexpr int kCurlTimeout = 28;
inline constexpr int kCurlFileTooLarge = 63;

// One blocking libcurl transfer. Run it on a worker thread, never on the GUI thread.
class CurlTransfer {
 public:
  // Receives body bytes as they arrive; return false to abort the transfer (reported as
  // kCurlWriteError unless the size cap caused it).
  using BodySink = std::function<bool(const char* data, std::size_t size)>;
  // Receives each raw response header line (all responses of a redirect chain).
  using HeaderSink = std::function<void(std::string_view line)>;
  // Called about every second and whenever data arrives: bytes so far and announced total
  // (0 when unknown).
  using ProgressSink = std::function<void(std::int64_t downloaded, std::int64_t total)>;

  explicit CurlTransfer(TransferSettings settings);

  void onBody(BodySink sink) { bodySink_ = std::move(sink); }
  void onHeader(HeaderSink sink) { headerSink_ = std::move(sink); }
  void onProgress(ProgressSink sink) { progressSink_ = std::move(sink); }

  // Runs the transfer to its end on the calling thread. Answers curl's result code (0 on
  // success); a body that grows past maxBytes answers kCurlFileTooLarge, like the tool's own
  // check on an announced size. errorText receives curl's description when not null.
  int run(const std::string& url, std::string* errorText = nullptr);

 private:
  static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* self);

  TransferSettings settings_;
  BodySink bodySink_;
  HeaderSink headerSink_;
  ProgressSink progressSink_;
  std::int64_t received_ = 0;
  bool overLimit_ = false;
};

}  // namespace tavio::net
