#pragma once

#include <string>

namespace tavio::net {

// Hands web addresses to the desktop's default browser.
class UrlOpener {
 public:
  // GUI thread. Opens the trimmed address when it passes the web address check; anything else
  // is ignored. The address goes to the desktop handler as one argument, never through a shell.
  static void open(const std::string& address);
};

}  // namespace tavio::net
