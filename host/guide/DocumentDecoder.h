#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace tavio::guide {

class XmltvReader;

// Passes the downloaded bytes to the reader, inflating them on the way when they start with the
// gzip magic bytes (1F 8B), whatever the server said the content type was.
class DocumentDecoder {
 public:
  // `reader` must outlive the decoder. All calls on one thread.
  DocumentDecoder(XmltvReader& reader, std::int64_t maxDocumentBytes);
  ~DocumentDecoder();
  DocumentDecoder(const DocumentDecoder&) = delete;
  DocumentDecoder& operator=(const DocumentDecoder&) = delete;

  // The next downloaded bytes. Answers false once decompression or reading has failed.
  bool feed(const char* data, std::size_t size);

  // The end of the download. Answers false when the compressed data stops early or the
  // document is incomplete.
  bool finish();

  // "gunzip: <reason>", or empty when the failure was the reader's (see XmltvReader::error).
  const std::string& error() const { return error_; }

 private:
  enum class Mode { Undecided, Plain, Gzip, BetweenMembers, Trailing };

  bool decide(const char* data, std::size_t size);
  bool inflateBytes(const char* data, std::size_t size);
  bool fail(const std::string& reason);

  XmltvReader& reader_;
  std::int64_t maxDocumentBytes_;
  Mode mode_ = Mode::Undecided;
  std::string head_;  // up to two bytes, kept until the format is known
  z_stream stream_{};
  bool streamReady_ = false;
  std::int64_t documentBytes_ = 0;
  std::string error_;
  bool failed_ = false;
};

}  // namespace tavio::guide
