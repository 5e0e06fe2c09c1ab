#include "log/LogRedaction.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tavio::log {
namespace {

constexpr std::string_view kMask = "***";

// How deep an address may be percent-encoded inside another one and still be found: 0 is a plain
// address, 1 one encoded as a query value ("%2F"), 2 one encoded twice ("%252F").
constexpr int kDeepestEncoding = 2;

char lowerAscii(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

bool isSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
         character == '\f' || character == '\v';
}

bool isWordCharacter(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
         (character >= 'A' && character <= 'Z') || character == '.' || character == '_' ||
         character == '-';
}

bool isDigit(char character) { return character >= '0' && character <= '9'; }

bool isAlphanumeric(char character) {
  return isDigit(character) || (character >= 'a' && character <= 'z') ||
         (character >= 'A' && character <= 'Z');
}

int hexValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  character = lowerAscii(character);
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

// One left-to-right pass over the text that finds credentials of addresses encoded `depth`
// times. Every rule moves forward only and every character is looked at a bounded number of
// times, so the work grows linearly with the text and needs no stack beyond this frame.
class CredentialScanner {
 public:
  CredentialScanner(std::string_view text, int depth) : text_(text), depth_(depth) {}

  // Half-open ranges of the text to replace with the mask, in order and without overlaps.
  std::vector<std::pair<std::size_t, std::size_t>> findCredentials() {
    std::size_t position = 0;
    while (position < text_.size()) {
      const std::optional<std::size_t> next = matchAt(position);
      position = next ? *next : position + 1;
    }
    return std::move(ranges_);
  }

 private:
  std::string_view text_;
  int depth_;
  std::vector<std::pair<std::size_t, std::size_t>> ranges_;

  // Length of `character` written at `position`, as itself or encoded `depth_` times; 0 when
  // it is not there.
  std::size_t delimiter(std::size_t position, char character) const {
    if (position >= text_.size()) return 0;
    if (text_[position] == character) return 1;
    if (depth_ == 0 || text_[position] != '%') return 0;
    std::size_t cursor = position + 1;
    for (int level = 1; level < depth_; ++level, cursor += 2) {
      if (text_.substr(cursor, 2) != "25") return 0;
    }
    if (cursor + 2 > text_.size()) return 0;
    const int high = hexValue(text_[cursor]);
    const int low = hexValue(text_[cursor + 1]);
    if (high < 0 || low < 0 || high * 16 + low != static_cast<unsigned char>(character)) return 0;
    return cursor + 2 - position;
  }

  std::size_t anyDelimiter(std::size_t position, std::string_view characters) const {
    for (char character : characters) {
      if (const std::size_t length = delimiter(position, character)) return length;
    }
    return 0;
  }

  // Case-insensitive ASCII word at `position`; its length, or 0.
  std::size_t word(std::size_t position, std::string_view lowerCaseWord) const {
    if (text_.size() - position < lowerCaseWord.size()) return 0;
    for (std::size_t index = 0; index < lowerCaseWord.size(); ++index) {
      if (lowerAscii(text_[position + index]) != lowerCaseWord[index]) return 0;
    }
    return lowerCaseWord.size();
  }

  // End of the run of characters from `position` that stops at a blank or at one of
  // `stopDelimiters` (also in their encoded form).
  std::size_t runEnd(std::size_t position, std::string_view stopDelimiters,
                     std::string_view stopCharacters = {}) const {
    while (position < text_.size() && !isSpace(text_[position]) &&
           stopCharacters.find(text_[position]) == std::string_view::npos &&
           anyDelimiter(position, stopDelimiters) == 0) {
      ++position;
    }
    return position;
  }

  // A path segment followed by "/": the segment's end, or nothing.
  std::optional<std::size_t> segmentThenSlash(std::size_t position) const {
    const std::size_t end = runEnd(position, "/?#");
    if (end == position || delimiter(end, '/') == 0) return std::nullopt;
    return end;
  }

  std::optional<std::size_t> matchAt(std::size_t position) {
    if (const std::size_t slash = delimiter(position, '/')) {
      if (auto end = streamPath(position + slash)) return end;
    }
    if (const std::size_t colon = delimiter(position, ':')) {
      std::size_t cursor = position + colon;
      for (int slashes = 0; slashes < 2; ++slashes) {
        const std::size_t slash = delimiter(cursor, '/');
        if (slash == 0) return std::nullopt;
        cursor += slash;
      }
      return addressStart(cursor);
    }
    const std::size_t separator = anyDelimiter(position, "?&");
    if (separator) return queryCredential(position + separator);
    return std::nullopt;
  }

  // After "/": live|movie|series|timeshift "/" <user> "/" <password> "/".
  std::optional<std::size_t> streamPath(std::size_t position) {
    std::size_t kind = 0;
    for (std::string_view name : {"live", "movie", "series", "timeshift"}) {
      if ((kind = word(position, name)) != 0) break;
    }
    if (kind == 0) return std::nullopt;
    const std::size_t slash = delimiter(position + kind, '/');
    if (slash == 0) return std::nullopt;
    return userAndPassword(position + kind + slash);
  }

  // <user> "/" <password> "/": masks both; the position of the last "/".
  std::optional<std::size_t> userAndPassword(std::size_t position) {
    const std::optional<std::size_t> userEnd = segmentThenSlash(position);
    if (!userEnd) return std::nullopt;
    const std::size_t passwordStart = *userEnd + delimiter(*userEnd, '/');
    const std::optional<std::size_t> passwordEnd = segmentThenSlash(passwordStart);
    if (!passwordEnd) return std::nullopt;
    ranges_.emplace_back(position, *userEnd);
    ranges_.emplace_back(passwordStart, *passwordEnd);
    return *passwordEnd;
  }

  // After "://": a user:password@ part, then the short stream form
  // host[:port]/<user>/<password>/<number>[.<extension>] that playlist exports use.
  std::optional<std::size_t> addressStart(std::size_t position) {
    std::optional<std::size_t> matched;
    const std::size_t userInfoEnd = runEnd(position, "/@", "\"'");
    if (userInfoEnd > position && delimiter(userInfoEnd, '@') != 0) {
      ranges_.emplace_back(position, userInfoEnd);
      position = userInfoEnd + delimiter(userInfoEnd, '@');
      matched = position;
    }
    const std::size_t hostEnd = runEnd(position, "/?#@", "\"'");
    const std::size_t slash = delimiter(hostEnd, '/');
    if (hostEnd == position || slash == 0) return matched;
    const std::size_t userStart = hostEnd + slash;
    const std::optional<std::size_t> userEnd = segmentThenSlash(userStart);
    if (!userEnd) return matched;
    const std::size_t passwordStart = *userEnd + delimiter(*userEnd, '/');
    const std::optional<std::size_t> passwordEnd = segmentThenSlash(passwordStart);
    if (!passwordEnd) return matched;
    std::size_t cursor = *passwordEnd + delimiter(*passwordEnd, '/');
    const std::size_t digitsStart = cursor;
    while (cursor < text_.size() && isDigit(text_[cursor])) ++cursor;
    if (cursor == digitsStart) return matched;
    if (cursor < text_.size() && text_[cursor] == '.') {
      const std::size_t extensionStart = ++cursor;
      while (cursor < text_.size() && isAlphanumeric(text_[cursor])) ++cursor;
      if (cursor == extensionStart) return matched;
    }
    // The number must end the path: "/u/p/12/x" or "/u/p/12abc" are other addresses.
    if (cursor < text_.size() && (isWordCharacter(text_[cursor]) || delimiter(cursor, '/') != 0)) {
      return matched;
    }
    ranges_.emplace_back(userStart, *userEnd);
    ranges_.emplace_back(passwordStart, *passwordEnd);
    return cursor;
  }

  // After "?" or "&": username= or password= and the value up to the next parameter.
  std::optional<std::size_t> queryCredential(std::size_t position) {
    std::size_t name = word(position, "username");
    if (name == 0) name = word(position, "password");
    if (name == 0) return std::nullopt;
    const std::size_t equals = delimiter(position + name, '=');
    if (equals == 0) return std::nullopt;
    const std::size_t valueStart = position + name + equals;
    const std::size_t valueEnd = runEnd(valueStart, "&#", "\"'");
    ranges_.emplace_back(valueStart, valueEnd);
    return valueEnd;
  }
};

std::string replaceRanges(std::string_view text,
                          const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& [start, end] : ranges) {
    result.append(text.substr(copied, start - copied));
    result.append(kMask);
    copied = end;
  }
  result.append(text.substr(copied));
  return result;
}

}  // namespace

std::string LogRedaction::redact(std::string_view text) {
  std::string result(text);
  // Plain addresses first: a password that holds an encoded "/" is one segment there, and is
  // masked whole before the deeper passes read "%2F" as a separator.
  for (int depth = 0; depth <= kDeepestEncoding; ++depth) {
    if (depth > 0 && result.find('%') == std::string::npos) break;
    auto ranges = CredentialScanner(result, depth).findCredentials();
    if (!ranges.empty()) result = replaceRanges(result, ranges);
  }
  return result;
}

}  // namespace tavio::log
