/*
 * Engine-free unit tests. MpvClient's parsers must turn malformed engine text into neutral
 * results, and MpvPropertyPolicy must accept the playback and subtitle look names and refuse the
 * tested others. MpvErrorText must turn engine codes into readable reasons.
 */
#include "media/MpvClient.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/MpvErrorText.h"
#include "media/MpvPropertyPolicy.h"

namespace tavio::media {
namespace {

TEST(MpvClientTest, ParsesEngineTextsDefensively) {
  EXPECT_EQ(MpvClient::parseCount(std::string("4")), 4u);
  // parseCount answers 0 for anything but plain unsigned digits that fit: an empty string, a sign,
  // a trailing space, an exponent, or twenty-three nines.
  for (const char* bad : {"", "-1", "4 ", "x", "1e3", "99999999999999999999999"}) {
    EXPECT_EQ(MpvClient::parseCount(std::string(bad)), 0u) << bad;
  }
  EXPECT_EQ(MpvClient::parseCount(std::nullopt), 0u);

  EXPECT_EQ(MpvClient::parseInteger(std::string("-3")), -3);
  EXPECT_EQ(MpvClient::parseInteger(std::string("2")), 2);
  // parseInteger falls back to 0 the same way, and a missing text also gives 0.
  EXPECT_EQ(MpvClient::parseInteger(std::string("two")), 0);
  EXPECT_EQ(MpvClient::parseInteger(std::nullopt), 0);

  // parseNumber answers an empty optional, not 0, for text that is not wholly a number, so a
  // caller can tell a missing value from zero.
  EXPECT_EQ(MpvClient::parseNumber(std::string("12.500000")), 12.5);
  EXPECT_FALSE(MpvClient::parseNumber(std::string("")));
  EXPECT_FALSE(MpvClient::parseNumber(std::string("12s")));
  EXPECT_FALSE(MpvClient::parseNumber(std::nullopt));
  // Not finite values are still numbers; the chapter list turns them into null.
  EXPECT_TRUE(std::isinf(*MpvClient::parseNumber(std::string("inf"))));
}

TEST(MpvClientTest, OnlyPlaybackAndSubtitleLookPropertiesAreSettable) {
  for (const char* allowed :
       {"pause", "volume", "mute", "aid", "sid", "speed", "sub-scale", "sub-color",
        "sub-border-style", "sub-back-color", "sub-shadow-color", "sub-shadow-offset", "sub-pos"}) {
    EXPECT_TRUE(MpvPropertyPolicy::isSettable(allowed)) << allowed;
  }
  // Properties that write files, load code, start programs or open sockets, and near misses.
  for (const char* refused :
       {"log-file", "input-ipc-server", "scripts", "script-opts", "stream-record",
        "screenshot-directory", "record-file", "include", "ytdl", "ytdl-path", "vo", "wid", "PAUSE",
        "pause ", "", "sub-file", "audio-file", "dump-stats"}) {
    // Matching is exact: a different case, a trailing space and the empty name are refused too.
    EXPECT_FALSE(MpvPropertyPolicy::isSettable(refused)) << refused;
  }
}

TEST(MpvClientTest, ErrorReasonsAreReadable) {
  EXPECT_EQ(MpvErrorText::describe(MPV_ERROR_LOADING_FAILED), "loading failed");
  EXPECT_EQ(MpvErrorText::describe(MPV_ERROR_UNKNOWN_FORMAT), "unrecognized file format");
  // A code with no known text falls back to "error" followed by the code.
  EXPECT_EQ(MpvErrorText::describe(-99), "error -99");
}

}  // namespace
}  // namespace tavio::media
