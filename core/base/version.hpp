#pragma once
// Release year and version of the program.
#include <array>
#include <string_view>

namespace core::version {

inline constexpr std::string_view YEAR = "2027";
inline constexpr std::string_view VERSION = "2027.1.1";
inline constexpr std::string_view PRODUCT_NAME = "Pelantro 2027";
inline constexpr std::array<int, 4> VERSION_TUPLE = {2027, 1, 1, 0};
inline constexpr std::string_view FILE_VERSION = "2027.1.1.0";

}  // namespace core::version
