#pragma once
// The product's identity constants.
#include <string_view>

#include "core/base/version.hpp"

namespace core::app_info {

inline constexpr std::string_view APP_NAME = "Pelantro";
inline constexpr std::string_view PRODUCT_NAME = core::version::PRODUCT_NAME;
inline constexpr std::string_view APP_VERSION = core::version::VERSION;
// Maker word, ".", product word.
inline constexpr std::string_view APP_USER_MODEL_ID = "Ombrevix.Pelantro";
inline constexpr std::string_view DATA_DIR_NAME = "Pelantro";
// Redirects the data folder in a development run; the delivered program ignores it.
inline constexpr std::string_view DATA_DIR_ENV = "PELANTRO_DATA_DIR";
inline constexpr std::string_view SUPPORT_EMAIL = "support@ombrevix.example";
inline constexpr std::string_view WEBSITE = "https://www.ombrevix.example/pelantro";
inline constexpr std::string_view WEBSITE_SHORT = "www.ombrevix.example/pelantro";
// The rights holder's name line and the rights owner's name: a person and the maker.
inline constexpr std::string_view HOLDER = "Ilse Varnhold, Ombrevix";
inline constexpr std::string_view COPYRIGHT_YEAR = "2026";
inline constexpr std::string_view COPYRIGHT_NAME = "Ilse Varnhold / Ombrevix";

}  // namespace core::app_info
