/*
 * Exercises CommandDispatcher against the compiled-in declaration. It covers the JSON envelopes it
 * answers, refusals made before a handler runs, the thread that gui and pool commands run on, how
 * handler exceptions become error texts, and that every declared command answers even with no
 * handler. envelopeOf waits on each returned future and decodes its text, so one helper serves
 * both immediate and pool answers.
 */
#include "bridge/CommandDispatcher.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <new>
#include <stdexcept>

namespace tavio::bridge {
namespace {

// Waiting works both for futures that are already ready and for pool work; answer text that is not
// a JSON object decodes as empty and fails the comparisons.
QJsonObject envelopeOf(QFuture<QString> future) {
  future.waitForFinished();
  return QJsonDocument::fromJson(future.result().toUtf8()).object();
}

TEST(CommandDispatcherTest, AnswersEnvelopesAndRefusals) {
  CommandDispatcher dispatcher;
  int calls = 0;
  dispatcher.registerHandler("mpv_load", [&calls](const QJsonObject& args) {
    ++calls;
    // Answers startAt, or 0 when it is absent, so the first call's envelope carries result 0.
    return CommandResult::success(args.value("startAt").toDouble(0));
  });

  EXPECT_EQ(envelopeOf(dispatcher.dispatch("mpv_load", R"({"url":"u"})")),
            QJsonObject({{"ok", true}, {"result", 0}}));
  const QJsonObject refused =
      envelopeOf(dispatcher.dispatch("mpv_load", R"({"url":"u","startAt":"10"})"));
  EXPECT_FALSE(refused.value("ok").toBool());
  EXPECT_EQ(calls, 1);  // the handler never ran for the refused call

  // An unknown name is answered with an error envelope, not an exception.
  EXPECT_EQ(envelopeOf(dispatcher.dispatch("no_such", "{}")).value("error").toString(),
            "unknown command: no_such");
  // An array and unparseable text get the same refusal text.
  EXPECT_EQ(envelopeOf(dispatcher.dispatch("mpv_load", "[1,2]")).value("error").toString(),
            "command mpv_load: arguments must be a JSON object");
  EXPECT_EQ(envelopeOf(dispatcher.dispatch("mpv_load", "{not json")).value("error").toString(),
            "command mpv_load: arguments must be a JSON object");
  // captions_running has no handler here. Although empty argument text is not an object, the
  // missing handler is what gets reported, so that check comes before argument decoding.
  EXPECT_EQ(envelopeOf(dispatcher.dispatch("captions_running", "")).value("error").toString(),
            "captions_running is not available in this build");
}

TEST(CommandDispatcherTest, PoolCommandsRunOffTheCallingThread) {
  CommandDispatcher dispatcher;
  QThread* caller = QThread::currentThread();
  // fetch_text is declared for the pool, so its handler must see a thread other than the test's.
  // app_version runs on the calling thread.
  dispatcher.registerHandler("fetch_text", [caller](const QJsonObject&) {
    return CommandResult::success(QThread::currentThread() != caller);
  });
  dispatcher.registerHandler("app_version", [caller](const QJsonObject&) {
    return CommandResult::success(QThread::currentThread() == caller);
  });
  EXPECT_TRUE(
      envelopeOf(dispatcher.dispatch("fetch_text", R"({"url":"x"})")).value("result").toBool());
  EXPECT_TRUE(envelopeOf(dispatcher.dispatch("app_version", "{}")).value("result").toBool());
}

TEST(CommandDispatcherTest, HandlerExceptionsBecomeErrorTexts) {
  CommandDispatcher dispatcher;
  dispatcher.registerHandler("open_url", [](const QJsonObject&) -> CommandResult {
    throw std::runtime_error("cannot convert the file name");
  });
  dispatcher.registerHandler("app_version", [](const QJsonObject&) -> CommandResult { throw 7; });
  dispatcher.registerHandler("fetch_text",
                             [](const QJsonObject&) -> CommandResult { throw std::bad_alloc(); });
  // A std::exception gives "<name> failed: <what()>", any other thrown value just "<name> failed",
  // and the pool command follows the same rule.
  const struct {
    const char* command;
    const char* arguments;
    QString error;
  } cases[] = {
      {"open_url", R"({"url":"x"})", "open_url failed: cannot convert the file name"},
      {"app_version", "{}", "app_version failed"},
      {"fetch_text", R"({"url":"x"})", "fetch_text failed: std::bad_alloc"},  // on the pool
  };
  for (const auto& test : cases) {
    const QJsonObject answer = envelopeOf(dispatcher.dispatch(test.command, test.arguments));
    EXPECT_EQ(answer, QJsonObject({{"ok", false}, {"error", test.error}})) << test.command;
  }
  // The direct call maps a thrown exception to the same error text as dispatch.
  EXPECT_EQ(dispatcher.dispatchNow("open_url", {{"url", "x"}}).error,
            "open_url failed: cannot convert the file name");
}

TEST(CommandDispatcherTest, EveryDeclaredCommandAnswersSomething) {
  CommandDispatcher dispatcher;
  for (const auto& [name, command] : ProtocolDeclaration::instance().commands()) {
    // With nothing registered, every declared command answers ok false; none throws.
    EXPECT_FALSE(dispatcher.dispatchNow(name, {}).ok) << name.toStdString();
  }
  // An undeclared name throws std::logic_error, even with an empty handler.
  EXPECT_THROW(dispatcher.registerHandler("not_declared", {}), std::logic_error);
}

}  // namespace
}  // namespace tavio::bridge
