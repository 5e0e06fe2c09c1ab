// The baseline: a bare libmpv program with the application's engine options, drawing into a
// window of its own at a fixed place. Reads commands from standard input:
//   play <url>   creates an engine, loads the address; prints "start <nanoseconds>" first
//   stop         destroys the engine
// Exits at the end of its input.
#include <mpv/client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

long long monotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

mpv_handle* startEngine(const std::string& geometry) {
  mpv_handle* handle = mpv_create();
  if (!handle) return nullptr;
  const char* options[][2] = {
      {"vo", "gpu"},          {"gpu-api", "opengl"}, {"opengl-sw", "yes"},
      {"hwdec", "auto-safe"}, {"keep-open", "yes"},  {"force-window", "no"},
      {"idle", "yes"},        {"osc", "no"},         {"osd-level", "0"},
      {"ytdl", "no"},         {"sub-auto", "no"},    {"sid", "no"},
      {"cache", "yes"},       {"border", "no"},      {"input-default-bindings", "no"},
  };
  for (const auto& option : options) mpv_set_option_string(handle, option[0], option[1]);
  mpv_set_option_string(handle, "geometry", geometry.c_str());
  // Lets a run isolate what grows: BARE_VO=null takes the video output out.
  if (const char* output = std::getenv("BARE_VO")) mpv_set_option_string(handle, "vo", output);
  if (mpv_initialize(handle) < 0) {
    mpv_terminate_destroy(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WxH+X+Y\n", argv[0]);
    return 2;
  }
  const std::string geometry = argv[1];
  mpv_handle* handle = nullptr;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("play ", 0) == 0) {
      if (handle) mpv_terminate_destroy(handle);
      std::printf("start %lld\n", monotonicNanoseconds());
      std::fflush(stdout);
      handle = startEngine(geometry);
      const std::string url = line.substr(5);
      // The same command the application's engine sends for a load from the beginning.
      const char* command[] = {"loadfile", url.c_str(), "replace", "start=0", nullptr};
      if (!handle || mpv_command(handle, command) < 0) std::printf("failed\n");
    } else if (line == "stop" && handle) {
      mpv_terminate_destroy(handle);
      handle = nullptr;
    }
    std::printf("done\n");
    std::fflush(stdout);
  }
  if (handle) mpv_terminate_destroy(handle);
  return 0;
}
