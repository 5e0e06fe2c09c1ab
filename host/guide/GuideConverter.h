#pragma once

#include <string>
#include <string_view>

#include "guide/GuideSettings.h"

namespace tavio::guide {

// Downloads or reads an XMLTV guide (plain or gzip) and answers the programmes overlapping a
// window as the guide map: {"<lower-case channel id>":[{"s":…,"e":…,"t":"…","d":"…"},…],…}.
class GuideConverter {
 public:
  // Blocking: call on a worker thread, never on the GUI thread. Calls may run in parallel; each
  // owns everything it uses. Answers "Invalid URL" for an address that is not http(s) after
  // trimming, "Fetch failed (curl exit <code>)" when the transfer fails (redirects followed,
  // HTTP errors fail, 60 s, 200 MiB), otherwise the conversion's result. Throws only on
  // exhausted memory or a similar fault of the process.
  static GuideResult convertUrl(std::string_view url, GuideWindow window,
                                const GuideLimits& limits = {});

  // The same for a file on disk (the command-line tool). A file that cannot be read answers
  // "cannot read <path>: <reason>".
  static GuideResult convertFile(const std::string& path, GuideWindow window,
                                 const GuideLimits& limits = {});
};

}  // namespace tavio::guide
