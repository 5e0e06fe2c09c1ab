/*
 * Checks WebAddress::check on a table of inputs. The table covers trimming of ASCII and other
 * Unicode white space, the case-sensitive scheme prefix, empty or blank text, and bytes that are
 * not white space, which are left in place.
 */
#include "net/WebAddress.h"

#include <gtest/gtest.h>

namespace tavio::net {
namespace {

TEST(WebAddressTest, AcceptsTrimmedHttpAddressesOnly) {
  struct Case {
    const char* input;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"http://a/b", "http://a/b"},
      {"  https://a/b?x=1&y=2 \n", "https://a/b?x=1&y=2"},
      {"\xC2\xA0\xE3\x80\x80http://a\xE2\x80\xA8", "http://a"},  // NBSP, ideographic, LS
      {"HTTP://a", std::nullopt},
      {"Https://a", std::nullopt},
      {"ftp://a/file", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\xFF\xFEhttp://a", std::nullopt},
      {"http://a\xE2\x82", "http://a\xE2\x82"},  // a cut sequence is not white space
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(WebAddress::check(testCase.input), testCase.expected) << testCase.input;
  }
}

}  // namespace
}  // namespace tavio::net
