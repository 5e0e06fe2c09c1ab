#pragma once

#include <curl/curl.h>

#include "net/CurlTransfer.h"

namespace tavio::net {

// The libcurl options every host transfer uses, in one place so that blocking and concurrent
// transfers behave alike.
class CurlOptions {
 public:
  // Any thread; safe to call repeatedly. libcurl's global set-up, done once per process.
  static void initialiseLibrary();

  // Any thread that owns `easy`. Applies the settings: time limit, size cap, redirects limited to
  // http(s), fail on HTTP error status, the host User-Agent, the body exactly as served.
  // `errorBuffer` (CURL_ERROR_SIZE bytes) must live as long as the handle.
  static void apply(CURL* easy, const TransferSettings& settings, char* errorBuffer);
};

}  // namespace tavio::net
