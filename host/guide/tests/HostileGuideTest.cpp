// Documents built to hurt: each must answer its error text quickly, with memory bounded. Every
// test runs in its own process (gtest_discover_tests), so the peak resident size is its own.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "guide/GuideConverter.h"
#include "guide/tests/GuideTestSupport.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::guide {
namespace {

using testing::gzip;
using testing::peakResidentBytes;
using testing::serve;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// Far above what a conversion of these inputs needs, far below what unbounded growth reaches.
constexpr std::int64_t kPeakResidentLimit = 256 * kMiB;

// Serves `prefix`, then `filler` again and again until `totalBytes` were sent, without a
// Content-Length.
void serveRepeated(LocalHttpServer& server, const std::string& path, std::string prefix,
                   std::string filler, std::int64_t totalBytes,
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
  server.route(path, [=](const HttpRequest&) {
    HttpResponse response;
    response.headers = headers;
    response.sendContentLength = false;
    auto sent = std::make_shared<std::int64_t>(0);
    response.stream = [=](std::string& chunk) {
      if (*sent >= totalBytes) return false;
      chunk = *sent == 0 ? prefix : filler;
      *sent += static_cast<std::int64_t>(chunk.size());
      return true;
    };
    return response;
  });
}

GuideResult fetch(const LocalHttpServer& server, const std::string& path,
                  const GuideLimits& limits = {}) {
  return GuideConverter::convertUrl(server.url(path), {0, std::int64_t{1} << 40}, limits);
}

void expectError(const GuideResult& result, const std::string& expectedPrefix) {
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.starts_with(expectedPrefix)) << result.error;
  EXPECT_LT(peakResidentBytes(), kPeakResidentLimit);
}

// A gzip stream of `prefix` and then endless `filler` bytes: independent blocks (full flushes)
// of one MiB each, repeated. About 1 KiB of compressed data per MiB of document.
std::string gzipBomb(const std::string& prefix, char filler, int mebibytes) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const auto flushed = [&stream](const std::string& input) {
    std::string out(deflateBound(&stream, input.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    out.resize(out.size() - stream.avail_out);
    return out;
  };
  const std::string fill(static_cast<std::size_t>(kMiB), filler);
  std::string bomb = flushed(prefix);
  const std::string block = flushed(fill);
  EXPECT_EQ(flushed(fill), block);  // after a full flush each block stands alone
  for (int index = 0; index < mebibytes; ++index) bomb += block;
  deflateEnd(&stream);
  return bomb;
}

std::string whiteSpaceBomb(int mebibytes) { return gzipBomb("<tv>", ' ', mebibytes); }

TEST(HostileGuideTest, GzipBombStopsAtTheDecompressedCap) {
  // Reading 2 GiB of blanks costs several seconds of CPU, so the cap is lowered here; the path
  // is the same as with the default.
  LocalHttpServer server;
  const std::string bomb = whiteSpaceBomb(160);
  EXPECT_LT(bomb.size(), static_cast<std::size_t>(kMiB));
  serve(server, "/bomb.gz", bomb);
  GuideLimits limits;
  limits.maxDocumentBytes = 128 * kMiB;
  expectError(fetch(server, "/bomb.gz", limits),
              "gunzip: decompressed document larger than 128 MiB");
}

// One text that never ends inside a programme of the window: only its first 300 characters can
// be kept, so memory stays small until the decompressed cap ends the document.
TEST(HostileGuideTest, EndlessTextsInsideAGzipBombStayCut) {
  const std::string programme =
      "<tv><programme start=\"20240101100000\" stop=\"20240101110000\" channel=\"a\">";
  const struct {
    const char* path;
    std::string prefix;
    char filler;
  } cases[] = {
      {"/title.gz", programme + "<title>", 'x'},
      {"/description.gz", programme + "<desc>", 'x'},
  };
  LocalHttpServer server;
  for (const auto& test : cases) serve(server, test.path, gzipBomb(test.prefix, test.filler, 136));
  GuideLimits limits;
  limits.maxDocumentBytes = 128 * kMiB;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.path);
    const GuideResult result = fetch(server, test.path, limits);
    EXPECT_EQ(result.error, "gunzip: decompressed document larger than 128 MiB");
    // Kept whole, the text alone would be 128 MiB, and twice that while it grows.
    EXPECT_LT(peakResidentBytes(), 96 * kMiB);
  }
}

// Every programme is small, but together they would make an answer of any size.
TEST(HostileGuideTest, GuideMapStopsAtItsBound) {
  std::string programmes;
  for (int channel = 0; channel < 20000; ++channel) {
    programmes += "<programme start=\"20240101100000\" stop=\"20240101110000\" channel=\"c" +
                  std::to_string(channel) + "\"><title>" + std::string(100, 't') +
                  "</title></programme>";
  }
  LocalHttpServer server;
  serve(server, "/many.xml", testing::guide(programmes));
  GuideLimits limits;
  limits.maxGuideMapBytes = kMiB;
  expectError(fetch(server, "/many.xml", limits),
              "guide too large: the programmes of the window need more than 1 MiB");
  limits.maxGuideMapBytes = 8 * kMiB;
  const GuideResult whole = fetch(server, "/many.xml", limits);
  ASSERT_TRUE(whole.ok) << whole.error;
  EXPECT_GT(whole.json.size(), 2 * static_cast<std::size_t>(kMiB));
  EXPECT_LE(static_cast<std::int64_t>(whole.json.size()), 8 * kMiB);
}

TEST(HostileGuideTest, GzipOfZerosIsRefusedAtOnce) {
  LocalHttpServer server;
  serve(server, "/zeros.gz", gzip(std::string(static_cast<std::size_t>(32 * kMiB), '\0'), 1));
  expectError(fetch(server, "/zeros.gz"), "XML parse error: ");
}

TEST(HostileGuideTest, EntityDeclarationsAreRefused) {
  LocalHttpServer server;
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY lol \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) {
      laughs += "&lol" + (level == 1 ? std::string() : std::to_string(level - 1)) + ";";
    }
    laughs += "\">\n";
  }
  laughs +=
      "]>\n<tv><programme start=\"20240101100000\" stop=\"20240101110000\" channel=\"a\">"
      "<title>&lol9;</title></programme></tv>";
  serve(server, "/laughs.xml", laughs);
  serve(server, "/laughs.gz", gzip(laughs));
  serve(server, "/external.xml",
        "<!DOCTYPE tv [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]><tv><programme "
        "start=\"20240101100000\" stop=\"20240101110000\" channel=\"a\"><title>&secret;"
        "</title></programme></tv>");
  serve(server, "/parameter.xml",
        "<!DOCTYPE tv [<!ENTITY % remote SYSTEM \"" + server.url("/evil.dtd") +
            "\"> %remote;]><tv/>");
  serve(server, "/evil.dtd", "<!ENTITY x \"y\">");

  for (const char* path : {"/laughs.xml", "/laughs.gz", "/external.xml", "/parameter.xml"}) {
    SCOPED_TRACE(path);
    expectError(fetch(server, path), "XML parse error: entity declarations are not allowed");
  }
  for (const std::string& target : server.requestedTargets()) EXPECT_NE(target, "/evil.dtd");
}

TEST(HostileGuideTest, ExternalSubsetIsNeverRead) {
  LocalHttpServer server;
  serve(server, "/guide.xml",
        "<!DOCTYPE tv SYSTEM \"" + server.url("/xmltv.dtd") +
            "\"><tv><programme start=\"20240101100000\" stop=\"20240101110000\" "
            "channel=\"a\"><title>&defined-elsewhere;T</title><title>U</title></programme></tv>");
  serve(server, "/xmltv.dtd", "<!ENTITY defined-elsewhere \"boom\">");
  const GuideResult result = fetch(server, "/guide.xml");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.json, R"({"a":[{"s":1704103200,"e":1704106800,"t":"U","d":""}]})");
  for (const std::string& target : server.requestedTargets()) EXPECT_NE(target, "/xmltv.dtd");
}

TEST(HostileGuideTest, EndlessTokensAndNestingHitTheReaderMemoryLimit) {
  LocalHttpServer server;
  const std::string noEnd(static_cast<std::size_t>(kMiB), 'x');
  serveRepeated(server, "/comment.xml", "<tv><!--", noEnd, 80 * kMiB);
  serveRepeated(server, "/attribute.xml", "<tv><programme channel=\"", noEnd, 80 * kMiB);
  std::string nest;
  for (int level = 0; level < 100000; ++level) nest += "<a>";
  serveRepeated(server, "/nesting.xml", "<tv>", nest, 80 * kMiB);
  // Expat keeps one record per distinct attribute name; every one here is new.
  server.route("/names.xml", [](const HttpRequest&) {
    HttpResponse response;
    response.sendContentLength = false;
    auto next = std::make_shared<std::int64_t>(0);
    response.stream = [next](std::string& chunk) {
      if (*next == 0) chunk = "<tv>";
      for (int element = 0; element < 20000; ++element) {
        chunk += "<e a" + std::to_string((*next)++) + "=\"\"/>";
      }
      return *next < 4000000;  // about 60 MB, well below the download cap
    };
    return response;
  });

  for (const char* path : {"/comment.xml", "/attribute.xml", "/nesting.xml", "/names.xml"}) {
    SCOPED_TRACE(path);
    expectError(fetch(server, path), "XML parse error: the document needs more than 64 MiB");
  }
}

TEST(HostileGuideTest, TruncatedDocumentsAndGarbageAnswerErrors) {
  LocalHttpServer server;
  const std::string document = testing::guide(
      "<programme start=\"20240101100000\" stop=\"20240101110000\" channel=\"a\">"
      "<title>T</title></programme>");
  serve(server, "/cut.xml", document.substr(0, document.size() - 12));
  serve(server, "/cut-in-tag.xml", document.substr(0, 150));
  std::mt19937 random(7);
  std::string garbage(static_cast<std::size_t>(kMiB), '\0');
  for (char& byte : garbage) byte = static_cast<char>(random() & 0xFF);
  garbage[0] = 'G';
  serve(server, "/garbage", garbage);
  std::string gzipGarbage = garbage;
  gzipGarbage[0] = '\x1F';
  gzipGarbage[1] = '\x8B';
  serve(server, "/garbage.gz", gzipGarbage);
  serve(server, "/nul", std::string("\0\0\0", 3));
  serve(server, "/one-byte", "\x1F");

  struct Case {
    const char* path;
    const char* prefix;
  };
  for (const Case& item :
       {Case{"/cut.xml", "XML parse error: "}, Case{"/cut-in-tag.xml", "XML parse error: "},
        Case{"/garbage", "XML parse error: "}, Case{"/garbage.gz", "gunzip: "},
        Case{"/nul", "XML parse error: "}, Case{"/one-byte", "XML parse error: "}}) {
    SCOPED_TRACE(item.path);
    expectError(fetch(server, item.path), item.prefix);
  }
}

TEST(HostileGuideTest, DownloadsOver200MiBAreRefused) {
  LocalHttpServer server;
  const std::string blanks(static_cast<std::size_t>(kMiB), ' ');
  // Streamed without a length: the cap holds while the bytes arrive.
  serveRepeated(server, "/streamed.xml", "<tv>", blanks, 250 * kMiB);
  // Announced: refused before the body is read.
  serveRepeated(server, "/announced.xml", "<tv>", blanks, 250 * kMiB,
                {{"Content-Length", std::to_string(250 * kMiB)}});
  // Garbage from the first byte still answers the fetch failure: the rest of the download
  // decides, as when the document is read only after the download.
  serveRepeated(server, "/garbage.xml", "\x01", blanks, 250 * kMiB);

  for (const char* path : {"/streamed.xml", "/announced.xml", "/garbage.xml"}) {
    SCOPED_TRACE(path);
    expectError(fetch(server, path), "Fetch failed (curl exit 63)");
  }
}

}  // namespace
}  // namespace tavio::guide
