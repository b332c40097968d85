#pragma once
// What the bulk entry subcommands share: the pasted text of a file, the shown names and enumeration
// texts a catalog screen would pass, and the JSON form of checked rows.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/catalog/bulk.hpp"

namespace dev::bulk_input {

// The bytes of a file as pasted text; throws UsageError when it cannot be read.
std::string pasted(const std::filesystem::path& path);
// For every column of a sheet, its field and list captions in every language that has them.
core::bulk::ShownNames shown_names(std::string_view sheet);
// The display text of an enumeration value in the interface language.
core::bulk::Shown shown(const core::excel_aliases::ExcelAliases& aliases);
nlohmann::ordered_json guess_json(const core::bulk::Guess& guess);
nlohmann::ordered_json check_json(const core::bulk::Check& found);

}  // namespace dev::bulk_input
