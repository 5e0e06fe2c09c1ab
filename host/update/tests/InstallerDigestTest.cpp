/*
 * Checks through a table of cases that InstallerDigest::normalise turns text into a lowercase
 * 64-character hex digest, trimming surrounding blanks and folding uppercase to lowercase. It must
 * give nullopt for empty, shorter, longer, prefixed, split, non-hex, all-NUL and megabyte-sized
 * input.
 */
#include "update/InstallerDigest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavio::update {
namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(InstallerDigestTest, AcceptsOnlyWholeHexDigests) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  std::string upper = kDigest;
  // The uppercase copy shows that normalise folds case to lowercase rather than refusing the
  // digest.
  for (char& character : upper) character = static_cast<char>(std::toupper(character));
  const Case cases[] = {
      {kDigest, kDigest},
      {upper, kDigest},
      {"  " + kDigest + "\n", kDigest},
      {"", std::nullopt},
      {kDigest.substr(1), std::nullopt},
      {kDigest + "0", std::nullopt},
      {kDigest.substr(1) + "g", std::nullopt},
      {"sha256:" + kDigest.substr(7), std::nullopt},
      {kDigest.substr(0, 32) + " " + kDigest.substr(33), std::nullopt},
      {std::string(64, '\0'), std::nullopt},
      {std::string(1 << 20, 'a'), std::nullopt},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(InstallerDigest::normalise(testCase.text), testCase.expected) << testCase.text;
  }
}

}  // namespace
}  // namespace tavio::update
