/*
 * Checks ArgumentReader::check against the compiled-in declaration, with one parameterised case
 * per command and argument text. Each case names a command that must exist in the table, gives the
 * arguments as JSON text, and gives either nullptr for acceptance or the exact refusal expected.
 * The cases cover absent and null optional arguments, undeclared extra fields, wrong scalar types,
 * objects against arrays and strings, integers at and past the 32-bit bounds, and a command with
 * no declared arguments.
 */
#include "bridge/ArgumentReader.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

#include "bridge/ProtocolDeclaration.h"

namespace tavio::bridge {
namespace {

// Text that does not parse, or that parses to an array, gives an empty object, which reads as no
// arguments at all.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

struct ArgumentCase {
  const char* command;
  const char* args;
  const char* refusal;  // nullptr: accepted
};

// Lets gtest label a failing case by its command and argument text instead of dumping raw bytes.
void PrintTo(const ArgumentCase& testCase, std::ostream* out) {
  *out << testCase.command << " " << testCase.args;
}

class ArgumentReaderTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentReaderTest, ChecksDeclaredTypes) {
  const auto& declaration = ProtocolDeclaration::instance();
  const CommandDeclaration* command = declaration.command(GetParam().command);
  // ASSERT ends the case here, so a command missing from the table fails plainly instead of
  // dereferencing null.
  ASSERT_NE(command, nullptr);
  const auto refusal = ArgumentReader::check(*command, parse(GetParam().args));
  if (GetParam().refusal == nullptr) {
    // The streamed refusal text is only evaluated when the expectation fails, which is exactly
    // when refusal holds a value.
    EXPECT_FALSE(refusal.has_value()) << refusal->toStdString();
  } else {
    ASSERT_TRUE(refusal.has_value());
    // Compared as std::string so gtest prints both texts on a mismatch.
    EXPECT_EQ(refusal->toStdString(), GetParam().refusal);
  }
}

// The fetch_epg case accepts 9007199254740992 (2^53) as an integer, while 1.5 is refused. The
// mpv_geometry cases accept 2147483647 and -2147483648, the 32-bit bounds, and refuse 2147483648,
// one past the top. startAt -5.25 with an extra array field passes, so undeclared fields are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentReaderTest,
    ::testing::Values(
        ArgumentCase{"mpv_load", R"({"url":"http://a"})", nullptr},
        ArgumentCase{"mpv_load", R"({"url":"http://a","startAt":null})", nullptr},
        ArgumentCase{"mpv_load", R"({"url":"http://a","startAt":-5.25,"extra":[1]})", nullptr},
        ArgumentCase{"mpv_load", R"({"url":"http://a","startAt":"10"})",
                     "command mpv_load: argument startAt must be a number"},
        ArgumentCase{"mpv_load", R"({})", "command mpv_load: missing required argument url"},
        ArgumentCase{"mpv_load", R"({"url":null})",
                     "command mpv_load: missing required argument url"},
        ArgumentCase{"mpv_load", R"({"url":"http://a","options":{"userAgent":"x"}})", nullptr},
        ArgumentCase{"mpv_preload", R"({"url":"http://a","options":null})", nullptr},
        ArgumentCase{"mpv_load", R"({"url":"http://a","options":["userAgent"]})",
                     "command mpv_load: argument options must be an object"},
        ArgumentCase{"mpv_load", R"({"url":"http://a","options":"user-agent=x"})",
                     "command mpv_load: argument options must be an object"},
        ArgumentCase{"fetch_epg", R"({"url":"u","fromTs":1,"toTs":9007199254740992})", nullptr},
        ArgumentCase{"fetch_epg", R"({"url":"u","fromTs":1.5,"toTs":2})",
                     "command fetch_epg: argument fromTs must be an integer"},
        ArgumentCase{"mpv_geometry", R"({"x":0,"y":0,"w":2147483647,"h":-2147483648})", nullptr},
        ArgumentCase{"mpv_geometry", R"({"x":0,"y":0,"w":2147483648,"h":1})",
                     "command mpv_geometry: argument w must be a 32-bit integer"},
        ArgumentCase{"mpv_set", R"({"prop":"pause","value":true})",
                     "command mpv_set: argument value must be a string"},
        ArgumentCase{"app_version", R"({"anything":1})", nullptr}));

}  // namespace
}  // namespace tavio::bridge
