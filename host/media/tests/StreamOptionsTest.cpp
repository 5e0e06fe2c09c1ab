/*
 * Tests StreamOptions::read, which takes a JSON object with only userAgent, referrer and headers.
 * It answers a reading holding an error text and the options. engineOptions renders each non-empty
 * option as "name=%<byte length>%value", so commas and '=' in values need no escaping. The one
 * exception is the header list, whose entries are joined by commas with commas inside values
 * escaped by a backslash. A refused reading carries no options at all.
 */
#include "media/StreamOptions.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace tavio::media {
namespace {

// Text that is not a JSON object parses to an empty object.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(StreamOptionsTest, KnownOptionsBecomeLengthQuotedEngineOptions) {
  const StreamOptionsReading reading = StreamOptions::read(parse(R"({
    "userAgent": "Mozilla/5.0 (KHTML, like Gecko) ä",
    "referrer": "http://site.example/a=b,c",
    "headers": {"Origin": "http://site.example", "X-List": "a,b\\c"}
  })"));
  ASSERT_EQ(reading.error, "");
  // Lengths count UTF-8 bytes: the user agent is 32 ASCII characters plus "ä" as two bytes, 34.
  // The header list is 27 + 1 comma + 14 = 42, and only the comma inside a value gains a
  // backslash.
  EXPECT_EQ(reading.options.engineOptions(),
            (std::vector<std::string>{
                "user-agent=%34%Mozilla/5.0 (KHTML, like Gecko) \xC3\xA4",
                "referrer=%25%http://site.example/a=b,c",
                "http-header-fields=%42%Origin: http://site.example,X-List: a\\,b\\c",
            }));
}

TEST(StreamOptionsTest, NothingGivenIsNoOption) {
  // Empty strings and an empty header object count as not given.
  for (const char* json : {"{}", R"({"userAgent":"","referrer":"","headers":{}})"}) {
    const StreamOptionsReading reading = StreamOptions::read(parse(json));
    EXPECT_EQ(reading.error, "") << json;
    EXPECT_TRUE(reading.options.empty()) << json;
    EXPECT_TRUE(reading.options.engineOptions().empty()) << json;
  }
}

// Names must match exactly, so "user-agent" is refused. Header names may hold no space or colon
// and may not be empty. Values must be strings free of CR, LF and NUL. A header value ending in a
// backslash would run into the joining comma.
TEST(StreamOptionsTest, RefusesOtherNamesAndUnsafeValues) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"user-agent":"x"})", "bad name"},
      {R"({"start":"10"})", "bad name"},
      {R"({"script":"/tmp/evil.lua"})", "bad name"},
      {R"({"headers":{"Bad Name":"x"}})", "bad name"},
      {R"({"headers":{"X:Y":"x"}})", "bad name"},
      {R"({"headers":{"":"x"}})", "bad name"},
      {R"({"userAgent":5})", "bad value"},
      {R"({"userAgent":"a\r\nX-Injected: 1"})", "bad value"},
      {R"({"referrer":"http://a/\n"})", "bad value"},
      {R"({"referrer":"a\u0000b"})", "bad value"},
      {R"({"headers":["X: 1"]})", "bad value"},
      {R"({"headers":{"X":1}})", "bad value"},
      {R"({"headers":{"X":"a\rb"}})", "bad value"},
      {R"({"headers":{"X":"ends in \\"}})", "bad value"},
  };
  for (const auto& test : cases) {
    const StreamOptionsReading reading = StreamOptions::read(parse(test.json));
    EXPECT_EQ(reading.error, test.error) << test.json;
    // A refused reading keeps nothing it read before the error.
    EXPECT_TRUE(reading.options.empty()) << test.json;
  }
}

}  // namespace
}  // namespace tavio::media
