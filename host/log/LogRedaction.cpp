#include "log/LogRedaction.h"

#include <regex>

namespace tavio::log {

namespace {

bool mayHoldCredentials(std::string_view text) {
  for (std::string_view marker : {"username=", "password=", "/live/", "/movie/", "/series/",
                                  "/timeshift/", "@", "USERNAME=", "PASSWORD="}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string LogRedaction::redact(std::string_view text) {
  std::string result(text);
  // Most lines carry no address at all; skip the regular expressions for them.
  if (!mayHoldCredentials(text)) return result;

  static const std::regex pathForm(R"((/(?:live|movie|series|timeshift)/)[^/\s?#]+/[^/\s?#]+/)",
                                   std::regex::icase);
  static const std::regex queryForm(R"(([?&](?:username|password)=)[^&#\s"']*)", std::regex::icase);
  static const std::regex userInfo(R"((://)[^/\s@"']+@)");
  result = std::regex_replace(result, pathForm, "$1***/***/");
  result = std::regex_replace(result, queryForm, "$1***");
  result = std::regex_replace(result, userInfo, "$1***@");
  return result;
}

}  // namespace tavio::log
