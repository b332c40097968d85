/*
 * Runs named operations on a loaded workbook and gathers either one query's answer or the raw
 * edits of a series of changes. Arguments are first parsed into operations; the runner then offers
 * each one to the queries and, if none claims it, to the edits. Each later operation works on a
 * reading that already includes the earlier edits, while the caller's own reading stays as it was.
 * Malformed arguments end in UsageError and, when window checks are on, a change the window would
 * not make ends in Refused, so no partial outcome is returned.
 */
#include "tools/catalog_ops.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "core/catalog/catalog_rules.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_values.hpp"
#include "tools/dev.hpp"

namespace dev::catalog_ops {

namespace {

namespace ce = core::catalog_edits;
using Json = nlohmann::ordered_json;
using core::FieldValue;

// Types that JSON has itself keep their type; the rest go out in their Excel text form. The choice
// is made at compile time because returning v directly must compile only for the types listed.
Json cell_json(const core::xlsx::Value& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, double> || std::is_same_v<T, bool>)
          return v;
        else
          return core::excel_values::text_form(core::xlsx::Value{v});
      },
      value);
}

Json reference_json(const ce::Reference& r) {
  return Json{{"sheet", r.sheet}, {"row", r.row},     {"column", r.column},
              {"required", r.required}, {"owner", r.owner}, {"listed", r.listed}};
}

Json references_json(const std::vector<ce::Reference>& found) {
  Json out = Json::array();
  for (const auto& r : found) out.push_back(reference_json(r));
  return out;
}

// Returns a reference into op.args, so the operation must outlive its use. The text is never
// parsed: 12 on the command line stays the text "12", while a bare 12 in an operations file is
// rejected. The index counts from 0, the message from 1.
const std::string& text_arg(const Op& op, std::size_t i, const char* what) {
  if (i >= op.args.size() || !op.args[i].is_string())
    throw UsageError(op.name + " needs " + what + " (a text) as argument " + std::to_string(i + 1));
  return op.args[i].get_ref<const std::string&>();
}

// Command line arguments arrive as texts, so they are tried as JSON first: 5 becomes a number,
// true a boolean, and a plain word, which is not JSON, stays a text. To pass the text 5 there, the
// argument itself must include the quotes. Values from an operations file already have their type
// and are returned untouched.
Json json_arg(const Op& op, std::size_t i, const char* what) {
  if (i >= op.args.size()) throw UsageError(op.name + " needs " + what + " as argument " + std::to_string(i + 1));
  const Json& arg = op.args[i];
  if (!op.from_command_line || !arg.is_string()) return arg;
  // The last argument turns parse exceptions off; bad JSON comes back as a discarded value
  // instead.
  Json parsed = Json::parse(arg.get<std::string>(), nullptr, false);
  return parsed.is_discarded() ? arg : parsed;
}

// The integer test must come before the general number test, which also accepts integers: 3 stays
// whole and 3.0 becomes a double. An object is not a model value and throws.
FieldValue field_value(const Json& value) {
  if (value.is_null()) return std::monostate{};
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::vector<std::string> items;
    for (const auto& item : value) {
      if (!item.is_string()) throw UsageError("a list value holds texts only");
      items.push_back(item.get<std::string>());
    }
    return items;
  }
  throw UsageError("not a model value: " + value.dump());
}

// Keeps the order of the keys as given. An empty object is accepted and gives an empty map.
core::OrderedMap<std::string, FieldValue> field_map(const Json& value) {
  if (!value.is_object()) throw UsageError("expected a JSON object of values");
  core::OrderedMap<std::string, FieldValue> out;
  for (const auto& [key, item] : value.items()) out.insert_or_assign(key, field_value(item));
  return out;
}

// The fallback stands in only for an argument left out. An explicit null, or 2.0, which is a
// floating number, is refused.
std::int64_t int_arg(const Op& op, std::size_t i, std::int64_t fallback) {
  if (i >= op.args.size()) return fallback;
  const Json value = json_arg(op, i, "a number");
  if (!value.is_number_integer()) throw UsageError(op.name + ": argument " + std::to_string(i + 1) + " is a whole number");
  return value.get<std::int64_t>();
}

// Both bounds are inclusive and the operation's name is not counted. Callers run this first, so a
// wrong count is reported before any single argument.
void arity(const Op& op, std::size_t least, std::size_t most) {
  if (op.args.size() < least || op.args.size() > most)
    throw UsageError(op.name + " takes " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) +
                     " arguments");
}

// A blocked map as a JSON list of [day, period, reason] (the reason may be left out).
ce::Blocked blocked_map(const Json& value) {
  if (!value.is_array()) throw UsageError("a blocked map is a list of [day, period, reason]");
  ce::Blocked out;
  for (const auto& item : value) {
    if (!item.is_array() || item.size() < 2 || item.size() > 3 || !item[0].is_string() || !item[1].is_string() ||
        (item.size() == 3 && !item[2].is_string()))
      throw UsageError("a blocked slot is [day, period, reason]: " + item.dump());
    // A slot listed twice keeps its last reason, and a missing reason is stored as an empty text.
    out.insert_or_assign(ce::Slot{item[0].get<std::string>(), item[1].get<std::string>()},
                         item.size() == 3 ? item[2].get<std::string>() : std::string());
  }
  return out;
}

// The reverse of blocked_map, with the reason always written, so the output of a query can be
// given back as an argument.
Json blocked_json(const ce::Blocked& blocked) {
  Json out = Json::array();
  for (const auto& [slot, reason] : blocked) out.push_back(Json::array({slot.day, slot.period_id, reason}));
  return out;
}

std::vector<std::string> texts(const Json& value) {
  if (!value.is_array()) throw UsageError("expected a list of texts");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) throw UsageError("expected a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A date has no form here and goes out as null, just like an empty value.
Json model_json(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, core::Date>) return nullptr;
        else return v;
      },
      value);
}

// Query operations: their answer, or none for an edit operation.
std::optional<Json> query(const core::excel_io::LoadResult& result, const Op& op) {
  // An id that is not found is an answer, with row null, and not an error.
  if (op.name == "row_of") {
    arity(op, 2, 2);
    const auto* row = ce::row_of(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id"));
    return Json{{"row", row ? Json(row->number) : Json(nullptr)}};
  }
  if (op.name == "ids") {
    arity(op, 1, 1);
    return Json(ce::ids(result, text_arg(op, 0, "a sheet")));
  }
  if (op.name == "suggest_id") {
    arity(op, 1, 1);
    return Json(ce::suggest_id(result, text_arg(op, 0, "a sheet")));
  }
  if (op.name == "references") {
    arity(op, 2, 2);
    return references_json(ce::references(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id")));
  }
  if (op.name == "reference_counts") {
    arity(op, 2, 2);
    Json out = Json::object();
    for (const auto& [sheet, count] :
         ce::reference_counts(ce::references(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id"))))
      out[sheet] = count;
    return out;
  }
  // The two queries share one lookup: modes passes the dependents found on to ask which modes
  // apply to them, while dependents prints them in full.
  if (op.name == "dependents" || op.name == "modes") {
    arity(op, 2, 2);
    const std::string& sheet = text_arg(op, 0, "a sheet");
    const ce::Dependents found = ce::dependents(result, sheet, text_arg(op, 1, "an id"));
    if (op.name == "modes") {
      Json out = Json::array();
      for (auto mode : ce::modes(sheet, found)) out.push_back(std::string(mode));
      return out;
    }
    return Json{{"lessons", found.lessons},
                {"changed", found.changed},
                {"availability", found.availability},
                {"optional", references_json(found.optional)},
                {"blocking", references_json(found.blocking)},
                {"any", found.any()},
                {"safe", found.safe()}};
  }
  if (op.name == "blocked_slots") {
    arity(op, 2, 2);
    return blocked_json(ce::blocked_slots(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id")));
  }
  if (op.name == "compact") {
    arity(op, 1, 1);
    Json out = Json::array();
    for (const auto& row : ce::compact(blocked_map(json_arg(op, 0, "a blocked map")), ce::school_days(result.data),
                                       ce::teaching_period_ids(result.data)))
      out.push_back(Json::array({row.day, row.period_id, row.reason}));
    return out;
  }
  if (op.name == "morning_periods") {
    arity(op, 0, 0);
    return Json(ce::morning_periods(result.data));
  }
  if (op.name == "preset") {
    arity(op, 2, 3);
    std::vector<ce::Slot> editable;
    // The third argument limits the slots the preset may edit. Left out, each school day is paired
    // with each teaching period, so 5 days and 6 periods give 30 slots.
    if (op.args.size() == 3) {
      // Only the slots count here; any reasons given with them are dropped.
      for (const auto& [slot, reason] : blocked_map(json_arg(op, 2, "the editable slots"))) editable.push_back(slot);
    } else {
      for (const auto& day : ce::school_days(result.data))
        for (const auto& period : ce::teaching_period_ids(result.data)) editable.push_back({day, period});
    }
    return blocked_json(ce::preset_availability(result.data, blocked_map(json_arg(op, 1, "a blocked map")),
                                                text_arg(op, 0, "a preset"), editable));
  }
  if (op.name == "check") {
    arity(op, 3, 4);
    const auto found =
        core::catalog_rules::check(text_arg(op, 0, "a sheet"), text_arg(op, 1, "a column"), text_arg(op, 2, "a text"),
                                   op.args.size() == 4 ? texts(json_arg(op, 3, "the other values")) : std::vector<std::string>{});
    // A JSON null is still an answer. An empty optional here would make the runner take check for
    // an edit operation.
    if (!found) return Json(nullptr);
    return Json{{"severity", found->severity}, {"key", found->key}, {"params", params_json(found->params)}};
  }
  if (op.name == "parse") {
    arity(op, 3, 3);
    return model_json(
        core::catalog_rules::parse(text_arg(op, 0, "a sheet"), text_arg(op, 1, "a column"), text_arg(op, 2, "a text")));
  }
  // No value tells the runner that the name is not a query, so that edit gets its turn.
  return std::nullopt;
}

// Declared ahead because edit calls it before its definition.
std::map<core::teacher_assign::Pair, std::string> chosen_teachers(const Op& op);

// Works out the edits for one operation from the given reading and returns them without applying
// them. The outcome receives only what edits alone do not carry, namely renamed rooms and moved
// blocks; the runner adds the edits itself. A name unknown to both query and this function reaches
// the throw at the end.
std::vector<core::workbook_fixes::RawEdit> edit(const core::excel_io::LoadResult& result,
                                                const core::excel_aliases::ExcelAliases& aliases, const Op& op,
                                                ce::ColumnPlan& plan, Outcome& outcome) {
  if (op.name == "set_field") {
    arity(op, 4, 4);
    return ce::set_field(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id"), text_arg(op, 2, "a column"),
                         field_value(json_arg(op, 3, "a value")), aliases, &plan);
  }
  if (op.name == "set_field_many") {
    arity(op, 3, 3);
    return ce::set_field_many(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "a column"),
                              field_map(json_arg(op, 2, "a map of values by id")), aliases, &plan);
  }
  if (op.name == "add_entity") {
    arity(op, 2, 3);
    // When the third argument is left out, add_entity receives 0 in its place.
    return ce::add_entity(result, text_arg(op, 0, "a sheet"), field_map(json_arg(op, 1, "a map of fields")), aliases,
                          int_arg(op, 2, 0), &plan);
  }
  if (op.name == "rename_id") {
    arity(op, 3, 3);
    const std::string& sheet = text_arg(op, 0, "a sheet");
    auto edits = ce::rename_id(result, sheet, text_arg(op, 1, "the old id"), text_arg(op, 2, "the new id"), aliases);
    // Recorded only if the rename produced edits. The raw arguments can be used as they are
    // because text_arg has just confirmed that both are texts.
    if (sheet == ce::ROOMS && !edits.empty()) outcome.renamed_rooms.emplace_back(op.args[1], op.args[2]);
    return edits;
  }
  if (op.name == "delete_entity") {
    arity(op, 2, 4);
    // The same defaults are read again in refusal; the two must stay alike, or the check would
    // judge a different deletion from the one computed here.
    const std::string mode = op.args.size() > 2 ? text_arg(op, 2, "a mode") : std::string(ce::CASCADE);
    std::optional<std::string> replacement;
    if (op.args.size() > 3) replacement = text_arg(op, 3, "a replacement");
    const std::string &sheet = text_arg(op, 0, "a sheet"), &id = text_arg(op, 1, "an id");
    auto edits = ce::delete_entity(result, sheet, id, aliases, mode, replacement);
    // The moved blocks are taken from the reading before the deletion, where the entity can still
    // be looked up, and only when the deletion has edits.
    if (!edits.empty())
      for (auto& block : ce::moved_blocks(result, sheet, id, mode, replacement)) outcome.late.insert(std::move(block));
    return edits;
  }
  if (op.name == "set_config") {
    arity(op, 2, 3);
    return ce::set_config(result, text_arg(op, 0, "a key"), field_value(json_arg(op, 1, "a value")), aliases,
                          int_arg(op, 2, 0), &plan);
  }
  if (op.name == "set_availability") {
    arity(op, 3, 3);
    return ce::set_availability(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id"),
                                blocked_map(json_arg(op, 2, "a blocked map")), aliases, &plan);
  }
  if (op.name == "set_common_blocks") {
    arity(op, 2, 2);
    const std::string& owner = text_arg(op, 0, "school or a level");
    std::optional<core::Level> level;
    // The word school leaves the level empty, which stands for the whole school in the call below.
    // Other words must name a level.
    if (owner != "school") {
      level = core::from_text<core::Level>(owner);
      if (!level) throw UsageError("not a level: " + owner);
    }
    return ce::set_common_blocks(result, level, blocked_map(json_arg(op, 1, "a blocked map")), aliases, &plan);
  }
  if (op.name == "set_logo") {
    arity(op, 1, 1);
    const std::string& picture = text_arg(op, 0, "a picture file or none");
    // The bare word none is taken before it can be read as a path, so a file with that name needs
    // a form such as ./none.
    if (picture == "none") return ce::set_logo(std::nullopt);
    return ce::set_logo(core::assets::prepare_logo(std::filesystem::path(picture)));
  }
  if (op.name == "assign_teachers") {
    arity(op, 1, 1);
    return core::teacher_assign::edits(result, aliases, chosen_teachers(op), &plan);
  }
  throw UsageError("unknown operation " + op.name);
}

// The pairs and teachers of an assign_teachers operation.
std::map<core::teacher_assign::Pair, std::string> chosen_teachers(const Op& op) {
  // Kept in a named variable because the loop over items() refers to it and must not outlive it.
  const Json value = json_arg(op, 0, "a map of \"SECTION|SUBJECT\" to teacher");
  if (!value.is_object()) throw UsageError("assign_teachers takes a JSON object {\"SECTION|SUBJECT\": TEACHER}");
  std::map<core::teacher_assign::Pair, std::string> chosen;
  for (const auto& [key, teacher] : value.items()) {
    // Cuts at the first bar: "1A|MAT" gives the pair "1A" and "MAT", and a further bar would stay
    // in the second part. Both parts may be empty as far as this check goes.
    const auto bar = key.find('|');
    if (bar == std::string::npos || !teacher.is_string())
      throw UsageError("assign_teachers maps \"SECTION|SUBJECT\" to a teacher id: " + key);
    chosen[{key.substr(0, bar), key.substr(bar + 1)}] = teacher.get<std::string>();
  }
  return chosen;
}

// Why the window would refuse the operation on this reading, with the checks its screens make
// before the same change; "" when it would make it.
std::string refusal(const core::excel_io::LoadResult& result, const Op& op) {
  // The window's own refusals, in English.
  const auto said = [](const std::optional<ce::Refusal>& refused) -> std::string {
    // No refusal becomes an empty text, which the runner reads as permission. Otherwise the
    // message is in English whatever the interface language, with the column in front when there
    // is one.
    if (!refused) return {};
    const std::string text = core::i18n::translate("en", core::i18n::key_for(refused->key, refused->params), refused->params);
    return refused->column.empty() ? text : refused->column + ": " + text;
  };
  if (op.name == "rename_id")
    return said(ce::rename_refusal(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "the old id"),
                                   text_arg(op, 2, "the new id")));
  if (op.name == "add_entity")
    return said(ce::add_refusal(result, text_arg(op, 0, "a sheet"), field_map(json_arg(op, 1, "a map of fields"))));
  if (op.name == "delete_entity") {
    // Arguments are counted in edit, not here, so this must run after it, as the runner does.
    const std::string mode = op.args.size() > 2 ? text_arg(op, 2, "a mode") : std::string(ce::CASCADE);
    std::optional<std::string> replacement;
    if (op.args.size() > 3) replacement = text_arg(op, 3, "a replacement");
    return said(ce::delete_refusal(result, text_arg(op, 0, "a sheet"), text_arg(op, 1, "an id"), mode, replacement));
  }
  if (op.name == "assign_teachers")
    return said(core::teacher_assign::refusal(core::teacher_assign::propose(result.data), chosen_teachers(op)));
  // Operations other than the four above have no refusal of their own; the runner can still refuse
  // them for producing no edits.
  return {};
}

// The entities an edit operation names as there to be changed, as (sheet, id).
std::vector<std::pair<std::string, std::string>> named_entities(const Op& op) {
  std::vector<std::pair<std::string, std::string>> out;
  // Gives null for a missing argument or one that is not a text, so this function skips what it
  // cannot read where text_arg would throw.
  const auto text_at = [&](std::size_t i) -> const std::string* {
    return i < op.args.size() && op.args[i].is_string() ? &op.args[i].get_ref<const std::string&>() : nullptr;
  };
  const std::string* sheet = text_at(0);
  if (!sheet) return out;
  if (op.name == "set_field" || op.name == "rename_id" || op.name == "delete_entity" || op.name == "set_availability") {
    if (const std::string* id = text_at(1)) out.emplace_back(*sheet, *id);
    const std::string* mode = text_at(2);
    // The replacement has to exist only when the mode is the reassigning one; in other modes it is
    // not looked up.
    if (op.name == "delete_entity" && mode && *mode == ce::REASSIGN)
      if (const std::string* replacement = text_at(3)) out.emplace_back(*sheet, *replacement);
  } else if (op.name == "set_field_many" && op.args.size() > 2) {
    // Each key of the map is an id of the same sheet, so a map with three ids yields three
    // entities to look for.
    const Json values = json_arg(op, 2, "a map of values by id");
    if (values.is_object())
      for (const auto& [id, value] : values.items()) out.emplace_back(*sheet, id);
  }
  return out;
}

}  // namespace

// Accepts two forms: a file with any number of operations, or a single operation spelled out in
// the arguments. The flag stored in each decides whether json_arg parses its texts.
std::vector<Op> parse_ops(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("an operation is needed");
  if (args[0] == "--ops") {
    if (args.size() != 2) throw UsageError("--ops takes one file");
    std::ifstream in(args[1], std::ios::binary);
    if (!in) throw UsageError("cannot read " + args[1]);
    // Broken JSON gives a discarded value, which is not a list, so it ends in the same error as a
    // file holding something else.
    const Json list = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    if (!list.is_array()) throw UsageError("--ops needs a JSON list of [operation, argument...] lists");
    std::vector<Op> out;
    for (const auto& item : list) {
      if (!item.is_array() || item.empty() || !item[0].is_string())
        throw UsageError("each operation is a list [name, argument...]");
      out.push_back(Op{item[0].get<std::string>(), std::vector<Json>(item.begin() + 1, item.end()), false});
    }
    return out;
  }
  Op op{args[0], {}, true};
  // Every argument is stored as a JSON text, whatever it looks like; its type is settled only when
  // the operation reads it.
  for (std::size_t i = 1; i < args.size(); ++i) op.args.emplace_back(args[i]);
  return {op};
}

// Handles the operations strictly in order and stops at the first exception. An empty list returns
// an empty outcome. Without window_checks, ids that are not found are only reported and changes
// without edits pass silently.
Outcome run(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
            const std::vector<Op>& ops, bool window_checks) {
  Outcome outcome;
  // The reading the next operation works on: the workbook as read, then as the operations so far
  // left it (a copy of the workbook held, read again with each one's edits, as the window reads
  // the workbook again after each action).
  std::optional<core::excel_io::LoadResult> after;
  for (const Op& op : ops) {
    // Refers either to the caller's reading or to the one held in after, which is replaced only at
    // the end of a turn, once this reference is no longer used.
    const core::excel_io::LoadResult& current = after ? *after : result;
    if (auto answer = query(current, op)) {
      // A query is accepted only as the sole operation, even when it comes first, since the
      // outcome has room for one answer and would lose the edits around it.
      if (ops.size() != 1) throw UsageError("a query operation runs alone");
      outcome.answer = std::move(answer);
      return outcome;
    }
    // Built anew for each operation, so that its columns are planned on the reading that includes
    // the earlier edits.
    ce::ColumnPlan plan(current, aliases);
    // Runs before the window checks, so wrong arguments surface as UsageError and the emptiness of
    // the edits can be tested below.
    auto edits = edit(current, aliases, op, plan, outcome);
    bool known = true;
    for (const auto& [sheet, id] : named_entities(op))
      if (!ce::row_of(current, sheet, id)) {
        // Looked up in the current reading, so an id created by an earlier operation counts as
        // known. A missing one is noted, not thrown, and turns the window checks off for this
        // operation.
        outcome.unknown.push_back(sheet + " " + id);
        known = false;
      }
    if (window_checks && known) {
      std::string reason = refusal(current, op);
      if (reason.empty() && edits.empty()) reason = "it changes nothing";
      if (!reason.empty()) {
        // The position comes from the element's address, so op must remain a reference into ops; a
        // copy would make the subtraction meaningless. The third operation gives 3.
        const auto place = static_cast<std::size_t>(&op - ops.data()) + 1;
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        // Calling back() needs a text that is not empty, which the test around this block ensures.
        if (reason.back() != '.') reason += '.';
        throw Refused((ops.size() > 1 ? "operation " + std::to_string(place) + " (" + op.name + ")" : op.name) +
                      " is refused: " + reason + " Nothing was written.");
      }
    }
    outcome.edits.insert(outcome.edits.end(), edits.begin(), edits.end());
    // A new reading is made only if another operation follows and something changed; otherwise the
    // present one still holds.
    if (&op == &ops.back() || edits.empty()) continue;
    if (after) {
      // This reading already contains the earlier edits, so only the new ones are applied. Passing
      // outcome.edits here would apply the old ones twice.
      after = core::excel_io::reinterpret(*after, aliases, edits);
    } else if (result.book) {
      // The first change works on a copy of the book, so the caller's result is not altered.
      core::excel_io::LoadResult copy;
      copy.source = result.source;
      copy.book = result.book->copy();
      after = core::excel_io::reinterpret(copy, aliases, edits);
    } else {
      // With no book held, the file is read again with all edits gathered so far, as none of them
      // is in the file yet.
      after = core::excel_io::load_workbook(result.source.path, &aliases, outcome.edits);
    }
  }
  return outcome;
}

// The shape of value depends on the kind of edit: one cell gives a plain value, a row gives
// [column, value] pairs, and assets give [asset, part, data] lists.
Json edit_json(const core::workbook_fixes::RawEdit& e) {
  Json value;
  if (const auto* cell = std::get_if<core::xlsx::Value>(&e.value)) {
    value = cell_json(*cell);
  } else if (const auto* cells = std::get_if<core::workbook_fixes::RowCells>(&e.value)) {
    value = Json::array();
    for (const auto& [column, v] : *cells) value.push_back(Json::array({column, cell_json(v)}));
  } else {
    value = Json::array();
    // Assumes the one alternative left; a new one added to the variant would make std::get throw
    // here until it has its own branch.
    for (const auto& row : std::get<core::workbook_fixes::AssetRows>(e.value))
      value.push_back(Json::array({row.asset, row.part, row.data}));
  }
  return Json{{"kind", e.kind}, {"sheet", e.sheet}, {"row", e.row}, {"column", e.column}, {"value", value}};
}

}  // namespace dev::catalog_ops
