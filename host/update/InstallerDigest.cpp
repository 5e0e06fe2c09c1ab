/*
 * Turns a digest text into a canonical form. Surrounding blanks are dropped, exactly 64 characters
 * must remain, and capitals become lower case; any other character rejects the whole text.
 */
#include "update/InstallerDigest.h"

namespace tavio::update {

namespace {

constexpr std::size_t kHexLength = 64;

bool isBlank(char character) {
  return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

}  // namespace

std::optional<std::string> InstallerDigest::normalise(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // The length is checked after trimming, so 64 hex characters padded with spaces or a line ending
  // pass, while 63 or 65 fail.
  if (text.size() != kHexLength) return std::nullopt;
  std::string digest;
  digest.reserve(kHexLength);
  for (char character : text) {
    if (character >= 'A' && character <= 'F') character = static_cast<char>(character - 'A' + 'a');
    const bool hex =
        (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f');
    if (!hex) return std::nullopt;
    digest += character;
  }
  return digest;
}

}  // namespace tavio::update
