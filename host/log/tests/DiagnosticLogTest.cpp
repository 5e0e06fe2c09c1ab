#include "log/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tavio::log {
namespace {

TEST(DiagnosticLogTest, FormatsUtcTimeOfDayWithMilliseconds) {
  // 1970-01-02 07:05:09.042 UTC
  EXPECT_EQ(DiagnosticLog::formatLine(86400000LL + 25509042LL, "hello"), "07:05:09.042 hello\n");
  EXPECT_EQ(DiagnosticLog::formatLine(-5, "x"), "00:00:00.000 x\n");
  EXPECT_EQ(DiagnosticLog::formatLine(0, ""), "00:00:00.000 \n");
  EXPECT_EQ(DiagnosticLog::formatLine(86399999, "a\nb"), "23:59:59.999 a\nb\n");
}

TEST(DiagnosticLogTest, ConcurrentWritersNeverMixLines) {
  const std::string marker = "concurrency-marker-" + std::to_string(::getpid());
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

  std::ifstream file(DiagnosticLog::directory() / "debug.log");
  std::string line;
  int seen = 0;
  while (std::getline(file, line)) {
    if (line.find(marker) == std::string::npos) continue;
    ++seen;
    const char fill = line.back();
    EXPECT_EQ(line.substr(line.size() - 200), std::string(200, fill));
  }
  EXPECT_EQ(seen, 200);
}

TEST(DiagnosticLogTest, RedactsCredentialsBeforeWriting) {
  const std::string marker = "redaction-marker-" + std::to_string(::getpid());
  DiagnosticLog::write(marker + " http://h/live/user1/pass1/5.ts");
  std::ifstream file(DiagnosticLog::directory() / "debug.log");
  std::stringstream contents;
  contents << file.rdbuf();
  EXPECT_NE(contents.str().find(marker + " http://h/live/***/***/5.ts"), std::string::npos);
  EXPECT_EQ(contents.str().find("pass1"), std::string::npos);
}

}  // namespace
}  // namespace tavio::log
