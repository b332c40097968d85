// pelantro-dev classplan WB [--classes] [--query NAME ARG...] [--ops OPS.json [--leaving | --apply OUT]]: the
// class plan of a project workbook.
//   --classes   every class {key, section, subject, teacher, room, periods, doubles, form, group,
//               rows, block_ids}
//   --query     one query: find KEY, of_grade SECTION, of_teacher TEACHER, room_of KEY,
//               usual_room KEY, in_room ROOM, suggestion SECTION SUBJECT, capable SUBJECT,
//               lacks TEACHER SUBJECT, grade_choices TEACHER SUBJECT, new_ids COUNT
//   --ops       a JSON list of [name, argument...] run through one writer: ["set", LESSON, COLUMN,
//               VALUE], ["add", {column: value}], ["delete", LESSON], ["add_class", SECTION,
//               SUBJECT, PERIODS, DOUBLES?, TEACHER?, ROOM?], ["reshape", KEY, PERIODS, DOUBLES],
//               ["set_periods", KEY, PERIODS], ["set_form", KEY, FORM, DOUBLES?], ["set_teacher", KEY,
//               TEACHER, ADD_CAPABILITY?], ["set_room", KEY, ROOM|null], ["remove", KEY], ["give",
//               TEACHER, SUBJECT, SECTION, LIKE_KEY?], ["move", KEY, SECTION], ["split", KEY, GROUPS],
//               ["edit_groups", KEY, GROUPS], ["join", KEY] (GROUPS an object of label_1, label_2,
//               subject_1, teacher_1, room_1, subject_2, teacher_2, room_2); prints the change or null
//   --leaving   the placed blocks the change removes and those it shelves {removed, shelved}, the
//               project's displaced placements left out
//   --apply     applies the change to the project (its late blocks placed last), saves it as OUT
//               and prints {change, saved}
#include <fstream>
#include <sstream>

#include "core/catalog/class_plan.hpp"
#include "core/project/project.hpp"
#include "tools/catalog_ops.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace cp = core::class_plan;
using core::FieldValue;

// An empty optional prints as null rather than being dropped, so the key stays in the output.
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Picks the JSON type from the alternative the variant holds, so a whole number, a fraction, a
// truth value and a text each keep their own type.
Json value_json(const FieldValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        // An empty cell and a date both print as null. The test is constexpr because the lambda is
        // instantiated for each alternative, and the other branch is then not compiled for these
        // two.
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, core::Date>) return nullptr;
        else return v;
      },
      value);
}

// The way back from value_json for cells read from the operations file. A text stays a text, even
// one that looks like a date or a number; a list or an object is refused.
FieldValue field_value(const Json& value) {
  if (value.is_null()) return std::monostate{};
  if (value.is_boolean()) return value.get<bool>();
  // Must come before is_number, which is true for whole numbers too: 3 becomes an int64 and 3.0 a
  // double, where the other order would turn both into doubles.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  throw dev::UsageError("not a cell value: " + value.dump());
}

// The room printed is the class's own room_id, null where it has none; the queries room_of and
// usual_room ask class_plan instead.
Json class_json(const cp::SchoolClass& item) {
  return {{"key", item.key()},
          {"section", item.section_id},
          {"subject", item.subject_id},
          {"teacher", item.teacher_id},
          {"room", optional_json(item.room_id)},
          {"periods", item.periods},
          {"doubles", item.doubles},
          {"form", item.form()},
          {"group", item.group},
          {"rows", item.rows()},
          {"block_ids", item.block_ids()}};
}

// Starts as an array so that no classes print as [] and not as null; the order is that of the
// items given.
Json classes_json(const std::vector<cp::SchoolClass>& items) {
  Json out = Json::array();
  for (const auto& item : items) out.push_back(class_json(item));
  return out;
}

// Each grant becomes a [teacher, subject] pair; change_json uses it for both the granted and the
// kept capabilities.
Json grants_json(const std::vector<cp::Grant>& grants) {
  Json out = Json::array();
  for (const auto& [teacher, subject] : grants) out.push_back(Json::array({teacher, subject}));
  return out;
}

// No change at all prints as null, which a reader can tell from a change whose lists are empty.
Json change_json(const std::optional<cp::Change>& change) {
  if (!change) return nullptr;
  Json edits = Json::array();
  for (const auto& edit : change->edits) edits.push_back(dev::catalog_ops::edit_json(edit));
  Json updates = Json::array();
  // Each update is a [lesson, column, value] triple; null as the value stands for an empty cell or
  // a date, as in value_json.
  for (const auto& [lesson, column, value] : change->updates) updates.push_back(Json::array({lesson, column, value_json(value)}));
  return {{"edits", edits},
          {"lost", change->lost},
          {"late", change->late},
          {"updates", updates},
          {"replaced", optional_json(change->replaced)},
          {"replaced_all", change->replaced_all},
          {"capability", change->capability},
          {"granted", grants_json(change->granted)},
          {"deleted", change->deleted},
          {"kept", grants_json(change->kept)}};
}

// Index 0 is the first argument after the query's name, and the text in what completes the
// message, as in "the query needs a key". The result refers into args, so it is valid only as long
// as that vector is.
const std::string& arg(const std::vector<std::string>& args, std::size_t i, const char* what) {
  if (i >= args.size()) throw dev::UsageError(std::string("the query needs ") + what);
  return args[i];
}

// For callers that cannot go on without a class: an unknown key ends the command with a usage
// error. The class is returned as a copy, so it does not depend on the local lookup result.
cp::SchoolClass class_arg(const core::SchoolData& data, const std::string& key) {
  const auto found = cp::find(data, key);
  if (!found) throw dev::UsageError("no class has the key '" + key + "'");
  return *found;
}

// Each branch returns its own JSON shape, and a name that matches none falls through to the error
// at the end. Arguments are fetched only inside the matching branch, so each query demands just
// the ones it needs.
Json query(const core::SchoolData& data, const std::string& name, const std::vector<std::string>& args) {
  if (name == "find") {
    const auto found = cp::find(data, arg(args, 0, "a key"));
    // Unlike the room queries, find takes an unknown key as an answer and prints null.
    return found ? class_json(*found) : Json(nullptr);
  }
  if (name == "of_grade") return classes_json(cp::of_grade(data, arg(args, 0, "a section")));
  if (name == "of_teacher") return classes_json(cp::of_teacher(data, arg(args, 0, "a teacher")));
  if (name == "room_of") return optional_json(cp::room_of(data, class_arg(data, arg(args, 0, "a key"))));
  if (name == "usual_room") return optional_json(cp::usual_room(data, class_arg(data, arg(args, 0, "a key"))));
  if (name == "in_room") return classes_json(cp::in_room(data, arg(args, 0, "a room")));
  if (name == "suggestion") {
    const auto s = cp::suggestion(data, arg(args, 0, "a section"), arg(args, 1, "a subject"));
    // Printed by position, as [periods, doubles, teacher].
    return Json::array({s.periods, s.doubles, s.teacher_id});
  }
  if (name == "capable") return cp::capable(data, arg(args, 0, "a subject"));
  if (name == "lacks") return cp::lacks(data, arg(args, 0, "a teacher"), arg(args, 1, "a subject"));
  if (name == "grade_choices") {
    Json out = Json::array();
    for (const auto& c : cp::grade_choices(data, arg(args, 0, "a teacher"), arg(args, 1, "a subject")))
      out.push_back({{"section_id", c.section_id}, {"kind", c.kind}, {"teacher_id", c.teacher_id}});
    return out;
  }
  if (name == "new_ids") {
    const std::string& count = arg(args, 0, "a count");
    // std::stoll throws invalid_argument for a text without a number and out_of_range for one too
    // large. Both derive from std::logic_error, so one handler turns either into a usage error.
    try {
      return cp::new_lesson_ids(data, std::stoll(count));
    } catch (const std::logic_error&) {
      throw dev::UsageError("not a count: '" + count + "'");
    }
  }
  throw dev::UsageError("unknown query '" + name + "'");
}

// Sends the whole list through one writer, so the result is a single change covering every
// operation. Only the writer collects edits here; the project is not touched, and an error in any
// operation abandons the whole list.
std::optional<cp::Change> run_ops(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
                                  const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw dev::UsageError("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions switched off, malformed text parses to a discarded value, which is not an
  // array. Broken JSON and valid JSON of another kind thus end in the same message below.
  const Json ops = Json::parse(text.str(), nullptr, false);
  if (!ops.is_array()) throw dev::UsageError(path + " is not a JSON list of operations");
  cp::Writer writer(result, aliases);
  for (const auto& op : ops) {
    // The order matters: op[0] may be read only once op is known to be a list with at least one
    // element.
    if (!op.is_array() || op.empty() || !op[0].is_string()) throw dev::UsageError("an operation is [name, argument...]");
    const std::string name = op[0].get<std::string>();
    // Positions count the name as 0, so text_at(1) is the first argument, and the number in the
    // message counts the same way. The size is tested before the element is read.
    const auto text_at = [&](std::size_t i) {
      if (op.size() <= i || !op[i].is_string()) throw dev::UsageError(name + " needs a text as argument " + std::to_string(i));
      return op[i].get<std::string>();
    };
    if (name == "set") {
      if (op.size() != 4) throw dev::UsageError("set takes a lesson, a column and a value");
      writer.set(text_at(1), text_at(2), field_value(op[3]));
    } else if (name == "add") {
      if (op.size() != 2 || !op[1].is_object()) throw dev::UsageError("add takes an object of column values");
      core::OrderedMap<std::string, FieldValue> fields;
      // Each value passes through field_value, so a nested list or object is refused before the
      // writer sees the row.
      for (const auto& [key, value] : op[1].items()) fields.insert_or_assign(key, field_value(value));
      if (fields.contains("lesson_id")) throw dev::UsageError("add gives the lesson id itself");
      writer.add(fields);
    } else if (name == "delete") {
      if (op.size() != 2) throw dev::UsageError("delete takes a lesson");
      writer.delete_lesson(text_at(1));
    } else if (name == "set_teacher") {
      // Left out, the flag counts as true: ["set_teacher", KEY, TEACHER] behaves like the same
      // operation with true added.
      const bool capability = op.size() > 3 ? op[3].get<bool>() : true;
      cp::set_teacher(result, aliases, class_arg(result.data, text_at(1)), text_at(2), capability, &writer);
    } else if (name == "set_room") {
      // Null gives no room, and so does an argument left out.
      const auto room = op.size() > 2 && op[2].is_string() ? std::optional<std::string>(op[2].get<std::string>())
                                                           : std::nullopt;
      cp::set_room(result, aliases, class_arg(result.data, text_at(1)), room, &writer);
    } else if (name == "add_class") {
      if (op.size() < 4) throw dev::UsageError("add_class takes a section, a subject, periods [doubles teacher room]");
      // Arguments are positional, so a room at index 6 needs doubles and teacher before it. With
      // only ["add_class", "S1", "MAT", 5] the class gets 5 periods, 0 doubles, an empty teacher
      // and no room.
      const auto room = op.size() > 6 && op[6].is_string() ? std::optional<std::string>(op[6].get<std::string>())
                                                           : std::nullopt;
      cp::add(result, aliases, text_at(1), text_at(2), op[3].get<std::int64_t>(),
              op.size() > 4 ? op[4].get<std::int64_t>() : 0, op.size() > 5 ? text_at(5) : std::string(), room, &writer);
    } else if (name == "reshape") {
      if (op.size() != 4) throw dev::UsageError("reshape takes a class, periods and doubles");
      cp::reshape(result, aliases, class_arg(result.data, text_at(1)), op[2].get<std::int64_t>(),
                  op[3].get<std::int64_t>(), &writer);
    } else if (name == "set_periods") {
      if (op.size() != 3) throw dev::UsageError("set_periods takes a class and periods");
      cp::set_periods(result, aliases, class_arg(result.data, text_at(1)), op[2].get<std::int64_t>(), &writer);
    } else if (name == "set_form") {
      if (op.size() < 3) throw dev::UsageError("set_form takes a class, a form [doubles]");
      // Doubles left out or null are passed on as no value, not as 0, so set_form can tell "not
      // given" from "none".
      const auto doubles = op.size() > 3 && !op[3].is_null() ? std::optional<std::int64_t>(op[3].get<std::int64_t>())
                                                             : std::nullopt;
      cp::set_form(result, aliases, class_arg(result.data, text_at(1)), text_at(2), doubles, &writer);
    } else if (name == "remove") {
      cp::remove(result, aliases, class_arg(result.data, text_at(1)), &writer);
    } else if (name == "give") {
      // Kept outside the if so that it lives until the call: give receives a pointer to this copy,
      // or null when no class was named to copy from.
      std::optional<cp::SchoolClass> like;
      if (op.size() > 4 && op[4].is_string()) like = class_arg(result.data, text_at(4));
      cp::give(result, aliases, text_at(1), text_at(2), text_at(3), like ? &*like : nullptr, &writer);
    } else if (name == "move") {
      cp::move(result, aliases, class_arg(result.data, text_at(1)), text_at(2), &writer);
    } else if (name == "split" || name == "edit_groups") {
      if (op.size() != 3 || !op[2].is_object()) throw dev::UsageError(name + " takes a class and its groups");
      const auto& g = op[2];
      const auto room = [&](const char* key) {
        // The key is looked for first because operator[] on a const JSON object must not be used
        // with a key it lacks. A missing or null room becomes no value.
        return g.contains(key) && g[key].is_string() ? std::optional<std::string>(g[key].get<std::string>()) : std::nullopt;
      };
      // Filled by position, so these must follow the member order of cp::Groups. Texts that are
      // left out become empty strings.
      const cp::Groups groups{g.value("label_1", ""),   g.value("label_2", ""), g.value("subject_1", ""),
                              g.value("teacher_1", ""), room("room_1"),         g.value("subject_2", ""),
                              g.value("teacher_2", ""), room("room_2")};
      // Keys are looked up in result.data, not in the writer, here as in the other operations;
      // what an earlier operation in the list collected plays no part in the lookup.
      const auto item = class_arg(result.data, text_at(1));
      if (name == "split") cp::split(result, aliases, item, groups, &writer);
      else cp::edit_groups(result, aliases, item, groups, &writer);
    } else if (name == "join") {
      cp::join(result, aliases, class_arg(result.data, text_at(1)), &writer);
    } else {
      throw dev::UsageError("unknown operation '" + name + "'");
    }
  }
  return writer.change();
}

// All arguments are checked before the workbook is opened, so a usage mistake is reported without
// loading anything.
int run(const dev::Args& args) {
  if (args.empty()) throw dev::UsageError("classplan takes a workbook");
  bool list = false, show_leaving = false;
  std::optional<std::string> ops_path, apply_path;
  std::vector<std::string> query_args;
  bool has_query = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--classes") {
      list = true;
    } else if (args[i] == "--leaving") {
      show_leaving = true;
    } else if (args[i] == "--ops" || args[i] == "--apply") {
      // The value is the next argument whatever it looks like; the index then steps over it so
      // that it is not read as an option.
      if (i + 1 >= args.size()) throw dev::UsageError(args[i] + " needs a file");
      (args[i] == "--ops" ? ops_path : apply_path) = args[i + 1];
      ++i;
    } else if (args[i] == "--query") {
      has_query = true;
      // Takes everything up to the next argument that starts with "--", since queries differ in
      // how many arguments they need.
      for (++i; i < args.size() && args[i].rfind("--", 0) != 0; ++i) query_args.push_back(args[i]);
      // Undoes one step, because the outer loop advances again. For WB --query lacks T1 MAT --ops,
      // the inner loop stops at index 5, this sets 4, and the outer loop resumes at 5 with --ops.
      --i;
    } else {
      throw dev::UsageError("unknown argument '" + args[i] + "'");
    }
  }
  if ((apply_path || show_leaving) && !ops_path) throw dev::UsageError("--apply and --leaving need --ops");
  // Adds the three modes as 0 or 1: no mode gives 0, two modes give 2, and both are refused.
  if (int(list) + int(has_query) + int(ops_path.has_value()) != 1)
    throw dev::UsageError("give one of --classes, --query and --ops");

  core::project::Project project;
  project.open(args[0]);
  // A reference into the project, so it can be taken only after open; nothing below reads it once
  // the edit has been applied.
  const auto& result = *project.result();
  if (list) {
    dev::print_json(classes_json(cp::classes(result.data)));
    return 0;
  }
  if (has_query) {
    if (query_args.empty()) throw dev::UsageError("--query needs a name");
    // Drops the query's name, so that index 0 in query is its first argument.
    dev::print_json(query(result.data, query_args[0], std::vector<std::string>(query_args.begin() + 1, query_args.end())));
    return 0;
  }
  const auto change = run_ops(result, project.aliases(), *ops_path);
  if (show_leaving) {
    // Block ids of the displaced placements, handed to leaving so that it can keep them out of
    // both lists.
    std::set<std::string> displaced;
    for (const auto& placement : project.displaced()) displaced.insert(placement->block_id);
    const auto found = change ? cp::leaving(result.data, *change, displaced) : cp::Leaving{};
    dev::print_json({{"removed", found.removed}, {"shelved", found.shelved}});
    // Returns before the --apply step, so nothing is saved when --leaving is given.
    return 0;
  }
  if (!apply_path) {
    dev::print_json(change_json(change));
    return 0;
  }
  Json out;
  out["change"] = change_json(change);
  // Without a change there is nothing to apply, but the project is still saved as OUT and "change"
  // prints as null.
  if (change) {
    project.apply_data_edit(change->edits, {}, cp::apply_late(*change));
  }
  project.save_as(*apply_path);
  // Set after save_as returns, so a save that throws prints no result.
  out["saved"] = *apply_path;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"classplan", "classplan WB [--classes] [--query NAME ARG...] [--ops OPS.json [--leaving | --apply OUT]]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
