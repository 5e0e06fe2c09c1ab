/*
 * Tests that BridgeEndpoint relays a page's event to the EventHub only when three conditions hold:
 * the name is a declared page event, the payload text has the declared shape, and the predicate
 * given to the endpoint answers true. Each case emits through the endpoint, then runs the Qt event
 * loop once, because EventHub delivers eventRaised through a queued call. A connected lambda
 * records what arrives. The fixture creates one QCoreApplication per suite when none exists and
 * destroys it after the suite.
 */
#include "bridge/BridgeEndpoint.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <memory>
#include <utility>
#include <vector>

#include "bridge/CommandDispatcher.h"
#include "bridge/EventHub.h"

namespace tavio::bridge {
namespace {

// One case: the event name, the payload as JSON text, and whether the hub must hear it.
struct RelayCase {
  const char* name;
  const char* payload;
  bool relayed;
};

void PrintTo(const RelayCase& relayCase, std::ostream* out) {
  *out << relayCase.name << " " << relayCase.payload;
}

// Queued events need an application object to be delivered.
class BridgeEndpointTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An application made elsewhere in the test program is left alone; application_ then stays
    // null and the teardown resets nothing.
    if (!QCoreApplication::instance()) {
      // Static storage because QCoreApplication requires argc and argv to stay valid for its whole
      // lifetime.
      static int argc = 1;
      static char name[] = "tavio_bridge_tests";
      static char* argv[] = {name, nullptr};
      application_ = std::make_unique<QCoreApplication>(argc, argv);
    }
  }

  // Gone before the program's own teardown, which Qt does not survive with an application left.
  static void TearDownTestSuite() { application_.reset(); }

  // The member is shared with BridgeEndpointRelayTest, which derives from this fixture, so each
  // suite creates and drops it in turn.
  static inline std::unique_ptr<QCoreApplication> application_;
};

class BridgeEndpointRelayTest : public BridgeEndpointTest,
                                public ::testing::WithParamInterface<RelayCase> {};

// Pages may only speak to each other through the declared page events, each with the declared
// payload shape; everything else, host event names above all, goes nowhere.
TEST_P(BridgeEndpointRelayTest, RelaysOnlyDeclaredPageEvents) {
  EventHub hub;
  CommandDispatcher dispatcher;
  // The predicate always answers true, so only the name and the payload decide.
  BridgeEndpoint endpoint(dispatcher, hub, [] { return true; });
  std::vector<std::pair<QString, QString>> heard;
  QObject::connect(
      &hub, &EventHub::eventRaised,
      [&heard](const QString& name, const QString& payload) { heard.emplace_back(name, payload); });
  endpoint.emitEvent(GetParam().name, GetParam().payload);
  // One pass of the event loop delivers the queued eventRaised; without it even a relayed event
  // would not yet be heard.
  QCoreApplication::processEvents();
  if (GetParam().relayed) {
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, GetParam().name);
  } else {
    EXPECT_TRUE(heard.empty());
  }
}

// An empty payload relays like "null" for a payload-less event such as pctl:back. pctl:switchep
// needs an object, so null, an array, a string, text holding two objects and broken JSON are
// refused. An object sent to pctl:back is refused. Host event names such as mpv-eof, the empty
// name and undeclared pctl names never relay.
INSTANTIATE_TEST_SUITE_P(
    PageEvents, BridgeEndpointRelayTest,
    ::testing::Values(RelayCase{"pctl:back", "null", true}, RelayCase{"pctl:back", "", true},
                      RelayCase{"pctl:relaunch", "null", true},
                      RelayCase{"pctl:switchep", R"({"url":"http://h/1.mkv","name":"E2"})", true},
                      RelayCase{"pctl:switchep", "null", false},
                      RelayCase{"pctl:switchep", R"(["http://h/1.mkv"])", false},
                      RelayCase{"pctl:switchep", R"("text")", false},
                      RelayCase{"pctl:switchep", R"({"a":1}],[{"b":2})", false},
                      RelayCase{"pctl:switchep", "{not json", false},
                      RelayCase{"pctl:back", R"({"x":1})", false},
                      RelayCase{"mpv-eof", "null", false},
                      RelayCase{"update-progress", "{}", false},
                      RelayCase{"caption", R"({"type":"caption","text":"hi"})", false},
                      RelayCase{"", "null", false}, RelayCase{"pctl:other", "{}", false}));

TEST_F(BridgeEndpointTest, PagesOfOtherOriginsRelayNothing) {
  EventHub hub;
  CommandDispatcher dispatcher;
  // With the predicate answering false, even a declared event with a valid payload must be
  // dropped.
  BridgeEndpoint endpoint(dispatcher, hub, [] { return false; });
  int heard = 0;
  QObject::connect(&hub, &EventHub::eventRaised, [&heard] { ++heard; });
  endpoint.emitEvent("pctl:back", "null");
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace tavio::bridge
