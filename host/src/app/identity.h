/*
 * Product constants; changing kAppId also moves the per-user data folder.
 */
#pragma once
#include <string_view>

namespace velmora::app {

inline constexpr std::string_view kProductName = "Velmora";
inline constexpr std::string_view kAppId = "com.velmora.launcher";
inline constexpr std::string_view kVersion = "1.1.0";

}  // namespace velmora::app
