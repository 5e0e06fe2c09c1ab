/*
 * Checks GuideConverter against documents served by a local HTTP server or written to a file. Each
 * conversion answers a GuideResult: its json maps lower-cased channel ids to entries of start,
 * stop, title and description, and its index gives each id's byte range in that json. mapFromIndex
 * rebuilds the map from the index, so both can be compared with one expected text. The fixtures
 * pin the window rules, trimming and cutting of texts, entity decoding, encodings, gzip detection,
 * delivery in small pieces, the error texts, redirects, the request's user agent and calls on
 * several threads at once.
 */
#include "guide/GuideConverter.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "guide/Utf8Text.h"
#include "guide/tests/GuideTestSupport.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::guide {
namespace {

using testing::guide;
using testing::gzip;
using testing::kEleven;
using testing::kTen;
using testing::serve;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// The common programme: channel "a", 10:00 to 11:00 on 1 January 2024 (UTC).
const std::string kTimes = R"(start="20240101100000 +0000" stop="20240101110000 +0000")";

// Spells one entry exactly as the expected maps hold it. Title and description go in unescaped, so
// a case that needs JSON escaping passes the escaped text itself, as the escaping case does with
// \"A\\B\".
std::string entry(std::int64_t start, std::int64_t stop, const std::string& title,
                  const std::string& description = "") {
  return R"({"s":)" + std::to_string(start) + R"(,"e":)" + std::to_string(stop) + R"(,"t":")" +
         title + R"(","d":")" + description + R"("})";
}

// ASCII text as UTF-16LE with its byte-order mark.
std::string utf16(const std::string& ascii) {
  // FF FE is the little-endian byte-order mark. Each ASCII byte followed by a zero byte is its
  // UTF-16LE code unit, so only ASCII input comes out right.
  std::string wide = "\xFF\xFE";
  for (const char c : ascii) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

// One fixture. name labels failures, document is served as it stands, fromTs and toTs form the
// window, and expected is the exact json text wanted.
struct GuideCase {
  const char* name;
  std::string document;
  std::int64_t fromTs;
  std::int64_t toTs;
  std::string expected;
};

std::vector<GuideCase> guideCases() {
  // plain is one programme of channel a from kTen to kEleven. In the expected maps, ids differing
  // only in case merge into one lower-cased list in which equal starts keep document order. Keys
  // follow the order in which each channel's first programme closes, which is why the nested case
  // lists b before a.
  const std::string plain =
      guide("<programme " + kTimes + R"( channel="a"><title>T</title></programme>)");
  const std::string tenToEleven = entry(kTen, kEleven, "T");
  // a300 is exactly the 300-character limit, so it must survive whole.
  const std::string a300(300, 'a');
  // e301 repeats é, two UTF-8 bytes each, 301 times, so its first 600 bytes are the 300 characters
  // that a cut by scalar value keeps.
  const std::string e301 = [] {
    std::string text;
    for (int index = 0; index < 301; ++index) text += "\xC3\xA9";
    return text;
  }();
  // The first five cases pin the window: a programme stays when its stop is not before fromTs and
  // its start is not after toTs, with touching ends included, and a start equal to its stop drops
  // it. The long-text cases pin the order of work: trim, then cut to 300 characters, without
  // trimming again. So "   A", 20000 spaces and "B" give "A" with 299 spaces, while 250 x followed
  // by 20001 blanks trims to the 250 x. Offsets convert to UTC: 11:00 +0100 and 06:00 -0500 are
  // 10:00 and 11:00.
  return {
      {"stop equal to fromTs is included", plain, kEleven, kEleven + 7200,
       R"({"a":[)" + tenToEleven + "]}"},
      {"start equal to toTs is included", plain, kTen - 7200, kTen,
       R"({"a":[)" + tenToEleven + "]}"},
      {"stop before fromTs is dropped", plain, kEleven + 1, kEleven + 7200, "{}"},
      {"start after toTs is dropped", plain, kTen - 7200, kTen - 1, "{}"},
      {"start equal to stop is dropped",
       guide(
           R"(<programme start="20240101100000" stop="20240101100000" channel="a"><title>T</title></programme>)"),
       0, kEleven, "{}"},
      {"empty or missing channel is dropped",
       guide("<programme " + kTimes + R"( channel=""><title>T</title></programme><programme )" +
             kTimes + "><title>T</title></programme>"),
       0, kEleven, "{}"},
      {"ids differing in letter case share one list, sorted stably by start",
       guide(
           R"(<programme start="20240101110000" stop="20240101120000" channel="BBC.uk"><title>2</title></programme>)"
           "<programme " +
           kTimes +
           R"( channel="bbc.UK"><title>1</title></programme>)"
           "<programme " +
           kTimes + R"( channel="Bbc.Uk"><title>1b</title></programme>)"),
       0, kEleven + 3600,
       R"({"bbc.uk":[)" + entry(kTen, kEleven, "1") + "," + entry(kTen, kEleven, "1b") + "," +
           entry(kEleven, kEleven + 3600, "2") + "]}"},
      {"full Unicode lower-casing of ids",
       guide("<programme " + kTimes +
             " channel=\"\xC3\x86R\xC3\x98.DK\xCE\xA3\"><title>T</title></programme>"),
       0, kEleven, "{\"\xC3\xA6r\xC3\xB8.dk\xCF\x82\":[" + tenToEleven + "]}"},
      {"the first non-empty title wins",
       guide(
           "<programme " + kTimes +
           R"( channel="a"><title lang="en">  </title><title lang="en">First</title><title lang="de">Erste</title></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "First") + "]}"},
      {"a CDATA title gives an empty title",
       guide("<programme " + kTimes +
             R"( channel="a"><title><![CDATA[Hidden]]></title><desc>D</desc></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "", "D") + "]}"},
      {"text around a CDATA section still counts",
       guide("<programme " + kTimes +
             R"( channel="a"><title> <![CDATA[Hidden]]> After </title></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "After") + "]}"},
      {"a description of 300 characters stays whole",
       guide("<programme " + kTimes + R"( channel="a"><desc>)" + a300 + "</desc></programme>"), 0,
       kEleven, R"({"a":[)" + entry(kTen, kEleven, "", a300) + "]}"},
      {"a description of 301 characters is cut to 300 (scalar values, not bytes)",
       guide("<programme " + kTimes + R"( channel="a"><desc>  )" + e301 + " </desc></programme>"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "", e301.substr(0, 600)) + "]}"},
      {"a title of 300 characters stays whole",
       guide("<programme " + kTimes + R"( channel="a"><title>)" + a300 + "</title></programme>"), 0,
       kEleven, R"({"a":[)" + entry(kTen, kEleven, a300) + "]}"},
      {"a title of 301 characters is cut to 300 (scalar values, not bytes)",
       guide("<programme " + kTimes + R"( channel="a"><title> )" + e301 + "</title></programme>"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, e301.substr(0, 600)) + "]}"},
      {"long titles read in pieces keep exactly what a whole read keeps",
       guide("<programme " + kTimes + R"( channel="a"><title>  T)" + std::string(20000, ' ') +
             "U</title></programme>"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "T" + std::string(299, ' ')) + "]}"},
      {"a channel id longer than 1024 bytes is left out",
       guide("<programme " + kTimes + " channel=\"" + std::string(1025, 'c') +
             "\"><title>T</title></programme><programme " + kTimes + " channel=\"" +
             std::string(1024, 'c') + "\"/>"),
       0, kEleven, "{\"" + std::string(1024, 'c') + "\":[" + entry(kTen, kEleven, "") + "]}"},
      {"long descriptions read in pieces keep exactly what a whole read keeps",
       guide("<programme " + kTimes + R"( channel="a"><desc>   A)" + std::string(20000, ' ') +
             "B</desc></programme><programme " + kTimes + R"( channel="b"><desc>)" +
             std::string(250, 'x') + std::string(20000, ' ') + "&#32;</desc></programme>"),
       0, kEleven,
       R"({"a":[)" + entry(kTen, kEleven, "", "A" + std::string(299, ' ')) + R"(],"b":[)" +
           entry(kTen, kEleven, "", std::string(250, 'x')) + "]}"},
      {"programmes of interleaved channels are grouped",
       guide(
           "<programme " + kTimes +
           R"( channel="a"><title>A1</title></programme>)"
           "<programme " +
           kTimes +
           R"( channel="b"><title>B1</title></programme>)"
           R"(<programme start="20240101090000" stop="20240101100000" channel="a"><title>A0</title></programme>)"),
       0, kEleven,
       R"({"a":[)" + entry(kTen - 3600, kTen, "A0") + "," + entry(kTen, kEleven, "A1") +
           R"(],"b":[)" + entry(kTen, kEleven, "B1") + "]}"},
      {"offsets +0100 and -0500",
       guide(
           R"(<programme start="20240101110000 +0100" stop="20240101060000 -0500" channel="a"><title>T</title></programme>)"),
       0, kEleven, R"({"a":[)" + tenToEleven + "]}"},
      {"a start of 12 digits counts as 0",
       guide(
           R"(<programme start="202401011000" stop="20240101110000" channel="a"><title>T</title></programme>)"),
       0, kEleven, R"({"a":[)" + entry(0, kEleven, "T") + "]}"},
      {"a missing stop counts as 0 and drops the programme",
       guide(R"(<programme start="20240101100000" channel="a"><title>T</title></programme>)"), 0,
       kEleven, "{}"},
      {"a byte-order mark is skipped", "\xEF\xBB\xBF" + plain, 0, kEleven,
       R"({"a":[)" + tenToEleven + "]}"},
      {"entity and character references are decoded, white space trimmed",
       guide("<programme " + kTimes +
             " channel=\"a\"><title>\n  Tom &amp; Jerry &#x263A;&#9;\xC2\xA0</title>"
             "<desc>&quot;Q&quot; &lt;b&gt; line&#10;two</desc></programme>"),
       0, kEleven,
       R"({"a":[)" + entry(kTen, kEleven, "Tom & Jerry \xE2\x98\xBA", R"(\"Q\" <b> line\ntwo)") +
           "]}"},
      {"an undefined entity makes its text unreadable; the next title counts",
       guide("<programme " + kTimes +
             R"( channel="a"><title>Tom&nbsp;Jerry</title><title>Fallback</title></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "Fallback") + "]}"},
      {"a comment ends a text; only the first part counts",
       guide("<programme " + kTimes +
             R"( channel="a"><title>First<!-- note -->Second</title></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "First") + "]}"},
      {"a self-closing programme is added with empty texts",
       guide("<programme " + kTimes + R"( channel="a"/>)"), 0, kEleven,
       R"({"a":[)" + entry(kTen, kEleven, "") + "]}"},
      {"a self-closing programme inside another leaves the outer one intact",
       guide(
           R"(<programme start="20240101090000" stop="20240101100000" channel="a"><title>Outer</title>)"
           "<programme " +
           kTimes + R"( channel="b"/><desc>D</desc></programme>)"),
       0, kEleven,
       R"({"b":[)" + entry(kTen, kEleven, "") + R"(],"a":[)" +
           entry(kTen - 3600, kTen, "Outer", "D") + "]}"},
      {"a self-closing title does not redirect text",
       guide("<programme " + kTimes + R"( channel="a"><desc><title/>Text</desc></programme>)"), 0,
       kEleven, R"({"a":[)" + entry(kTen, kEleven, "", "Text") + "]}"},
      {"titles outside a programme and other elements are ignored",
       guide("<title>Stray</title><programme " + kTimes +
             R"( channel="a"><sub-title>Sub</sub-title><category>News</category></programme>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "") + "]}"},
      {"element names are case-sensitive",
       guide("<Programme " + kTimes + R"( channel="a"><title>T</title></Programme>)"), 0, kEleven,
       "{}"},
      {"JSON escaping of quotes, backslashes and control characters",
       guide("<programme " + kTimes +
             R"( channel="a&quot;\"><title>"A\B"</title><desc>x&#9;y&#13;z</desc></programme>)"),
       0, kEleven, R"({"a\"\\":[)" + entry(kTen, kEleven, R"(\"A\\B\")", R"(x\ty\rz)") + "]}"},
      {"windows-1252 documents are decoded",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><tv><programme " + kTimes +
           " channel=\"a\"><title>\x80 5 \xE9t\xE9</title></programme></tv>",
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "\xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9") + "]}"},
      {"UTF-16 documents, self-closing elements included",
       utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><tv><programme " + kTimes +
             R"( channel="A"/><programme )" + kTimes +
             R"( channel="b"><title>T</title><desc/></programme></tv>)"),
       0, kEleven, R"({"a":[)" + entry(kTen, kEleven, "") + R"(],"b":[)" + tenToEleven + "]}"},
      {"a document without programmes gives the empty object", guide(""), 0, kEleven, "{}"},
  };
}

// The map put together again from its index alone: each listed id with the bytes its range
// covers. Equal to the map exactly when the index names every channel, in order, at the right
// place.
std::string mapFromIndex(const GuideResult& result) {
  // Parses the index line; anything but a JSON array gives a text that can never equal an expected
  // map.
  const QJsonDocument index = QJsonDocument::fromJson(QByteArray::fromStdString(result.index));
  if (!index.isArray()) return "(index is not an array)";
  std::string map = "{";
  for (const QJsonValue& member : index.array()) {
    const QJsonArray fields = member.toArray();
    // A missing field reads as -1, which the cast turns into the largest size_t, so the range
    // check below rejects it.
    const auto start = static_cast<std::size_t>(fields.at(1).toInteger(-1));
    const auto end = static_cast<std::size_t>(fields.at(2).toInteger(-1));
    if (fields.size() != 3 || start > end || end > result.json.size()) return "(bad range)";
    // The map starts as "{" alone, so a comma goes before every member but the first.
    if (map.size() > 1) map.push_back(',');
    // The id is escaped again, so ids holding quotes or backslashes, like the one in the escaping
    // case, rebuild byte for byte.
    Utf8Text::appendJsonString(map, fields.at(0).toString().toStdString());
    map.push_back(':');
    map.append(result.json, start, end - start);
  }
  return map + "}";
}

// All routes are set up before any conversion, each case at its own path /caseN. Every case must
// answer both the expected json and an index that rebuilds that json.
TEST(GuideConverterTest, ConvertsTheFixtures) {
  LocalHttpServer server;
  const std::vector<GuideCase> cases = guideCases();
  for (std::size_t index = 0; index < cases.size(); ++index) {
    serve(server, "/case" + std::to_string(index), cases[index].document);
  }
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const GuideCase& guideCase = cases[index];
    const GuideResult result = GuideConverter::convertUrl(
        server.url("/case" + std::to_string(index)), {guideCase.fromTs, guideCase.toTs});
    ASSERT_TRUE(result.ok) << guideCase.name << ": " << result.error;
    EXPECT_EQ(result.json, guideCase.expected) << guideCase.name;
    EXPECT_EQ(mapFromIndex(result), guideCase.expected) << guideCase.name;
  }
}

// The same document, however it is packed and cut into pieces, gives the same map.
TEST(GuideConverterTest, GzipIsDetectedByItsFirstBytes) {
  // Twenty-four half-hour programmes of channel C, one starting at each hour of 1 January 2024.
  std::string body;
  for (int hour = 0; hour < 24; ++hour) {
    char times[80];
    std::snprintf(times, sizeof times, R"(start="20240101%02d0000" stop="20240101%02d3000")", hour,
                  hour);
    body += std::string("<programme ") + times + R"( channel="C"><title>Show )" +
            std::to_string(hour) + "</title><desc>About " + std::to_string(hour) +
            "</desc></programme>\n";
  }
  const std::string document = guide(body);
  const std::string packed = gzip(document);

  LocalHttpServer server;
  serve(server, "/plain", document);
  serve(server, "/gz", packed);
  // Served one byte at a time, so the gzip magic bytes 1F 8B arrive in separate pieces.
  serve(server, "/gz-bytewise", packed, 1);  // the two magic bytes arrive apart
  // A second gzip member holding only a comment follows, served in 7-byte pieces; the map must
  // still equal the plain one.
  serve(server, "/gz-twice", packed + gzip("<!-- second member -->"), 7);
  // Five zero bytes after the gzip stream must not change the result.
  serve(server, "/gz-trailing", packed + std::string(5, '\0'));
  // The body is plain XML although the headers announce gzip; the result must still match, so the
  // headers alone do not make the body be inflated.
  serve(server, "/plain-as-gzip", document, 0,
        {{"Content-Type", "application/x-gzip"}, {"Content-Encoding", "gzip"}});

  // The window runs from 10:00 to 14:00. Show 9 ends at 09:30 and is dropped, Show 10 (1704103200
  // to 1704105000) comes first, and Show 14 starts exactly at toTs and stays.
  const GuideWindow window{kTen, kTen + 4 * 3600};
  const GuideResult expected = GuideConverter::convertUrl(server.url("/plain"), window);
  ASSERT_TRUE(expected.ok) << expected.error;
  EXPECT_TRUE(expected.json.starts_with(R"({"c":[{"s":1704103200,"e":1704105000,"t":"Show 10")"))
      << expected.json;
  for (const char* path : {"/gz", "/gz-bytewise", "/gz-twice", "/gz-trailing", "/plain-as-gzip"}) {
    const GuideResult result = GuideConverter::convertUrl(server.url(path), window);
    ASSERT_TRUE(result.ok) << path << ": " << result.error;
    EXPECT_EQ(result.json, expected.json) << path;
  }
}

// Tokens of megabytes (a comment, an attribute value, a text) wait while they arrive in small
// pieces; nothing of the document may be lost, reordered or misplaced in an error.
TEST(GuideConverterTest, LongTokensInSmallPiecesReadAsWhole) {
  // A 5 MiB comment, used twice. The title's lang attribute holds 3 MiB and the description starts
  // with 2 MiB of spaces, each far larger than a 4096-byte piece.
  const std::string comment = "<!--" + std::string(5 << 20, 'c') + "-->\n";
  const std::string document =
      guide(comment + "<programme " + kTimes + R"( channel="a"><title lang=")" +
            std::string(3 << 20, 'x') + R"(">T</title><desc>)" + std::string(2 << 20, ' ') +
            "D</desc></programme>\n" + comment + "<programme " + kTimes +
            R"( channel="b"><title>U</title></programme>)");
  // The second < opens no valid tag, so expat stops there with an invalid token.
  const std::string broken =
      guide(comment + "<programme " + kTimes + " channel=\"a\"><</programme>");

  LocalHttpServer server;
  serve(server, "/whole", document);
  serve(server, "/pieces", document, 4096);
  serve(server, "/gz-pieces", gzip(document), 4096);
  serve(server, "/broken-whole", broken);
  serve(server, "/broken-pieces", broken, 4096);

  const std::string expected = R"({"a":[)" + entry(kTen, kEleven, "T", "D") + R"(],"b":[)" +
                               entry(kTen, kEleven, "U") + "]}";
  for (const char* path : {"/whole", "/pieces", "/gz-pieces"}) {
    const GuideResult result = GuideConverter::convertUrl(server.url(path), {0, kEleven});
    ASSERT_TRUE(result.ok) << path << ": " << result.error;
    EXPECT_EQ(result.json, expected) << path;
  }
  const GuideResult whole = GuideConverter::convertUrl(server.url("/broken-whole"), {0, kEleven});
  const GuideResult pieces = GuideConverter::convertUrl(server.url("/broken-pieces"), {0, kEleven});
  EXPECT_FALSE(whole.ok);
  EXPECT_EQ(whole.error, "XML parse error: not well-formed (invalid token) at line 5, column 82");
  // The same failure read in 4096-byte pieces must report the same position.
  EXPECT_EQ(pieces.error, whole.error);
}

TEST(GuideConverterTest, AnswersTheErrorTexts) {
  const std::string document = guide("<programme " + kTimes + R"( channel="a"/>)");
  const std::string packed = gzip(document);
  std::string badChecksum = packed;
  // A gzip stream ends with the CRC-32 and then the length, four bytes each, so the byte six from
  // the end lies in the CRC-32 and the check fails.
  badChecksum[packed.size() - 6] = static_cast<char>(badChecksum[packed.size() - 6] ^ 0x5A);
  std::string badMethod = packed;
  // Byte 2 of a gzip header names the compression method, 8 for deflate; 9 is unknown.
  badMethod[2] = 9;

  LocalHttpServer server;
  // Half the stream leaves inflation unfinished; only the prefix of that error text is checked.
  serve(server, "/truncated.gz", packed.substr(0, packed.size() / 2));
  serve(server, "/checksum.gz", badChecksum);
  serve(server, "/method.gz", badMethod);
  serve(server, "/broken.xml", "<tv><programme></tv>");
  serve(server, "/unfinished.xml", "<tv><programme " + kTimes + R"( channel="a">)");
  serve(server, "/empty", "");
  // A 404 that still carries a guide body must fail as a fetch and must not be converted.
  server.route("/missing", [](const HttpRequest&) {
    HttpResponse response;
    response.status = 404;
    response.body = "<tv/>";
    return response;
  });

  struct ErrorCase {
    std::string url;
    std::string expectedPrefix;
  };
  // An upper-case HTTP scheme, file and ftp schemes and a blank address are all answered as
  // Invalid URL. Port 1 on the loopback address refuses the connection, giving curl exit 7.
  const ErrorCase cases[] = {
      {"ftp://example.invalid/guide.xml", "Invalid URL"},
      {"file:///etc/passwd", "Invalid URL"},
      {"HTTP://127.0.0.1/guide.xml", "Invalid URL"},
      {"   ", "Invalid URL"},
      {server.url("/missing"), "Fetch failed (curl exit 22)"},
      {"http://127.0.0.1:1/refused", "Fetch failed (curl exit 7)"},
      {server.url("/truncated.gz"), "gunzip: "},
      {server.url("/checksum.gz"), "gunzip: incorrect data check"},
      {server.url("/method.gz"), "gunzip: unknown compression method"},
      {server.url("/broken.xml"), "XML parse error: mismatched tag at line 1, column 18"},
      {server.url("/unfinished.xml"), "XML parse error: "},
      {server.url("/empty"), "XML parse error: no element found"},
  };
  for (const ErrorCase& errorCase : cases) {
    const GuideResult result = GuideConverter::convertUrl(errorCase.url, {0, kEleven});
    EXPECT_FALSE(result.ok) << errorCase.url;
    EXPECT_TRUE(result.error.starts_with(errorCase.expectedPrefix))
        << errorCase.url << " answered " << result.error;
    // No failure leaves a partial map behind.
    EXPECT_TRUE(result.json.empty());
  }
}

TEST(GuideConverterTest, TrimsTheAddressAndSendsTheHostsRequest) {
  LocalHttpServer server;
  std::string userAgent;
  // Header names are looked up lower-case; the handler keeps the user agent it was sent.
  server.route("/guide", [&userAgent](const HttpRequest& request) {
    userAgent = request.headers.count("user-agent") ? request.headers.at("user-agent") : "";
    HttpResponse response;
    response.body = "<tv/>";
    return response;
  });
  // Answers with a 301 to /guide, so the converter must follow the redirect.
  server.route("/moved", [&server](const HttpRequest&) {
    HttpResponse response;
    response.status = 301;
    response.headers.push_back({"Location", server.url("/guide")});
    return response;
  });
  const GuideResult result =
      GuideConverter::convertUrl(" \t" + server.url("/moved") + "\n", {0, kEleven});
  ASSERT_TRUE(result.ok) << result.error;
  // A guide without programmes answers the empty object.
  EXPECT_EQ(result.json, "{}");
  EXPECT_EQ(userAgent, "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
}

// Four guides of 2000 programmes each, gzipped and served in 4096-byte pieces, are converted on
// four threads at once.
TEST(GuideConverterTest, OverlappingCallsDoNotInterfere) {
  LocalHttpServer server;
  for (int channel = 0; channel < 4; ++channel) {
    std::string body;
    for (int programme = 0; programme < 2000; ++programme) {
      body += "<programme " + kTimes + " channel=\"C" + std::to_string(channel) + "\"><title>" +
              std::to_string(programme) + "</title></programme>\n";
    }
    serve(server, "/guide" + std::to_string(channel), gzip(guide(body)), 4096);
  }
  // Sized up front, so each thread writes only its own slot and the vector never reallocates under
  // them.
  std::vector<GuideResult> results(4);
  std::vector<std::thread> workers;
  for (int channel = 0; channel < 4; ++channel) {
    workers.emplace_back([&, channel] {
      results[channel] =
          GuideConverter::convertUrl(server.url("/guide" + std::to_string(channel)), {0, kEleven});
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int channel = 0; channel < 4; ++channel) {
    ASSERT_TRUE(results[channel].ok) << results[channel].error;
    EXPECT_TRUE(results[channel].json.starts_with("{\"c" + std::to_string(channel) + "\":["));
    // All 2000 programmes share one start, so a stable order ends each list with title 1999, and
    // each map must start with its own channel.
    EXPECT_TRUE(results[channel].json.ends_with(R"(,"t":"1999","d":""}]})"));
  }
}

TEST(GuideConverterTest, ConvertsFiles) {
  const std::string path = ::testing::TempDir() + "/guide-convert-test.xml.gz";
  {
    std::ofstream file(path, std::ios::binary);
    file << gzip(guide("<programme " + kTimes + R"( channel="a"><title>T</title></programme>)"));
  }
  const GuideResult result = GuideConverter::convertFile(path, {0, kEleven});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.json, R"({"a":[)" + entry(kTen, kEleven, "T") + "]}");
  std::remove(path.c_str());

  // Once the file is removed, the same path fails with a "cannot read" text.
  const GuideResult missing = GuideConverter::convertFile(path, {0, kEleven});
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.starts_with("cannot read ")) << missing.error;
}

}  // namespace
}  // namespace tavio::guide
