// pelantro-dev audit WB | --sample NAME | --json FILE [--lang L]: audits a school and prints its
// findings, counts, health and whether the solver is blocked.
//
// WB is a project workbook, read by the workbook loader; its findings name sheets and columns
// through the workbook vocabulary and are rendered in the workbook's language.
//
// --json FILE ("-" reads standard input) gives the school as the rows of a workbook: "config"
// (configuration values by key; the school-wide limits go to the project meta as on reading) and,
// per sheet key, a list of rows, each an object from column key to the cell's value in model form
// (absent or null for an empty cell). Row n of a list stands for workbook row n + 2 (row 1 holds the
// headers); a row whose values make no record (a required value missing, an unknown enumeration
// value) stays a row of its sheet without a record. Sheets the document leaves out count as missing
// from the workbook; the school counts as a workbook the program wrote (its hidden sheets present),
// without a stored timetable. --sample NAME writes a sample school into that form first.
//
// --lang is the language of the JSON or sample school (default "en"), in which the messages are
// rendered too.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "core/audit/audit_source.hpp"
#include "core/audit/excel_auditor.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/input_hash.hpp"
#include "core/school/models.hpp"
#include "core/workbook/audit_types.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"
#include "tools/school_json.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
using dev::field_value;
namespace schema = core::excel_schema;
namespace ea = core::excel_auditor;
namespace at = core::audit_types;

// A date written as "YYYY-MM-DD".
core::FieldValue date_value(const core::FieldValue& v, const std::string& where) {
  const auto* s = std::get_if<std::string>(&v);
  if (!s) return v;
  core::Date d;
  char tail = 0;
  if (std::sscanf(s->c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) != 3)
    throw dev::UsageError(where + ": a date YYYY-MM-DD");
  return d;
}

Json json_of(const core::FieldValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return nullptr;
        else if constexpr (std::is_same_v<T, core::Date>)
          return x.iso();
        else
          return x;
      },
      v);
}

// What a cell holding the value would store: lists as their items joined with ", ".
core::xlsx::Value stored_value(const core::FieldValue& v) {
  return std::visit(
      [](const auto& x) -> core::xlsx::Value {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          std::string joined;
          for (const auto& item : x) joined += (joined.empty() ? "" : ", ") + item;
          return joined;
        } else if constexpr (std::is_same_v<T, core::Date>) {
          return x.iso();
        } else {
          return x;
        }
      },
      v);
}

// A school read from the document, with the rows it came from.
struct Loaded {
  core::SchoolData data;
  ea::Provenance source;
};

template <class R>
void read_table(const Json& rows, const std::string& sheet, std::vector<core::Ref<R>>& records,
                ea::SourceSheet& found) {
  if (!rows.is_array()) throw dev::UsageError(sheet + ": rows must be a list");
  const auto& spec = schema::sheet(sheet);
  for (const auto& column : spec.columns) found.headers.insert(std::string(column.key), std::string(column.key));
  std::int64_t number = 1;
  for (const auto& row : rows) {
    if (!row.is_object()) throw dev::UsageError(sheet + ": every row must be an object");
    ea::SourceRow source{++number};
    for (const auto& [key, value] : row.items()) {
      if (!spec.find_column(key)) throw dev::UsageError(sheet + ": no column " + key);
      core::FieldValue v = field_value(value, sheet + "." + key);
      source.raw.insert_or_assign(key, stored_value(v));
      source.values.insert_or_assign(key, std::move(v));
    }
    R record{};
    bool built = true;
    for (const auto& column : spec.columns) {
      const std::optional<core::FieldValue> v = source.values.find(column.key);
      try {
        core::set_field(record, column.attribute(), v ? *v : core::FieldValue{});
      } catch (const std::invalid_argument&) {
        built = false;
      }
    }
    if (built) {
      auto ref = core::make_ref(std::move(record));
      source.entity = ref.get();
      records.push_back(std::move(ref));
    }
    found.rows.push_back(std::move(source));
  }
}

Loaded read_school(const Json& doc) {
  if (!doc.is_object()) throw dev::UsageError("the document must be a JSON object");
  Loaded out;
  for (const auto& [key, value] : doc.items()) {
    if (key == "config") {
      if (!value.is_object()) throw dev::UsageError("config must be an object");
      ea::SourceSheet sheet{"config"};
      sheet.headers.insert("key", "key");
      sheet.headers.insert("value", "value");
      out.source.sheets.insert("config", std::move(sheet));
      std::int64_t number = 1;
      for (const auto& [name, v] : value.items()) {
        core::FieldValue fv = field_value(v, "config." + name);
        if (name == "valid_from") fv = date_value(fv, "config." + name);
        out.source.config_rows.insert_or_assign(name, ++number);
        out.source.config_raw.insert_or_assign(name, stored_value(fv));
        bool limit = false;
        for (const auto& [config_key, meta_field] : schema::GLOBAL_LIMITS) {
          if (config_key != name) continue;
          limit = true;
          const auto* n = std::get_if<std::int64_t>(&fv);
          if (!n && !std::holds_alternative<std::monostate>(fv)) throw dev::UsageError("config." + name + ": a number");
          if (meta_field == "global_max_periods_day") out.data.meta.global_max_periods_day = n ? *n : core::DEFAULT_MAX_PERIODS_DAY;
          if (meta_field == "global_max_gaps_day") out.data.meta.global_max_gaps_day = n ? *n : core::DEFAULT_MAX_GAPS_DAY;
          if (meta_field == "global_max_consecutive_gaps") out.data.meta.global_max_consecutive_gaps = n ? std::optional(*n) : std::nullopt;
          if (meta_field == "global_max_section_gaps") out.data.meta.global_max_section_gaps = n ? std::optional(*n) : std::nullopt;
        }
        if (limit) continue;
        try {
          if (!core::set_field(out.data.config, name, fv)) throw dev::UsageError("config: no key " + name);
        } catch (const std::invalid_argument& e) {
          throw dev::UsageError("config." + name + ": " + e.what());
        }
      }
      continue;
    }
    if (key == "language") continue;
    bool table = false;
    for (const auto sheet : schema::TABLE_SHEETS) table = table || sheet == key;
    if (!table) throw dev::UsageError("not a sheet of the workbook: " + key);
    ea::SourceSheet sheet{key};
    auto& d = out.data;
    if (key == "periods") read_table(value, key, d.periods, sheet);
    if (key == "teachers") read_table(value, key, d.teachers, sheet);
    if (key == "subjects") read_table(value, key, d.subjects, sheet);
    if (key == "rooms") read_table(value, key, d.rooms, sheet);
    if (key == "sections") read_table(value, key, d.sections, sheet);
    if (key == "lessons") read_table(value, key, d.lessons, sheet);
    if (key == "availability") read_table(value, key, d.availability, sheet);
    out.source.sheets.insert(key, std::move(sheet));
  }
  for (const auto sheet : schema::DATA_SHEETS)
    if (!out.source.sheets.contains(std::string(sheet))) out.source.missing_sheets.emplace_back(sheet);
  out.source.has_meta = out.source.has_grid = true;
  out.source.current_hash = core::input_hash::compute_input_hash(out.data);
  return out;
}

bool empty_field(const core::FieldValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return true;
  if (const auto* s = std::get_if<std::string>(&v)) return s->empty();
  if (const auto* l = std::get_if<std::vector<std::string>>(&v)) return l->empty();
  return false;
}

template <class R>
Json rows_of(const std::vector<core::Ref<R>>& records, std::string_view sheet) {
  Json rows = Json::array();
  for (const auto& record : records) {
    Json row = Json::object();
    for (const auto& column : schema::sheet(sheet).columns) {
      const auto v = core::get_field(*record, column.attribute());
      if (v && !empty_field(*v)) row[std::string(column.key)] = json_of(*v);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A school as the rows a new workbook would hold.
Json document_of(const core::SchoolData& data) {
  Json doc;
  Json config = Json::object();
  for (const auto& spec : schema::CONFIG_KEYS) {
    const auto v = core::get_field(data.config, spec.key);
    if (v && !empty_field(*v)) config[std::string(spec.key)] = json_of(*v);
  }
  const auto& meta = data.meta;
  config["max_periods_day"] = meta.global_max_periods_day;
  config["max_gaps_day"] = meta.global_max_gaps_day;
  if (meta.global_max_consecutive_gaps) config["max_consecutive_gaps"] = *meta.global_max_consecutive_gaps;
  if (meta.global_max_section_gaps) config["max_section_gaps"] = *meta.global_max_section_gaps;
  doc["config"] = config;
  doc["periods"] = rows_of(data.periods, "periods");
  doc["teachers"] = rows_of(data.teachers, "teachers");
  doc["subjects"] = rows_of(data.subjects, "subjects");
  doc["rooms"] = rows_of(data.rooms, "rooms");
  doc["sections"] = rows_of(data.sections, "sections");
  doc["lessons"] = rows_of(data.lessons, "lessons");
  doc["availability"] = rows_of(data.availability, "availability");
  return doc;
}

core::SchoolData sample(const std::string& name, const std::string& language) {
  namespace sd = core::sample_data;
  if (name == "s1") return sd::s1(language);
  if (name == "s2") return sd::s2(language);
  if (name == "s3") return sd::s3(language);
  if (name == "s4") return sd::s4(language);
  if (name == "s6") return sd::s6(language);
  if (name == "s7") return sd::s7(language);
  throw dev::UsageError("unknown sample " + name + " (s1, s2, s3, s4, s6, s7)");
}

Json read_document(const std::string& file) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw dev::UsageError("cannot read " + file);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw dev::UsageError(std::string("not JSON: ") + e.what());
  }
}

Json optional_json(const auto& v) { return v ? Json(*v) : Json(nullptr); }

Json finding_json(const at::AuditIssue& issue, const std::string& language) {
  Json out;
  out["code"] = issue.code;
  out["severity"] = issue.severity;
  out["sheet"] = optional_json(issue.sheet);
  out["row"] = optional_json(issue.row);
  out["column"] = optional_json(issue.column);
  out["message_key"] = issue.message_key;
  out["params"] = issue.params;
  out["current_value"] = issue.current_value;
  if (issue.fix)
    out["fix"] = {{"kind", issue.fix->kind}, {"options", issue.fix->options}, {"value", issue.fix->value}};
  else
    out["fix"] = nullptr;
  out["detail_key"] = issue.detail_key;
  const at::Translator in_language = [&](std::string_view key, const core::Params& params) {
    return core::i18n::translate(language, key, params);
  };
  out["message"] = at::render(issue, in_language);
  return out;
}

Json report_json(const at::AuditReport& report, const std::string& language) {
  Json out;
  Json findings = Json::array();
  for (const auto& issue : report.issues) findings.push_back(finding_json(issue, language));
  out["findings"] = findings;
  out["counts"] = {{"errors", report.errors()}, {"warnings", report.warnings()}, {"infos", report.infos()}};
  out["health"] = report.health();
  out["blocked"] = report.solver_blocked();
  return out;
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  const auto name = opts.get("sample");
  const auto file = opts.get("json");
  const std::size_t forms = opts.positional().size() + (name ? 1 : 0) + (file ? 1 : 0);
  if (forms != 1 || opts.positional().size() > 1)
    throw dev::UsageError("give one workbook file, --sample NAME or --json FILE");

  if (!opts.positional().empty()) {
    if (opts.get("lang")) throw dev::UsageError("a workbook has its own language; --lang is for --sample and --json");
    const core::excel_io::LoadResult result = core::excel_io::load_workbook(opts.arg(0, "workbook"));
    dev::print_json(report_json(ea::audit(result), result.source.language));
    return 0;
  }

  const std::string language = opts.get("lang").value_or("en");
  Json doc = name ? document_of(sample(*name, language)) : read_document(*file);
  Loaded loaded = read_school(doc);
  loaded.source.language = language;
  if (doc.is_object() && doc.contains("language") && doc["language"].is_string())
    loaded.source.language = doc["language"].get<std::string>();

  const at::AuditReport report = ea::audit(&loaded.data, loaded.source);
  dev::print_json(report_json(report, loaded.source.language));
  return 0;
}

dev::Registrar reg{"audit", "audit WB | --sample NAME | --json FILE [--lang L]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
