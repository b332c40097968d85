/*
 * Gathers the names, version and contact details that identify the program as compile-time
 * constants.
 */
#pragma once
// The product's identity constants.
#include <string_view>

#include "core/version.hpp"

namespace core::app_info {

inline constexpr std::string_view APP_NAME = "Pelantro";
// Taken from core::version like APP_VERSION below, so a change there carries over to here.
inline constexpr std::string_view PRODUCT_NAME = core::version::PRODUCT_NAME;
inline constexpr std::string_view APP_VERSION = core::version::VERSION;
inline constexpr std::string_view APP_USER_MODEL_ID = "Ombrevix.Pelantro";
inline constexpr std::string_view DATA_DIR_NAME = "Pelantro";
inline constexpr std::string_view DATA_DIR_ENV = "PELANTRO_DATA_DIR";
inline constexpr std::string_view SUPPORT_EMAIL = "support@pelantro.example";
inline constexpr std::string_view WEBSITE = "https://pelantro.example";
inline constexpr std::string_view WEBSITE_SHORT = "pelantro.example";
inline constexpr std::string_view HOLDER = "Ombrevix";
inline constexpr std::string_view COPYRIGHT_YEAR = "2026";
// A literal of its own, so a change to HOLDER does not reach it.
inline constexpr std::string_view COPYRIGHT_NAME = "Ombrevix";

}  // namespace core::app_info
