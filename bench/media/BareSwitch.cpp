// The baseline: a bare libmpv program with the application's engine options, drawing into its
// own window, switching between the same addresses and timed the same way.
// Usage: bench_bare_switch <address A> <address B> <switches>
#include <mpv/client.h>

#include <clocale>
#include <cstdlib>
#include <utility>

#include "SwitchClock.h"

// Fewer than three arguments ends with code 2 before any engine exists; all options are set before
// mpv_initialize, which is when they take effect.
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  // libmpv expects the C numeric locale, and the strtod in switchclock::parse then reads a
  // time-pos such as "1.250" with a dot.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (!handle) return 1;
  const std::pair<const char*, const char*> options[] = {
      {"vo", "gpu"},          {"gpu-api", "opengl"},   {"opengl-sw", "yes"},
      {"hwdec", "auto-safe"}, {"keep-open", "yes"},    {"force-window", "no"},
      {"idle", "yes"},        {"osc", "no"},           {"osd-level", "0"},
      {"ytdl", "no"},         {"sub-auto", "no"},      {"sid", "no"},
      {"cache", "yes"},       {"geometry", "640x360"}, {"input-default-bindings", "no"},
  };
  for (const auto& [name, value] : options) mpv_set_option_string(handle, name, value);
  if (mpv_initialize(handle) < 0) return 1;

  // Copies the engine's string, then frees it with mpv_free; an unavailable property answers
  // nullopt, which untilMoving counts as not yet playing.
  const auto read = [handle](const char* name) -> std::optional<std::string> {
    char* value = mpv_get_property_string(handle, name);
    if (!value) return std::nullopt;
    std::string copy(value);
    mpv_free(value);
    return copy;
  };
  // A timeout of 0 never blocks, so each poll only empties the event queue and returns.
  const auto drain = [handle] {
    while (mpv_wait_event(handle, 0)->event_id != MPV_EVENT_NONE) {
    }
  };

  const std::string addresses[] = {argv[1], argv[2]};
  const int switches = std::atoi(argv[3]);
  for (int index = 0; index < switches; ++index) {
    // Even indexes load A and odd ones load B: 4 switches play A, B, A, B.
    const std::string& url = addresses[index % 2];
    const auto start = switchclock::Clock::now();
    const char* command[] = {"loadfile", url.c_str(), "replace", "start=0", nullptr};
    if (mpv_command(handle, command) < 0) return 1;
    switchclock::report(index, url, switchclock::untilMoving(url, start, read, drain));
    // With 5 switches both tests hold on the same pass, so memory prints once; a non-numeric count
    // parses as 0 and runs nothing.
    if (index + 1 == 5 || index + 1 == switches) switchclock::reportMemory(index + 1);
  }
  mpv_terminate_destroy(handle);
  return 0;
}
