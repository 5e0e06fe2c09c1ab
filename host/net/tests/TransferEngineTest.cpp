/*
 * Checks TransferEngine scheduling. Transfers run side by side within the per-server and total
 * caps, cancel ends both running and queued transfers, and a paused body is offered again after
 * resume. Destroying the engine answers every transfer still pending. Slow or silent routes on
 * local servers hold connections open, and atomic gauges and a mutex-guarded collector record what
 * happened across the engine's and server's threads.
 */
#include "net/TransferEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "net/TextFetcher.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::net {
namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Counts requests being answered at the same moment.
struct ConcurrencyGauge {
  std::atomic<int> now{0};
  std::atomic<int> peak{0};

  void enter() {
    // The increment and the compare-exchange keep peak at least as high as any value now reached.
    // On failure compare_exchange_weak reloads seen, and the loop retries while current is still
    // higher.
    const int current = ++now;
    int seen = peak;
    while (current > seen && !peak.compare_exchange_weak(seen, current)) {
    }
  }
  void leave() { --now; }
};

// Collects the answers of many transfers.
struct Answers {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FetchedBytes> received;

  std::function<void(FetchedBytes)> sink() {
    // Transfers answer on engine threads, so each answer is appended under the mutex and waiters
    // are notified.
    return [this](FetchedBytes bytes) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(bytes));
      changed.notify_all();
    };
  }
  bool waitFor(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return received.size() >= count; });
  }
};

void routeSlow(LocalHttpServer& server, ConcurrencyGauge& shared, ConcurrencyGauge& own,
               std::chrono::milliseconds delay) {
  // Each connection is served on its own server thread, so the sleep holds one engine slot for 300
  // ms while both gauges count it.
  server.route("/slow", [&shared, &own, delay](const HttpRequest&) {
    shared.enter();
    own.enter();
    std::this_thread::sleep_for(delay);
    own.leave();
    shared.leave();
    HttpResponse response;
    response.body = "done";
    return response;
  });
}

TEST(TransferEngineTest, RunsSideBySideWithinThePerServerAndTotalCaps) {
  // Two servers, twelve requests each; 4 per server and 6 in all may run at once.
  TransferEngine engine(TransferLimits{4, 6});
  LocalHttpServer first;
  LocalHttpServer second;
  ConcurrencyGauge all;
  ConcurrencyGauge atFirst;
  ConcurrencyGauge atSecond;
  routeSlow(first, all, atFirst, std::chrono::milliseconds(300));
  routeSlow(second, all, atSecond, std::chrono::milliseconds(300));
  Answers answers;
  for (int index = 0; index < 12; ++index) {
    TextFetcher::start(engine, first.url("/slow"), answers.sink());
    TextFetcher::start(engine, second.url("/slow"), answers.sink());
  }
  ASSERT_TRUE(answers.waitFor(24, std::chrono::seconds(60)));
  for (const FetchedBytes& answer : answers.received) {
    ASSERT_TRUE(answer.ok) << answer.error.toStdString();
    EXPECT_EQ(answer.body, "done");
  }
  EXPECT_EQ(all.peak, 6);
  EXPECT_LE(atFirst.peak, 4);
  EXPECT_LE(atSecond.peak, 4);
  // Both per-server peaks must be at least 2. When six ran at once with at most four per server,
  // each server had at least two running (6 − 4 = 2).
  EXPECT_GE(std::min(atFirst.peak.load(), atSecond.peak.load()), 2);
}

TEST(TransferEngineTest, CancelClosesRunningConnectionsAndDropsWaitingOnes) {
  TransferEngine engine(TransferLimits{16, 64});  // 16 per server
  LocalHttpServer server;
  server.route("/silent", [](const HttpRequest&) {
    HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  Answers answers;
  std::vector<TransferId> ids;
  for (int index = 0; index < 20; ++index) {
    ids.push_back(TextFetcher::start(engine, server.url("/silent"), answers.sink()));
  }
  // The same 20 s deadline also bounds the wait for connections to close further down.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (server.openConnections() < 16 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(server.openConnections(), 16);  // the per-server cap holds the other four back
  for (TransferId id : ids) engine.cancel(id);
  ASSERT_TRUE(answers.waitFor(20, std::chrono::seconds(20)));
  for (const FetchedBytes& answer : answers.received) {
    // Running and queued transfers alike are answered with the same error.
    EXPECT_EQ(answer.error, "Fetch failed (curl exit 42)");
  }
  // A silent route's server thread ends only when the client closes, so reaching zero shows that
  // cancel closed the running connections.
  while (server.openConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(server.openConnections(), 0);
  EXPECT_EQ(server.requestedTargets().size(), 16u);  // the waiting four never connected
}

TEST(TransferEngineTest, PausedBodyResumesAndEndingTheEngineAnswersEveryone) {
  LocalHttpServer server;
  server.route("/text", [](const HttpRequest&) {
    HttpResponse response;
    response.body = std::string(256 * 1024, 'a');
    return response;
  });
  server.route("/silent", [](const HttpRequest&) {
    HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  std::atomic<std::size_t> bodyBytes{0};
  std::atomic<int> endings{0};
  std::atomic<int> resultOfPaused{-1};
  {
    TransferEngine engine(TransferLimits{1, 2});
    std::atomic<bool> pausedOnce{false};
    std::atomic<TransferId> pausedId{0};
    std::thread resumer;
    TransferCallbacks paused;
    // The first body call returns Pause without counting its bytes, and a helper thread resumes
    // 200 ms later. The bytes must then be offered again, and the total below proves none were
    // lost or doubled.
    paused.body = [&](const char*, std::size_t size) {
      if (!pausedOnce.exchange(true)) {
        resumer = std::thread([&engine, &pausedId] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          // pausedId is atomic because this thread reads it; by the time it wakes from the sleep,
          // start has stored the id.
          engine.resume(pausedId);
        });
        return BodyVerdict::Pause;
      }
      bodyBytes += size;
      return BodyVerdict::Continue;
    };
    paused.done = [&](int code, const std::string&) { resultOfPaused = code; };
    pausedId = engine.start(server.url("/text"), TransferSettings{}, paused);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resultOfPaused < 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Joined before the engine's scope ends so the helper never calls resume on a destroyed
    // engine.
    if (resumer.joinable()) resumer.join();
    // One silent transfer runs, three wait behind the per-server cap of one.
    for (int index = 0; index < 4; ++index) {
      TransferCallbacks silent;
      silent.done = [&](int code, const std::string&) {
        if (code == kCurlAborted) ++endings;
      };
      // These four are still pending when the block ends, and destroying the engine must answer
      // each with kCurlAborted.
      engine.start(server.url("/silent"), TransferSettings{}, silent);
    }
  }
  EXPECT_EQ(resultOfPaused, kCurlOk);
  EXPECT_EQ(bodyBytes, 256u * 1024u);  // the paused bytes came again, none lost or doubled
  EXPECT_EQ(endings, 4);
}

}  // namespace
}  // namespace tavio::net
