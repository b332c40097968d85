#pragma once
// The school logo as an asset of the project workbook: a picture the user picks becomes a PNG of
// bounded size, stored as rows of text in the hidden assets sheet (a header part with media type,
// size, chunk count and SHA-256 digest, then the Base64 text in chunks), and read back from them
// with every defect reported as damage rather than an error.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::assets {

inline constexpr std::string_view LOGO = "logo";
inline constexpr int MAX_SIDE = 512;                // longest side of a prepared logo, in pixels
inline constexpr std::size_t MAX_ENCODED = 300000;  // Base64 characters the shrinking aims for
inline constexpr int MIN_SIDE = 64;                 // the shrinking stops here
inline constexpr std::size_t CHUNK = 30000;         // Base64 characters per sheet row
inline constexpr std::string_view MIME = "image/png";
inline constexpr std::string_view HASH_PREFIX = "sha256:";
// Largest picture file read, and largest picture decoded (checked from its header first).
inline constexpr std::uintmax_t MAX_FILE_SIZE = 256u << 20;
inline constexpr std::int64_t MAX_PIXELS = 64LL * 1024 * 1024;

struct Logo {
  std::string png;  // the picture as PNG bytes
  int width = 0;
  int height = 0;
  // Shrunk further than MAX_SIDE alone requires, to keep the stored text within MAX_ENCODED.
  bool reduced_for_size = false;

  // Characters of the PNG's Base64 text.
  std::size_t encoded_size() const;
  bool operator==(const Logo&) const = default;
};

// A picture that cannot be read. Key "assets.not_an_image" with the parameter "detail" (the
// underlying failure's own words).
class AssetError : public UserError {
 public:
  explicit AssetError(std::string detail);
};

// Turns a picture (PNG, JPEG, GIF or BMP) into the logo: converted to RGBA when it has an alpha
// channel, a palette or a transparent colour (which stays transparent), else to RGB; its longest
// side brought to at most MAX_SIDE with a Lanczos filter; and shrunk by steps of 0.85 (each from
// the full picture) while its Base64 text is longer than MAX_ENCODED, down to MIN_SIDE at most.
// Throws AssetError when the file or bytes cannot be read as a picture, or the picture is larger
// than MAX_PIXELS.
Logo prepare_logo_bytes(std::string_view bytes);
Logo prepare_logo(const std::filesystem::path& path);

// The rows of an asset: (name, 0, "image/png;WxH;N;sha256:<hex>"), then (name, i, chunk i) for
// the N chunks of CHUNK characters of the PNG's Base64 text.
workbook_fixes::AssetRows to_rows(std::string_view name, const Logo& logo);

// One row of the assets sheet as read: asset, part and data cells (empty when blank).
struct SheetRow {
  xlsx::Value asset;
  xlsx::Value part;
  xlsx::Value data;
};
// The logo of the asset `name` from rows in any order, mixed with other assets' rows: nothing and
// false when no row carries the name; nothing and true (damaged) when its rows fail any check
// (an unreadable part number, a missing part, a malformed header, text that is not strict Base64,
// another media type, a digest that does not match); else the logo and false.
std::pair<std::optional<Logo>, bool> from_rows(std::string_view name, const std::vector<SheetRow>& rows);

// The logo's PNG from the workbook's assets sheet (rows 2 onward), and whether its rows are damaged.
std::pair<std::optional<std::string>, bool> read_assets(xlsx::Workbook& workbook);

}  // namespace core::assets
