/*
 * Finds an installer's size before the download with a headers-only request. readContentLength
 * parses each header line of the response chain, and the last value that parses wins. A failed
 * request only leaves the size at 0.
 */
#include "update/InstallerSizeProbe.h"

#include <limits>

#include "net/CurlTransfer.h"

namespace tavio::update {

namespace {

// Compared with the line's first characters after they are lower-cased, so the colon is part of
// the match; "Content-Length :" with a blank before the colon does not match.
constexpr std::string_view kHeaderName = "content-length:";

// A server that answers the headers slowly must not hold the update back for long: without a
// size the download still runs, its events only say total 0.
constexpr long kProbeTimeoutSeconds = 30;

bool isBlank(char character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n' ||
         character == '\v' || character == '\f';
}

char lowerAscii(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

}  // namespace

std::optional<std::int64_t> InstallerSizeProbe::readContentLength(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  // Too short to hold the header name, for example the blank line that ends a header block.
  if (line.size() < kHeaderName.size()) return std::nullopt;
  for (std::size_t index = 0; index < kHeaderName.size(); ++index) {
    if (lowerAscii(line[index]) != kHeaderName[index]) return std::nullopt;
  }
  std::string_view value = line.substr(kHeaderName.size());
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::int64_t number = 0;
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  for (char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    const int digitValue = digit - '0';
    // The guard keeps number * 10 + digit at or below the largest value. For
    // "9223372036854775808", number is 922337203685477580 before the last digit, and (max - 8) /
    // 10 is 922337203685477579, so the value is rejected. A final digit 7 passes and gives exactly
    // the maximum.
    if (number > (kLargest - digitValue) / 10) return std::nullopt;
    number = number * 10 + digitValue;
  }
  return number;
}

std::int64_t InstallerSizeProbe::totalBytes(const std::string& address) {
  net::TransferSettings settings;
  settings.headersOnly = true;
  settings.followRedirects = true;
  settings.failOnHttpError = false;
  settings.timeoutSeconds = kProbeTimeoutSeconds;
  settings.maxBytes = 0;
  std::int64_t total = 0;
  net::CurlTransfer probe(settings);
  // Each redirect hop sends its own headers, so a later Content-Length overwrites an earlier one.
  // A hop without one keeps the earlier value.
  probe.onHeader([&total](std::string_view line) {
    if (const auto length = readContentLength(line)) total = *length;
  });
  probe.run(address);  // the outcome does not matter: only the headers seen count
  return total;
}

}  // namespace tavio::update
