#pragma once
// A school given as JSON, for the developer tool and the tests that drive it:
//   {"config": {"school_days": ["mon", ...], ...},
//    "periods": [{"id": "P1", "order": 1, ...}, ...], "teachers": [...], "subjects": [...],
//    "rooms": [...], "sections": [...], "lessons": [...], "availability": [...], "placements": [...],
//    "meta": {"soft_weights": {"soft_01": 85, ...}, "global_max_gaps_day": 1, ...}}
// Records are objects keyed by field name (the model's names); enumeration members are their value
// texts, dates "YYYY-MM-DD". Every member is optional except a record's required fields.
#include <string>

#include <nlohmann/json.hpp>

#include "core/school/models.hpp"

namespace dev {

// A field's value given as JSON: null, a truth value, a whole or decimal number, a text, or a list
// of texts. Throws UsageError naming `where` for anything else.
core::FieldValue field_value(const nlohmann::ordered_json& v, const std::string& where);

// Throws std::invalid_argument naming the record and field for anything that does not fit.
core::SchoolData school_from_json(const nlohmann::json& doc);

// Whether a path names a spreadsheet file (".xlsx", ".xls", ".ods", ".csv" and the like, letter
// case aside), which is read as a workbook.
bool is_workbook_path(const std::string& path);

// A school from a file: a project workbook read by the workbook loader (its WorkbookError passes
// through), or else a JSON document as above.
core::SchoolData school_from_file(const std::string& path);

}  // namespace dev
