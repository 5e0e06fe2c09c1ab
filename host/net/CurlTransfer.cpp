/*
 * Runs one blocking libcurl transfer. run resets the counters and makes an easy handle owned by a
 * unique_ptr. It then applies the shared options and points the body, header and progress
 * callbacks at this object. writeCallback enforces maxBytes on the bytes actually received and
 * forwards them to the body sink. When the cap is crossed, run answers kCurlFileTooLarge whatever
 * code curl itself returned.
 */
#include "net/CurlTransfer.h"

#include <curl/curl.h>

#include <memory>

#include "net/CurlOptions.h"

namespace tavio::net {

namespace {

// Lets the unique_ptr clean up the handle on every return path of run.
struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

CurlTransfer::CurlTransfer(TransferSettings settings) : settings_(settings) {}

std::size_t CurlTransfer::writeCallback(char* data, std::size_t size, std::size_t count,
                                        void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const std::size_t bytes = size * count;
  transfer->received_ += static_cast<std::int64_t>(bytes);
  // Bytes are counted before the sink sees them, so the piece that crosses the cap is never
  // delivered. With maxBytes 100 and 60 received, a 50-byte piece makes 110 and aborts, and the
  // sink keeps 60. Returning less than the piece length makes curl stop the transfer.
  if (transfer->settings_.maxBytes > 0 && transfer->received_ > transfer->settings_.maxBytes) {
    transfer->overLimit_ = true;
    return 0;
  }
  // A sink answering false stops curl with its write error.
  if (transfer->bodySink_ && !transfer->bodySink_(data, bytes)) return 0;
  return bytes;
}

std::size_t CurlTransfer::headerCallback(char* data, std::size_t size, std::size_t count,
                                         void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const std::size_t bytes = size * count;
  // Headers are always taken whole, so they never stop the transfer.
  if (transfer->headerSink_) transfer->headerSink_(std::string_view(data, bytes));
  return bytes;
}

int CurlTransfer::run(const std::string& url, std::string* errorText) {
  CurlOptions::initialiseLibrary();
  // Reset so the same object can run again.
  received_ = 0;
  overLimit_ = false;
  std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
  if (!handle) {
    if (errorText) *errorText = "curl_easy_init failed";
    return CURLE_FAILED_INIT;
  }
  CURL* easy = handle.get();
  // Zeroed so an empty first byte means curl left no message, and the generic description is used
  // instead.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  CurlOptions::apply(easy, settings_, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCallback);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  if (progressSink_) {
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The unary plus turns the captureless lambda into a plain function pointer, which curl's C
    // interface needs.
    curl_easy_setopt(
        easy, CURLOPT_XFERINFOFUNCTION,
        +[](void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
          static_cast<CurlTransfer*>(self)->progressSink_(now, total);
          return 0;
        });
  }
  const CURLcode code = curl_easy_perform(easy);
  // Checked before code, since curl reports the cap's abort as a write error.
  if (overLimit_) {
    if (errorText) *errorText = "Maximum file size exceeded";
    return kCurlFileTooLarge;
  }
  if (code != CURLE_OK && errorText) {
    *errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  return static_cast<int>(code);
}

}  // namespace tavio::net
