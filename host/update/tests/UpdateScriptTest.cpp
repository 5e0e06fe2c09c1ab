/*
 * Runs UpdateScript against a real shell and filesystem. createPrivateFolder must make a fresh,
 * prefixed, owner-only folder under an existing parent, and isOwnLeftover must accept only such
 * real folders. The script text, started by launchDetached, waits about a second, then runs the
 * installer with its silent switch in another session. It then starts the application and deletes
 * its own file, even when the application path is empty.
 */
#include "update/UpdateScript.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavio::update {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  std::ifstream stream(file);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Setting owner_all makes the file executable, so the script can run it directly.
void writeExecutable(const fs::path& file, const std::string& text) {
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_all);
}

// Polls up to 200 times at 50 ms intervals, about 10 s, for output from the detached script.
bool waitFor(const fs::path& file) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class UpdateScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    auto created = UpdateScript::createPrivateFolder(fs::temp_directory_path(), &reason);
    ASSERT_TRUE(created) << reason;
    root_ = *created;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(UpdateScriptTest, PrivateFolderIsFreshAndOnlyForThisUser) {
  std::string reason;
  const auto other = UpdateScript::createPrivateFolder(root_, &reason);
  ASSERT_TRUE(other) << reason;
  EXPECT_NE(*other, root_);
  EXPECT_TRUE(other->filename().string().starts_with(UpdateScript::kFolderPrefix));
  EXPECT_EQ(fs::status(*other).permissions(), fs::perms::owner_all);
  EXPECT_TRUE(UpdateScript::isOwnLeftover(*other));

  // A symlink to a valid folder, a plain file and a missing path must all be refused.
  fs::create_symlink(*other, root_ / "link");
  EXPECT_FALSE(UpdateScript::isOwnLeftover(root_ / "link"));
  std::ofstream(root_ / "plain") << "x";
  EXPECT_FALSE(UpdateScript::isOwnLeftover(root_ / "plain"));
  EXPECT_FALSE(UpdateScript::isOwnLeftover(root_ / "missing"));

  // A missing parent fails, and reason carries the system error text.
  EXPECT_FALSE(UpdateScript::createPrivateFolder(root_ / "missing" / "deeper", &reason));
  EXPECT_EQ(reason, "No such file or directory");
}

// The script waits, runs the installer with its silent switch and waits for it, starts the
// application, and removes itself; paths with blanks and quotes stay intact.
TEST_F(UpdateScriptTest, RunsInstallerThenApplicationDetachedAndRemovesItself) {
  // The quote, dollar and backtick characters in the folder name check that the script quotes
  // paths and the shell does not expand them.
  const fs::path folder = root_ / "it's a \"folder\" $HOME `x`";
  fs::create_directory(folder);
  const fs::path installer = folder / UpdateScript::installerFileName();
  const fs::path application = folder / "tavio app";
  const fs::path script = folder / UpdateScript::scriptFileName();
  writeExecutable(installer,
                  "#!/bin/sh\n"
                  "sleep 0.3\n"
                  "echo \"$@\" > \"$(dirname \"$0\")/installer-args\"\n"
                  "cut -d' ' -f6 /proc/$$/stat > \"$(dirname \"$0\")/installer-session\"\n");
  writeExecutable(application,
                  "#!/bin/sh\n"
                  "test -f \"$(dirname \"$0\")/installer-args\" && echo after-installer > "
                  "\"$(dirname \"$0\")/application-ran\"\n");
  std::ofstream(script) << UpdateScript::text(installer, application);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(UpdateScript::launchDetached(script), std::nullopt);
  ASSERT_TRUE(waitFor(folder / "application-ran"));
  // At least a second must pass because the script waits before starting the installer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(readFile(folder / "application-ran"), "after-installer\n");
  EXPECT_EQ(readFile(folder / "installer-args"), std::string(UpdateScript::silentSwitch()) + "\n");
  EXPECT_NE(std::stoi(readFile(folder / "installer-session")), ::getsid(0));
  for (int attempt = 0; attempt < 100 && fs::exists(script); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(script));
  // Only the script removes itself; the installer file stays in place.
  EXPECT_TRUE(fs::exists(installer));
}

TEST_F(UpdateScriptTest, UnknownExecutableStillRunsInstallerAndRemovesScript) {
  const fs::path installer = root_ / UpdateScript::installerFileName();
  const fs::path script = root_ / UpdateScript::scriptFileName();
  writeExecutable(installer, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/installer-ran\"\n");
  // An empty application path still lets the installer run and the script delete itself.
  std::ofstream(script) << UpdateScript::text(installer, fs::path());
  ASSERT_EQ(UpdateScript::launchDetached(script), std::nullopt);
  ASSERT_TRUE(waitFor(root_ / "installer-ran"));
  for (int attempt = 0; attempt < 100 && fs::exists(script); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(script));
}

}  // namespace
}  // namespace tavio::update
