#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "testsupport/LocalHttpServer.h"

namespace tavio::guide::testing {

// 2024-01-01 10:00:00 and 11:00:00 UTC.
inline constexpr std::int64_t kTen = 1704103200;
inline constexpr std::int64_t kEleven = 1704106800;

// Compresses with the gzip wrapper. `flush` Z_FULL_FLUSH makes independent blocks.
inline std::string gzip(const std::string& plain, int level = Z_DEFAULT_COMPRESSION) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, plain.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A guide document around the given programmes.
inline std::string guide(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
         "<tv><channel id=\"a\"><display-name>A</display-name></channel>\n" +
         body + "</tv>\n";
}

// The peak resident memory of this test process (each test runs in its own process).
inline std::int64_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

// Serves `body` once per request at `path`, optionally in chunks of `chunkBytes` and with
// extra headers.
inline void serve(testsupport::LocalHttpServer& server, const std::string& path, std::string body,
                  std::size_t chunkBytes = 0,
                  std::vector<std::pair<std::string, std::string>> headers = {}) {
  server.route(path, [body = std::move(body), chunkBytes,
                      headers = std::move(headers)](const testsupport::HttpRequest&) {
    testsupport::HttpResponse response;
    response.headers = headers;
    if (chunkBytes == 0) {
      response.body = body;
      return response;
    }
    auto offset = std::make_shared<std::size_t>(0);
    response.sendContentLength = false;
    response.stream = [body, chunkBytes, offset](std::string& chunk) {
      if (*offset >= body.size()) return false;
      chunk = body.substr(*offset, chunkBytes);
      *offset += chunk.size();
      return true;
    };
    return response;
  });
}

}  // namespace tavio::guide::testing
