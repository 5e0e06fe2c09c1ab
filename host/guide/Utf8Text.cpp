/*
 * UTF-8 helpers that decode with full validity checks. Trimming steps over Unicode white space at
 * either end, prefix cuts after a count of scalar values, and appendJsonString writes a quoted
 * JSON literal. All of them use decodeAt, which answers 0 for any malformed sequence. Trimming
 * stops at such a sequence, while the JSON writer puts U+FFFD in place of one byte and resumes at
 * the next.
 */
#include "guide/Utf8Text.h"

#include <cstdint>

namespace tavio::guide {

namespace {

// Tab through carriage return, space, next line, no-break space, the Unicode space separators, and
// the line and paragraph separators.
bool isWhiteSpace(std::uint32_t codePoint) {
  return (codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x20 || codePoint == 0x85 ||
         codePoint == 0xA0 || codePoint == 0x1680 || (codePoint >= 0x2000 && codePoint <= 0x200A) ||
         codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202F || codePoint == 0x205F ||
         codePoint == 0x3000;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one well-formed sequence at `index`; answers its length, or 0 when the bytes there
// are not a valid UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF included).
std::size_t decodeAt(std::string_view text, std::size_t index, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, so no byte past the end is ever read.
  if (index + length > text.size()) return 0;
  for (std::size_t offset = 1; offset < length; ++offset) {
    const auto byte = static_cast<unsigned char>(text[index + offset]);
    if (!isContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  // C0 80 is already refused by the lead-byte ranges. E0 80 80 decodes to 0, below the 0x800
  // minimum; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000. All of these answer
  // 0.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

std::string_view Utf8Text::trimStart(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    std::uint32_t codePoint = 0;
    const std::size_t length = decodeAt(text, index, codePoint);
    if (length == 0 || !isWhiteSpace(codePoint)) break;
    index += length;
  }
  return text.substr(index);
}

std::string_view Utf8Text::trim(std::string_view text) {
  text = trimStart(text);
  while (!text.empty()) {
    // Steps back over at most three continuation bytes to find where the last character begins.
    // Trimming stops unless that start decodes to a sequence ending exactly at the end of the
    // text.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           isContinuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    std::uint32_t codePoint = 0;
    const std::size_t length = decodeAt(text, start, codePoint);
    if (length == 0 || start + length != text.size() || !isWhiteSpace(codePoint)) break;
    text.remove_suffix(length);
  }
  return text;
}

std::string_view Utf8Text::prefix(std::string_view text, std::size_t count) {
  // Every byte that is not a continuation byte starts a new scalar value.
  std::size_t seen = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (isContinuation(static_cast<unsigned char>(text[index]))) continue;
    // Returns at the lead byte of value count+1, so count 0 gives an empty view. For example,
    // "héllo" with count 2 returns at the 'l' at byte 3, giving "hé". Stray continuation bytes
    // stay with the value before them.
    if (seen == count) return text.substr(0, index);
    ++seen;
  }
  return text;
}

bool Utf8Text::hasNonWhiteSpace(std::string_view text) { return !trimStart(text).empty(); }

void Utf8Text::appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t runStart = 0;
  std::size_t index = 0;
  // Copies the bytes since runStart unchanged, so plain ASCII and valid multibyte text are
  // appended in whole runs, not byte by byte.
  const auto flushRun = [&] { out.append(text.data() + runStart, index - runStart); };
  while (index < text.size()) {
    const auto byte = static_cast<unsigned char>(text[index]);
    // Printable ASCII other than quote and backslash stays in the current run.
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      ++index;
      continue;
    }
    if (byte >= 0x80) {
      std::uint32_t codePoint = 0;
      const std::size_t length = decodeAt(text, index, codePoint);
      if (length != 0) {
        index += length;
        continue;
      }
      flushRun();
      // Only one byte is replaced before the scan resumes. A three-byte sequence cut to E2 82 at
      // the end of the text therefore yields two replacement characters.
      out.append("\xEF\xBF\xBD");
      runStart = ++index;
      continue;
    }
    flushRun();
    switch (byte) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        out.append("\\u00");
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    runStart = ++index;
  }
  // Appends the run left open when the loop ends, then the closing quote.
  flushRun();
  out.push_back('"');
}

}  // namespace tavio::guide
