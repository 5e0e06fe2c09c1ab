/*
 * Runs one conversion from either source. convertUrl checks the address, streams the libcurl body
 * through a GuideConversion and then checks the transfer's code; convertFile reads the file in 1
 * MiB chunks into the same kind of conversion. In both, the conversion's finish gives the result
 * unless the source itself failed.
 */
#include "guide/GuideConverter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "guide/GuideConversion.h"
#include "net/CurlTransfer.h"
#include "net/WebAddress.h"

namespace tavio::guide {

namespace {

constexpr std::size_t kFileChunkBytes = std::size_t{1} << 20;

// Lets unique_ptr close the file on every return path.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

GuideResult GuideConverter::convertUrl(std::string_view url, GuideWindow window,
                                       const GuideLimits& limits) {
  const std::optional<std::string> address = net::WebAddress::check(url);
  if (!address) return GuideResult::failure("Invalid URL");

  net::TransferSettings settings;
  settings.timeoutSeconds = limits.timeoutSeconds;
  settings.maxBytes = limits.maxDownloadBytes;
  settings.failOnHttpError = true;
  settings.followRedirects = true;
  net::CurlTransfer transfer(settings);

  GuideConversion conversion(window, limits);
  std::exception_ptr fault;
  transfer.onBody([&](const char* data, std::size_t size) {
    // After a decoding failure the rest of the download is still received and dropped: a
    // transfer that fails later must answer its fetch failure, as if the whole document had
    // been downloaded before reading it.
    if (conversion.failed()) return true;
    try {
      conversion.feed(data, size);
      return true;
    } catch (...) {
      fault = std::current_exception();  // never let it cross libcurl
      return false;
    }
  });
  const int code = transfer.run(*address);
  // A fault caught in the body callback is rethrown only after run has returned, so the caller
  // gets the original exception instead of a curl code.
  if (fault) std::rethrow_exception(fault);
  // The transfer's code is checked before finish, so a failed download answers its fetch failure
  // even when the received part decoded.
  if (code != net::kCurlOk) {
    return GuideResult::failure("Fetch failed (curl exit " + std::to_string(code) + ")");
  }
  return conversion.finish();
}

GuideResult GuideConverter::convertFile(const std::string& path, GuideWindow window,
                                        const GuideLimits& limits) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return GuideResult::failure("cannot read " + path + ": " + std::strerror(errno));
  GuideConversion conversion(window, limits);
  std::vector<char> chunk(kFileChunkBytes);
  for (;;) {
    const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    // A failed feed ends reading early; finish then answers the conversion's error.
    if (read > 0 && !conversion.feed(chunk.data(), read)) break;
    // A short read means either end of file or an error, and ferror tells which; a file whose size
    // is a multiple of 1 MiB ends with one more read that returns 0.
    if (read < chunk.size()) {
      if (std::ferror(file.get())) {
        return GuideResult::failure("cannot read " + path + ": " + std::strerror(errno));
      }
      break;
    }
  }
  return conversion.finish();
}

}  // namespace tavio::guide
