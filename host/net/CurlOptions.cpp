#include "net/CurlOptions.h"

#include <mutex>

namespace tavio::net {

void CurlOptions::initialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void CurlOptions::apply(CURL* easy, const TransferSettings& settings, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get SIGALRM
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, settings.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
  // Redirects may only lead to http(s), never to file:// or other protocols.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, settings.failOnHttpError ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, settings.timeoutSeconds);
  if (settings.maxBytes > 0) {
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBytes));
  }
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  // As served: no Accept-Encoding sent and nothing decoded. Decode: every encoding curl knows is
  // offered and decoded; the size cap then counts decoded bytes.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING,
                   settings.decoding == ContentDecoding::Decode ? "" : nullptr);
  curl_easy_setopt(easy, CURLOPT_NOBODY, settings.headersOnly ? 1L : 0L);
  if (settings.receiveBufferBytes > 0) {
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, settings.receiveBufferBytes);
  }
}

}  // namespace tavio::net
