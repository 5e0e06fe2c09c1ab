/*
 * Implements SidecarProcess with POSIX calls. spawn creates a socket pair for the input, a pipe
 * for the output and a non-blocking wake pipe, starts the program with posix_spawn in a process
 * group of its own, and keeps the host ends. The record side writes against a deadline and
 * collects the process with waitpid. The reader blocks in poll on both the output and the wake
 * pipe, so one byte from interruptOutput ends any read. A closed descriptor is marked by -1.
 */
#include "captions/SidecarProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/SpawnAttributes_posix.h"

extern char** environ;

namespace tavio::captions {

namespace {

// Leaving -1 behind makes a second call harmless, so the destructor may close what closeInput or
// closeOutput already closed.
void closeHandle(int& handle) {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

}  // namespace

struct SidecarProcess::Handles {
  pid_t processId = -1;
  bool collected = false;
  int input = -1;
  int output = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
};

SidecarProcess::SidecarProcess() : handles_(std::make_unique<Handles>()) {}

std::shared_ptr<SidecarProcess> SidecarProcess::spawn(const Launch& launch, std::string* reason) {
  auto fail = [reason](int code) {
    if (reason) *reason = std::strerror(code);
    return nullptr;
  };
  // The input is a socket rather than a pipe: writing to a sidecar that has gone away must fail
  // with an error, never raise SIGPIPE in the host.
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int wake[2] = {-1, -1};
  // SOCK_CLOEXEC keeps these ends out of other children; the sidecar still gets its end because
  // the dup2 action clears that flag on the copy.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return fail(errno);
  // The wake pipe is non-blocking, so interruptOutput can never block on a full pipe.
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int code = errno;
    // Ends that were never opened are still -1 and are skipped.
    for (int handle : {input[0], input[1], output[0], output[1], wake[0], wake[1]}) {
      if (handle >= 0) ::close(handle);
    }
    return fail(code);
  }
  // From here on the destructor owns the host ends, so later failures need not close them by hand.
  std::shared_ptr<SidecarProcess> process(new SidecarProcess);
  process->handles_->input = input[0];
  process->handles_->output = output[0];
  process->handles_->wakeRead = wake[0];
  process->handles_->wakeWrite = wake[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, launch.workingFolder.c_str());
  // Closes every descriptor above the standard three in the child, so the sidecar inherits only
  // its standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  const platform::SpawnAttributes attributes(platform::SpawnAttributes::Detachment::ProcessGroup);

  // program must outlive the spawn call, because argv points into it and into launch.arguments.
  const std::string program = launch.program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failure =
      ::posix_spawn(&child, program.c_str(), &actions, attributes.get(), argv.data(), environ);
  // The host closes its copies of the sidecar's ends; otherwise the output would never report its
  // end after the sidecar exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[1]);
  ::close(output[1]);
  if (failure != 0) {
    // Marked collected so that the destructor, which runs as process is released, neither signals
    // nor waits for a process that never existed.
    process->handles_->collected = true;
    return fail(failure);
  }
  process->handles_->processId = child;
  return process;
}

SidecarProcess::~SidecarProcess() {
  terminateAndWait();
  closeHandle(handles_->output);
  closeHandle(handles_->wakeRead);
  closeHandle(handles_->wakeWrite);
}

void SidecarProcess::closeInput() { closeHandle(handles_->input); }

void SidecarProcess::writeInput(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kInputWriteBudgetMs);
  // The loop stops once every byte is sent or the input has been closed, so writes after a lost
  // input are dropped.
  while (!bytes.empty() && handles_->input >= 0) {
    const ssize_t written =
        ::send(handles_->input, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Only a full buffer with time left is waited for. For example, with 120 ms of the 500 ms
    // spent, poll waits at most 380 ms, and the next send then either succeeds or leads to closing
    // the input.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && left > 0) {
      pollfd waiting{handles_->input, POLLOUT, 0};
      ::poll(&waiting, 1, static_cast<int>(left));
      continue;
    }
    // A half-written line would garble every later one: the input ends here.
    closeInput();
  }
}

bool SidecarProcess::hasEnded() {
  // processId stays -1 when spawn failed.
  if (handles_->collected || handles_->processId <= 0) return true;
  int status = 0;
  const pid_t answer = ::waitpid(handles_->processId, &status, WNOHANG);
  if (answer == 0) return false;
  handles_->collected = true;  // ended, or it cannot be told any more (already collected elsewhere)
  return true;
}

void SidecarProcess::terminateAndWait() {
  closeInput();
  if (handles_->collected || handles_->processId <= 0) return;
  // The group id is the sidecar's own id and stays valid until it is collected below.
  if (::kill(-handles_->processId, SIGKILL) != 0) ::kill(handles_->processId, SIGKILL);
  int status = 0;
  // Only EINTR is retried; any other error ends the loop, and the process still counts as
  // collected.
  while (::waitpid(handles_->processId, &status, 0) < 0 && errno == EINTR) {
  }
  handles_->collected = true;
}

std::ptrdiff_t SidecarProcess::readOutput(char* buffer, std::size_t size) {
  while (true) {
    pollfd waiting[2] = {{handles_->wakeRead, POLLIN, 0}, {handles_->output, POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // The wake pipe is checked first and never drained, so after one interruption every later call
    // also answers 0.
    if (waiting[0].revents != 0) return 0;
    // A hang-up on the output also sets revents, and read then answers 0 for the end of the
    // output.
    if (waiting[1].revents == 0) continue;
    const ssize_t got = ::read(handles_->output, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

void SidecarProcess::closeOutput() { closeHandle(handles_->output); }

void SidecarProcess::interruptOutput() {
  // The byte's value is irrelevant; if the pipe is already full, it is readable anyway.
  const char signal = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(handles_->wakeWrite, &signal, 1);
}

}  // namespace tavio::captions
