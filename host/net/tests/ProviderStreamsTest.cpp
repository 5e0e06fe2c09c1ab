/*
 * Runs ProviderStreams against a local HTTP server and checks what a reader of an opened reply
 * sees. That covers byte-exact bodies with status and type, cut-off or oversized transfers
 * surfacing as errors rather than short bodies, unread bodies waiting in a bounded buffer, and the
 * Keep/Reuse/Fresh copy rules. Each reply goes through the same sequence: open, answer through a
 * callback, take the stream once by id, then read until the end or a failure, waiting for
 * wake-ups.
 */
#include "net/ProviderStreams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

#include "testsupport/LocalHttpServer.h"

namespace tavio::net {
namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Compresses with the gzip wrapper (window bits 31 is 15 plus 16). One Z_FINISH call is enough
// because the output holds at least deflateBound bytes, and the string is then cut to what was
// written.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Either opened is set and the body fields describe its reading, or opened is empty and error
// holds the reason the open failed.
struct Reply {
  std::optional<ProviderStreams::Opened> opened;
  QString error;
  std::string body;
  bool failedWhileReading = false;
  QString failure;
};

// Opens a reply and reads its body to the end as the web engine would: read until the end, a
// failure, or nothing for now (then wait for the wake-up).
Reply readReply(ProviderStreams& streams, const std::string& address,
                ReplyCopy copy = ReplyCopy::Fresh) {
  // The open callback may run on another thread, so the answer crosses over through a promise and
  // the test blocks on its future.
  std::promise<std::pair<std::optional<ProviderStreams::Opened>, QString>> answered;
  streams.open(address, copy,
               [&answered](std::optional<ProviderStreams::Opened> opened, QString error) {
                 answered.set_value({std::move(opened), std::move(error)});
               });
  Reply reply;
  std::tie(reply.opened, reply.error) = answered.get_future().get();
  if (!reply.opened) return reply;
  auto stream = streams.take(reply.opened->id);
  EXPECT_TRUE(stream);
  // A second take of the same id must come back empty, so each reply has a single reader.
  EXPECT_FALSE(streams.take(reply.opened->id)) << "a reply is read once";
  std::mutex mutex;
  std::condition_variable woken;
  bool news = false;
  // The wake-up only sets a flag under the mutex; the read loop below waits on it when a read
  // returns nothing.
  stream->onWake([&] {
    std::lock_guard lock(mutex);
    news = true;
    woken.notify_all();
  });
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const std::int64_t got = stream->read(buffer.data(), static_cast<std::int64_t>(buffer.size()));
    // A negative read is a failure of the transfer; its text is fetched by id from the streams.
    if (got < 0) {
      reply.failedWhileReading = true;
      reply.failure = streams.failure(reply.opened->id);
      break;
    }
    reply.body.append(buffer.data(), static_cast<std::size_t>(got));
    if (stream->atEnd()) break;
    // Zero bytes without atEnd means nothing has arrived yet. The wait is capped at 5 s so a lost
    // wake-up slows the test instead of hanging it, and the flag is cleared for the next round.
    if (got == 0) {
      std::unique_lock lock(mutex);
      woken.wait_for(lock, std::chrono::seconds(5), [&] { return news; });
      news = false;
    }
  }
  return reply;
}

class ProviderStreamsTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the server closes first, then the streams, then the
  // engine they share.
  std::shared_ptr<TransferEngine> engine_ = std::make_shared<TransferEngine>();
  std::shared_ptr<ProviderStreams> streams_ = std::make_shared<ProviderStreams>(engine_);
  LocalHttpServer server_;
};

TEST_F(ProviderStreamsTest, BodiesArriveByteForByteWithStatusAndType) {
  const std::string multiByte = "#EXTM3U\n#EXTINF:-1,Малмö 東京 🎬\nhttp://x/1\n";
  // 50 MiB in a pattern of step 7919 modulo 26, so a shifted, lost or doubled chunk changes the
  // compared bytes.
  std::string large(50 * 1024 * 1024, '\0');
  for (std::size_t index = 0; index < large.size(); ++index) {
    large[index] = static_cast<char>('a' + (index * 7919) % 26);
  }
  server_.route("/text", [&](const HttpRequest&) {
    HttpResponse response;
    response.headers.push_back({"Content-Type", "audio/x-mpegurl; charset=utf-8"});
    response.body = multiByte;
    return response;
  });
  server_.route("/gzip", [&](const HttpRequest& request) {
    HttpResponse response;
    response.headers.push_back({"Content-Type", "application/json"});
    // The compressed body is sent only when the request carried Accept-Encoding. A matching body
    // therefore shows the engine both asked for compression and decoded it.
    if (request.headers.count("accept-encoding")) {
      response.headers.push_back({"Content-Encoding", "gzip"});
      response.body = gzipped(multiByte);
    } else {
      response.body = "asked without Accept-Encoding";
    }
    return response;
  });
  server_.route("/large", [&](const HttpRequest&) {
    HttpResponse response;
    auto sent = std::make_shared<std::size_t>(0);
    // Streamed in 1 MiB pieces. The server sends no Content-Length for a streamed body, and with
    // no Content-Type set the expected type is empty.
    response.stream = [&large, sent](std::string& chunk) {
      if (*sent >= large.size()) return false;
      chunk.assign(large, *sent, 1 << 20);
      *sent += chunk.size();
      return true;
    };
    return response;
  });
  server_.route("/missing", [](const HttpRequest&) {
    HttpResponse response;
    response.status = 404;
    response.headers.push_back({"Content-Type", "text/html"});
    response.body = "<h1>gone</h1>";
    return response;
  });

  struct Case {
    std::string path;
    int status;
    std::string contentType;
    const std::string* body;
  };
  const std::string missingBody = "<h1>gone</h1>";
  for (const Case& expected :
       {Case{"/text", 200, "audio/x-mpegurl; charset=utf-8", &multiByte},
        Case{"/gzip", 200, "application/json", &multiByte}, Case{"/large", 200, "", &large},
        Case{"/missing", 404, "text/html", &missingBody}}) {
    const Reply reply = readReply(*streams_, server_.url(expected.path));
    ASSERT_TRUE(reply.opened) << expected.path << ": " << reply.error.toStdString();
    EXPECT_EQ(reply.opened->head.status, expected.status) << expected.path;
    EXPECT_EQ(reply.opened->head.contentType, expected.contentType) << expected.path;
    EXPECT_FALSE(reply.failedWhileReading) << expected.path;
    EXPECT_TRUE(reply.body == *expected.body) << expected.path << ": " << reply.body.size();
  }
}

TEST_F(ProviderStreamsTest, CutOffOversizedAndRefusedTransfersAreErrorsNotShortBodies) {
  server_.route("/short", [](const HttpRequest&) {
    // Announces more than it sends, then closes.
    HttpResponse response;
    // The handler writes its own Content-Length with sendContentLength off, so the server
    // announces 100000 bytes, sends 40000 and closes.
    response.headers.push_back({"Content-Length", "100000"});
    response.sendContentLength = false;
    response.body = std::string(40000, 'x');
    return response;
  });
  server_.route("/endless", [](const HttpRequest&) {
    HttpResponse response;
    response.stream = [](std::string& chunk) {
      chunk.assign(1 << 20, 'y');
      return true;
    };
    return response;
  });
  server_.route("/announced", [](const HttpRequest&) {
    HttpResponse response;
    response.headers.push_back({"Content-Length", "2147483648"});
    response.sendContentLength = false;
    response.body = "tiny";
    return response;
  });

  const Reply shortReply = readReply(*streams_, server_.url("/short"));
  ASSERT_TRUE(shortReply.opened);
  EXPECT_TRUE(shortReply.failedWhileReading);
  EXPECT_EQ(shortReply.failure, "Fetch failed (curl exit 18)");

  const Reply endless = readReply(*streams_, server_.url("/endless"));
  ASSERT_TRUE(endless.opened);
  EXPECT_TRUE(endless.failedWhileReading);
  EXPECT_EQ(endless.failure, "Fetch failed (curl exit 63)");
  // The endless body is cut at the size cap: 104857600 is 100 MiB, so no more than that may reach
  // the reader before the failure.
  EXPECT_LE(endless.body.size(), 104857600u);

  const Reply announced = readReply(*streams_, server_.url("/announced"));
  // The announced length of 2147483648 (2 GiB) is over the cap, so the open itself fails before
  // any body is offered.
  EXPECT_FALSE(announced.opened);
  EXPECT_EQ(announced.error, "Fetch failed (curl exit 63)");

  // A non-web scheme is refused with "Invalid URL" rather than fetched, and nothing listens on
  // loopback port 1, so that open fails to connect.
  const Reply refused = readReply(*streams_, "file:///etc/hostname");
  EXPECT_EQ(refused.error, "Invalid URL");
  const Reply unreachable = readReply(*streams_, "http://127.0.0.1:1/x");
  EXPECT_EQ(unreachable.error, "Fetch failed (curl exit 7)");
}

TEST_F(ProviderStreamsTest, AnUnreadBodyWaitsInABoundedBufferAndDroppingClosesIt) {
  server_.route("/endless", [](const HttpRequest&) {
    HttpResponse response;
    response.stream = [](std::string& chunk) {
      chunk.assign(64 * 1024, 'z');
      return true;
    };
    return response;
  });
  std::promise<std::string> answered;
  // open returns the id at once, and the callback must report the same id.
  const std::string id =
      streams_->open(server_.url("/endless"), ReplyCopy::Fresh,
                     [&answered](std::optional<ProviderStreams::Opened> opened, QString) {
                       answered.set_value(opened ? opened->id : "");
                     });
  ASSERT_EQ(answered.get_future().get(), id);
  // Gives the transfer time to fill the buffer up to its high water and pause while nobody reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto stream = streams_->take(id);
  ASSERT_TRUE(stream);
  // The allowance of 1 MiB over the high water covers what arrives while the pause takes effect.
  EXPECT_LE(stream->bytesAvailable(),
            static_cast<std::int64_t>(ProviderStream::kHighWaterBytes + (1 << 20)));
  streams_->drop(id);
  stream->closeReader();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The server counts a connection as open until its send fails, so reaching zero shows that
  // dropping and closing the reader ended the transfer and its socket.
  while (server_.openConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(server_.openConnections(), 0);
}

TEST_F(ProviderStreamsTest, AKeptCopyServesTheNextReuseOnceAndFreshAlwaysAsksTheServer) {
  int requests = 0;
  server_.route("/list.m3u", [&requests](const HttpRequest&) {
    ++requests;
    HttpResponse response;
    // Each answer embeds the request count, so a body served from a kept copy can be told apart
    // from a new request.
    response.body = "#EXTM3U\n#EXTINF:-1,One\nhttp://x/" + std::to_string(requests) + "\n";
    return response;
  });
  const std::string address = server_.url("/list.m3u");
  const Reply kept = readReply(*streams_, address, ReplyCopy::Keep);
  const Reply reused = readReply(*streams_, address, ReplyCopy::Reuse);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(reused.body, kept.body);
  EXPECT_EQ(reused.opened->head.status, 200);
  // The kept copy serves a single Reuse. This second Reuse goes to the server as request 2, and
  // Fresh makes request 3.
  const Reply again = readReply(*streams_, address, ReplyCopy::Reuse);  // the copy went
  const Reply fresh = readReply(*streams_, address, ReplyCopy::Fresh);
  EXPECT_EQ(requests, 3);
  EXPECT_NE(fresh.body, kept.body);
  EXPECT_NE(again.body, kept.body);
}

}  // namespace
}  // namespace tavio::net
