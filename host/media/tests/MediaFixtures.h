#pragma once

#include <string>

namespace tavio::testsupport {

// Small media files made with ffmpeg the first time a test asks for them, in a folder that
// lives for the test run.
class MediaFixtures {
 public:
  // 3 s, 320x180: one video, two audio (eng, fre) and one subtitle track.
  static std::string fourTracks();
  // 1 s of solid blue, 320x180, video only.
  static std::string blueSecond();
  // 3 s of solid blue, 320x180, video only.
  static std::string blueClip();
  // A path in the fixture folder where nothing exists.
  static std::string missing();

 private:
  static std::string make(const std::string& name, const std::string& arguments);
};

}  // namespace tavio::testsupport
