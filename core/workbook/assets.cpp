/*
 * Converts a picture into a PNG small enough for worksheet rows, and reads it back. On the way in,
 * the picture is decoded and shrunk, and `to_rows` cuts its base64 text into numbered chunks
 * behind a header row. On the way out, `read_assets` collects the sheet's rows and `from_rows`
 * checks them against that header. The bool returned beside the result tells a damaged asset
 * (true) from an absent one (false), as both come without a value.
 */
#include "core/workbook/assets.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "core/base/base64.hpp"
#include "core/base/digest.hpp"
#include "core/base/image.hpp"
#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_values.hpp"

namespace core::assets {

namespace {

namespace fs = std::filesystem;

// Keeps empty fields, so "a;;b" gives three and "" gives one; the exact field counts checked in
// `from_rows` depend on this.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// A cell's text as a row field holds it: empty, zero and false read as "".
std::string field_text(const xlsx::Value& v) {
  if (xlsx::is_empty_value(v)) return {};
  if (const auto* b = std::get_if<bool>(&v); b && !*b) return {};
  if (const auto* i = std::get_if<std::int64_t>(&v); i && *i == 0) return {};
  if (const auto* d = std::get_if<double>(&v); d && *d == 0) return {};
  return excel_values::text_form(v);
}

// A part number: an integer, a decimal number cut toward zero, a flag as 1 or 0, or a text that
// reads as a whole number. Nothing for anything else.
std::optional<std::int64_t> part_number(const xlsx::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const auto* d = std::get_if<double>(&v)) {
    const double t = std::trunc(*d);
    // Casting a double outside the 64-bit range is undefined, so NaN, infinities and huge values
    // are refused first. The bound lies just under 2^63, about 9.22e18. A value of 2.9 passes as
    // 2.
    if (!std::isfinite(t) || t < -9.2e18 || t > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(t);
  }
  if (const auto* s = std::get_if<std::string>(&v)) return text::parse_int(*s);
  return std::nullopt;
}

Logo shrink(const image::Picture& picture) {
  const image::Rgba& full = picture.image;
  const int longest = std::max(full.width, full.height);
  // Starts at the picture's own size or MAX_SIDE, whichever is smaller, so nothing is ever
  // enlarged.
  int side = std::min(MAX_SIDE, longest);
  // Records only shrinking forced by the encoded length; the first cut to MAX_SIDE leaves it
  // false.
  bool reduced = false;
  while (true) {
    const double scale = static_cast<double>(side) / longest;
    // Ties go to the even size (1024 x 681 at one half is 512 x 340).
    const int w = std::max(1, static_cast<int>(numbers::round_half_even(full.width * scale)));
    // A very flat picture keeps one row: a height of 1 at one half would round 0.5 to 0.
    const int h = std::max(1, static_cast<int>(numbers::round_half_even(full.height * scale)));
    // Every attempt starts from the full picture, never from an earlier attempt.
    std::string png = w == full.width && h == full.height
                          ? image::encode_png(full, picture.alpha)
                          : image::encode_png(image::resize_lanczos(full, w, h), picture.alpha);
    // At MIN_SIDE the result is accepted even if it is still over the limit, which guarantees that
    // the loop ends.
    if (base64::encoded_length(png.size()) <= MAX_ENCODED || side <= MIN_SIDE)
      return Logo{std::move(png), w, h, reduced};
    // The cast cuts downwards, so a side of 410 goes to 348 and then to 295.
    side = std::max(MIN_SIDE, static_cast<int>(side * 0.85));
    reduced = true;
  }
}

}  // namespace

std::size_t Logo::encoded_size() const { return base64::encoded_length(png.size()); }

AssetError::AssetError(std::string detail) : UserError("assets.not_an_image", Params{{"detail", std::move(detail)}}) {}

Logo prepare_logo_bytes(std::string_view bytes) {
  image::Picture picture;
  try {
    picture = image::decode_picture(bytes, MAX_PIXELS);
  } catch (const image::ImageError& e) {
    throw AssetError(e.what());
  }
  return shrink(picture);
}

Logo prepare_logo(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw AssetError(path.filename().string() + ": " + ec.message());
  // Checked before opening, so an oversized file is never read into memory.
  if (size > MAX_FILE_SIZE) throw AssetError(path.filename().string() + ": the file is too large for a picture");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // Only `in` is tested: an empty file makes the insertion fail on `bytes`, not on `in`, and so
  // goes on to the decoder.
  if (!in || in.bad()) throw AssetError(path.filename().string() + ": the file cannot be read");
  return prepare_logo_bytes(bytes.str());
}

workbook_fixes::AssetRows to_rows(std::string_view name, const Logo& logo) {
  const std::string text = base64::encode(logo.png);
  // Rounds up: 2 * CHUNK characters need 2 rows, one more character needs 3.
  const std::size_t count = (text.size() + CHUNK - 1) / CHUNK;
  workbook_fixes::AssetRows rows;
  // Part 0 is the header, for example MIME;512x340;3;hash. `from_rows` expects exactly four
  // fields, so neither MIME nor HASH_PREFIX may contain a semicolon. The hash covers the PNG
  // bytes, not their base64 text.
  rows.push_back({std::string(name), 0,
                  std::string(MIME) + ";" + std::to_string(logo.width) + "x" + std::to_string(logo.height) + ";" +
                      std::to_string(count) + ";" + std::string(HASH_PREFIX) + digest::sha256_hex(logo.png)});
  for (std::size_t i = 0; i < count; ++i)
    rows.push_back({std::string(name), static_cast<std::int64_t>(i + 1), text.substr(i * CHUNK, CHUNK)});
  return rows;
}

std::pair<std::optional<Logo>, bool> from_rows(std::string_view name, const std::vector<SheetRow>& rows) {
  constexpr std::pair<std::optional<Logo>, bool> DAMAGED{std::nullopt, true};
  // Keyed by part number, so the rows may come in any order; of two rows with the same number, the
  // later one wins.
  std::map<std::int64_t, std::string> parts;
  for (const SheetRow& row : rows) {
    const std::string asset = xlsx::is_empty_value(row.asset) ? std::string() : text::strip(excel_values::text_form(row.asset));
    if (asset != name) continue;
    const auto number = part_number(row.part);
    // One unreadable number condemns this asset, while rows of other assets were skipped before
    // the check.
    if (!number) return DAMAGED;
    parts[*number] = field_text(row.data);
  }
  if (parts.empty()) return {std::nullopt, false};

  const auto header = parts.find(0);
  if (header == parts.end()) return DAMAGED;
  const auto fields = split(header->second, ';');
  if (fields.size() != 4) return DAMAGED;
  const auto size = split(fields[1], 'x');
  if (size.size() != 2) return DAMAGED;
  const auto width = text::parse_int(size[0]), height = text::parse_int(size[1]), count = text::parse_int(fields[2]);
  if (!width || !height || !count) return DAMAGED;
  // Parts numbered above the header's count are ignored.
  std::string text;
  // A missing part is found within parts.size() + 1 steps, whatever the count claims.
  for (std::int64_t i = 1; i <= *count; ++i) {
    const auto it = parts.find(i);
    if (it == parts.end()) return DAMAGED;
    text += it->second;
  }
  const auto png = base64::decode(text);
  if (!png) return DAMAGED;
  if (fields[0] != MIME) return DAMAGED;
  if (fields[3] != std::string(HASH_PREFIX) + digest::sha256_hex(*png)) return DAMAGED;
  // The hash does not cover the dimensions, so their range is checked here before they are
  // narrowed to int.
  if (*width < 0 || *width > INT32_MAX || *height < 0 || *height > INT32_MAX) return DAMAGED;
  // The header does not record whether the picture was reduced, so a logo read back says false.
  return {Logo{*png, static_cast<int>(*width), static_cast<int>(*height), false}, false};
}

std::pair<std::optional<std::string>, bool> read_assets(xlsx::Workbook& workbook) {
  xlsx::Sheet* sheet = workbook.find_sheet(excel_schema::ASSETS_SHEET);
  if (!sheet) return {std::nullopt, false};
  // Reading starts at row 2, with asset, part and data taken from columns 1 to 3.
  std::vector<SheetRow> rows;
  // Rows without any cell read as blank rows, which carry no asset; only rows with cells are visited.
  for (const std::uint32_t r : sheet->used_rows())
    if (r >= 2) rows.push_back({sheet->value(r, 1), sheet->value(r, 2), sheet->value(r, 3)});
  auto [logo, damaged] = from_rows(LOGO, rows);
  if (!logo) return {std::nullopt, damaged};
  return {std::move(logo->png), damaged};
}

}  // namespace core::assets
