/*
 * Tests InstallerSizeProbe::readContentLength on single raw header lines. A value is read only
 * when a case-insensitive Content-Length name starts the line and is followed by a colon, optional
 * blanks or tabs, at most one plus sign, and decimal digits that fit in int64; trailing blanks and
 * CRLF are allowed. Anything else must give nullopt: overflow, minus signs, hex, inner spaces, a
 * missing colon, a leading blank and other headers.
 */
#include "update/InstallerSizeProbe.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavio::update {
namespace {

TEST(InstallerSizeProbeTest, ReadsContentLengthHeaderLines) {
  struct Case {
    const char* line;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {"Content-Length: 50000000\r\n", 50000000},
      {"content-length:0\r\n", 0},
      {"cOnTeNt-LeNgTh:   1234  \r\n", 1234},
      {"Content-Length:\t42\t", 42},
      {"Content-Length: +7\r\n", 7},
      {"CONTENT-LENGTH: 9223372036854775807", 9223372036854775807LL},
      {"Content-Length: 9223372036854775808", std::nullopt},  // does not fit
      {"Content-Length: 99999999999999999999999999999999", std::nullopt},
      {"Content-Length: -5\r\n", std::nullopt},
      {"Content-Length: ++5", std::nullopt},
      {"Content-Length: 12abc", std::nullopt},
      {"Content-Length: 1 2", std::nullopt},
      {"Content-Length: 0x10", std::nullopt},
      {"Content-Length:", std::nullopt},
      {"Content-Length:    \r\n", std::nullopt},
      {"Content-Length: +", std::nullopt},
      {"Content-Length 12", std::nullopt},
      {"X-Content-Length: 12", std::nullopt},
      {" Content-Length: 12", std::nullopt},
      {"Content-Type: text/html", std::nullopt},
      {"HTTP/1.1 200 OK\r\n", std::nullopt},
      {"\r\n", std::nullopt},
      {"", std::nullopt},
      {"Content-Length: \xC3\xA9\xFF", std::nullopt},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(InstallerSizeProbe::readContentLength(testCase.line), testCase.expected)
        << testCase.line;
  }
}

TEST(InstallerSizeProbeTest, SurvivesHugeHeaderLines) {
  // A megabyte of digits exercises the overflow refusal on very long input, and a megabyte line
  // with no header name must also give nullopt.
  const std::string digits(1 << 20, '9');
  EXPECT_EQ(InstallerSizeProbe::readContentLength("Content-Length: " + digits), std::nullopt);
  EXPECT_EQ(InstallerSizeProbe::readContentLength(std::string(1 << 20, 'x')), std::nullopt);
}

}  // namespace
}  // namespace tavio::update
