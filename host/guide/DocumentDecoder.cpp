/*
 * Sniffs the first two bytes of a download to choose between passing it straight to the XML reader
 * and inflating it as gzip, then streams every later chunk the same way. feed runs a small state
 * machine over mode_: Undecided gathers the two head bytes, decide picks Plain or Gzip, and Gzip
 * inflates into the reader's own buffer. After each member, BetweenMembers sniffs again for a
 * concatenated member or otherwise drops the rest as Trailing. The first failure sets failed_,
 * after which feed and finish answer false.
 */
#include "guide/DocumentDecoder.h"

#include <algorithm>

#include "guide/XmltvReader.h"

namespace tavio::guide {

namespace {

// Each inflate round asks the reader for this much room, and the size limit is checked after every
// round, so an oversized document is stopped at most 256 KiB past the limit.
constexpr std::size_t kInflateChunkBytes = std::size_t{256} << 10;

bool isGzipMagic(const std::string& head) { return head == "\x1F\x8B"; }

// Whole gibibytes or mebibytes print in that unit, e.g. 2<<30 gives "2 GiB" and 3<<20 gives "3
// MiB"; anything else, e.g. 1500, prints as "1500 bytes".
std::string describeSize(std::int64_t bytes) {
  if (bytes >= (std::int64_t{1} << 30) && bytes % (std::int64_t{1} << 30) == 0) {
    return std::to_string(bytes >> 30) + " GiB";
  }
  if (bytes >= (std::int64_t{1} << 20) && bytes % (std::int64_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

}  // namespace

DocumentDecoder::DocumentDecoder(XmltvReader& reader, std::int64_t maxDocumentBytes)
    : reader_(reader), maxDocumentBytes_(maxDocumentBytes) {}

DocumentDecoder::~DocumentDecoder() {
  if (streamReady_) inflateEnd(&stream_);
}

bool DocumentDecoder::fail(const std::string& reason) {
  failed_ = true;
  // An empty reason leaves error_ empty, so the reader's own error is the one reported.
  if (!reason.empty()) error_ = "gunzip: " + reason;
  return false;
}

bool DocumentDecoder::feed(const char* data, std::size_t size) {
  while (!failed_) {
    switch (mode_) {
      case Mode::Plain:
        if (!reader_.feed(data, size)) return fail({});
        return true;
      case Mode::Trailing:
        // Bytes after the last gzip member that do not start another one are ignored, as the
        // gzip tool does.
        return true;
      case Mode::Undecided:
      case Mode::BetweenMembers: {
        // Takes only what the two-byte head still lacks: with chunks of 1 and then 100 bytes, the
        // first waits in head_, and the second gives 1 byte to the head and leaves 99 for the next
        // loop round.
        const std::size_t taken = std::min(size, 2 - head_.size());
        head_.append(data, taken);
        data += taken;
        size -= taken;
        if (head_.size() < 2) return true;
        // decide also passes the two head bytes on, to inflate or to the reader, so sniffing loses
        // no input.
        if (!decide(head_.data(), head_.size())) return false;
        head_.clear();
        if (size == 0) return true;
        break;
      }
      case Mode::Gzip: {
        const char* const begin = data;
        if (!inflateBytes(data, size)) return false;
        // next_in has moved past every byte inflate consumed, so `used` is the part of this chunk
        // that belonged to the current member; the rest starts another member or trailing bytes.
        const auto used =
            static_cast<std::size_t>(reinterpret_cast<const char*>(stream_.next_in) - begin);
        data += used;
        size -= used;
        if (mode_ == Mode::Gzip || size == 0) return true;
        break;  // one member ended and more bytes follow
      }
    }
  }
  return false;
}

bool DocumentDecoder::decide(const char* head, std::size_t size) {
  if (isGzipMagic(head_)) {
    if (!streamReady_) {
      // 16 + window bits: gzip wrapper only; the magic bytes decided the format already.
      if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) return fail("cannot start inflating");
      streamReady_ = true;
    } else if (inflateReset(&stream_) != Z_OK) {
      return fail("cannot continue with the next member");
    }
    mode_ = Mode::Gzip;
    // The magic bytes are the member's own header, so they are inflated too.
    return inflateBytes(head, size);
  }
  // After a finished member, a head that is not gzip marks everything left as trailing data, which
  // never reaches the reader.
  if (mode_ == Mode::BetweenMembers) {
    mode_ = Mode::Trailing;
    return true;
  }
  mode_ = Mode::Plain;
  if (!reader_.feed(head, size)) return fail({});
  return true;
}

bool DocumentDecoder::inflateBytes(const char* data, std::size_t size) {
  // zlib's next_in is not const, but inflate only reads through it.
  stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_.avail_in = static_cast<uInt>(size);
  for (;;) {
    // Inflate straight into the reader's buffer: no copy between the two.
    char* target = reader_.buffer(kInflateChunkBytes);
    // A null buffer is the reader's refusal; its own error is the one reported.
    if (!target) return fail({});
    stream_.next_out = reinterpret_cast<Bytef*>(target);
    stream_.avail_out = static_cast<uInt>(kInflateChunkBytes);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR ||
        status == Z_STREAM_ERROR) {
      return fail(stream_.msg ? stream_.msg : zError(status));
    }
    const std::size_t produced = kInflateChunkBytes - stream_.avail_out;
    // Counts output across all members, so the limit bounds the whole document, not each member.
    documentBytes_ += static_cast<std::int64_t>(produced);
    if (documentBytes_ > maxDocumentBytes_) {
      return fail("decompressed document larger than " + describeSize(maxDocumentBytes_));
    }
    if (produced > 0 && !reader_.parseBuffered(produced)) return fail({});
    if (status == Z_STREAM_END) {
      mode_ = Mode::BetweenMembers;
      head_.clear();
      return true;
    }
    // Input used up with output room to spare means inflate needs the next chunk; a full output
    // buffer may hide more output, so the loop runs again.
    if (stream_.avail_in == 0 && stream_.avail_out != 0) return true;
  }
}

bool DocumentDecoder::finish() {
  if (failed_) return false;
  switch (mode_) {
    case Mode::Undecided:
      // Fewer than two bytes in all: plain text.
      if (!head_.empty() && !reader_.feed(head_.data(), head_.size())) return fail({});
      break;
    case Mode::Gzip:
      return fail("unexpected end of file (the compressed data is truncated)");
    // A document ending right after a member ends cleanly; a single byte already taken into the
    // next head is dropped.
    case Mode::BetweenMembers:
    case Mode::Plain:
    case Mode::Trailing:
      break;
  }
  if (!reader_.finish()) return fail({});
  return true;
}

}  // namespace tavio::guide
