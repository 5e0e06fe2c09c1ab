/*
 * Tests the caption line decoder by feeding each byte string whole, one byte at a time and in
 * 3-byte pieces. Every split must give the same payloads and the same stop flag. Payloads are
 * compared as compact JSON text. A case table covers blank, non-JSON, multi-value and broken
 * lines, a missing final line feed, valid and invalid UTF-8 and NUL bytes; a second test covers
 * huge and deeply nested lines.
 */
#include "captions/CaptionOutputDecoder.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <vector>

namespace tavio::captions {
namespace {

struct Decoded {
  std::vector<std::string> payloads;  // compact JSON of each payload
  bool stopped = false;
};

// Feeds the bytes in pieces of pieceSize (0: all at once), then finishes.
Decoded decode(const std::string& bytes, std::size_t pieceSize = 0) {
  Decoded decoded;
  CaptionOutputDecoder decoder([&decoded](const QJsonValue& payload) {
    // Wrapping the payload in an array lets scalars such as 42 be serialized; cutting off the
    // outer brackets then turns [42] into 42.
    const QByteArray wrapped = QJsonDocument(QJsonArray{payload}).toJson(QJsonDocument::Compact);
    decoded.payloads.push_back(wrapped.mid(1, wrapped.size() - 2).toStdString());
  });
  // A pieceSize of 0 uses the whole length as a single step.
  const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(bytes.size(), 1) : pieceSize;
  for (std::size_t offset = 0; offset < bytes.size(); offset += step) {
    if (decoder.feed(std::string_view(bytes).substr(offset, step)) ==
        CaptionOutputDecoder::Progress::Stop) {
      // A stop ends feeding at once, and finish is never called.
      decoded.stopped = true;
      return decoded;
    }
  }
  decoded.stopped = decoder.finish() == CaptionOutputDecoder::Progress::Stop;
  return decoded;
}

TEST(CaptionOutputDecoderTest, ForwardsEachJsonLineAndDropsTheRest) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
    bool stopped;
  };
  // Each case gives the input, the payloads forwarded before any stop, and whether decoding
  // stopped. Malformed JSON only loses its own line, while malformed UTF-8 ends the whole output.
  const std::vector<Case> cases = {
      {"empty, not JSON, object",
       "\nnot json\n{\"type\":\"caption\",\"text\":\"hi\"}\n",
       {R"({"text":"hi","type":"caption"})"},
       false},
      {"carriage returns and blanks",
       "  {\"type\":\"error\",\"msg\":\"x\"} \t\r\n\r\n   \n",
       {R"({"msg":"x","type":"error"})"},
       false},
      {"any JSON value",
       "42\n\"text\"\ntrue\nnull\n[1,2]\n",
       {"42", "\"text\"", "true", "null", "[1,2]"},
       false},
      {"two values on one line", "1 2\n{} {}\n1,2\n", {}, false},
      {"broken JSON", "{\"a\":\n[1,\n]\n{'a':1}\nNaN\n", {}, false},
      {"last line without a line feed",
       "{\"a\":1}\n{\"b\":2}",
       {R"({"a":1})", R"({"b":2})"},
       false},
      {"unicode text",
       "{\"text\":\"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\"}\n",
       {"{\"text\":\"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\"}"},
       false},
      {"invalid byte ends the output", "{\"a\":1}\n\xFF\n{\"b\":2}\n", {R"({"a":1})"}, true},
      {"overlong form ends the output", "\xC0\x80\n{\"b\":2}\n", {}, true},
      {"surrogate ends the output", "\"\xED\xA0\x80\"\n{\"b\":2}\n", {}, true},
      {"beyond U+10FFFF ends the output", "\xF4\x90\x80\x80\n", {}, true},
      {"cut sequence ends the output", "{\"a\":\"\xE2\x82\"}\n", {}, true},
      {"NUL inside a line", std::string("{\"a\":1}\0\n", 9), {}, false},
  };
  for (const Case& testCase : cases) {
    // Each case runs unsplit, byte by byte and in 3-byte pieces, so line and UTF-8 sequence
    // boundaries fall inside pieces.
    for (std::size_t pieceSize : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
      const Decoded decoded = decode(testCase.bytes, pieceSize);
      EXPECT_EQ(decoded.payloads, testCase.expected) << testCase.name << " / " << pieceSize;
      EXPECT_EQ(decoded.stopped, testCase.stopped) << testCase.name << " / " << pieceSize;
    }
  }
}

TEST(CaptionOutputDecoderTest, SurvivesHugeAndDeepLines) {
  const std::string longLine(CaptionOutputDecoder::kLongestLineBytes + 10, 'x');
  const std::string longJson =
      "\"" + std::string(CaptionOutputDecoder::kLongestLineBytes, 'y') + "\"";
  // The line one past the limit, the JSON string whose quotes push it over, and the 100000-deep
  // nesting are all dropped; so is the trailing long line at finish, leaving only the object in
  // between.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Decoded decoded =
      decode(longLine + "\n" + longJson + "\n" + deep + "\n{\"after\":1}\n" + longLine, 8192);
  EXPECT_EQ(decoded.payloads, std::vector<std::string>{R"({"after":1})"});
  EXPECT_FALSE(decoded.stopped);
}

}  // namespace
}  // namespace tavio::captions
