#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

// The measurement both switch programs share, so they time exactly the same thing: from the
// load call until the new address plays (its position moved past the first one read).
namespace switchclock {

using Clock = std::chrono::steady_clock;
using Reader = std::function<std::optional<std::string>(const char*)>;

inline double parse(const std::optional<std::string>& text) {
  return text ? std::strtod(text->c_str(), nullptr) : -1;
}

// Polls every 2 ms; `idle` runs between polls (event loop, event drain). Answers milliseconds,
// or -1 after 15 s.
inline double untilMoving(const std::string& url, Clock::time_point start, const Reader& read,
                          const std::function<void()>& idle) {
  std::optional<double> first;
  while (Clock::now() - start < std::chrono::seconds(15)) {
    idle();
    if (read("path") == url) {
      const std::optional<std::string> position = read("time-pos");
      if (position) {
        const double now = parse(position);
        if (!first) {
          first = now;
        } else if (now > *first) {
          return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

inline long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// One line per switch: "switch <index> <url> <ms>", and "rss <after n switches> <kB>".
inline void report(int index, const std::string& url, double milliseconds) {
  std::printf("switch %d %s %.1f\n", index, url.c_str(), milliseconds);
  std::fflush(stdout);
}

inline void reportMemory(int switches) {
  std::printf("rss %d %ld\n", switches, residentKilobytes());
  std::fflush(stdout);
}

}  // namespace switchclock
