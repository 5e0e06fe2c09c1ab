#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "captions/SidecarReader.h"

namespace tavio::captions {

class SidecarProcess;

// What the viewer chose for a captions run.
struct CaptionRequest {
  QString target;   // language to translate into; empty for transcription only
  QString model;    // recogniser size; empty or blank means "small"
  QString context;  // a few words about the programme
};

// The host's one captions sidecar slot: a lock around the optional sidecar record (process and
// input). Shared by the captions commands and the exit handler. Every public function takes the
// lock for its whole run and may be called from any thread (the commands call them on the GUI
// thread).
class CaptionState {
 public:
  // executableFolder is where the search for the developer's source tree starts.
  explicit CaptionState(std::filesystem::path executableFolder = runningExecutableFolder());
  // Stops the sidecar and every reader.
  ~CaptionState();
  CaptionState(const CaptionState&) = delete;
  CaptionState& operator=(const CaptionState&) = delete;

  // The running executable's folder (empty without the Qt application object).
  static std::filesystem::path runningExecutableFolder();

  // True when the sidecar script and its interpreter exist.
  bool available();

  // Stops any sidecar, then starts a new one whose output reaches sink (on its reader thread,
  // until the sidecar's output ends or it is stopped). Answers the error text, or nothing once
  // the sidecar runs.
  std::optional<QString> start(const CaptionRequest& request, CaptionSink sink);

  // Sends new context as one JSON line; nothing happens without a sidecar, write failures are
  // dropped.
  void sendContext(const QString& context);

  // True while the sidecar runs; an ended sidecar's record is dropped here.
  bool running();

  // Ends the sidecar by force and waits for it; every reader has sent "ended" and finished when
  // this returns. Nothing happens when there is none.
  void stopSidecar();

 private:
  void stopLocked();

  std::filesystem::path executableFolder_;
  std::mutex mutex_;
  std::shared_ptr<SidecarProcess> sidecar_;
  std::vector<std::unique_ptr<SidecarReader>> readers_;
};

}  // namespace tavio::captions
