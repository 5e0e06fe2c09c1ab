#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavio::testsupport {

// The diagnostic log lines written since this object was made (time stamps cut off).
class LogTail {
 public:
  LogTail();
  std::vector<std::string> lines() const;
  int count(const std::string& text) const;

 private:
  std::uintmax_t startOffset_ = 0;
};

}  // namespace tavio::testsupport
