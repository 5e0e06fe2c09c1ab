/*
 * Owns the single captions sidecar. It finds the interpreter and script through CaptionsDevTree,
 * spawns the process with SidecarProcess, and gives a SidecarReader the process and the caller's
 * sink. Every public method holds mutex_ for its whole run, so start, sendContext, running and
 * stopSidecar never interleave. start stops the previous sidecar and clears old readers before it
 * searches or spawns, and the destructor runs the same stop.
 */
#include "captions/CaptionState.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "captions/CaptionsDevTree.h"
#include "captions/SidecarProcess.h"

namespace tavio::captions {

CaptionState::CaptionState(std::filesystem::path executableFolder)
    : executableFolder_(std::move(executableFolder)) {}

CaptionState::~CaptionState() { stopSidecar(); }

std::filesystem::path CaptionState::runningExecutableFolder() {
  // Without an application object the folder cannot be asked for, so the answer is an empty path.
  if (!QCoreApplication::instance()) return {};
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
}

bool CaptionState::available() {
  std::lock_guard lock(mutex_);
  const auto root = CaptionsDevTree::findRoot(executableFolder_);
  // The error_code overload of exists does not throw; a failure to check reads as missing.
  std::error_code error;
  return root && std::filesystem::exists(CaptionsDevTree::interpreterPath(*root), error);
}

std::optional<QString> CaptionState::start(const CaptionRequest& request, CaptionSink sink) {
  std::lock_guard lock(mutex_);
  // The old sidecar is stopped even when this start then fails, so a failed start leaves none
  // running.
  stopLocked();
  const auto root = CaptionsDevTree::findRoot(executableFolder_);
  if (!root) return QStringLiteral("captions sidecar not found in the dev tree");
  const std::filesystem::path interpreter = CaptionsDevTree::interpreterPath(*root);
  std::error_code error;
  if (!std::filesystem::exists(interpreter, error)) {
    return QStringLiteral("captions venv missing: %1")
        .arg(QString::fromStdU16String(interpreter.u16string()));
  }
  // A blank model becomes "small"; any other model is passed exactly as given, untrimmed.
  const QString model = request.model.trimmed().isEmpty() ? QStringLiteral("small") : request.model;
  // Values are joined to their option names, so a value beginning with "-" (a programme
  // description can) is never read as an option.
  SidecarProcess::Launch launch;
  launch.program = interpreter;
  launch.arguments = {CaptionsDevTree::scriptPath(*root).string(),
                      "--model=" + model.toStdString(),
                      "--to=" + request.target.toStdString(),
                      "--context=" + request.context.toStdString(),
                      "--device",
                      "auto"};
  launch.workingFolder = CaptionsDevTree::workingFolder(*root);
  std::string reason;
  auto process = SidecarProcess::spawn(launch, &reason);
  if (!process) {
    return QStringLiteral("spawn captions sidecar: %1").arg(QString::fromLocal8Bit(reason));
  }
  // sidecar_ keeps a shared reference for sendContext and running, while the reader holds its own.
  sidecar_ = process;
  readers_.push_back(std::make_unique<SidecarReader>(std::move(process), std::move(sink)));
  return std::nullopt;
}

void CaptionState::sendContext(const QString& context) {
  std::lock_guard lock(mutex_);
  if (!sidecar_) return;
  // JSON escaping turns line feeds inside the context into \n, so the message stays one line.
  QByteArray line = QJsonDocument(QJsonObject{{"context", context}}).toJson(QJsonDocument::Compact);
  line += '\n';
  sidecar_->writeInput(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

bool CaptionState::running() {
  std::lock_guard lock(mutex_);
  if (!sidecar_) return false;
  if (!sidecar_->hasEnded()) return true;
  // Dropping the record makes later calls answer false without asking the process; its reader
  // stays until the next stop.
  sidecar_.reset();
  return false;
}

void CaptionState::stopSidecar() {
  std::lock_guard lock(mutex_);
  stopLocked();
}

void CaptionState::stopLocked() {
  if (sidecar_) {
    // This waits under the lock, so other callers block until the process has ended.
    sidecar_->terminateAndWait();
    sidecar_.reset();
  }
  // Readers of earlier sidecars end here too, so no "ended" of an old run can arrive after the
  // next sidecar's first line, and none outlives the state.
  readers_.clear();
}

}  // namespace tavio::captions
