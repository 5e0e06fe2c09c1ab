/*
 * Splits the sidecar's output into lines, checks each for strict UTF-8, and hands each line
 * holding exactly one JSON value to the sink. feed keeps a partial line in pending_ between calls.
 * When a line would pass kLongestLineBytes, it sets skippingLongLine_ and drops the rest of that
 * line up to its line feed. finish flushes a last line that has no line feed. decodeLine strips
 * one trailing carriage return, stops on invalid UTF-8, drops blank and non-JSON lines, and wraps
 * the text in brackets so scalars parse too.
 */
#include "captions/CaptionOutputDecoder.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cstdint>

namespace tavio::captions {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
      ++index;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    // Lead bytes 110xxxxx start 2-byte sequences, 1110xxxx 3-byte ones and 11110xxx 4-byte ones. A
    // stray continuation byte (10xxxxxx) or any byte from 0xF8 up fails in the else branch.
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails. decodeLine only sees whole lines, so a
    // character split across feed calls has already been rejoined in pending_.
    if (index + length > text.size()) return false;
    for (std::size_t offset = 1; offset < length; ++offset) {
      const auto next = static_cast<unsigned char>(text[index + offset]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Indexed by length, so entries 0 and 1 are unused. Example: C0 80 decodes to 0, below 0x80
    // for length 2, and is refused as overlong.
    constexpr std::uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallestOfLength[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    index += length;
  }
  return true;
}

}  // namespace

CaptionOutputDecoder::CaptionOutputDecoder(PayloadSink sink) : sink_(std::move(sink)) {}

CaptionOutputDecoder::Progress CaptionOutputDecoder::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without a line feed find gives npos, and substr then takes all the remaining bytes.
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!skippingLongLine_) {
      // Example: with 1,048,570 bytes pending and a 10-byte piece, 1,048,580 exceeds 1,048,576, so
      // the partial line is discarded and the rest up to the next line feed is ignored.
      if (pending_.size() + piece.size() > kLongestLineBytes) {
        pending_.clear();
        skippingLongLine_ = true;
      } else {
        pending_.append(piece);
      }
    }
    // All bytes are consumed; the line continues in the next feed.
    if (end == std::string_view::npos) return Progress::Continue;
    bytes.remove_prefix(end + 1);
    // The line feed ends the skipped line, so the next line starts clean.
    if (skippingLongLine_) {
      skippingLongLine_ = false;
      continue;
    }
    std::string line;
    // The swap leaves pending_ empty for the next line without copying.
    line.swap(pending_);
    // On Stop, the bytes after this line are left unread.
    if (decodeLine(line) == Progress::Stop) return Progress::Stop;
  }
  return Progress::Continue;
}

CaptionOutputDecoder::Progress CaptionOutputDecoder::finish() {
  std::string line;
  line.swap(pending_);
  const bool skipped = skippingLongLine_;
  skippingLongLine_ = false;
  // A last line that was too long, or no text at all, produces no payload.
  if (skipped || line.empty()) return Progress::Continue;
  return decodeLine(line);
}

CaptionOutputDecoder::Progress CaptionOutputDecoder::decodeLine(std::string_view line) {
  // Only one carriage return is removed, so CRLF line endings decode the same as LF.
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!isUtf8(line)) return Progress::Stop;
  const QString trimmed =
      QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).trimmed();
  if (trimmed.isEmpty()) return Progress::Continue;
  // The document reader takes only arrays and objects at the top; wrapping the line in an array
  // of exactly one element accepts any single JSON value and nothing else.
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson('[' + trimmed.toUtf8() + ']', &error);
  // A parse error drops this line but keeps reading the output.
  if (error.error != QJsonParseError::NoError || !document.isArray()) return Progress::Continue;
  const QJsonArray values = document.array();
  // Example: "1,2" parses as [1,2], two values, and is dropped; "1" gives exactly one value.
  if (values.size() != 1) return Progress::Continue;
  sink_(values.first());
  return Progress::Continue;
}

}  // namespace tavio::captions
