/*
 * Lower-cases UTF-8 text. Pure ASCII is mapped byte by byte. Anything else is decoded to UTF-16
 * with U+FFFD for bad bytes, lower-cased by ICU, and encoded back to UTF-8. Each ICU failure
 * becomes a runtime_error that names the failing step.
 */
#include "guide/UnicodeLowerCase.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <stdexcept>
#include <vector>

namespace tavio::guide {

namespace {

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void throwOnFailure(UErrorCode status, const char* step) {
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string("lower-casing: ") + step + ": " + u_errorName(status));
  }
}

}  // namespace

std::string UnicodeLowerCase::apply(std::string_view text) {
  // Copied up front so the ASCII path can edit in place; the other path overwrites it at the end.
  std::string lowered(text);
  // Empty text counts as ASCII and comes back empty.
  if (isAscii(text)) {
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  // UTF-8 -> UTF-16 (invalid bytes become U+FFFD), lower-case, and back.
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<int32_t>(text.size());
  // UTF-16 never needs more units than the UTF-8 has bytes (a four-byte sequence gives two units,
  // each bad byte one), and the extra slot leaves room for a terminator.
  std::vector<UChar> wide(text.size() + 1);
  int32_t wideLength = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text.data(),
                       length, 0xFFFD, nullptr, &status);
  throwOnFailure(status, "decode");

  // Lower-casing can lengthen the text (one capital becomes two characters); ask for the
  // size first when the first guess is short.
  std::vector<UChar> lower(static_cast<std::size_t>(wideLength) * 2 + 4);
  status = U_ZERO_ERROR;
  int32_t lowerLength = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                     wideLength, "", &status);
  // On overflow ICU still reports the full needed length, so the retry buffer is exactly that plus
  // one.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.resize(static_cast<std::size_t>(lowerLength) + 1);
    status = U_ZERO_ERROR;
    lowerLength = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                               wideLength, "", &status);
  }
  throwOnFailure(status, "map");

  status = U_ZERO_ERROR;
  int32_t utf8Length = 0;
  // Measures first with a null buffer. ICU then reports U_BUFFER_OVERFLOW_ERROR along with the
  // byte count, which is expected here and not a failure.
  u_strToUTF8(nullptr, 0, &utf8Length, lower.data(), lowerLength, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) throwOnFailure(status, "measure");
  lowered.assign(static_cast<std::size_t>(utf8Length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(lowered.data(), utf8Length, nullptr, lower.data(), lowerLength, &status);
  // The buffer given is exactly utf8Length bytes, so ICU warns that it wrote no terminator;
  // std::string keeps its own.
  if (status != U_STRING_NOT_TERMINATED_WARNING) throwOnFailure(status, "encode");
  return lowered;
}

}  // namespace tavio::guide
