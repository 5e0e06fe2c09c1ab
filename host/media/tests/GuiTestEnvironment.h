#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tavio::testsupport {

// True when a display is there to open real windows on (tests that need one skip otherwise).
bool hasDisplay();

// GUI thread. Runs the event loop until `condition` holds or the time is up; answers the
// condition's last value.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// GUI thread. Runs the event loop for the given time.
void pump(std::chrono::milliseconds duration);

}  // namespace tavio::testsupport

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << text.toStdString(); }
