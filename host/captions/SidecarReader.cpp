/*
 * Runs on the reader's own thread. It reads the sidecar's output into a stack buffer and feeds it
 * to a decoder that calls the sink. On end, error, interruption or a decoder stop it closes the
 * output and sends "ended".
 */
#include "captions/SidecarReader.h"

#include <QJsonObject>

#include "captions/CaptionOutputDecoder.h"
#include "captions/SidecarProcess.h"

namespace tavio::captions {

SidecarReader::SidecarReader(std::shared_ptr<SidecarProcess> process, CaptionSink sink)
    : process_(std::move(process)), sink_(std::move(sink)), thread_([this] { run(); }) {}

SidecarReader::~SidecarReader() {
  process_->interruptOutput();
  if (thread_.joinable()) thread_.join();
}

void SidecarReader::run() {
  CaptionOutputDecoder decoder(sink_);
  char buffer[kBufferBytes];
  while (true) {
    const std::ptrdiff_t got = process_->readOutput(buffer, sizeof buffer);
    if (got < 0) break;
    if (got == 0) {
      // Only a clean end flushes the decoder's last unterminated line; errors drop it.
      decoder.finish();
      break;
    }
    if (decoder.feed(std::string_view(buffer, static_cast<std::size_t>(got))) ==
        CaptionOutputDecoder::Progress::Stop) {
      break;
    }
  }
  process_->closeOutput();
  sink_(QJsonObject{{"type", "ended"}});
  finished_ = true;
}

}  // namespace tavio::captions
