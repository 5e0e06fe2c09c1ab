#include <cstddef>
#include <string>

#include "app/AppIdentity.h"

// The marker and the field size are what the packaging's version stamp looks for; a stamped
// version is NUL-terminated inside the field. `volatile` keeps every read at run time, so the
// compiler cannot fold the compiled-in text into the callers.
extern "C" {
__attribute__((used)) volatile const char tavioVersionField[64] =
    "TAVIO-VERSION=" TAVIO_VERSION_TEXT;
}

namespace tavio::app {

namespace {

constexpr std::size_t kMarkerLength = sizeof("TAVIO-VERSION=") - 1;

std::string readField() {
  std::string version;
  for (std::size_t index = kMarkerLength; index < sizeof(tavioVersionField); ++index) {
    const char character = tavioVersionField[index];
    if (character == '\0') break;
    version += character;
  }
  return version.empty() ? std::string(TAVIO_VERSION_TEXT) : version;
}

}  // namespace

const char* applicationVersion() {
  static const std::string version = readField();
  return version.c_str();
}

}  // namespace tavio::app
