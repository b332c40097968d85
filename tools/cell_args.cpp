/*
 * Splits command-line targets into a sheet title and a cell or row, and reads numbers, throwing
 * UsageError when the text does not fit.
 */
#include "tools/cell_args.hpp"

#include <charconv>

#include "tools/dev.hpp"

namespace dev {

CellTarget parse_cell_target(const std::string& spec, bool with_value) {
  // Tries each "!" from the left: in "A!B!C3=x" the text "B!C3" is no cell reference, so the
  // second "!" ends the title "A!B".
  for (std::size_t bang = spec.find('!'); bang != std::string::npos; bang = spec.find('!', bang + 1)) {
    const std::size_t eq = with_value ? spec.find('=', bang + 1) : spec.size();
    // With no "=" after this "!", a later one has none either.
    if (eq == std::string::npos) break;
    if (auto pos = core::xlsx::parse_cell_reference(std::string_view(spec).substr(bang + 1, eq - bang - 1)))
      return {spec.substr(0, bang), *pos, with_value ? spec.substr(eq + 1) : std::string()};
  }
  throw UsageError("expected SHEET!CELL" + std::string(with_value ? "=VALUE" : "") + ": " + spec);
}

std::pair<std::string, std::uint32_t> parse_row_target(const std::string& spec) {
  // A row number holds no "!", so the last one ends the title.
  const auto bang = spec.rfind('!');
  if (bang == std::string::npos) throw UsageError("expected SHEET!ROW: " + spec);
  std::uint32_t row = 0;
  const auto* end = spec.data() + spec.size();
  const auto r = std::from_chars(spec.data() + bang + 1, end, row);
  // The end check rejects trailing text such as "5x".
  if (r.ec != std::errc() || r.ptr != end || row == 0) throw UsageError("expected SHEET!ROW: " + spec);
  return {spec.substr(0, bang), row};
}

core::xlsx::Value parse_number(const std::string& text) {
  if (text.find_first_of(".eE") == std::string::npos) {
    std::int64_t i = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), i);
    // An integer too large for 64 bits falls through and is read as a double.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return i;
  }
  double d = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) throw UsageError("not a number: " + text);
  return d;
}

}  // namespace dev
