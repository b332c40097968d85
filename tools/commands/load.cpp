// pelantro-dev load WB: reads a project workbook and prints what the loader made of it: the
// language (decided, stored, mixed), whether it is a timetable project, the sheets found (title,
// languages, rows read, example rows, last row, unrecognised headers) and missing, the number of
// records of every kind, the configuration and the meta as read, every cell problem
// ({sheet, row, column, kind}; on the settings sheet the column is the configuration key), the
// optional settings set aside ("ignored", same form), the hidden sheets, the logo and the hashes.
#include <string>
#include <variant>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace io = core::excel_io;
namespace schema = core::excel_schema;

Json value_json(const core::FieldValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, core::Date>) return v.iso();
        else return v;
      },
      value);
}

template <class M>
Json map_json(const M& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

Json optional_json(const auto& v) { return v ? Json(*v) : Json(nullptr); }

Json meta_json(const core::ProjectMeta& m) {
  Json out;
  out["schema_version"] = m.schema_version;
  out["workbook_language"] = m.workbook_language;
  out["app_version"] = m.app_version;
  out["seed"] = optional_json(m.seed);
  out["seed_locked"] = m.seed_locked;
  out["input_hash"] = m.input_hash;
  out["solved_at"] = m.solved_at;
  out["soft_weights"] = map_json(m.soft_weights);
  out["global_max_periods_day"] = m.global_max_periods_day;
  out["global_max_gaps_day"] = m.global_max_gaps_day;
  out["global_max_consecutive_gaps"] = optional_json(m.global_max_consecutive_gaps);
  out["global_max_section_gaps"] = optional_json(m.global_max_section_gaps);
  out["quality_score"] = optional_json(m.quality_score);
  out["print_options"] = map_json(m.print_options);
  out["guide"] = map_json(m.guide);
  return out;
}

Json problem_json(std::string_view sheet, std::optional<std::int64_t> row, std::string_view column,
                  std::string_view kind) {
  Json out;
  out["sheet"] = sheet;
  out["row"] = optional_json(row);
  out["column"] = column;
  out["kind"] = kind;
  return out;
}

// The configuration key's row, when the sheet has one.
std::optional<std::int64_t> config_row(const io::ConfigSource& config, const std::string& key) {
  const std::int64_t* row = config.rows.find(key);
  return row ? std::optional(*row) : std::nullopt;
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  if (opts.positional().size() != 1) throw dev::UsageError("load takes one workbook file");
  const io::LoadResult result = io::load_workbook(opts.arg(0, "workbook"));
  const io::WorkbookSource& source = result.source;
  const core::SchoolData& data = result.data;

  Json out;
  out["path"] = source.path.string();
  out["language"] = source.language;
  out["stored_language"] = source.stored_language;
  out["mixed_languages"] = source.mixed_languages;
  out["is_timetable"] = io::is_timetable(result);

  Json sheets = Json::object();
  for (const auto& [key, sheet] : source.sheets) {
    Json item;
    item["title"] = sheet.title;
    item["languages"] = sheet.languages;
    item["rows"] = sheet.rows.size();
    item["example_rows"] = sheet.rows.size() - sheet.data_rows().size();
    item["last_row"] = sheet.last_row;
    item["unknown_headers"] = sheet.unknown_headers;
    sheets[key] = std::move(item);
  }
  out["sheets"] = std::move(sheets);
  out["missing_sheets"] = source.missing_sheets;

  Json counts;
  counts["periods"] = data.periods.size();
  counts["teachers"] = data.teachers.size();
  counts["subjects"] = data.subjects.size();
  counts["rooms"] = data.rooms.size();
  counts["sections"] = data.sections.size();
  counts["lessons"] = data.lessons.size();
  counts["availability"] = data.availability.size();
  counts["placements"] = data.placements.size();
  out["counts"] = std::move(counts);

  Json config = Json::object();
  for (const auto& spec : schema::CONFIG_KEYS)
    config[std::string(spec.key)] = value_json(io::config_value(data.config, spec));
  out["config"] = std::move(config);
  out["meta"] = meta_json(data.meta);

  Json problems = Json::array();
  for (const auto& [key, sheet] : source.sheets) {
    if (key == "config")
      for (const auto& [config_key, kind] : source.config.problems)
        problems.push_back(problem_json(key, config_row(source.config, config_key), config_key, kind));
    for (const io::RowSource& row : sheet.rows)
      for (const auto& [column, kind] : row.problems) problems.push_back(problem_json(key, row.number, column, kind));
  }
  out["problems"] = std::move(problems);
  Json ignored = Json::array();
  for (const auto& [key, kind] : source.config.ignored)
    ignored.push_back(problem_json("config", config_row(source.config, key), key, kind));
  out["ignored"] = std::move(ignored);

  out["has_meta"] = source.has_meta;
  out["has_grid"] = source.has_grid;
  out["logo_bytes"] = data.logo ? Json(data.logo->size()) : Json(nullptr);
  out["logo_damaged"] = source.logo_damaged;
  out["current_hash"] = source.current_hash;
  out["legacy_hash_accepted"] = source.legacy_hash_accepted;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"load", "load WB", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
