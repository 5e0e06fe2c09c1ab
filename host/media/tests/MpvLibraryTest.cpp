/*
 * Tests MpvLibrary::open, which tries each candidate path in turn and answers either a table of
 * resolved entry points or an error text. A file that will not load gives "load <name>: " followed
 * by the path tried. A library that loads gives "symbol <name>: " for the first entry point it
 * lacks, in table order. shared() gives the binding the process keeps.
 */
#include "media/MpvLibrary.h"

#include <gtest/gtest.h>

namespace tavio::media {
namespace {

TEST(MpvLibraryTest, MissingFileNamesTheFileTried) {
  const MpvLoadResult result = MpvLibrary::open({"/nonexistent/libmpv.so.2"}, "libmpv.so.2");
  EXPECT_EQ(result.entryPoints, nullptr);
  // rfind with position 0 is a prefix test; the prefix uses the display name, not the path.
  EXPECT_EQ(result.error.rfind("load libmpv.so.2: ", 0), 0u) << result.error;
  EXPECT_NE(result.error.find("/nonexistent/libmpv.so.2"), std::string::npos) << result.error;
}

TEST(MpvLibraryTest, FirstMissingEntryPointInTableOrderIsNamed) {
  // A foreign library has none of them; the stub has only the first two.
  const MpvLoadResult foreign = MpvLibrary::open({"libz.so.1"}, "libmpv.so.2");
  EXPECT_EQ(foreign.entryPoints, nullptr);
  EXPECT_EQ(foreign.error.rfind("symbol mpv_create: ", 0), 0u) << foreign.error;

  // The stub has the first two entry points, so the third, mpv_initialize, is named.
  const MpvLoadResult partial = MpvLibrary::open({PARTIAL_MPV_STUB_PATH}, "libmpv.so.2");
  EXPECT_EQ(partial.entryPoints, nullptr);
  EXPECT_EQ(partial.error.rfind("symbol mpv_initialize: ", 0), 0u) << partial.error;
}

TEST(MpvLibraryTest, LaterCandidateIsTriedAndTheRealLibraryResolvesEverything) {
  // The first path fails to load, so open goes on to the second.
  const MpvLoadResult result =
      MpvLibrary::open({"/nonexistent/libmpv.so.2", MpvLibrary::fileName()}, "libmpv.so.2");
  ASSERT_NE(result.entryPoints, nullptr) << result.error;
  EXPECT_NE(result.entryPoints->free, nullptr);
  EXPECT_NE(MpvLibrary::shared().entryPoints, nullptr);
  // The process keeps one binding.
  EXPECT_EQ(MpvLibrary::shared().entryPoints, MpvLibrary::shared().entryPoints);
}

}  // namespace
}  // namespace tavio::media
