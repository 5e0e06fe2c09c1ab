#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavio::captions {

// One running sidecar: its process, the writing end of its input and the reading end of its
// output (its error stream is discarded). Shared by the sidecar record (GUI thread: input,
// status, termination) and the reader thread (output); the two sides never touch each other's
// handles.
class SidecarProcess {
 public:
  struct Launch {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // after the program itself
    std::filesystem::path workingFolder;
  };

  // Any thread. Starts the program without a console window, in a process group of its own so
  // that helpers it starts end with it. Answers nothing and the system's reason on failure.
  static std::shared_ptr<SidecarProcess> spawn(const Launch& launch, std::string* reason);

  // Never waits: a process not yet collected is ended and collected first.
  ~SidecarProcess();
  SidecarProcess(const SidecarProcess&) = delete;
  SidecarProcess& operator=(const SidecarProcess&) = delete;

  // Record side. Writes the bytes to the sidecar's input within kInputWriteBudgetMs; a sidecar
  // that does not read its input then loses it (it is closed) instead of stalling the caller.
  void writeInput(std::string_view bytes);
  // Record side. True once the process has ended (it is then collected), or when that cannot be
  // told.
  bool hasEnded();
  // Record side. Ends the process and its group by force, closes its input and waits until the
  // process has ended. Nothing happens for a process already collected.
  void terminateAndWait();

  // Reader side. Blocks until output arrives: answers the number of bytes read, 0 at the end of
  // the output or after interruptOutput(), negative on a read error.
  std::ptrdiff_t readOutput(char* buffer, std::size_t size);
  // Reader side, at its end. The sidecar's further writes fail.
  void closeOutput();
  // Any thread. Makes the reader's current and next readOutput() answer 0 at once.
  void interruptOutput();

  static constexpr int kInputWriteBudgetMs = 500;

 private:
  // The operating system's handles; each platform file defines them.
  struct Handles;

  SidecarProcess();
  void closeInput();

  std::unique_ptr<Handles> handles_;
};

}  // namespace tavio::captions
