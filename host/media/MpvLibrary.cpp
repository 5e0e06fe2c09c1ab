/*
 * Loads the engine's shared library at run time through the dynamic loader and resolves the entry
 * points the host calls. shared() tries the executable's own folder first, then the system search
 * by bare name, and caches the first success for the process. open() tries candidates in order and
 * resolves each symbol. It stores the entry points in a list whose elements never move, so the
 * returned pointer stays valid. Nothing is unloaded once it has resolved.
 */
#include "media/MpvLibrary.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <filesystem>
#include <list>
#include <mutex>

namespace tavio::media {
namespace {

std::mutex& loadMutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& listMutex() {
  static std::mutex mutex;
  return mutex;
}

// Entry points of every library opened with success; the list never moves its elements.
std::list<MpvEntryPoints>& openedLibraries() {
  static std::list<MpvEntryPoints> libraries;
  return libraries;
}

std::string lastLoaderError() {
  const char* text = ::dlerror();
  return text ? std::string(text) : std::string("unknown error");
}

template <typename Function>
bool resolve(void* library, const char* name, Function& target, std::string& error) {
  ::dlerror();
  void* symbol = ::dlsym(library, name);
  if (!symbol) {
    error = std::string("symbol ") + name + ": " + lastLoaderError();
    return false;
  }
  target = reinterpret_cast<Function>(symbol);
  return true;
}

// Uses Qt's answer when an application object exists. Without one, it reads the process's
// executable link; on error the folder is empty, so only the system search is tried.
std::string executableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : executable.parent_path().string();
}

}  // namespace

const char* MpvLibrary::fileName() { return "libmpv.so.2"; }

MpvLoadResult MpvLibrary::shared() {
  std::lock_guard lock(loadMutex());
  static const MpvEntryPoints* loaded = nullptr;
  // Later calls return the cached pointer without touching the loader.
  if (loaded) return {loaded, {}};
  std::vector<std::string> candidates;
  const std::string folder = executableFolder();
  // Only a file that is really there is tried from our own folder, so a missing private copy
  // reports the system search's reason rather than "no such file".
  std::error_code error;
  if (!folder.empty() &&
      std::filesystem::exists(std::filesystem::path(folder) / fileName(), error)) {
    candidates.push_back((std::filesystem::path(folder) / fileName()).string());
  }
  candidates.emplace_back(fileName());
  MpvLoadResult result = open(candidates, fileName());
  if (result.entryPoints) loaded = result.entryPoints;
  return result;
}

MpvLoadResult MpvLibrary::open(const std::vector<std::string>& candidates,
                               const std::string& displayName) {
  void* library = nullptr;
  std::string error = "no candidate";
  for (const std::string& candidate : candidates) {
    // RTLD_NOW resolves the library's symbols at open, so a broken library fails here. RTLD_LOCAL
    // keeps its symbols out of lookups made for other libraries.
    library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) break;
    // Only the last candidate's failure survives into the error text.
    error = lastLoaderError();
  }
  if (!library) return {nullptr, "load " + displayName + ": " + error};

  MpvEntryPoints entryPoints;
  // The order here is the order in which a missing entry point is reported.
  const bool complete =
      resolve(library, "mpv_create", entryPoints.create, error) &&
      resolve(library, "mpv_terminate_destroy", entryPoints.terminateDestroy, error) &&
      resolve(library, "mpv_initialize", entryPoints.initialize, error) &&
      resolve(library, "mpv_set_option_string", entryPoints.setOptionString, error) &&
      resolve(library, "mpv_set_property_string", entryPoints.setPropertyString, error) &&
      resolve(library, "mpv_get_property_string", entryPoints.getPropertyString, error) &&
      resolve(library, "mpv_command", entryPoints.command, error) &&
      resolve(library, "mpv_wait_event", entryPoints.waitEvent, error) &&
      resolve(library, "mpv_free", entryPoints.free, error) &&
      resolve(library, "mpv_request_log_messages", entryPoints.requestLogMessages, error);
  if (!complete) {
    ::dlclose(library);
    return {nullptr, error};
  }
  std::lock_guard lock(listMutex());
  openedLibraries().push_back(entryPoints);
  return {&openedLibraries().back(), {}};
}

}  // namespace tavio::media
