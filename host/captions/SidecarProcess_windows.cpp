/*
 * Implements SidecarProcess with Win32 calls. spawn creates two overlapped named pipes and keeps
 * their host ends. Their inheritable ends, together with NUL for the error stream, become the
 * sidecar's standard handles. The process starts suspended, is placed in a job that kills
 * everything in it when the job closes, and is then resumed. Reads and writes are overlapped and
 * waited on through events: writeDone bounds each write by the budget, and readDone with the
 * manual-reset wake event lets interruptOutput end a blocked read. The ended flag plays the part
 * of collection.
 */
#include "captions/SidecarProcess.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <system_error>

namespace tavio::captions {

namespace {

// Turns a Win32 error code into text through the system error category.
std::string systemReason(DWORD code) {
  return std::system_category().message(static_cast<int>(code));
}

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call only measures the wide length; the second fills a buffer of exactly that size.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
  return text;
}

// Quotes one argument so that the C runtime of the started program splits it back unchanged.
std::wstring quotedArgument(const std::wstring& argument) {
  // An argument without blanks, tabs, newlines, vertical tabs or quotes goes out bare; an empty
  // one must be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t character : argument) {
    if (character == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: they are then doubled, and one more escapes
    // the quote, so one backslash before a quote becomes three backslashes and the quote.
    quoted.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(character);
  }
  // Trailing backslashes are doubled because the closing quote follows them, so `my dir\` becomes
  // `"my dir\\"`.
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// Null and INVALID_HANDLE_VALUE both count as closed, and null is left behind, so repeated calls
// are harmless.
void closeHandle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  handle = nullptr;
}

// One end of a fresh named pipe for this process (overlapped, so reads and writes can be given
// up) and the other end, inheritable, for the sidecar.
bool createPipe(DWORD hostDirection, HANDLE* hostEnd, HANDLE* sidecarEnd, DWORD* error) {
  // The process id and the counter make each pipe name unique; FILE_FLAG_FIRST_PIPE_INSTANCE makes
  // creation fail instead of joining an existing pipe of that name.
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\tavio-captions-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  *hostEnd = ::CreateNamedPipeW(
      name.c_str(), hostDirection | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536,
      0, nullptr);
  if (*hostEnd == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    *hostEnd = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // An inbound pipe is read by the host, so the sidecar's end is opened for writing, and the other
  // way round for an outbound pipe.
  const DWORD access = hostDirection == PIPE_ACCESS_INBOUND ? GENERIC_WRITE : GENERIC_READ;
  *sidecarEnd = ::CreateFileW(name.c_str(), access, 0, &inheritable, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (*sidecarEnd == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    *sidecarEnd = nullptr;
    // On failure the host end is closed too, so the caller is never left with half a pair.
    closeHandle(*hostEnd);
    return false;
  }
  return true;
}

}  // namespace

struct SidecarProcess::Handles {
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // the sidecar and every helper it starts
  bool ended = false;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE readDone = nullptr;
  HANDLE writeDone = nullptr;
  HANDLE wake = nullptr;
};

SidecarProcess::SidecarProcess() : handles_(std::make_unique<Handles>()) {}

std::shared_ptr<SidecarProcess> SidecarProcess::spawn(const Launch& launch, std::string* reason) {
  std::shared_ptr<SidecarProcess> process(new SidecarProcess);
  Handles& handles = *process->handles_;
  // Until the process exists, ended keeps the destructor from terminating or waiting on a null
  // process when spawn returns early.
  handles.ended = true;  // until the process exists
  auto fail = [reason](DWORD code) {
    if (reason) *reason = systemReason(code);
    return nullptr;
  };
  HANDLE sidecarInput = nullptr;
  HANDLE sidecarOutput = nullptr;
  DWORD error = 0;
  // Host ends already stored in handles are closed by the destructor when process is released on a
  // failed start.
  if (!createPipe(PIPE_ACCESS_OUTBOUND, &handles.input, &sidecarInput, &error)) return fail(error);
  if (!createPipe(PIPE_ACCESS_INBOUND, &handles.output, &sidecarOutput, &error)) {
    closeHandle(sidecarInput);
    return fail(error);
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The error stream goes to NUL, opened inheritable like the pipe ends.
  HANDLE discard = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  handles.readDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handles.writeDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handles.wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handles.job = ::CreateJobObjectW(nullptr, nullptr);
  auto releaseSidecarEnds = [&] {
    closeHandle(sidecarInput);
    closeHandle(sidecarOutput);
    closeHandle(discard);
  };
  // Any object that could not be created aborts the start; the host-side objects already made are
  // released by the destructor.
  if (discard == INVALID_HANDLE_VALUE || !handles.readDone || !handles.writeDone || !handles.wake ||
      !handles.job) {
    error = ::GetLastError();
    releaseSidecarEnds();
    return fail(error);
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // When the destructor closes the job handle, every process still in the job is killed.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(handles.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  // The program is passed both as the application name and, quoted, as the first word of the
  // command line, so no search path is consulted.
  std::wstring commandLine = quotedArgument(launch.program.wstring());
  for (const std::string& argument : launch.arguments) {
    commandLine += L" " + quotedArgument(wide(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = sidecarInput;
  startup.hStdOutput = sidecarOutput;
  startup.hStdError = discard;
  PROCESS_INFORMATION started{};
  const std::wstring workingFolder = launch.workingFolder.wstring();
  // The process starts suspended so that it joins the job before it can start helpers; inheriting
  // handles is what passes it the standard handles.
  const BOOL created =
      ::CreateProcessW(launch.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                       workingFolder.c_str(), &startup, &started);
  error = created ? 0 : ::GetLastError();
  // The host drops the sidecar's ends whether or not the start succeeded; the output reports a
  // broken pipe only once no writer end is left open.
  releaseSidecarEnds();
  if (!created) return fail(error);
  ::AssignProcessToJobObject(handles.job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  handles.process = started.hProcess;
  handles.ended = false;
  return process;
}

SidecarProcess::~SidecarProcess() {
  terminateAndWait();
  for (HANDLE* handle : {&handles_->output, &handles_->readDone, &handles_->writeDone,
                         &handles_->wake, &handles_->process, &handles_->job}) {
    closeHandle(*handle);
  }
}

void SidecarProcess::closeInput() { closeHandle(handles_->input); }

void SidecarProcess::writeInput(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kInputWriteBudgetMs);
  // A null input means the input was closed, after which the remaining bytes are dropped.
  while (!bytes.empty() && handles_->input) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = handles_->writeDone;
    ::ResetEvent(handles_->writeDone);
    DWORD written = 0;
    if (!::WriteFile(handles_->input, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                     &overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
      closeInput();
      return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Once the budget is spent, the wait only checks the event; a timeout cancels the write.
    if (::WaitForSingleObject(handles_->writeDone, static_cast<DWORD>(left > 0 ? left : 0)) !=
        WAIT_OBJECT_0) {
      ::CancelIoEx(handles_->input, &overlapped);
    }
    // Waiting for the result collects the write whether it finished or was cancelled; a failed or
    // zero-byte result closes the input.
    if (!::GetOverlappedResult(handles_->input, &overlapped, &written, TRUE) || written == 0) {
      // A half-written line would garble every later one: the input ends here.
      closeInput();
      return;
    }
    // After a partial write, the loop sends the rest against the same deadline.
    bytes.remove_prefix(written);
  }
}

bool SidecarProcess::hasEnded() {
  if (handles_->ended) return true;
  // Any answer other than a timeout, a failed wait included, counts as ended.
  if (::WaitForSingleObject(handles_->process, 0) == WAIT_TIMEOUT) return false;
  handles_->ended = true;  // ended, or it cannot be told
  return true;
}

void SidecarProcess::terminateAndWait() {
  closeInput();
  // An ended process is not waited for again; otherwise the whole job is terminated, and the wait
  // is unbounded because the end was forced.
  if (handles_->ended) return;
  ::TerminateJobObject(handles_->job, 1);
  ::WaitForSingleObject(handles_->process, INFINITE);
  handles_->ended = true;
}

std::ptrdiff_t SidecarProcess::readOutput(char* buffer, std::size_t size) {
  // The wake event is manual-reset and stays signalled, so after an interruption every call
  // answers 0 at once, as it does for a closed output.
  if (!handles_->output || ::WaitForSingleObject(handles_->wake, 0) == WAIT_OBJECT_0) return 0;
  OVERLAPPED overlapped{};
  overlapped.hEvent = handles_->readDone;
  ::ResetEvent(handles_->readDone);
  if (!::ReadFile(handles_->output, buffer, static_cast<DWORD>(size), nullptr, &overlapped)) {
    const DWORD error = ::GetLastError();
    // A broken pipe means every writer end is closed, which is the end of the output.
    if (error == ERROR_BROKEN_PIPE) return 0;
    if (error != ERROR_IO_PENDING) return -1;
    HANDLE waits[2] = {handles_->wake, handles_->readDone};
    // Whichever event fires first decides. If wake wins, the read is cancelled and collected
    // before returning, because the buffer and overlapped structure must not outlive a pending
    // read.
    if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
      ::CancelIoEx(handles_->output, &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(handles_->output, &overlapped, &ignored, TRUE);
      return 0;
    }
  }
  DWORD got = 0;
  // This point is reached when the read finished at once or its event fired; a broken pipe here is
  // also the end of the output.
  if (!::GetOverlappedResult(handles_->output, &overlapped, &got, TRUE)) {
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

void SidecarProcess::closeOutput() { closeHandle(handles_->output); }

void SidecarProcess::interruptOutput() {
  // wake stays null when spawn failed before creating it.
  if (handles_->wake) ::SetEvent(handles_->wake);
}

}  // namespace tavio::captions
