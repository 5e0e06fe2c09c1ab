#include "log/LogRedaction.h"

#include <gtest/gtest.h>

namespace tavio::log {
namespace {

struct RedactionCase {
  const char* input;
  const char* expected;
};

void PrintTo(const RedactionCase& testCase, std::ostream* out) { *out << testCase.input; }

class LogRedactionTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(LogRedactionTest, RemovesCredentials) {
  EXPECT_EQ(LogRedaction::redact(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LogRedactionTest,
    ::testing::Values(
        RedactionCase{"[ui] play http://h:8080/live/alice/s3cret/123.m3u8",
                      "[ui] play http://h:8080/live/***/***/123.m3u8"},
        RedactionCase{"http://h/movie/u%40x/p%26w/9.mkv", "http://h/movie/***/***/9.mkv"},
        RedactionCase{
            "http://h/series/u/p/7.mp4 and http://h/timeshift/u/p/60/2024-01-01:10-00/5.ts",
            "http://h/series/***/***/7.mp4 and "
            "http://h/timeshift/***/***/60/2024-01-01:10-00/5.ts"},
        RedactionCase{"http://h/player_api.php?username=bob&password=pw&action=get_live_streams",
                      "http://h/player_api.php?username=***&password=***&action=get_live_streams"},
        RedactionCase{"http://h/timeshift.php?username=bob&password=pw&stream=1",
                      "http://h/timeshift.php?username=***&password=***&stream=1"},
        RedactionCase{"https://bob:pw@h/list.m3u", "https://***@h/list.m3u"},
        RedactionCase{"[mpv] loadfile start=12.5", "[mpv] loadfile start=12.5"},
        RedactionCase{"", ""}));

}  // namespace
}  // namespace tavio::log
