/*
 * Table-driven checks of the guide's text helpers: trimming of Unicode white space, prefixes
 * counted in characters, quoted JSON strings and full Unicode lower-casing. Each row pairs an
 * input with the exact expected bytes. Every loop streams the input into the failure message, so a
 * failing row can be told apart from the others that share the same EXPECT.
 */
#include <gtest/gtest.h>

#include "guide/UnicodeLowerCase.h"
#include "guide/Utf8Text.h"

namespace tavio::guide {
namespace {

// One table row: the input bytes for the function under test and the bytes it must return,
// compared exactly.
struct TextCase {
  std::string input;
  std::string expected;
};

TEST(Utf8TextTest, TrimsUnicodeWhiteSpace) {
  const TextCase cases[] = {
      {"  a b \t\n", "a b"},
      {"\xC2\xA0\xE3\x80\x80x\xE2\x80\xAF", "x"},  // NBSP, ideographic space, narrow NBSP
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero-width space is not white space
      {" \xFF ", "\xFF"},                          // a stray byte is kept, never overrun
      {"", ""},
      {" \r\n ", ""},
  };
  for (const TextCase& textCase : cases) {
    EXPECT_EQ(Utf8Text::trim(textCase.input), textCase.expected) << textCase.input;
  }
}

TEST(Utf8TextTest, PrefixCountsScalarValues) {
  // The count is in characters, not bytes: the second character takes two bytes, so a count of 2
  // keeps three bytes.
  EXPECT_EQ(Utf8Text::prefix("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(Utf8Text::prefix("\xF0\x9F\x98\x80z", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8Text::prefix("abc", 3), "abc");
  // A count past the end returns the whole text rather than failing.
  EXPECT_EQ(Utf8Text::prefix("abc", 5), "abc");
  EXPECT_EQ(Utf8Text::prefix("abc", 0), "");
}

TEST(Utf8TextTest, WritesJsonStrings) {
  const TextCase cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"a\nb\rc\td\b\f", R"("a\nb\rc\td\b\f")"},
      {std::string("x\x01\x1F", 3), R"("x\u0001\u001f")"},
      {std::string("nul\0!", 5), R"("nul\u0000!")"},
      {"\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80\x7F", "\"\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80\x7F\""},
      {"bad\xFF|\xC3|\xE0\x80\x80|\xED\xA0\x80|\xF4\x90\x80\x80",
       "\"bad\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
  };
  for (const TextCase& textCase : cases) {
    // Each row needs a fresh string because appendJsonString appends to its target; a shared
    // string would carry earlier rows into the comparison.
    std::string out;
    Utf8Text::appendJsonString(out, textCase.input);
    EXPECT_EQ(out, textCase.expected) << textCase.input;
  }
}

TEST(UnicodeLowerCaseTest, LowersFully) {
  const TextCase cases[] = {
      {"BBC.One.UK", "bbc.one.uk"},
      {"\xC3\x86R\xC3\x98.DK", "\xC3\xA6r\xC3\xB8.dk"},                          // ÆRØ.DK
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // final sigma
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // sigma not final
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                   // İ -> i + dot above
      {"\xE1\xBA\x9E", "\xC3\x9F"},                              // capital sharp s
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE4\xBA\xAC"},  // no case
      {"  Spaced  ", "  spaced  "},                              // no trimming
      {"", ""},
  };
  for (const TextCase& textCase : cases) {
    EXPECT_EQ(UnicodeLowerCase::apply(textCase.input), textCase.expected) << textCase.input;
  }
}

}  // namespace
}  // namespace tavio::guide
