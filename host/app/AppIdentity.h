#pragma once

namespace tavio::app {

inline constexpr const char* kProductName = "TAVIO";
inline constexpr const char* kVersion = TAVIO_VERSION_TEXT;
inline constexpr const char* kApplicationIdentifier = "com.quellan.app";
inline constexpr bool kIsTestBuild = TAVIO_IS_TEST_BUILD;

}  // namespace tavio::app
