/*
 * Tests CaptionState end to end on POSIX with real Python sidecars. Each test builds a temporary
 * tree whose executable folder lies three levels below the root. It writes a script that first
 * records its argv, working folder and pid, and links the venv interpreter path to the system
 * Python. CaptionLog collects payloads from reader threads under a mutex and lets a test wait for
 * a count. The tests cover discovery, failure reasons, argument building, forwarding, replacing a
 * running sidecar, input that is never read, ending helpers, and the bridge commands.
 */
#include "captions/CaptionState.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"
#include "captions/CaptionsCommands.h"
#include "captions/CaptionsDevTree.h"

namespace tavio::captions {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every stand-in sidecar first records how it was started (atomically, in its working folder).
const std::string kRecordStart = R"(import json, os, sys, time
with open("started.tmp", "w") as record:
    json.dump({"argv": sys.argv, "cwd": os.getcwd(), "pid": os.getpid()}, record)
os.replace("started.tmp", "started.json")
)";

// A missing file reads as an empty string, which processGone takes to mean an absent process.
std::string readFile(const fs::path& file) {
  std::ifstream stream(file);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Signals are delivered asynchronously, so this allows the process a moment to die. A killed
// process may linger as a zombie of whoever adopted it; that counts as gone.
bool processGone(int processId) {
  // Polls up to 100 times, 20 ms apart, about 2 s in all.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string stat = readFile("/proc/" + std::to_string(processId) + "/stat");
    // In /proc stat the state letter follows the closing parenthesis of the name, so ") Z " marks
    // a zombie.
    if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

std::string compact(const QJsonArray& array) {
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// Collects `caption` payloads from reader threads.
class CaptionLog {
 public:
  // The sink captures this, so the log must outlive every reader that calls it.
  CaptionSink sink() {
    return [this](const QJsonValue& payload) {
      std::lock_guard lock(mutex_);
      payloads_.push_back(payload);
      // notify_all wakes waitFor, which checks the count again under the lock.
      changed_.notify_all();
    };
  }
  // Waits until count payloads arrived (or 10 s passed) and answers all of them.
  std::vector<QJsonValue> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    // After 10 s it answers whatever arrived, so a short vector fails the size assertion instead
    // of hanging the test.
    changed_.wait_for(lock, 10s, [&] { return payloads_.size() >= count; });
    return payloads_;
  }
  std::vector<QJsonValue> now() {
    std::lock_guard lock(mutex_);
    return payloads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<QJsonValue> payloads_;
};

const QJsonValue kEnded = QJsonObject{{"type", "ended"}};

class CaptionStateTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in a writable copy of the path with a unique name and
    // creates that folder.
    const fs::path base = fs::temp_directory_path() / "captions-test-XXXXXX";
    std::string text = base.string();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr) << text;
    root_ = fs::path(buffer.data());
    // The executable folder lies below the root, so the script can only be found by walking
    // upward.
    executableFolder_ = root_ / "build" / "host" / "app";
    fs::create_directories(executableFolder_);
    // The state is built before any script exists; each test then creates the parts of the tree it
    // needs.
    state_ = std::make_unique<CaptionState>(executableFolder_);
  }
  void TearDown() override {
    // The state is reset first, which stops its readers while log_, declared after it, still
    // exists.
    state_.reset();
    fs::remove_all(root_);
  }

  fs::path sidecarFolder() const { return CaptionsDevTree::workingFolder(root_); }

  void writeSidecar(const std::string& body) {
    fs::create_directories(sidecarFolder());
    // The start-record prelude comes first in every script, so each body can use json, os, sys and
    // time.
    std::ofstream(CaptionsDevTree::scriptPath(root_)) << kRecordStart << body;
  }
  void addInterpreter() {
    const fs::path interpreter = CaptionsDevTree::interpreterPath(root_);
    fs::create_directories(interpreter.parent_path());
    // The symlink makes the venv interpreter path run the system Python.
    fs::create_symlink("/usr/bin/python3", interpreter);
  }
  // How the current sidecar was started, once it has recorded it.
  QJsonObject startRecord() {
    const fs::path record = sidecarFolder() / "started.json";
    // Waits up to 500 times 20 ms, 10 s, for the atomic rename; the record is then removed so the
    // next start's record cannot be mistaken for this one.
    for (int attempt = 0; attempt < 500 && !fs::exists(record); ++attempt) {
      std::this_thread::sleep_for(20ms);
    }
    const QJsonObject start =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(record))).object();
    fs::remove(record);
    return start;
  }

  // The output closes a moment before the ended process can be collected.
  bool runningAfterItsEnd() {
    // Polls up to 200 times, 20 ms apart, about 4 s.
    for (int attempt = 0; attempt < 200 && state_->running(); ++attempt) {
      std::this_thread::sleep_for(20ms);
    }
    return state_->running();
  }

  fs::path root_;
  fs::path executableFolder_;
  std::unique_ptr<CaptionState> state_;
  CaptionLog log_;
};

TEST_F(CaptionStateTest, NothingAboveTheExecutableMeansNoCaptions) {
  // A complete tree planted above the working folder does not count.
  const fs::path planted = root_ / "planted";
  const fs::path plantedScript = CaptionsDevTree::scriptPath(planted);
  fs::create_directories(CaptionsDevTree::interpreterPath(planted).parent_path());
  std::ofstream(plantedScript) << "raise SystemExit(3)\n";
  fs::create_symlink("/usr/bin/python3", CaptionsDevTree::interpreterPath(planted));
  fs::create_directories(planted / "work");
  const fs::path previous = fs::current_path();
  fs::current_path(planted / "work");

  EXPECT_FALSE(state_->available());
  EXPECT_EQ(state_->start({"", "", ""}, log_.sink()),
            QString("captions sidecar not found in the dev tree"));
  EXPECT_FALSE(state_->running());
  fs::current_path(previous);

  // An empty executable folder finds nothing either.
  CaptionState noExecutable{fs::path()};
  EXPECT_FALSE(noExecutable.available());
}

TEST_F(CaptionStateTest, MissingInterpreterIsNamedWithItsFullPath) {
  writeSidecar("");
  // A script without its interpreter is not available, and start names the interpreter's full
  // path.
  EXPECT_FALSE(state_->available());
  EXPECT_EQ(state_->start({"en", "base", "news"}, log_.sink()),
            "captions venv missing: " +
                QString::fromStdString(CaptionsDevTree::interpreterPath(root_).string()));
  EXPECT_FALSE(state_->running());
}

TEST_F(CaptionStateTest, InterpreterThatCannotRunAnswersTheSystemReason) {
  writeSidecar("");
  const fs::path interpreter = CaptionsDevTree::interpreterPath(root_);
  fs::create_directories(interpreter.parent_path());
  std::ofstream(interpreter) << "not a program";
  // Without execute permission the spawn fails with EACCES, whose system text follows the prefix.
  fs::permissions(interpreter, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(state_->available());
  EXPECT_EQ(state_->start({"", "", ""}, log_.sink()),
            QString("spawn captions sidecar: Permission denied"));
  EXPECT_FALSE(state_->running());
  // A start that fails sends nothing to the sink, not even "ended".
  EXPECT_TRUE(log_.now().empty());
}

TEST_F(CaptionStateTest, StartsWithTheChosenModelTargetAndContextInItsFolder) {
  writeSidecar("sys.stdin.read()\n");
  addInterpreter();
  ASSERT_TRUE(state_->available());
  // The context contains option-like words, quotes and UTF-8, and it must still arrive as one
  // argument.
  const QString context = QString::fromUtf8("-v --device cpu \"Gr\xC3\xBC\xC3\x9F\" Gott");
  struct Case {
    QString model;
    QString expected;
  };
  // An empty or blank model falls back to small; any other model, even one that looks like an
  // option, is passed on inside --model=.
  for (const Case& testCase : {Case{"", "small"}, Case{" \t ", "small"}, Case{"medium", "medium"},
                               Case{"--help", "--help"}}) {
    // Each start after the first replaces the sidecar that is running.
    ASSERT_EQ(state_->start({"de", testCase.model, context}, log_.sink()), std::nullopt);
    const QJsonObject start = startRecord();
    // Expected argv: the script path, then --model, --to and --context as single elements, then
    // --device and auto.
    EXPECT_EQ(compact(start.value("argv").toArray()),
              compact({QString::fromStdString(CaptionsDevTree::scriptPath(root_).string()),
                       "--model=" + testCase.expected, "--to=de", "--context=" + context,
                       "--device", "auto"}));
    EXPECT_EQ(start.value("cwd").toString().toStdString(), sidecarFolder().string());
    EXPECT_TRUE(state_->running());
  }
}

TEST_F(CaptionStateTest, ForwardsJsonLinesThenEndedAndForgetsAnEndedSidecar) {
  // Only the third line is JSON: the blank and non-JSON lines are dropped, and the CRLF ending is
  // accepted.
  writeSidecar(R"(print("", flush=True)
print("not json", flush=True)
sys.stdout.write('{"type": "caption", "text": "hi", "tr": "salut"}\r\n')
sys.stdout.flush()
)");
  addInterpreter();
  ASSERT_EQ(state_->start({"fr", "tiny", ""}, log_.sink()), std::nullopt);
  const auto payloads = log_.waitFor(2);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], QJsonObject({{"type", "caption"}, {"text", "hi"}, {"tr", "salut"}}));
  EXPECT_EQ(payloads[1], kEnded);
  // Once "ended" has arrived, running turns false as soon as the state sees that the process has
  // exited.
  EXPECT_FALSE(runningAfterItsEnd());
  EXPECT_FALSE(state_->running());
  state_->sendContext("after the end");  // no record: nothing happens
  EXPECT_EQ(log_.now().size(), 2u);
}

TEST_F(CaptionStateTest, OutputThatIsNotUtf8EndsTheReading) {
  // After the first object, the invalid bytes end the reading even though the sidecar keeps
  // running, blocked on its input.
  writeSidecar(R"(sys.stdout.buffer.write(b'{"a": 1}\n\xff\xfe\n{"b": 2}\n')
sys.stdout.flush()
sys.stdin.read()
)");
  addInterpreter();
  ASSERT_EQ(state_->start({"", "", ""}, log_.sink()), std::nullopt);
  const auto payloads = log_.waitFor(2);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0], QJsonObject({{"a", 1}}));
  EXPECT_EQ(payloads[1], kEnded);
}

TEST_F(CaptionStateTest, SecondStartLeavesOneSidecarRunning) {
  // argv[1] is the --model argument, so each run's caption names its own model.
  writeSidecar(R"(print(json.dumps({"type": "caption", "text": sys.argv[1]}), flush=True)
sys.stdin.read()
time.sleep(1000)
)");
  addInterpreter();
  ASSERT_EQ(state_->start({"", "tiny", ""}, log_.sink()), std::nullopt);
  const int first = startRecord().value("pid").toInt();
  ASSERT_EQ(log_.waitFor(1).size(), 1u);
  // The second start ends the first sidecar and only then starts the new one.
  ASSERT_EQ(state_->start({"", "base", ""}, log_.sink()), std::nullopt);
  const int second = startRecord().value("pid").toInt();
  EXPECT_TRUE(processGone(first));
  // Signal 0 only checks that the second process still exists.
  EXPECT_EQ(::kill(second, 0), 0);
  EXPECT_TRUE(state_->running());

  // The first run's "ended" comes before anything of the second.
  const auto payloads = log_.waitFor(3);
  ASSERT_EQ(payloads.size(), 3u);
  EXPECT_EQ(payloads[0], QJsonObject({{"type", "caption"}, {"text", "--model=tiny"}}));
  EXPECT_EQ(payloads[1], kEnded);
  EXPECT_EQ(payloads[2], QJsonObject({{"type", "caption"}, {"text", "--model=base"}}));

  state_->stopSidecar();
  EXPECT_TRUE(processGone(second));
  EXPECT_FALSE(state_->running());
  // Stopping adds exactly one payload, the second run's "ended".
  EXPECT_EQ(log_.now().size(), 4u);
  EXPECT_EQ(log_.now().back(), kEnded);
  state_->stopSidecar();  // nothing left to stop
  EXPECT_EQ(log_.now().size(), 4u);
}

TEST_F(CaptionStateTest, ContextLinesReachTheSidecar) {
  // The sidecar echoes each input line next to its parsed context, so the test sees the exact
  // bytes that were sent.
  writeSidecar(R"(for line in sys.stdin:
    print(json.dumps({"type": "caption", "text": json.loads(line)["context"], "raw": line}), flush=True)
)");
  addInterpreter();
  // The initial context travels as an argument, not as an input line, so only the two sendContext
  // lines come back.
  ASSERT_EQ(state_->start({"", "", "first"}, log_.sink()), std::nullopt);
  const QString context =
      QString::fromUtf8("Line one\nwith \"quotes\", \\ and \xC3\xBC\xE2\x82\xAC");
  state_->sendContext(context);
  state_->sendContext("");
  const auto payloads = log_.waitFor(2);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0].toObject().value("text").toString(), context);
  // Each line is the compact JSON object holding the context, with newlines, quotes and
  // backslashes escaped by JSON, then a line feed.
  EXPECT_EQ(payloads[0].toObject().value("raw").toString(),
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{"context", context}}).toJson(QJsonDocument::Compact)) +
                "\n");
  // An empty context still sends a line.
  EXPECT_EQ(payloads[1].toObject().value("raw").toString(), "{\"context\":\"\"}\n");
}

TEST_F(CaptionStateTest, SidecarThatIgnoresOrLosesItsInputNeverStallsTheHost) {
  writeSidecar("time.sleep(1000)\n");
  addInterpreter();
  ASSERT_EQ(state_->start({"", "", ""}, log_.sink()), std::nullopt);
  const int sidecar = startRecord().value("pid").toInt();
  // 8 MiB cannot fit the buffer of a sidecar that never reads, so the write gives up after the
  // budget and closes the input; the following call is dropped.
  state_->sendContext(QString(8 * 1024 * 1024, 'x'));  // far beyond what the socket buffers
  state_->sendContext("later");
  EXPECT_TRUE(state_->running());

  ::kill(sidecar, SIGKILL);
  ASSERT_EQ(log_.waitFor(1).size(), 1u);
  state_->sendContext("to a sidecar that is gone");  // must not raise SIGPIPE in the host
  EXPECT_FALSE(runningAfterItsEnd());
}

TEST_F(CaptionStateTest, StopEndsHelpersTheSidecarStarted) {
  // The helper joins the sidecar's process group, so stopping must end it too, although the
  // sidecar only waits for it.
  writeSidecar(R"(import subprocess
helper = subprocess.Popen(["sleep", "1000"])
with open("helper.pid", "w") as record:
    record.write(str(helper.pid))
print('{"type": "caption", "text": "ready"}', flush=True)
helper.wait()
)");
  addInterpreter();
  ASSERT_EQ(state_->start({"", "", ""}, log_.sink()), std::nullopt);
  ASSERT_EQ(log_.waitFor(1).size(), 1u);
  const int helper = std::stoi(readFile(sidecarFolder() / "helper.pid"));
  state_->stopSidecar();
  EXPECT_TRUE(processGone(helper));
  EXPECT_EQ(log_.now().back(), kEnded);
}

TEST_F(CaptionStateTest, CommandsAnswerTheirShapes) {
  writeSidecar("print('[1, 2]', flush=True)\nsys.stdin.read()\n");
  addInterpreter();
  // The commands take a shared state, so ownership moves out of the fixture and TearDown's reset
  // finds nothing to do.
  auto shared = std::shared_ptr<CaptionState>(std::move(state_));
  bridge::CommandDispatcher dispatcher;
  bridge::EventHub hub;
  registerCaptionsCommands(dispatcher, shared, hub);
  EXPECT_EQ(dispatcher.dispatchNow("captions_available", {}).value, QJsonValue(true));
  EXPECT_EQ(dispatcher.dispatchNow("captions_running", {}).value, QJsonValue(false));
  // A model given as a number is refused with this message, and nothing is started.
  const auto refused = dispatcher.dispatchNow("captions_start", {{"target", ""}, {"model", 1}});
  EXPECT_EQ(refused.error, "command captions_start: argument model must be a string");
  const auto started =
      dispatcher.dispatchNow("captions_start", {{"target", ""}, {"model", ""}, {"context", ""}});
  ASSERT_TRUE(started.ok) << started.error.toStdString();
  // Successful start, context and stop commands answer null values.
  EXPECT_TRUE(started.value.isNull());
  EXPECT_EQ(dispatcher.dispatchNow("captions_running", {}).value, QJsonValue(true));
  EXPECT_TRUE(dispatcher.dispatchNow("captions_context", {{"context", "x"}}).value.isNull());
  EXPECT_TRUE(dispatcher.dispatchNow("captions_stop", {}).value.isNull());
  EXPECT_EQ(dispatcher.dispatchNow("captions_running", {}).value, QJsonValue(false));
}

}  // namespace
}  // namespace tavio::captions
