// The engine with real libmpv and a real window on the test display.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "GuiTestEnvironment.h"
#include "LogTail.h"
#include "MediaFixtures.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "log/DiagnosticLog.h"
#include "media/MpvCommands.h"
#include "media/MpvState.h"
#include "media/StreamOptions.h"
#include "media/VideoChildWidget.h"
#include "testsupport/LocalHttpServer.h"

namespace tavio::media {
namespace {

using namespace std::chrono_literals;
using testsupport::EventRecorder;
using testsupport::LogTail;
using testsupport::MediaFixtures;
using testsupport::waitUntil;

// Each test gets a shown 640x360 main window whose layout fills it with a plain page widget, an
// event hub with a recorder, and an MpvState whose commands are registered on a dispatcher. Tests
// drive the engine through page commands with run and directly through state_.
class MpvEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown still runs after this skip, with state_ and mainWindow_ unset, which is why it
    // checks state_.
    if (!testsupport::hasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY unset)";
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->resize(640, 360);
    // Like the application's main window: the page fills the client area under the video.
    auto* layout = new QVBoxLayout(mainWindow_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWidget);
    mainWindow_->show();
    // Pages only ever load once the main window is on screen; the engine's own window is
    // mapped only when its parent is.
    waitUntil(
        [this] { return mainWindow_->windowHandle() && mainWindow_->windowHandle()->isExposed(); });
    // The state reaches the main window through a callback instead of holding the widget.
    state_ = std::make_shared<MpvState>(hub_, [this] { return mainWindow_.get(); });
    registerMpvCommands(dispatcher_, state_);
  }

  void TearDown() override {
    // As the application does: the engine goes before any widget.
    if (state_) state_->stopEngine();
    mainWindow_.reset();
  }

  bridge::CommandResult run(const char* command, const QJsonObject& args = {}) {
    return dispatcher_.dispatchNow(command, args);
  }

  // Fixtures are local files, which pages may not load (see StreamAddressPolicy): engine tests
  // load through the state, the way the command handlers do once an address is accepted.
  bridge::CommandResult load(const std::string& url) {
    bridge::CommandResult result = state_->load(QString::fromStdString(url), std::nullopt);
    // EXPECT rather than ASSERT: the failing address is reported here, and the caller still checks
    // ok itself.
    EXPECT_EQ(result.error, "") << url;
    return result;
  }

  // An empty array whenever the command answers without an array, as after a stop.
  QJsonArray tracks() { return run("mpv_tracks").value.toArray(); }

  int videoChildCount() const {
    return static_cast<int>(mainWindow_->findChildren<VideoChildWidget*>().size());
  }

  bridge::EventHub hub_;
  // Declaration order matters. events_ connects to hub_ in its initializer, so hub_ must come
  // first, and reverse destruction ends state_ before mainWindow_.
  EventRecorder events_{hub_};
  bridge::CommandDispatcher dispatcher_;
  std::unique_ptr<QWidget> mainWindow_;
  std::shared_ptr<MpvState> state_;
};

TEST_F(MpvEngineTest, FourTracksAndAudioSelection) {
  const std::string file = MediaFixtures::fourTracks();
  LogTail log;
  ASSERT_TRUE(load(file).ok);
  ASSERT_TRUE(waitUntil([this] { return events_.last("mpv-tracks").toArray().size() == 4; }));
  // Exactly one creation line shows that the first load made the instance.
  EXPECT_EQ(log.count("[mpv] instance created + initialized"), 1);
  EXPECT_EQ(log.count("[mpv] loadfile start=0"), 1);
  EXPECT_TRUE(
      waitUntil([&log] { return log.count("[mpv] video child shown at FILE_LOADED") == 1; }));

  QJsonArray list = tracks();
  ASSERT_EQ(list.size(), 4);
  QStringList types;
  for (const QJsonValue& track : list) types << track["type"].toString();
  EXPECT_EQ(types, QStringList({"video", "audio", "audio", "sub"}));
  // Track ids count per type from 1, so the second audio track, list entry 2, has id 2.
  EXPECT_EQ(list[1].toObject()["id"].toInt(), 1);
  EXPECT_EQ(list[1].toObject()["lang"].toString(), "eng");
  EXPECT_EQ(list[2].toObject()["id"].toInt(), 2);
  EXPECT_EQ(list[2].toObject()["lang"].toString(), "fre");
  EXPECT_EQ(list[2].toObject()["codec"].toString(), "aac");
  EXPECT_FALSE(list[3].toObject()["selected"].toBool());  // subtitles start off

  // Selection is asynchronous, so the test polls the track list until the selected flag moves from
  // entry 1 to entry 2.
  ASSERT_TRUE(run("mpv_set", {{"prop", "aid"}, {"value", "2"}}).ok);
  EXPECT_TRUE(waitUntil([this] {
    const QJsonArray now = tracks();
    return now.size() == 4 && now[2].toObject()["selected"].toBool() &&
           !now[1].toObject()["selected"].toBool();
  }));
  // The fixture has no chapters, so the chapter list is empty.
  EXPECT_TRUE(run("mpv_chapters").value.toArray().isEmpty());
}

TEST_F(MpvEngineTest, SetRefusesWhatPagesMayNotTouch) {
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  // Allowed names set without error. Off-list names, including "pause" with a NUL inside, answer
  // "bad name", and a NUL in the value answers "bad value". An allowed name whose value the engine
  // rejects, even one of 2^20 characters, reports the engine's failure and code.
  const struct {
    QString prop;
    QString value;
    QString answer;
  } cases[] = {
      {"pause", "yes", ""},
      {"volume", "40", ""},
      {"sub-color", "#FFFFFF00", ""},
      {"input-ipc-server", "/tmp/socket", "bad name"},
      {"log-file", "/tmp/written", "bad name"},
      {"stream-record", "/tmp/recorded.ts", "bad name"},
      {QString("pau") + QChar(u'\0') + "se", "yes", "bad name"},
      {"pause", QString("y") + QChar(u'\0'), "bad value"},
      {"volume", "loud", "set volume failed (-9)"},
      {"volume", QString(1 << 20, 'x'), "set volume failed (-9)"},
  };
  for (const auto& test : cases) {
    const bridge::CommandResult result =
        run("mpv_set", {{"prop", test.prop}, {"value", test.value}});
    EXPECT_EQ(result.error, test.answer) << test.prop.toStdString();
  }
}

TEST_F(MpvEngineTest, EndOfFileOncePerTurnAndAgainAfterSeekBack) {
  ASSERT_TRUE(load(MediaFixtures::blueSecond()).ok);
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-eof") == 1; }));
  // Waiting 800 ms at the end shows no second mpv-eof while the paused player sits there.
  testsupport::pump(800ms);
  EXPECT_EQ(events_.count("mpv-eof"), 1);  // the flag stays on: no repeat
  // keep-open pauses at the end; play again from the start.
  ASSERT_TRUE(run("mpv_seek", {{"pos", 0}}).ok);
  ASSERT_TRUE(run("mpv_set", {{"prop", "pause"}, {"value", "no"}}).ok);
  // After the seek to 0 and the unpause, the end is reached again and reported a second time,
  // once.
  EXPECT_TRUE(waitUntil([this] { return events_.count("mpv-eof") == 2; }));
  testsupport::pump(500ms);
  EXPECT_EQ(events_.count("mpv-eof"), 2);
  // Ending and replaying must never raise an error event.
  EXPECT_EQ(events_.count("mpv-error"), 0);
}

TEST_F(MpvEngineTest, StartAtIsClampedForTheEngineButLoggedAsRequested) {
  LogTail log;
  ASSERT_TRUE(state_->load(QString::fromStdString(MediaFixtures::fourTracks()), -5).ok);
  // The log keeps the requested start, -5, while the engine is given a clamped one.
  EXPECT_EQ(log.count("[mpv] loadfile start=-5"), 1);
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-tracks") >= 2; }));
  // Playback starts near the beginning, so the reported position stays under one second.
  EXPECT_LT(events_.last("mpv-time")["pos"].toDouble(), 1.0);

  ASSERT_TRUE(state_->load(QString::fromStdString(MediaFixtures::fourTracks()), 2.5).ok);
  EXPECT_EQ(log.count("[mpv] loadfile start=2.5"), 1);
  // A start of 2.5 is passed through; the position reaches at least 2.4, leaving a little room for
  // timing.
  EXPECT_TRUE(waitUntil([this] { return events_.last("mpv-time")["pos"].toDouble() >= 2.4; }));
}

TEST_F(MpvEngineTest, TimeEventsAtStartThenAtMostTwiceASecond) {
  ASSERT_TRUE(load(MediaFixtures::missing()).ok);  // nothing ever loads: only the timer speaks
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-time") >= 1; }));
  // With no file ever loaded, the first time event reports position and duration 0, not paused.
  EXPECT_EQ(events_.last("mpv-time"), QJsonObject({{"pos", 0}, {"dur", 0}, {"paused", false}}));
  events_.clear();
  // The rate is judged against the time that really passed, so a slow machine only loosens it.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-time") >= 3; }, 60s));
  testsupport::pump(600ms);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  // The allowance is one event per 500 ms elapsed plus two for the edges. For example, 2.1 s
  // elapsed allows 4 + 2 = 6 events.
  EXPECT_LE(events_.count("mpv-time"), elapsed / 500ms + 2);
}

TEST_F(MpvEngineTest, StreamThatCannotOpenReportsAnErrorNotAnEnd) {
  ASSERT_TRUE(load(MediaFixtures::missing()).ok);  // the engine opens asynchronously
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-error") == 1; }));
  const QJsonObject error = events_.last("mpv-error").toObject();
  EXPECT_EQ(error["reason"].toString(), "loading failed");
  // The reason and code together are the engine's loading-failed error.
  EXPECT_EQ(error["code"].toInt(), -13);
  testsupport::pump(500ms);
  // A stream that never opened must not also count as an end of file.
  EXPECT_EQ(events_.count("mpv-eof"), 0);
  // The instance stays and plays the next address.
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  EXPECT_TRUE(
      waitUntil([this] { return state_->videoChild() && state_->videoChild()->isRevealed(); }));
}

// The engine names every address it opens; its messages reach the log folder only through the
// same redaction as our own lines.
TEST_F(MpvEngineTest, EngineMessagesAreLoggedWithoutCredentials) {
  testsupport::LocalHttpServer server;  // nothing routed: every request answers 404
  const std::string address = server.url("/live/alice/s3cret/1.ts");
  ASSERT_TRUE(load("http://alice:s3cret@" + address.substr(7)).ok);
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-error") == 1; }));
  const auto contents = [](const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  };
  const std::filesystem::path engineLog = log::DiagnosticLog::directory() / "mpv.log";
  // Waits until the engine's own log holds a message. Only then is every file in the folder
  // checked for either credential.
  EXPECT_TRUE(waitUntil([&] { return contents(engineLog).find("[mpv.") != std::string::npos; }));
  for (const auto& entry : std::filesystem::directory_iterator(log::DiagnosticLog::directory())) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(contents(entry.path()).find("s3cret"), std::string::npos);
    EXPECT_EQ(contents(entry.path()).find("alice"), std::string::npos);
  }
}

TEST_F(MpvEngineTest, StopTwiceLogsOnceAndCommandsGoIdle) {
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  LogTail log;
  EXPECT_TRUE(run("mpv_stop").ok);
  EXPECT_TRUE(run("mpv_stop").ok);
  // The second stop logs nothing: the tail holds exactly one "instance destroyed" line.
  EXPECT_EQ(log.lines(), std::vector<std::string>({"[mpv] instance destroyed"}));
  EXPECT_EQ(videoChildCount(), 0);
  // With no instance, commands fail with "mpv not running" and the track query answers empty.
  EXPECT_EQ(run("mpv_set", {{"prop", "pause"}, {"value", "yes"}}).error, "mpv not running");
  EXPECT_TRUE(tracks().isEmpty());
}

TEST_F(MpvEngineTest, StopBeforeTheFirstFrameEndsThePump) {
  // A server that accepts and never answers keeps the engine opening forever.
  testsupport::LocalHttpServer server;
  server.route("/live.ts", [](const testsupport::HttpRequest&) {
    testsupport::HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  ASSERT_TRUE(load(server.url("/live.ts")).ok);
  testsupport::pump(100ms);
  // A hang here would freeze the application's exit; the test's own time limit catches it.
  state_->stopEngine();
  // Stopping while the engine is still opening ends the instance and removes the video child.
  EXPECT_FALSE(state_->isRunning());
  EXPECT_EQ(videoChildCount(), 0);
}

TEST_F(MpvEngineTest, GeometryFollowsPhysicalPixelsAndIgnoresEmptySizes) {
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  VideoChildWidget* child = state_->videoChild();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->geometry(), QRect(0, 0, 640, 360));  // born over the whole client area
  const qreal ratio = mainWindow_->devicePixelRatioF();
  // Geometry arrives in physical pixels and is divided by the device pixel ratio. At ratio 2, a
  // width of 600 gives a child 300 logical pixels wide.
  run("mpv_geometry",
      {{"x", 10 * ratio}, {"y", 20 * ratio}, {"w", 300 * ratio}, {"h", 200 * ratio}});
  EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200));
  // A zero or negative width or height is ignored, and the previous rectangle stays.
  for (const auto& [width, height] : {std::pair{0, 100}, {100, 0}, {-5, 100}}) {
    run("mpv_geometry", {{"x", 0}, {"y", 0}, {"w", width}, {"h", height}});
    EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200)) << width << "x" << height;
  }
  // resizeVideo also takes physical pixels and puts the child back at the origin over the whole
  // 640x360 area.
  state_->resizeVideo(qRound(640 * ratio), qRound(360 * ratio));
  EXPECT_EQ(child->geometry(), QRect(0, 0, 640, 360));
}

TEST_F(MpvEngineTest, SecondLoadReplacesTheStreamInTheSameChildWindow) {
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  ASSERT_TRUE(
      waitUntil([this] { return state_->videoChild() && state_->videoChild()->isRevealed(); }));
  VideoChildWidget* child = state_->videoChild();
  ASSERT_TRUE(waitUntil([this] { return events_.last("mpv-tracks").toArray().size() == 1; }));

  LogTail log;
  ASSERT_TRUE(load(MediaFixtures::fourTracks()).ok);
  EXPECT_TRUE(waitUntil([this] { return events_.last("mpv-tracks").toArray().size() == 4; }));
  // Same child pointer, one child, and neither creation nor reveal logged again: a second load
  // reuses both the instance and the window.
  EXPECT_EQ(state_->videoChild(), child);
  EXPECT_TRUE(child->isRevealed());
  EXPECT_EQ(videoChildCount(), 1);
  EXPECT_EQ(log.count("[mpv] instance created + initialized"), 0);
  EXPECT_EQ(log.count("[mpv] video child shown at FILE_LOADED"), 0);
}

TEST_F(MpvEngineTest, PreloadIsTakenOverByTheSameLoadOnly) {
  const QString clip = QString::fromStdString(MediaFixtures::blueClip());
  LogTail log;
  ASSERT_TRUE(state_->preload(clip, 0, 0).ok);
  // Right after the preload the engine reports volume 0, in its six-decimal text form.
  EXPECT_EQ(state_->readProperty("volume"), "0.000000");
  ASSERT_TRUE(
      waitUntil([this] { return state_->videoChild() && state_->videoChild()->isRevealed(); }));
  // The player's load of the same address and start: no second load.
  ASSERT_TRUE(state_->load(clip, 0).ok);
  // Still one loadfile: the load matched the preload's address and start and took over its stream.
  EXPECT_EQ(log.count("[mpv] loadfile start=0"), 1);
  EXPECT_EQ(log.count("[mpv] preloaded stream taken over"), 1);
  // Taken over once: a later load of the same address (a reconnect) loads again.
  ASSERT_TRUE(state_->load(clip, 0).ok);
  // The take-over is spent, so the same load again issues a real loadfile.
  EXPECT_EQ(log.count("[mpv] loadfile start=0"), 2);

  // Another start position is another play.
  ASSERT_TRUE(state_->preload(clip, std::nullopt, std::nullopt).ok);
  // The preload named no start and this load asks for 3, so there is no take-over: a fresh
  // loadfile, and the take-over count stays at 1.
  ASSERT_TRUE(state_->load(clip, 3).ok);
  EXPECT_EQ(log.count("[mpv] loadfile start=3"), 1);
  EXPECT_EQ(log.count("[mpv] preloaded stream taken over"), 1);
}

TEST_F(MpvEngineTest, FailedPreloadIsLoadedAgainSoTheErrorReachesThePlayer) {
  const QString missing = QString::fromStdString(MediaFixtures::missing());
  ASSERT_TRUE(state_->preload(missing, std::nullopt, std::nullopt).ok);
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-error") == 1; }));
  // Once idle-active is "yes", the failed preload is finished. The load must then open the address
  // again rather than take over, which brings the second mpv-error.
  ASSERT_TRUE(waitUntil([this] { return state_->readProperty("idle-active") == "yes"; }));
  ASSERT_TRUE(state_->load(missing, std::nullopt).ok);
  EXPECT_TRUE(waitUntil([this] { return events_.count("mpv-error") == 2; }));
}

TEST_F(MpvEngineTest, PreloadNobodyTakesOverEndsWithTheInstance) {
  // A 300 ms expiry lets the test see an untaken preload end the whole instance.
  state_->setPreloadExpiry(300ms);
  LogTail log;
  ASSERT_TRUE(
      state_->preload(QString::fromStdString(MediaFixtures::blueClip()), std::nullopt, std::nullopt)
          .ok);
  EXPECT_TRUE(waitUntil([this] { return !state_->isRunning(); }));
  EXPECT_EQ(log.count("[mpv] preloaded stream never taken over"), 1);
  EXPECT_EQ(log.count("[mpv] instance destroyed"), 1);

  // Taken over, or stopped and started again, it is not ended behind the player's back.
  ASSERT_TRUE(
      state_->preload(QString::fromStdString(MediaFixtures::blueClip()), std::nullopt, std::nullopt)
          .ok);
  // After a stop and a new load, the earlier expiry no longer applies: 600 ms later, twice the
  // expiry, the engine still runs.
  ASSERT_TRUE(run("mpv_stop").ok);
  ASSERT_TRUE(load(MediaFixtures::blueClip()).ok);
  testsupport::pump(600ms);
  EXPECT_TRUE(state_->isRunning());
}

TEST_F(MpvEngineTest, StreamOptionsGoWithTheirFileOnly) {
  testsupport::LocalHttpServer server;
  // The server handler runs on another thread, so seen is guarded by the mutex and read only
  // through copies.
  std::mutex mutex;
  std::vector<std::map<std::string, std::string>> seen;
  server.route("/guarded.ts", [&](const testsupport::HttpRequest& request) {
    std::lock_guard lock(mutex);
    seen.push_back(request.headers);
    testsupport::HttpResponse response;
    response.status = 403;
    return response;
  });
  const auto requests = [&] {
    std::lock_guard lock(mutex);
    return seen;
  };
  const QString url = QString::fromStdString(server.url("/guarded.ts"));
  // The user agent and referrer hold commas and parentheses, and the header value holds a comma.
  // The length-quoted engine options must deliver all of these unchanged.
  const QJsonObject options{{"userAgent", "Agent/1.0 (X11, like Gecko)"},
                            {"referrer", "http://site.example/page?a=1,b=2"},
                            {"headers", QJsonObject{{"X-Token", "t,1"}}}};
  ASSERT_TRUE(run("mpv_load", {{"url", url}, {"options", options}}).ok);
  ASSERT_TRUE(waitUntil([&] { return !requests().empty(); }));
  const auto first = requests().front();
  EXPECT_EQ(first.at("user-agent"), "Agent/1.0 (X11, like Gecko)");
  // The page's "referrer" goes out as the HTTP "referer" header, and header names arrive lower
  // case in the server's map.
  EXPECT_EQ(first.at("referer"), "http://site.example/page?a=1,b=2");
  EXPECT_EQ(first.at("x-token"), "t,1");

  // The next file without options goes out with the engine's own defaults.
  ASSERT_TRUE(waitUntil([this] { return events_.count("mpv-error") == 1; }));
  // Waiting first for the 403 to surface as an error keeps the first load's requests out of the
  // count.
  const std::size_t before = requests().size();
  ASSERT_TRUE(run("mpv_load", {{"url", url}}).ok);
  ASSERT_TRUE(waitUntil([&] { return requests().size() > before; }));
  const auto second = requests().back();
  // Options belong to one load only; none carry over to the next file.
  EXPECT_NE(second.at("user-agent"), "Agent/1.0 (X11, like Gecko)");
  EXPECT_EQ(second.count("referer"), 0u);
  EXPECT_EQ(second.count("x-token"), 0u);

  // Refused options load nothing.
  EXPECT_EQ(run("mpv_load", {{"url", url}, {"options", QJsonObject{{"script", "x.lua"}}}}).error,
            "bad name");
  // Values with a line break are refused before anything loads, here on the preload path.
  EXPECT_EQ(run("mpv_preload", {{"url", url}, {"options", QJsonObject{{"userAgent", "a\r\nB: c"}}}})
                .error,
            "bad value");
}

TEST_F(MpvEngineTest, PreloadWithOtherOptionsIsNotTakenOver) {
  const QString clip = QString::fromStdString(MediaFixtures::blueClip());
  LogTail log;
  // Options holding only a user agent, read through the same checks as a page's.
  const auto agent = [](const char* name) {
    return StreamOptions::read(QJsonObject{{"userAgent", name}}).options;
  };
  ASSERT_TRUE(state_->preload(clip, std::nullopt, std::nullopt, agent("A")).ok);
  ASSERT_TRUE(
      waitUntil([this] { return state_->videoChild() && state_->videoChild()->isRevealed(); }));
  ASSERT_TRUE(state_->load(clip, std::nullopt, agent("B")).ok);
  // Different user agents make a different play: no take-over, and a second loadfile. Both loads
  // log start=0, though neither named a start.
  EXPECT_EQ(log.count("[mpv] preloaded stream taken over"), 0);
  EXPECT_EQ(log.count("[mpv] loadfile start=0"), 2);
}

}  // namespace
}  // namespace tavio::media
