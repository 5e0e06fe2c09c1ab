/*
 * Tests LogFolder, which appends text to named files inside a folder it creates when needed. SetUp
 * gives each test its own mkdtemp folder under the system temporary directory and TearDown removes
 * it, so no path under test exists unless the test builds it. The cases cover creating missing
 * parent folders, owner-only permissions, tightening a folder that is already too open, refusing
 * symbolic links at the folder or at the file, and how locate() picks the cache folder from the
 * environment.
 */
#include "log/LogFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tavio::log {
namespace {

class LogFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavio-folder-test-XXXXXX").string();
    // A fatal assertion here stops the test before it can run with an empty root_.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    // With the error_code overload, a failed removal leaves files behind rather than throwing out
    // of TearDown.
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream contents;
    contents << stream.rdbuf();
    return contents.str();
  }

  std::filesystem::path root_;
};

TEST_F(LogFolderTest, CreatesAnOwnerOnlyFolderAndFiles) {
  // Neither cache nor tavio exists yet, so the first append must create both levels; the second
  // append must add to the file rather than replace it.
  const LogFolder folder(root_ / "cache" / "tavio");
  ASSERT_TRUE(folder.append("debug.log", "one\n"));
  ASSERT_TRUE(folder.append("debug.log", "two\n"));
  EXPECT_EQ(read(root_ / "cache" / "tavio" / "debug.log"), "one\ntwo\n");
  struct stat status {};
  ASSERT_EQ(::stat((root_ / "cache" / "tavio").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root_ / "cache" / "tavio" / "debug.log").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(LogFolderTest, TightensAFolderOthersCouldRead) {
  // The folder already exists with mode 0777; append is expected to bring it down to 0700 rather
  // than refuse it or leave it open.
  std::filesystem::create_directory(root_ / "tavio");
  ::chmod((root_ / "tavio").c_str(), 0777);
  const LogFolder folder(root_ / "tavio");
  EXPECT_TRUE(folder.append("debug.log", "x\n"));
  struct stat status {};
  ASSERT_EQ(::stat((root_ / "tavio").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// Another local user who planted a link must not get our lines written where the link points.
TEST_F(LogFolderTest, RefusesSymbolicLinks) {
  std::filesystem::create_directory(root_ / "elsewhere");
  std::ofstream(root_ / "elsewhere" / "victim") << "untouched";

  // First case: the folder itself is a link to another directory, so append must fail and create
  // nothing at the target.
  std::filesystem::create_directory_symlink(root_ / "elsewhere", root_ / "linked-folder");
  const LogFolder linkedFolder(root_ / "linked-folder");
  EXPECT_FALSE(linkedFolder.append("debug.log", "leak\n"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "elsewhere" / "debug.log"));

  const LogFolder folder(root_ / "tavio");
  // Second case: the folder is real but debug.log links to an existing file. Append must fail and
  // leave that file's contents alone, while another file in the same folder still works.
  std::filesystem::create_symlink(root_ / "elsewhere" / "victim", root_ / "tavio" / "debug.log");
  EXPECT_FALSE(folder.append("debug.log", "leak\n"));
  EXPECT_EQ(read(root_ / "elsewhere" / "victim"), "untouched");
  EXPECT_TRUE(folder.append("mpv.log", "fine\n"));
}

// locate() prefers XDG_CACHE_HOME/tavio, ignores a relative XDG_CACHE_HOME in favour of
// HOME/.cache/tavio, and with neither set uses a folder named tavio-<uid>. Both variables are
// saved first because setenv changes the whole process.
TEST_F(LogFolderTest, LivesInTheUsersCacheFolder) {
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> cache = saved("XDG_CACHE_HOME");
  const std::optional<std::string> home = saved("HOME");

  ::setenv("XDG_CACHE_HOME", "/c", 1);
  ::setenv("HOME", "/h", 1);
  EXPECT_EQ(LogFolder::locate(), std::filesystem::path("/c/tavio"));
  ::setenv("XDG_CACHE_HOME", "relative", 1);  // not a usable folder: ignored
  EXPECT_EQ(LogFolder::locate(), std::filesystem::path("/h/.cache/tavio"));
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("HOME");
  // Only the file name is checked in the last fallback, since the parent folder is not fixed by
  // this test.
  EXPECT_EQ(LogFolder::locate().filename(), "tavio-" + std::to_string(::getuid()));

  // A saved nullopt means the variable was unset, so it is unset again rather than set to an empty
  // string.
  for (const auto& [name, value] : {std::pair{"XDG_CACHE_HOME", cache}, std::pair{"HOME", home}}) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

}  // namespace
}  // namespace tavio::log
