/*
 * Drives UpdateInstaller::apply end to end against a LocalHttpServer. Address and digest checks
 * come first, then leftover folders are removed, then a HEAD size probe follows redirects. A
 * periodic watcher reports the download, the SHA-256 is checked, the installer and script are
 * written into a fresh owner-only folder, and the hand-over happens once. The fixture collects
 * UpdateProgress reports under a mutex because the watcher reports from another thread, and it
 * counts hand-overs. The last test goes through registerUpdateCommands and CommandDispatcher to
 * check JSON progress events and the delayed process end.
 */
#include "update/UpdateInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "testsupport/LocalHttpServer.h"
#include "update/InstallerSizeProbe.h"
#include "update/UpdateCommands.h"
#include "update/UpdateScript.h"

namespace tavio::update {
namespace {

namespace fs = std::filesystem;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// A stand-in installer: a script that does nothing, so a hand-over that really starts it is
// harmless.
const std::string kInstallerBody = "#!/bin/sh\nexit 0\n";

// Returns the lowercase hex SHA-256 of the bytes, which is the form apply takes as its digest
// argument.
std::string sha256Of(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

HttpResponse redirectTo(const std::string& location) {
  HttpResponse response;
  response.status = 302;
  response.headers.push_back({"Location", location});
  // The 5-byte body gives each redirect hop a Content-Length of 5, and the size probe test relies
  // on that value.
  response.body = "moved";  // each hop announces a length of its own
  return response;
}

// Serves the body in slices with pauses, so the download lasts several watcher intervals.
HttpResponse slowBody(const std::string& body, int slices, std::chrono::milliseconds pause) {
  HttpResponse response;
  // The counter is shared so that the copied stream lambda keeps its position from one call to the
  // next.
  auto next = std::make_shared<int>(0);
  // Uses ceiling division. For example, the 300017-byte body in 4 slices gives 75005-byte slices,
  // and the last one holds 75002 bytes.
  const std::size_t sliceSize = (body.size() + slices - 1) / slices;
  response.stream = [body, sliceSize, next, pause](std::string& chunk) {
    const std::size_t offset = static_cast<std::size_t>(*next) * sliceSize;
    // Returning false ends the stream once every slice has been sent.
    if (offset >= body.size()) return false;
    // The first slice goes out without a pause and every later slice waits, so 4 slices at 250 ms
    // stretch the download to about 750 ms.
    if (*next > 0) std::this_thread::sleep_for(pause);
    chunk = body.substr(offset, sliceSize);
    ++*next;
    return true;
  };
  return response;
}

class UpdateInstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    auto created = UpdateScript::createPrivateFolder(fs::temp_directory_path(), &reason);
    ASSERT_TRUE(created) << reason;
    root_ = *created;
    // The progress callback may run on the watcher thread, which is why it locks before appending.
    // The hand-over callback only counts calls.
    installer_ = std::make_unique<UpdateInstaller>(
        UpdateInstallerSettings{root_, "/bin/true"},
        [this](const UpdateProgress& report) {
          std::lock_guard lock(mutex_);
          events_.push_back(report);
        },
        [this] { ++handOvers_; });
  }
  void TearDown() override { fs::remove_all(root_); }

  // Returns a copy so that assertions never hold the lock while the watcher may still be
  // appending.
  std::vector<UpdateProgress> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // The update folders this installer left below the temporary root.
  std::vector<fs::path> updateFolders() const {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root_)) {
      // Only entries starting with the script's folder prefix count, so other contents of the root
      // never change the totals.
      if (entry.path().filename().string().starts_with(UpdateScript::kFolderPrefix)) {
        folders.push_back(entry.path());
      }
    }
    return folders;
  }

  fs::path root_;
  std::unique_ptr<UpdateInstaller> installer_;
  std::mutex mutex_;
  std::vector<UpdateProgress> events_;
  std::atomic<int> handOvers_{0};
};

// With no Content-Length, every download report carries total 0 and a downloaded count that never
// falls, and the final Install report carries zeros. The one folder left is owner-only and holds
// an executable installer of the full body size and the script.
TEST_F(UpdateInstallerTest, WithoutContentLengthEveryEventSaysTotalZero) {
  const std::string body = kInstallerBody + std::string(300000, '#');
  LocalHttpServer server;
  server.route("/setup", [&body](const HttpRequest&) {
    return slowBody(body, 4, std::chrono::milliseconds(250));
  });

  ASSERT_EQ(installer_->apply(server.url("/setup"), sha256Of(body)), std::nullopt);

  const auto reports = events();
  ASSERT_GE(reports.size(), 4u);  // start, watcher at least twice, install
  EXPECT_EQ(reports.front().downloaded, 0);
  EXPECT_EQ(reports.front().phase, UpdatePhase::Download);
  std::int64_t previous = 0;
  // The last report is left out of this loop because it is the Install report, which is checked
  // afterwards.
  for (std::size_t index = 0; index + 1 < reports.size(); ++index) {
    EXPECT_EQ(reports[index].total, 0);
    EXPECT_EQ(reports[index].phase, UpdatePhase::Download);
    EXPECT_GE(reports[index].downloaded, previous);
    previous = reports[index].downloaded;
  }
  EXPECT_GT(previous, 0);  // the watcher saw the file grow
  EXPECT_EQ(reports.back().phase, UpdatePhase::Install);
  EXPECT_EQ(reports.back().downloaded, 0);
  EXPECT_EQ(reports.back().total, 0);
  EXPECT_EQ(handOvers_, 1);

  const auto folders = updateFolders();
  ASSERT_EQ(folders.size(), 1u);
  // The permissions must equal owner_all exactly, so any group or other bit fails the check.
  EXPECT_EQ(fs::status(folders[0]).permissions(), fs::perms::owner_all);
  const fs::path installer = folders[0] / UpdateScript::installerFileName();
  EXPECT_EQ(fs::file_size(installer), body.size());
  EXPECT_NE(fs::status(installer).permissions() & fs::perms::owner_exec, fs::perms::none);
  std::ifstream script(folders[0] / UpdateScript::scriptFileName());
  EXPECT_TRUE(script.good());  // it waits a second before doing anything
}

TEST_F(UpdateInstallerTest, ProbeFollowsRedirectsAndReportsTheAnnouncedSize) {
  LocalHttpServer server;
  server.route("/hop1", [&server](const HttpRequest&) { return redirectTo(server.url("/hop2")); });
  server.route("/hop2", [&server](const HttpRequest&) { return redirectTo(server.url("/final")); });
  server.route("/final", [](const HttpRequest& request) {
    HttpResponse response;
    if (request.method == "HEAD") {
      // Turning off the server's own length lets the HEAD answer announce 50000000 while the GET
      // body stays 17 bytes.
      response.sendContentLength = false;
      response.headers.push_back({"Content-Length", "50000000"});
    } else {
      response.body = kInstallerBody;
    }
    return response;
  });

  ASSERT_EQ(installer_->apply(server.url("/hop1"), sha256Of(kInstallerBody)), std::nullopt);
  const auto reports = events();
  // The first download report and the install one; the watcher's own reports depend on whether
  // its thread runs before this small download ends.
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.front().phase, UpdatePhase::Download);
  // Every report, the Install one included, carries the probed total rather than the size actually
  // received.
  for (const auto& report : reports) EXPECT_EQ(report.total, 50000000);
  EXPECT_EQ(reports.back().phase, UpdatePhase::Install);
  // In the Install report, downloaded equals the announced total, not the number of bytes
  // received.
  EXPECT_EQ(reports.back().downloaded, 50000000);
}

// totalBytes keeps the last Content-Length it could read along the redirect chain. Unreadable
// values, absent headers and refused connections give 0, while a 404 still has its length read.
TEST_F(UpdateInstallerTest, SizeProbeReadsTheLastReadableLength) {
  LocalHttpServer server;
  auto headersOnly = [](std::vector<std::pair<std::string, std::string>> headers, int status) {
    return [headers, status](const HttpRequest&) {
      HttpResponse response;
      response.status = status;
      response.sendContentLength = false;
      response.headers = headers;
      return response;
    };
  };
  server.route("/mixed", headersOnly({{"cOnTeNt-LeNgTh", "   1234  "}}, 200));
  server.route("/plus", headersOnly({{"Content-Length", "+77"}}, 200));
  server.route("/garbage", headersOnly({{"Content-Length", "12 apples"}}, 200));
  server.route("/none", headersOnly({}, 200));
  server.route("/missing", headersOnly({{"Content-Length", "9"}}, 404));
  server.route("/to-none",
               [&server](const HttpRequest&) { return redirectTo(server.url("/none")); });

  struct Case {
    std::string address;
    std::int64_t expected;
  };
  const Case cases[] = {
      {server.url("/mixed"), 1234},
      {server.url("/plus"), 77},
      {server.url("/garbage"), 0},
      {server.url("/none"), 0},
      {server.url("/missing"), 9},
      {server.url("/to-none"), 5},  // the redirect's own length is the last readable one
      {"http://127.0.0.1:1/closed", 0},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(InstallerSizeProbe::totalBytes(testCase.address), testCase.expected)
        << testCase.address;
  }
  // Every request the probe sent carried a non-empty target.
  for (const auto& target : server.requestedTargets()) EXPECT_FALSE(target.empty());
}

// A 404 and a refused connection both give "Download failed". The 600 ms sleep spans more than two
// 250 ms watcher ticks, so an unchanged report count shows the watcher stopped.
TEST_F(UpdateInstallerTest, FailedDownloadStopsTheWatcherAndLeavesNothing) {
  LocalHttpServer server;
  server.route("/gone", [](const HttpRequest&) {
    HttpResponse response;
    response.status = 404;
    response.body = kInstallerBody;
    return response;
  });
  for (const std::string& address : {server.url("/gone"), std::string("http://127.0.0.1:1/x")}) {
    EXPECT_EQ(installer_->apply(address, sha256Of(kInstallerBody)), QString("Download failed"))
        << address;
  }
  const auto answered = events();
  ASSERT_FALSE(answered.empty());
  for (const auto& report : answered) EXPECT_EQ(report.phase, UpdatePhase::Download);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(events().size(), answered.size());  // the watcher is gone
  EXPECT_TRUE(updateFolders().empty());         // no installer, no script
  EXPECT_EQ(handOvers_, 0);
}

// A body with extra bytes fails the digest comparison, so only Download reports appear and no
// folder or hand-over follows.
TEST_F(UpdateInstallerTest, ChecksumMismatchStartsNothing) {
  LocalHttpServer server;
  server.route("/setup", [](const HttpRequest&) {
    HttpResponse response;
    response.body = kInstallerBody + "tampered\n";
    return response;
  });
  EXPECT_EQ(installer_->apply(server.url("/setup"), sha256Of(kInstallerBody)),
            QString("Download failed: checksum mismatch"));
  for (const auto& report : events()) EXPECT_EQ(report.phase, UpdatePhase::Download);
  EXPECT_TRUE(updateFolders().empty());
  EXPECT_EQ(handOvers_, 0);
}

// Validation happens before any request, report or folder is made. The address is checked first,
// so the javascript case with an empty digest still gets the URL message. Only a lowercase http
// scheme like the good address passes, and a digest must trim to exactly 64 hex characters.
TEST_F(UpdateInstallerTest, RefusesBadAddressesAndDigestsBeforeAnyTransfer) {
  LocalHttpServer server;
  const std::string good = server.url("/setup");
  const std::string digest = sha256Of(kInstallerBody);
  struct Case {
    std::string address;
    std::string sha256;
    QString expected;
  };
  const Case cases[] = {
      {"", digest, "Invalid update URL"},
      {"   ", digest, "Invalid update URL"},
      {"ftp://127.0.0.1/setup", digest, "Invalid update URL"},
      {"file:///bin/sh", digest, "Invalid update URL"},
      {"HTTP://127.0.0.1/setup", digest, "Invalid update URL"},
      {"javascript:alert(1)", "", "Invalid update URL"},
      {std::string(1 << 20, 'h'), digest, "Invalid update URL"},
      {good, "", "Download failed: no valid checksum"},
      {good, "   ", "Download failed: no valid checksum"},
      {good, digest.substr(2), "Download failed: no valid checksum"},
      {good, digest + "; rm -rf /", "Download failed: no valid checksum"},
      {good, std::string(1 << 20, 'a'), "Download failed: no valid checksum"},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(installer_->apply(testCase.address, testCase.sha256), testCase.expected)
        << testCase.address.substr(0, 40) << " / " << testCase.sha256.substr(0, 70);
  }
  EXPECT_TRUE(server.requestedTargets().empty());
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(updateFolders().empty());
}

// A prefixed folder holding the installer and script files is removed before the HEAD probe. A
// prefixed folder with other content, and an unprefixed folder, are left alone.
TEST_F(UpdateInstallerTest, LeftoversOfEarlierAttemptsGoBeforeTheProbe) {
  const fs::path earlier = root_ / (std::string(UpdateScript::kFolderPrefix) + "earlier");
  fs::create_directory(earlier);
  std::ofstream(earlier / UpdateScript::installerFileName()) << "old installer";
  std::ofstream(earlier / UpdateScript::scriptFileName()) << "old script";
  const fs::path foreign = root_ / (std::string(UpdateScript::kFolderPrefix) + "notes");
  fs::create_directory(foreign);
  std::ofstream(foreign / "notes.txt") << "not ours";
  const fs::path elsewhere = root_ / "other";
  fs::create_directory(elsewhere);
  std::ofstream(elsewhere / UpdateScript::installerFileName()) << "untouched";

  LocalHttpServer server;
  std::atomic<bool> leftoverAtProbe{true};
  server.route("/setup", [&](const HttpRequest& request) {
    // Records at HEAD time whether the earlier folder still exists. The flag starts true, so a
    // probe that never sends HEAD also fails the test.
    if (request.method == "HEAD") leftoverAtProbe = fs::exists(earlier);
    HttpResponse response;
    response.body = kInstallerBody;
    return response;
  });
  ASSERT_EQ(installer_->apply(server.url("/setup"), sha256Of(kInstallerBody)), std::nullopt);
  EXPECT_FALSE(leftoverAtProbe);
  EXPECT_TRUE(fs::exists(foreign / "notes.txt"));
  EXPECT_TRUE(fs::exists(elsewhere / UpdateScript::installerFileName()));
}

// After one successful hand-over, later apply calls return nullopt without validating, sending
// requests, creating folders or handing over again, even for invalid input.
TEST_F(UpdateInstallerTest, AfterAHandOverLaterCallsDoNothing) {
  LocalHttpServer server;
  server.route("/setup", [](const HttpRequest&) {
    HttpResponse response;
    response.body = kInstallerBody;
    return response;
  });
  ASSERT_EQ(installer_->apply(server.url("/setup"), sha256Of(kInstallerBody)), std::nullopt);
  const auto requests = server.requestedTargets().size();
  EXPECT_EQ(installer_->apply(server.url("/setup"), sha256Of(kInstallerBody)), std::nullopt);
  EXPECT_EQ(installer_->apply("nonsense", ""), std::nullopt);
  EXPECT_EQ(server.requestedTargets().size(), requests);
  EXPECT_EQ(updateFolders().size(), 1u);
  EXPECT_EQ(handOvers_, 1);
}

// The registered command: argument shape, event payloads, and the process end scheduled on the
// GUI thread after the answer.
TEST_F(UpdateInstallerTest, CommandReportsProgressEventsAndEndsTheProcessLater) {
  int argc = 1;
  char name[] = "tavio_update_tests";
  char* argv[] = {name, nullptr};
  // The event loop is needed for the process end that is scheduled after the answer, and for the
  // EventHub signal.
  QCoreApplication application(argc, argv);
  LocalHttpServer server;
  server.route("/setup", [](const HttpRequest&) {
    HttpResponse response;
    response.body = kInstallerBody;
    return response;
  });
  bridge::CommandDispatcher dispatcher;
  bridge::EventHub hub;
  std::vector<QJsonObject> payloads;
  QObject::connect(&hub, &bridge::EventHub::eventRaised,
                   [&payloads](const QString& event, const QString& payload) {
                     EXPECT_EQ(event, "update-progress");
                     payloads.push_back(QJsonDocument::fromJson(payload.toUtf8()).object());
                   });
  int ends = 0;
  registerUpdateCommands(dispatcher, hub, UpdateInstallerSettings{root_, "/bin/true"},
                         [&ends] { ++ends; });

  // Leaving out sha256 fails in the dispatcher with a message that names the missing argument.
  const auto missing = dispatcher.dispatchNow(
      "apply_update", {{"url", QString::fromStdString(server.url("/setup"))}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "command apply_update: missing required argument sha256");

  const auto answer = dispatcher.dispatchNow(
      "apply_update", {{"url", QString::fromStdString(server.url("/setup"))},
                       {"sha256", QString::fromStdString(sha256Of(kInstallerBody))}});
  ASSERT_TRUE(answer.ok) << answer.error.toStdString();
  // A successful answer carries a null value; progress arrives only as update-progress events.
  EXPECT_TRUE(answer.value.isNull());

  QElapsedTimer clock;
  clock.start();
  // Pumps events for up to 5 s until the end callback runs. It must run exactly once and no
  // earlier than kProcessEndDelayMs, with 50 ms of slack.
  while (ends == 0 && clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_GE(clock.elapsed(), kProcessEndDelayMs - 50);
  // A small download may finish before the first 250 ms tick: start and install at least.
  ASSERT_GE(payloads.size(), 2u);
  const qint64 size = static_cast<qint64>(kInstallerBody.size());
  // The server's own Content-Length makes total the 17-byte body size, and phases arrive as
  // lowercase strings.
  EXPECT_EQ(payloads.front(),
            QJsonObject({{"downloaded", 0}, {"total", size}, {"phase", "download"}}));
  EXPECT_EQ(payloads.back(),
            QJsonObject({{"downloaded", size}, {"total", size}, {"phase", "install"}}));
}

}  // namespace
}  // namespace tavio::update
