#pragma once

namespace tavio::app {

inline constexpr const char* kProductName = "TAVIO";
inline constexpr const char* kApplicationIdentifier = "com.quellan.app";
inline constexpr bool kIsTestBuild = TAVIO_IS_TEST_BUILD;

/// The version this executable reports (any thread; the text lives as long as the process).
/// It sits in a marked field of the executable, so packaging can give a package its version
/// without rebuilding.
const char* applicationVersion();

}  // namespace tavio::app
