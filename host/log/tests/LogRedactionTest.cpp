/*
 * Table-driven tests for LogRedaction::redact. Each RedactionCase pairs an input with the exact
 * text expected back. Addresses covers plain stream paths, query parameters and user:password@.
 * HiddenForms covers other letter cases, the short stream form, addresses percent-encoded once or
 * twice, and look-alikes that must stay unchanged. A second suite feeds one-mebibyte inputs made
 * of repeated partial patterns and checks only that some result comes back without a named secret.
 */
#include "log/LogRedaction.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tavio::log {
namespace {

struct RedactionCase {
  const char* input;
  const char* expected;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to name a failing case by its
// input.
void PrintTo(const RedactionCase& testCase, std::ostream* out) { *out << testCase.input; }

class LogRedactionTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(LogRedactionTest, RemovesCredentials) {
  EXPECT_EQ(LogRedaction::redact(GetParam().input), GetParam().expected);
}

// Credentials are replaced whole whatever they contain, so u%40x becomes *** and does not keep its
// escape. timeshift keeps the segments after the password, and start=12.5 is left alone because it
// is not a credential name.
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

// Forms that slipped through: other letter cases, the short stream form of playlist exports,
// and addresses carried percent-encoded inside another address.
INSTANTIATE_TEST_SUITE_P(
    HiddenForms, LogRedactionTest,
    ::testing::Values(
        RedactionCase{"HTTP://H/LIVE/Alice/S3cret/1.ts", "HTTP://H/LIVE/***/***/1.ts"},
        RedactionCase{"http://h/get.php?Username=bob&PASSWORD=pw&type=m3u",
                      "http://h/get.php?Username=***&PASSWORD=***&type=m3u"},
        RedactionCase{"http://h:8080/alice/s3cret/12345", "http://h:8080/***/***/12345"},
        RedactionCase{"#EXTINF:-1,News\nhttp://h:80/alice/s3cret/77.ts\n",
                      "#EXTINF:-1,News\nhttp://h:80/***/***/77.ts\n"},
        RedactionCase{"\"http://bob:pw@h:80/alice/s3cret/5.m3u8\"",
                      "\"http://***@h:80/***/***/5.m3u8\""},
        RedactionCase{"http://proxy/?u=http%3A%2F%2Fh%2Flive%2Falice%2Fs3cret%2F1.ts&x=1",
                      "http://proxy/?u=http%3A%2F%2Fh%2Flive%2F***%2F***%2F1.ts&x=1"},
        RedactionCase{"http://proxy/?u=http%3a%2f%2fbob%3apw%40h%2Flist.m3u",
                      "http://proxy/?u=http%3a%2f%2f***%40h%2Flist.m3u"},
        RedactionCase{"http://proxy/?u=http%3A%2F%2Fh%2Fget.php%3Fusername%3Dbob%26password%3Dpw",
                      "http://proxy/?u=http%3A%2F%2Fh%2Fget.php%3Fusername%3D***%26password%3D***"},
        RedactionCase{"http://proxy/?u=http%253A%252F%252Fh%252Falice%252Fs3cret%252F9",
                      "http://proxy/?u=http%253A%252F%252Fh%252F***%252F***%252F9"},
        RedactionCase{"http://h/live/al%2Fice/s3%2Fcret/1.ts", "http://h/live/***/***/1.ts"},
        // Not credentials: left as they are.
        RedactionCase{"http://h/epg/2024/05/xmltv.php", "http://h/epg/2024/05/xmltv.php"},
        RedactionCase{"http://h/a/b/12/x", "http://h/a/b/12/x"},
        RedactionCase{"ratio 3/4 at 50%", "ratio 3/4 at 50%"}));

// name labels the case in test output; an empty mustNotContain means the case only checks that
// redaction finishes with some output.
struct HugeLineCase {
  const char* name;
  std::string text;
  std::string mustNotContain;
};

void PrintTo(const HugeLineCase& testCase, std::ostream* out) { *out << testCase.name; }

class LogRedactionHugeLineTest : public ::testing::TestWithParam<HugeLineCase> {};

// One mebibyte of hostile text: the redaction neither exhausts the stack nor grows
// quadratically, and still masks what it can recognise.
TEST_P(LogRedactionHugeLineTest, RedactsWithoutFailing) {
  // Every input here is at least a mebibyte long, so an empty answer would mean the text was
  // dropped.
  const std::string redacted = LogRedaction::redact(GetParam().text);
  EXPECT_FALSE(redacted.empty());
  if (!GetParam().mustNotContain.empty()) {
    EXPECT_EQ(redacted.find(GetParam().mustNotContain), std::string::npos);
  }
}

// Appends whole copies of piece until at least totalBytes, so the result can overshoot by up to
// piece.size() - 1 bytes, which the reserve covers. For example, "%252F" and 1048576 give 209716
// copies, or 1048580 bytes.
std::string repeated(std::string_view piece, std::size_t totalBytes) {
  std::string text;
  text.reserve(totalBytes + piece.size());
  while (text.size() < totalBytes) text.append(piece);
  return text;
}

constexpr std::size_t kMebibyte = 1 << 20;

// The cases cover a secret followed by filler or made of it, many full addresses, user info that
// never ends, and long runs of the pieces that begin a match. For longPassword, mustNotContain is
// "ppp", so no fragment of the mebibyte password may survive.
INSTANTIATE_TEST_SUITE_P(
    OneMebibyte, LogRedactionHugeLineTest,
    ::testing::Values(
        HugeLineCase{"addressThenFiller",
                     "http://h/live/alice/s3cret/1.ts?x=" + std::string(kMebibyte, 'a'), "s3cret"},
        HugeLineCase{"longPassword", "http://h/live/alice/" + std::string(kMebibyte, 'p') + "/1.ts",
                     "ppp"},
        HugeLineCase{"repeatedAddresses",
                     repeated("http://bob:s3cret@h/live/u/s3cret/1.ts ", kMebibyte), "s3cret"},
        HugeLineCase{"openUserInfo", "http://" + std::string(kMebibyte, 'u'), ""},
        HugeLineCase{"slashes", std::string(kMebibyte, '/'), ""},
        HugeLineCase{"encodedSlashes", repeated("%252F", kMebibyte), ""},
        HugeLineCase{"streamPrefixes", repeated("/live/", kMebibyte), ""},
        HugeLineCase{"queryNames", repeated("?password=&", kMebibyte), ""},
        HugeLineCase{"schemes", repeated("a://", kMebibyte), ""}));

}  // namespace
}  // namespace tavio::log
