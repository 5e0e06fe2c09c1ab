/*
 * Checks TextFetcher against a local server. It trims the address and follows a redirect while
 * sending a fixed user agent, accepts an empty body or one that is not UTF-8, and reports a
 * missing page or a body over the cap as errors. It refuses non-web schemes without connecting,
 * and it times out on a server that never answers.
 */
#include "net/TextFetcher.h"

#include <gtest/gtest.h>

#include <memory>

#include "testsupport/LocalHttpServer.h"

namespace tavio::net {
namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

TEST(TextFetcherTest, AnswersBodyAndCurlExitCodes) {
  TransferEngine engine;
  LocalHttpServer server;
  server.route("/ok", [](const HttpRequest& request) {
    HttpResponse response;
    // The body echoes the request's User-Agent header, so the expected text pins the agent the
    // fetcher sends.
    response.body = "#EXTM3U\nUA=" + request.headers.at("user-agent");
    return response;
  });
  server.route("/moved", [&server](const HttpRequest&) {
    HttpResponse response;
    response.status = 302;
    response.headers.push_back({"Location", server.url("/ok")});
    return response;
  });
  server.route("/latin1", [](const HttpRequest&) {
    HttpResponse response;
    response.body = "caf\xE9 \xFF!";
    return response;
  });
  server.route("/empty", [](const HttpRequest&) { return HttpResponse{}; });
  server.route("/huge", [](const HttpRequest&) {
    // Chunked without a length: the cap must still hold while streaming.
    HttpResponse response;
    auto sent = std::make_shared<std::int64_t>(0);
    response.stream = [sent](std::string& chunk) {
      // Stops only after more than 110 MiB, past the cap, so the error must come while streaming.
      if (*sent > 110LL * 1024 * 1024) return false;
      chunk.assign(1 << 20, 'x');
      *sent += static_cast<std::int64_t>(chunk.size());
      return true;
    };
    return response;
  });

  // The leading spaces and trailing tab are trimmed, and the 302 to /ok is followed before the
  // body is read.
  const FetchedText ok = TextFetcher::fetch(engine, "  " + server.url("/moved") + "\t");
  ASSERT_TRUE(ok.ok) << ok.error.toStdString();
  EXPECT_EQ(ok.text.toStdString(),
            "#EXTM3U\nUA=Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");

  const FetchedText latin1 = TextFetcher::fetch(engine, server.url("/latin1"));
  ASSERT_TRUE(latin1.ok);
  // A body that is not valid UTF-8 still counts as fetched text; the expectation pins how its
  // stray bytes are converted.
  EXPECT_EQ(latin1.text, QString::fromUtf8("caf\xEF\xBF\xBD \xEF\xBF\xBD!"));

  const FetchedText empty = TextFetcher::fetch(engine, server.url("/empty"));
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.text.isEmpty());

  // No route exists for /missing, so the server answers 404, and a text fetch treats that status
  // as an error.
  EXPECT_EQ(TextFetcher::fetch(engine, server.url("/missing")).error,
            "Fetch failed (curl exit 22)");
  EXPECT_EQ(TextFetcher::fetch(engine, server.url("/huge")).error, "Fetch failed (curl exit 63)");
}

TEST(TextFetcherTest, RefusesOtherSchemesWithoutAnyTransfer) {
  TransferEngine engine;
  LocalHttpServer server;
  const std::string port = std::to_string(server.port());
  for (const std::string address :
       {"ftp://127.0.0.1:" + port + "/x", std::string("file:///etc/hostname"),
        "HTTP://127.0.0.1:" + port}) {
    EXPECT_EQ(TextFetcher::fetch(engine, address).error, "Invalid URL") << address;
  }
  // No request reached the server, so refused addresses never start a transfer.
  EXPECT_TRUE(server.requestedTargets().empty());
}

TEST(TextFetcherTest, ServerThatNeverAnswersTimesOutWith28) {
  if (std::getenv("TAVIO_SKIP_SLOW_TESTS")) GTEST_SKIP() << "30 s time-out test skipped";
  TransferEngine engine;
  LocalHttpServer server;
  server.route("/silent", [](const HttpRequest&) {
    HttpResponse response;
    // The server holds the connection open without replying until the client closes it. The skip
    // message above names a 30 s wait for the fetcher to give up.
    response.neverAnswer = true;
    return response;
  });
  EXPECT_EQ(TextFetcher::fetch(engine, server.url("/silent")).error, "Fetch failed (curl exit 28)");
}

}  // namespace
}  // namespace tavio::net
