// pelantro-dev hash WB | --json FILE: the input hashes of a project workbook as the loader reads it,
// or of a school given as JSON rows ("-" reads standard input). The document holds "config" (configuration fields by key) and, per table sheet, a list of
// rows, each an object from column key to the cell's value in model form, as reading the workbook
// gives it (absent or null for an empty cell). Prints {"input_hash": ..., "legacy_input_hash": ...};
// for a workbook also the hash its meta sheet stores ("stored_input_hash", after an older form that
// matched was replaced by the current one) and whether it matches. --text adds the two texts that
// are digested.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "core/workbook/excel_io.hpp"
#include "tools/dev.hpp"
#include "tools/school_json.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
using dev::field_value;
namespace io = core::excel_io;
namespace schema = core::excel_schema;

template <class R>
void read_table(const Json& rows, std::string_view sheet, std::vector<core::Ref<R>>& out) {
  const auto& spec = schema::sheet(sheet);
  for (const auto& row : rows) {
    if (!row.is_object()) throw dev::UsageError(std::string(sheet) + ": every row must be an object");
    for (const auto& [key, value] : row.items())
      if (!spec.find_column(key)) throw dev::UsageError(std::string(sheet) + ": no column " + key);
    R record{};
    for (const auto& column : spec.columns) {
      const std::string where = std::string(sheet) + "." + std::string(column.key);
      const auto it = row.find(std::string(column.key));
      const core::FieldValue raw = it == row.end() ? core::FieldValue{} : field_value(*it, where);
      core::set_field(record, column.attribute(), io::to_model(column, raw));
    }
    out.push_back(core::make_ref(std::move(record)));
  }
}

core::SchoolData read_school(const Json& doc) {
  if (!doc.is_object()) throw dev::UsageError("the document must be a JSON object");
  core::SchoolData data;
  for (const auto& [key, value] : doc.items()) {
    if (key == "config") {
      for (const auto& [field, v] : value.items())
        if (!core::set_field(data.config, field, field_value(v, "config." + field)))
          throw dev::UsageError("config: no key " + field);
      continue;
    }
    bool known = false;
    for (const auto sheet : schema::TABLE_SHEETS) known = known || sheet == key;
    if (!known) throw dev::UsageError("not a table sheet: " + key);
    if (key == "periods") read_table(value, key, data.periods);
    if (key == "teachers") read_table(value, key, data.teachers);
    if (key == "subjects") read_table(value, key, data.subjects);
    if (key == "rooms") read_table(value, key, data.rooms);
    if (key == "sections") read_table(value, key, data.sections);
    if (key == "lessons") read_table(value, key, data.lessons);
    if (key == "availability") read_table(value, key, data.availability);
  }
  return data;
}

int run(const dev::Args& args) {
  dev::Options opts(args, {"text"});
  const auto file = opts.get("json");
  if (file.has_value() == (opts.positional().size() == 1) || opts.positional().size() > 1)
    throw dev::UsageError("give one workbook file or --json FILE");
  Json out;
  core::SchoolData data;
  if (file) {
    std::string text;
    if (*file == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
      std::ifstream in(*file, std::ios::binary);
      if (!in) throw dev::UsageError("cannot read " + *file);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    Json doc;
    try {
      doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
      throw dev::UsageError(std::string("not JSON: ") + e.what());
    }
    data = read_school(doc);
    out["input_hash"] = io::compute_input_hash(data);
  } else {
    const io::LoadResult result = io::load_workbook(opts.arg(0, "workbook"));
    data = result.data;
    out["input_hash"] = result.source.current_hash;
  }
  out["legacy_input_hash"] = io::legacy_input_hash(data);
  if (!file) {
    out["stored_input_hash"] = data.meta.input_hash;
    out["matches"] = data.meta.input_hash == out["input_hash"].get<std::string>();
  }
  if (opts.flag("text")) {
    out["input_hash_text"] = io::input_hash_text(data);
    out["legacy_input_hash_text"] = io::legacy_input_hash_text(data);
  }
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"hash", "hash (WB | --json FILE) [--text]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
