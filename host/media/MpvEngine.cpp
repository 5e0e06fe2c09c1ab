#include "media/MpvEngine.h"

#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <utility>

#include "bridge/EventHub.h"
#include "log/DiagnosticLog.h"
#include "media/DecimalText.h"
#include "media/MpvEventPump.h"
#include "media/MpvLibrary.h"
#include "media/MpvLogMessages.h"

namespace tavio::media {
namespace {

// The graphics interface and software fallback differ per platform; the rest of the options
// are the same everywhere.
#ifdef Q_OS_WIN
constexpr const char* kGpuApi = "d3d11";
constexpr const char* kChildWindowFailure = "CreateWindowExW failed";
#else
constexpr const char* kGpuApi = "opengl";
constexpr const char* kChildWindowFailure = "create video child window failed";
#endif

std::string positionText(double seconds) {
  return DecimalText::format(seconds > 0 ? seconds : 0.0);
}

}  // namespace

MpvEngine::MpvEngine(const MpvEntryPoints& api, mpv_handle* handle, VideoChildWidget* videoChild)
    : api_(api), handle_(handle), client_(api, handle), videoChild_(videoChild) {}

MpvEngineStart MpvEngine::start(QWidget* mainWindow, bridge::EventHub& events) {
  const MpvLoadResult library = MpvLibrary::shared();
  if (!library.entryPoints) return {nullptr, library.error};
  const MpvEntryPoints& api = *library.entryPoints;

  mpv_handle* handle = api.create();
  if (!handle) return {nullptr, "mpv_create failed"};
  if (!mainWindow) {
    api.terminateDestroy(handle);
    return {nullptr, "no main window"};
  }

  auto* videoChild = new VideoChildWidget(mainWindow);
  if (videoChild->winId() == 0) {
    api.terminateDestroy(handle);
    delete videoChild;
    return {nullptr, kChildWindowFailure};
  }
  // Under the page until the first loaded file reveals it.

  std::unique_ptr<MpvEngine> engine(new MpvEngine(api, handle, videoChild));
  engine->setStartupOptions();
  if (api.initialize(handle) < 0) {
    api.terminateDestroy(handle);
    delete videoChild;
    engine->handle_ = nullptr;
    return {nullptr, "mpv_initialize failed"};
  }
  log::DiagnosticLog::write("[mpv] instance created + initialized");
  engine->learnCommandForms();
  engine->startPump(events);
  return {std::move(engine), {}};
}

void MpvEngine::setStartupOptions() {
  const auto set = [this](const char* name, const std::string& value) {
    client_.setOption(name, value);
  };
  set("wid", std::to_string(static_cast<unsigned long long>(videoChild_->winId())));
  set("vo", "gpu");
  set("gpu-api", kGpuApi);
  // Machines without a graphics card (and virtual displays) only offer a software renderer.
  set("opengl-sw", "yes");
  set("hwdec", "auto-safe");
  set("hdr-compute-peak", "no");
  set("tone-mapping", "mobius");
  set("keep-open", "yes");
  set("force-window", "no");
  set("idle", "yes");
  set("osc", "no");
  set("osd-level", "0");
  set("input-default-bindings", "no");
  set("input-vo-keyboard", "no");
  set("input-cursor", "yes");
  set("cursor-autohide", "1000");
  set("ytdl", "no");
  set("sub-auto", "no");
  set("sid", "no");
  set("cache", "yes");
  // Without a sound device the engine would drop the audio track it was asked for; a null
  // output keeps the choice, and with it track switching and audio-driven timing.
  set("audio-fallback-to-null", "yes");
  // The engine's messages reach our own log through its message interface, where addresses
  // are redacted like every other line; the engine never writes a log file itself.
  api_.requestLogMessages(handle_, MpvLogMessages::kRequestedLevel);
}

void MpvEngine::learnCommandForms() {
  // "mpv 0.35.1", "mpv v0.38.0", "mpv 0.39.0-dev"...: older engines refuse the index argument
  // with "invalid parameter", which would make every load fail.
  const std::string version = client_.readProperty("mpv-version").value_or("");
  int major = 0;
  int minor = 0;
  const std::size_t digits = version.find_first_of("0123456789");
  if (digits == std::string::npos ||
      std::sscanf(version.c_str() + digits, "%d.%d", &major, &minor) != 2) {
    return;
  }
  loadfileTakesIndex_ = major > 0 || minor >= 38;
}

void MpvEngine::startPump(bridge::EventHub& events) {
  pump_ = std::thread([pump = MpvEventPump(client_, videoChild_.data(), stopFlag_,
                                           events)]() mutable { pump.run(); });
}

MpvEngine::~MpvEngine() {
  if (!handle_) return;
  stopFlag_->store(true);
  if (pump_.joinable()) pump_.join();
  api_.terminateDestroy(handle_);
  delete videoChild_.data();
  log::DiagnosticLog::write("[mpv] instance destroyed");
}

std::optional<std::string> MpvEngine::load(const std::string& url, double startAt,
                                           const std::vector<std::string>& fileOptions) {
  client_.setProperty("aid", "auto");
  std::vector<std::string> command = {"loadfile", url, "replace"};
  if (loadfileTakesIndex_) command.emplace_back("0");
  std::string options = "start=" + positionText(startAt);
  for (const std::string& option : fileOptions) options += "," + option;
  command.push_back(std::move(options));
  const std::optional<std::string> error = client_.runCommand(command);
  if (!error) log::DiagnosticLog::write("[mpv] loadfile start=" + DecimalText::format(startAt));
  return error;
}

std::optional<std::string> MpvEngine::seek(double position) {
  return client_.runCommand({"seek", positionText(position), "absolute"});
}

int MpvEngine::setProperty(const std::string& name, const std::string& value) {
  return client_.setProperty(name, value);
}

void MpvEngine::setGeometry(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || !videoChild_) return;
  // Callers speak physical pixels; Qt places widgets in device-independent ones.
  const qreal ratio = videoChild_->devicePixelRatioF();
  videoChild_->setGeometry(qRound(x / ratio), qRound(y / ratio), qRound(width / ratio),
                           qRound(height / ratio));
  if (videoChild_->isRevealed()) videoChild_->raise();
}

}  // namespace tavio::media
