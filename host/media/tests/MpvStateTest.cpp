/*
 * Drives MpvState through the commands registerMpvCommands adds to a CommandDispatcher. The
 * main-window lookup answers null, so an attempt to start the engine ends with "no main window"
 * and nothing needs a real window. The tests show that without an engine, queries answer empty and
 * changes answer "mpv not running". Malformed arguments and refused addresses fail before any
 * lookup. A failed load leaves no instance for the next load to reuse.
 */
#include "media/MpvState.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonObject>

#include "LogTail.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "media/MpvCommands.h"

namespace tavio::media {
namespace {

// Before any load nothing starts an engine: no window is needed for these.
TEST(MpvStateTest, WithoutEngineCommandsAnswerAsIdle) {
  bridge::EventHub hub;
  // A lookup returning null is the first step that fails when a command tries to start the engine.
  auto state = std::make_shared<MpvState>(hub, [] { return nullptr; });
  bridge::CommandDispatcher dispatcher;
  registerMpvCommands(dispatcher, state);
  // The log is checked empty at the end, so idle answers must write no log line.
  testsupport::LogTail log;

  // ok picks which side answer is compared with: the value on success, the error text otherwise.
  const struct {
    const char* command;
    QJsonObject args;
    bool ok;
    QJsonValue answer;
  } cases[] = {
      {"mpv_tracks", {}, true, QJsonArray()},
      {"mpv_chapters", {}, true, QJsonArray()},
      {"mpv_set", {{"prop", "pause"}, {"value", "yes"}}, false, "mpv not running"},
      {"mpv_set", {{"prop", "log-file"}, {"value", "/tmp/x"}}, false, "mpv not running"},
      {"mpv_seek", {{"pos", 10}}, false, "mpv not running"},
      {"mpv_stop", {}, true, QJsonValue::Null},
      {"mpv_stop", {}, true, QJsonValue::Null},
      {"mpv_geometry", {{"x", 0}, {"y", 0}, {"w", 100}, {"h", 100}}, true, QJsonValue::Null},
  };
  // mpv_stop appears twice: stopping with no engine is repeatable and still answers ok with null.
  for (const auto& test : cases) {
    const bridge::CommandResult result = dispatcher.dispatchNow(test.command, test.args);
    EXPECT_EQ(result.ok, test.ok) << test.command;
    EXPECT_EQ(result.ok ? result.value : QJsonValue(result.error), test.answer) << test.command;
  }
  EXPECT_FALSE(state->isRunning());
  EXPECT_TRUE(log.lines().empty());
}

TEST(MpvStateTest, BadArgumentsAreRefusedBeforeAnythingStarts) {
  bridge::EventHub hub;
  int lookups = 0;
  // Counting lookups shows whether a command got as far as trying to start the engine.
  auto state = std::make_shared<MpvState>(hub, [&lookups]() -> QWidget* {
    ++lookups;
    return nullptr;
  });
  bridge::CommandDispatcher dispatcher;
  registerMpvCommands(dispatcher, state);
  const struct {
    const char* command;
    QJsonObject args;
  } cases[] = {
      {"mpv_load", {{"url", "x"}, {"startAt", "10"}}},
      {"mpv_load", {{"url", 5}}},
      {"mpv_load", {}},
      {"mpv_preload", {{"url", "x"}, {"volume", "50"}}},
      {"mpv_preload", {}},
      {"mpv_seek", {{"pos", "1"}}},
      {"mpv_geometry", {{"x", 0}, {"y", 0}, {"w", 4294967296.0}, {"h", 1}}},
      {"mpv_geometry", {{"x", 0.5}, {"y", 0}, {"w", 1}, {"h", 1}}},
      {"mpv_set", {{"prop", "pause"}}},
  };
  // Each case has a wrong type, a missing field, a fraction, or a width of 2^32, beyond 32 bits.
  for (const auto& test : cases) {
    EXPECT_FALSE(dispatcher.dispatchNow(test.command, test.args).ok) << test.command;
  }
  // Zero lookups means every argument check runs before any start attempt.
  EXPECT_EQ(lookups, 0);
}

// Stored play requests and relayed episode switches are outside input: only streaming addresses
// reach the engine. A refused address never starts an instance.
TEST(MpvStateTest, OnlyStreamingAddressesReachTheEngine) {
  bridge::EventHub hub;
  int lookups = 0;
  auto state = std::make_shared<MpvState>(hub, [&lookups]() -> QWidget* {
    ++lookups;
    return nullptr;
  });
  bridge::CommandDispatcher dispatcher;
  registerMpvCommands(dispatcher, state);
  // This address starts with an accepted scheme but holds a NUL, so it is refused as "bad value"
  // rather than "bad url".
  const QString withNul = QString("http://h/live/u/p/1.ts") + QChar(u'\0') + "x";
  const struct {
    QString url;
    const char* answer;  // "no main window": accepted, and the engine was asked to start
  } cases[] = {
      {"http://h:8080/live/u/p/1.ts", "no main window"},
      {"HTTPS://h/movie/u/p/2.mkv", "no main window"},
      {"rtmp://h/app/stream", "no main window"},
      {"udp://239.0.0.1:1234", "no main window"},
      {"srt://h:9000", "no main window"},
      {"edl://%10%/etc/passwd,0,1", "bad url"},
      {"file:///etc/passwd", "bad url"},
      {"/home/viewer/film.mkv", "bad url"},
      {"fd://0", "bad url"},
      {"av://lavfi:sine", "bad url"},
      {"lavfi://sine", "bad url"},
      {"memory://text", "bad url"},
      {" http://h/1.ts", "bad url"},
      {"http", "bad url"},
      {"", "bad url"},
      {withNul, "bad value"},
  };
  for (const auto& test : cases) {
    for (const char* command : {"mpv_load", "mpv_preload"}) {
      const int lookupsBefore = lookups;
      EXPECT_EQ(dispatcher.dispatchNow(command, {{"url", test.url}}).error, test.answer)
          << command << " " << test.url.toStdString();
      // Each accepted address costs exactly one lookup per command. Accepted schemes are http,
      // https (in any case), rtmp, udp and srt; refused ones cost none.
      EXPECT_EQ(lookups - lookupsBefore, QString(test.answer) == "no main window" ? 1 : 0);
    }
  }
  EXPECT_FALSE(state->isRunning());
}

TEST(MpvStateTest, LoadWithoutMainWindowLeavesNothingBehind) {
  bridge::EventHub hub;
  MpvState state(hub, [] { return nullptr; });
  const bridge::CommandResult first = state.load("file:///none", 0);
  EXPECT_EQ(first.error, "no main window");
  EXPECT_FALSE(state.isRunning());
  // The next load starts over and fails the same way instead of using a half-made instance.
  EXPECT_EQ(state.load("file:///none", std::nullopt).error, "no main window");
}

}  // namespace
}  // namespace tavio::media
