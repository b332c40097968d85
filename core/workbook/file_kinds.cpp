#include "core/workbook/file_kinds.hpp"

#include <array>

#include "core/base/text.hpp"

namespace core::file_kinds {

namespace {

constexpr std::array<std::string_view, 3> ENDINGS{".xlsx", ".pelantro-base", ".pelantro"};

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

std::string stem(std::string_view name) {
  std::string out(name);
  for (bool cut = true; cut;) {
    cut = false;
    for (const std::string_view ending : ENDINGS) {
      // Folding may change lengths elsewhere in the name ("ß" -> "ss"), so the ending is cut from
      // the original by its count of characters, not of folded bytes.
      const std::size_t length = text::length(out);
      if (length > ending.size() && ends_with(text::casefold(out), ending)) {
        out = text::left(out, length - ending.size());
        cut = true;
      }
    }
  }
  return out;
}

std::string timetable_name(std::string_view name) { return stem(name) + std::string(TIMETABLE_SUFFIX); }

std::filesystem::path timetable_path(const std::filesystem::path& path) {
  return path.parent_path() / timetable_name(path.filename().string());
}

std::string base_name(std::string_view name) { return stem(name) + std::string(BASE_SUFFIX); }

std::filesystem::path base_path(const std::filesystem::path& path) {
  return path.parent_path() / base_name(path.filename().string());
}

}  // namespace core::file_kinds
