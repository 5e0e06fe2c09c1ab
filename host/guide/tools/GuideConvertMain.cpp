// guide-convert FILE|URL FROM TO: the host's guide conversion from the command line, for
// benchmarks and for checking real guides by hand. Writes the guide map to standard output.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "guide/GuideConverter.h"
#include "net/WebAddress.h"

namespace {

// Accepts only a whole decimal integer: from_chars must succeed and consume every byte, so "12x",
// an empty text or a value outside int64 is refused.
bool readSeconds(std::string_view text, std::int64_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  using tavio::guide::GuideConverter;
  using tavio::guide::GuideResult;
  using tavio::guide::GuideWindow;
  GuideWindow window;
  // A wrong argument count or an unreadable bound prints the usage and exits with 2, apart from
  // the 1 used for conversion failures.
  if (argc != 4 || !readSeconds(argv[2], window.fromTs) || !readSeconds(argv[3], window.toTs)) {
    std::fprintf(stderr, "usage: guide-convert FILE|URL FROM TO  (FROM, TO: Unix seconds)\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string_view trimmed = tavio::net::WebAddress::trim(source);
  // The source is treated as an address when its trimmed text contains "://"; anything else is
  // read as a local file.
  const bool isAddress = trimmed.find("://") != std::string_view::npos;
  try {
    const GuideResult result = isAddress ? GuideConverter::convertUrl(source, window)
                                         : GuideConverter::convertFile(source, window);
    if (!result.ok) {
      std::fprintf(stderr, "%s\n", result.error.c_str());
      return 1;
    }
    std::fwrite(result.json.data(), 1, result.json.size(), stdout);
    // An output error that shows at flush turns a converted guide into exit 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& fault) {
    // An exception from either conversion is reported on stderr with exit 1 instead of ending the
    // process uncaught.
    std::fprintf(stderr, "epg task: %s\n", fault.what());
    return 1;
  }
}
