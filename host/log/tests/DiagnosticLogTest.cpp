/*
 * Checks the diagnostic log end to end: how a line is formatted from a millisecond time, the
 * owner-only folder and file it writes under XDG_CACHE_HOME, whole lines under concurrent writers,
 * credential redaction, and the length cap applied after redaction. A single namespace-scope
 * PrivateLogHome points XDG_CACHE_HOME at a fresh temporary folder before main runs, so every test
 * reads back the same debug.log through logContents and linesWith. Because the tests share that
 * one file, each picks out its own lines by a marker string.
 */
#include "log/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavio::log {
namespace {

// Every run of these tests logs into a fresh folder of its own, made before the first line and
// removed after the last.
class PrivateLogHome {
 public:
  PrivateLogHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavio-log-test-XXXXXX").string();
    // If mkdtemp fails, folder_ stays empty and XDG_CACHE_HOME is not changed;
    // LogsIntoThisUsersOwnFolder then fails on its first assertion.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    ::setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
  }
  ~PrivateLogHome() {
    std::error_code ignored;
    // The empty check keeps remove_all away from an empty path when setup failed, and the
    // error_code overload keeps cleanup at program exit from throwing.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};
// As a namespace-scope object it is built before any test writes a line and destroyed only after
// all tests have finished.
const PrivateLogHome kPrivateLogHome;

std::string logContents() {
  std::ifstream file(DiagnosticLog::directory() / "debug.log");
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// Returns every log line containing marker, so lines written by other tests into the same file are
// skipped.
std::vector<std::string> linesWith(const std::string& marker) {
  std::istringstream contents(logContents());
  std::vector<std::string> found;
  for (std::string line; std::getline(contents, line);) {
    if (line.find(marker) != std::string::npos) found.push_back(line);
  }
  return found;
}

// Only the time of day is printed: 86400000 drops a whole day, and 25509042 ms is 7 h (25200000) +
// 5 min (300000) + 9 s (9000) + 42 ms.
TEST(DiagnosticLogTest, FormatsUtcTimeOfDayWithMilliseconds) {
  // 1970-01-02 07:05:09.042 UTC
  EXPECT_EQ(DiagnosticLog::formatLine(86400000LL + 25509042LL, "hello"), "07:05:09.042 hello\n");
  // A negative time prints as midnight, an empty text still gets the space and the newline, and an
  // embedded newline is kept, so one call can span two physical lines.
  EXPECT_EQ(DiagnosticLog::formatLine(-5, "x"), "00:00:00.000 x\n");
  EXPECT_EQ(DiagnosticLog::formatLine(0, ""), "00:00:00.000 \n");
  EXPECT_EQ(DiagnosticLog::formatLine(86399999, "a\nb"), "23:59:59.999 a\nb\n");
}

TEST(DiagnosticLogTest, LogsIntoThisUsersOwnFolder) {
  ASSERT_FALSE(kPrivateLogHome.folder().empty());
  DiagnosticLog::write("folder check");
  // directory() must resolve to the tavio subfolder of the cache home that PrivateLogHome set.
  EXPECT_EQ(DiagnosticLog::directory(), kPrivateLogHome.folder() / "tavio");
  struct stat folder {};
  struct stat file {};
  // lstat does not follow links, so a symbolic link at either path fails the S_ISDIR or mode
  // checks instead of being looked through.
  ASSERT_EQ(::lstat(DiagnosticLog::directory().c_str(), &folder), 0);
  ASSERT_EQ(::lstat((DiagnosticLog::directory() / "debug.log").c_str(), &file), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(file.st_uid, ::getuid());
}

// Four threads each write 50 lines ending in 200 copies of one fill letter, 'a' to 'd'.
// Interleaved writes would leave a line whose last 200 bytes are not all its final letter, and a
// lost or merged line would make the count differ from 200.
TEST(DiagnosticLogTest, ConcurrentWritersNeverMixLines) {
  const std::string marker = "concurrency-marker";
  std::vector<std::thread> writers;
  for (int thread = 0; thread < 4; ++thread) {
    writers.emplace_back([&, thread] {
      for (int line = 0; line < 50; ++line) {
        DiagnosticLog::write(marker + " thread " + std::to_string(thread) + " " +
                             std::string(200, 'a' + thread));
      }
    });
  }
  for (auto& writer : writers) writer.join();

  const std::vector<std::string> lines = linesWith(marker);
  for (const std::string& line : lines) {
    const char fill = line.back();
    EXPECT_EQ(line.substr(line.size() - 200), std::string(200, fill));
  }
  EXPECT_EQ(lines.size(), 200u);
}

TEST(DiagnosticLogTest, RedactsCredentialsBeforeWriting) {
  // user1 and pass1 must both become *** inside the stream path, and exactly one line may carry
  // the marker.
  DiagnosticLog::write("redaction-marker http://h/live/user1/pass1/5.ts");
  EXPECT_EQ(linesWith("redaction-marker").size(), 1u);
  EXPECT_NE(logContents().find("redaction-marker http://h/live/***/***/5.ts"), std::string::npos);
  EXPECT_EQ(logContents().find("pass1"), std::string::npos);
}

// A page may log anything; one line can never grow past the cap, and a cut never leaves half
// an address or half a character behind.
TEST(DiagnosticLogTest, CutsLongLinesAfterRedacting) {
  const std::size_t cap = DiagnosticLog::kMaxTextBytes;
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {std::string(cap, 'a'), std::string(cap, 'a')},
      {std::string(cap + 1, 'a'), std::string(cap, 'a') + " [+1 bytes cut]"},
      // "é" is two bytes; the one that would straddle the cap goes whole.
      {std::string(cap - 1, 'a') + "\xC3\xA9z", std::string(cap - 1, 'a') + " [+3 bytes cut]"},
      // The password sits beyond the cap before redaction shortens the address.
      {std::string(cap - 40, 'a') + " http://h/live/alice/" + std::string(100, 'p') + "/1.ts",
       std::string(cap - 40, 'a') + " http://h/live/***/***/1.ts"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(DiagnosticLog::safeText(test.text), test.expected) << test.text.size();
  }

  // The password appears both as user:password@ and in two stream paths, the second after one
  // mebibyte of filler and so far past the cap. The bound allows the 13-byte "HH:MM:SS.mmm "
  // prefix, the capped text and 32 bytes for the cut note.
  const std::string huge = "huge-line-marker http://bob:s3cret@h/live/bob/s3cret/1.ts " +
                           std::string(1 << 20, 'x') + " http://h/live/bob/s3cret/2.ts";
  DiagnosticLog::write(huge);
  const std::vector<std::string> lines = linesWith("huge-line-marker");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].size(), 13 + cap + 32);
  EXPECT_NE(lines[0].find(" bytes cut]"), std::string::npos);
  // s3cret must be absent from the whole file, so neither redaction nor the cut may leave a
  // fragment of it behind.
  EXPECT_EQ(logContents().find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace tavio::log
