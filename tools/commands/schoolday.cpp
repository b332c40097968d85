// pelantro-dev schoolday OP [--wb WB | --rows ROWS.json] [ARG...]: the school-day operations.
//
// Rows are JSON objects {id, label, start, end, is_break, applies_to} (id null or absent for a new
// row; is_break and applies_to optional); --rows names a file holding an array of them, --wb reads
// the stored day of a project workbook (its language is then the default of --lang, else "en").
// Level lists are comma-separated level values ("" for none); a recess map is a JSON object from
// level value to a list of period ids (--recess); level groups are level lists joined by ";".
//
//   parse-time                 reads lines on standard input, prints one JSON value per line
//   minutes TIME | clock N     one JSON value
//   drafts | ordered | labelled [--lang L] | new-ids [--taken ID,...]   rows
//   problems [--levels LEVELS] {"-1"|"0"|...: {kind, other, level}}
//   numbering                  the number of each row (null for a break), in the given order
//   numbers                    {period id: number} of the workbook's periods (--wb)
//   is-auto-label LABEL...     one flag per label
//   templates                  the built-in days
//   generate (--template KEY | --start HH:MM --length N --count N) [--recess AFTER:LEN[:lunch][:by_level]]...
//            [--lang L]        {rows, by_level_positions}
//   by-level-positions --count N [--recess ...]
//   of-level LEVEL|all         positions
//   without | without-level | with LEVELS LEVEL [--present LEVELS]
//   for-level LEVEL|all --new NEW.json [--present LEVELS]   {rows, moves: [[level, old id, index]]}
//   period-length | split-blocker | split-rows
//   join-blocker | join-rows  --recess MAP --levels LEVELS
//   scheme LEVEL --recess MAP
//   groups --recess MAP --levels LEVELS
//   regroup --recess MAP --chosen GROUPS [--present LEVELS]   {rows, recess}
//   group-numbers --group LEVELS --recess MAP                  [[position, number|null]]
//   group-add | group-remove --group LEVELS [--present LEVELS]
//
// On an opened project workbook (the placed blocks are the project's):
//   change WB --days mon,... [--rows ROWS.json] [--moves MOVES.json] [--apply OUT]
//              {edits, shelved, pinned, grades, availability, blocks, moved} or null; rows default
//              to the stored day; MOVES is [[level|null, old id|null, new id], ...]; --apply hands
//              the edits and moves to the project and saves it as OUT
//   recesses WB                {levels_in_use, level_recesses, by_level}
//   set-recesses WB WANTED.json [--apply OUT]   the edits (WANTED is a recess map)
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/catalog/recesses.hpp"
#include "core/catalog/school_day.hpp"
#include "core/project/project.hpp"
#include "core/workbook/excel_io.hpp"
#include "tools/catalog_ops.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace sd = core::school_day;
using core::Level;

// Level text from options, positional arguments and JSON input all comes through here, so an
// unknown level ends in the same usage error wherever it was given.
core::Level level_of(std::string_view text) {
  const auto level = core::from_text<Level>(text);
  if (!level) throw dev::UsageError("not a level: '" + std::string(text) + "'");
  return *level;
}

// Empty text gives an empty list, not a list holding one empty string. Separators inside non-empty
// text do produce empty parts: "a,,b" gives "a", "", "b", and "a," gives "a", "".
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find(sep, from);
    // For "a,b" the first pass finds the comma at 1 and takes one character; the second starts at
    // 2, finds none, and passes npos as the length, which takes the rest of the text.
    out.push_back(text.substr(from, at == std::string::npos ? at : at - from));
    if (at == std::string::npos) return out;
    // After a trailing separator this equals the text's size, which substr still accepts and
    // answers with an empty string.
    from = at + 1;
  }
}

// Keeps the order and any duplicates as written. The empty string gives an empty list because
// split returns no parts, so level_of is not called.
sd::Levels levels_of(const std::string& text) {
  sd::Levels out;
  for (const std::string& part : split(text, ',')) out.push_back(level_of(part));
  return out;
}

// Here an empty optional means all levels, not an error; text that is neither "all" nor a level
// still throws.
std::optional<Level> level_or_all(const std::string& text) {
  if (text == "all") return std::nullopt;
  return level_of(text);
}

Json levels_json(const sd::Levels& levels) {
  Json out = Json::array();
  for (Level l : levels) out.push_back(core::to_text(l));
  return out;
}

// Uses the same keys and null id that rows_from_json reads, so rows printed by one operation can
// be passed back to another through --rows.
Json row_json(const sd::Draft& row) {
  Json out;
  out["id"] = row.id ? Json(*row.id) : Json(nullptr);
  out["label"] = row.label;
  out["start"] = row.start;
  out["end"] = row.end;
  out["is_break"] = row.is_break;
  out["applies_to"] = levels_json(row.applies_to);
  return out;
}

Json rows_json(const std::vector<sd::Draft>& rows) {
  Json out = Json::array();
  for (const auto& r : rows) out.push_back(row_json(r));
  return out;
}

// With exceptions turned off the parser marks bad input as discarded instead of throwing. That
// mark is turned into a usage error naming the source, which is a file path or an option.
Json parse_json_text(const std::string& text, std::string_view what) {
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) throw dev::UsageError(std::string(what) + " is not JSON");
  return value;
}

// Reads the whole file in binary mode, so the parser gets the bytes without newline translation.
Json read_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw dev::UsageError("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return parse_json_text(bytes.str(), path);
}

// An absent field and a null one are treated alike: empty text, or an error when the field is
// required. An empty string that is present satisfies "required", and a value of another type is
// refused in both cases.
std::string text_field(const Json& row, const char* name, bool required) {
  const auto it = row.find(name);
  if (it == row.end() || it->is_null()) {
    if (required) throw dev::UsageError(std::string("a row needs \"") + name + "\"");
    return {};
  }
  if (!it->is_string()) throw dev::UsageError(std::string("\"") + name + "\" must be text");
  return it->get<std::string>();
}

// Checks only the JSON shape and the level names; times stay as the text given. One bad row
// throws, so no partial list is returned.
std::vector<sd::Draft> rows_from_json(const Json& value) {
  if (!value.is_array()) throw dev::UsageError("rows must be a JSON array");
  std::vector<sd::Draft> out;
  for (const Json& row : value) {
    if (!row.is_object()) throw dev::UsageError("a row must be a JSON object");
    // The values are matched to the draft's members by position: id, label, start, end. Reordering
    // those members would mix up the texts without a compile error.
    sd::Draft d{std::nullopt, text_field(row, "label", false), text_field(row, "start", true),
                text_field(row, "end", true)};
    // Only an absent or null id marks a new row. An empty string is kept as an id that is set but
    // empty.
    if (const auto it = row.find("id"); it != row.end() && !it->is_null()) d.id = text_field(row, "id", false);
    // Unlike the id, this field may be absent but not null: a null is not a boolean and is
    // refused. The same holds for applies_to and its array check.
    if (const auto it = row.find("is_break"); it != row.end()) {
      if (!it->is_boolean()) throw dev::UsageError("\"is_break\" must be true or false");
      d.is_break = it->get<bool>();
    }
    if (const auto it = row.find("applies_to"); it != row.end()) {
      if (!it->is_array()) throw dev::UsageError("\"applies_to\" must be a list of levels");
      for (const Json& l : *it) {
        if (!l.is_string()) throw dev::UsageError("\"applies_to\" must be a list of levels");
        d.applies_to.push_back(level_of(l.get<std::string>()));
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

// Reads --recess as one JSON object from level to period ids. recesses_of reads an option of the
// same name in another form, so each operation has to call the reader that fits it.
sd::RecessMap recess_of(const dev::Options& opts) {
  sd::RecessMap out;
  const auto text = opts.get("recess");
  if (!text) return out;
  const Json value = parse_json_text(*text, "--recess");
  if (!value.is_object()) throw dev::UsageError("--recess must be a JSON object");
  for (const auto& [key, ids] : value.items()) {
    if (!ids.is_array()) throw dev::UsageError("--recess values must be lists of period ids");
    // The entry is created before the ids are read, so a level given with [] stays in the map with
    // an empty list, which differs from a level that is not listed.
    auto& list = out[level_of(key)];
    for (const Json& id : ids) {
      if (!id.is_string()) throw dev::UsageError("--recess values must be lists of period ids");
      list.push_back(id.get<std::string>());
    }
  }
  return out;
}

Json recess_json(const sd::RecessMap& map) {
  Json out = Json::object();
  for (const auto& [level, ids] : map) out[std::string(core::to_text(level))] = ids;
  return out;
}

// Each --recess adds one entry, in command-line order. For example "3:20:lunch" splits into three
// parts and gives after 3, length 20 and lunch set, with by_level left as it was. The flags may
// come in either order.
std::vector<sd::Recess> recesses_of(const dev::Options& opts) {
  std::vector<sd::Recess> out;
  for (const std::string& spec : opts.get_all("recess")) {
    const auto parts = split(spec, ':');
    if (parts.size() < 2) throw dev::UsageError("a recess is AFTER:LENGTH[:lunch][:by_level]: " + spec);
    sd::Recess r{0, 0};
    // A part without a leading number and one beyond the range of int make stoi throw different
    // exceptions; both become the same usage error as a spec with too few parts.
    try {
      r.after = std::stoi(parts[0]);
      r.length = std::stoi(parts[1]);
    } catch (const std::exception&) {
      throw dev::UsageError("a recess is AFTER:LENGTH[:lunch][:by_level]: " + spec);
    }
    for (std::size_t i = 2; i < parts.size(); ++i) {
      if (parts[i] == "lunch") r.lunch = true;
      else if (parts[i] == "by_level") r.by_level = true;
      else throw dev::UsageError("a recess is AFTER:LENGTH[:lunch][:by_level]: " + spec);
    }
    out.push_back(r);
  }
  return out;
}

// Accepts a value only if stoi consumed all of it: "45" uses 2 of 2 characters and passes, "45min"
// uses 2 of 5 and is refused. Negative numbers pass, so the range is left to the callee.
int int_option(const dev::Options& opts, std::string_view name) {
  const auto v = opts.get(name);
  if (!v) throw dev::UsageError("--" + std::string(name) + " is required");
  try {
    std::size_t used = 0;
    const int n = std::stoi(*v, &used);
    if (used == v->size()) return n;
  } catch (const std::exception&) {
  }
  throw dev::UsageError("--" + std::string(name) + " takes an integer");
}

// Takes anything that can be tested and dereferenced. Both branches are wrapped in Json because
// the conditional operator needs a common type.
Json optional_json(const auto& v) { return v ? Json(*v) : Json(nullptr); }

struct Day {
  std::vector<sd::Draft> rows;
  std::string language = "en";
};

// Giving neither --wb nor --rows is allowed and leaves the rows empty, which operations such as
// generate rely on. The language is settled in steps: "en", then the workbook's own if it has one,
// then --lang over both.
Day day_of(const dev::Options& opts) {
  Day day;
  const auto wb = opts.get("wb");
  const auto rows = opts.get("rows");
  if (wb && rows) throw dev::UsageError("give --wb or --rows, not both");
  if (wb) {
    // Only the drafts and the language are kept from the loaded workbook; an operation that needs
    // more of its data has to load it itself, as numbers does.
    const auto result = core::excel_io::load_workbook(*wb);
    day.rows = sd::drafts(result.data);
    if (!result.source.language.empty()) day.language = result.source.language;
  } else if (rows) {
    day.rows = rows_from_json(read_json_file(*rows));
  }
  if (const auto lang = opts.get("lang")) day.language = *lang;
  return day;
}

Json template_json(const sd::Template& t) {
  Json out;
  out["key"] = t.key;
  out["start"] = t.start;
  out["length"] = t.length;
  out["count"] = t.count;
  out["recesses"] = Json::array();
  for (const auto& r : t.recesses)
    out["recesses"].push_back({{"after", r.after}, {"length", r.length}, {"lunch", r.lunch}, {"by_level", r.by_level}});
  out["days"] = optional_json(t.days);
  return out;
}

// Prints one compact JSON value for each input line, null when the line is not a time, so line n
// of the output answers line n of the input. It runs until end of input.
int parse_times() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto time = sd::parse_time(line);
    std::cout << (time ? Json(*time) : Json(nullptr)).dump() << "\n";
  }
  return 0;
}

Json edits_json(const std::vector<core::workbook_fixes::RawEdit>& edits) {
  Json out = Json::array();
  for (const auto& e : edits) out.push_back(dev::catalog_ops::edit_json(e));
  return out;
}

// Without --moves the list is empty. An entry such as [null, "a", "b"] leaves the level unset and
// moves old id "a" to new id "b"; a null in second place leaves the old id unset.
std::vector<sd::PeriodMove> moves_of(const dev::Options& opts) {
  std::vector<sd::PeriodMove> out;
  const auto path = opts.get("moves");
  if (!path) return out;
  const Json value = read_json_file(*path);
  if (!value.is_array()) throw dev::UsageError("moves must be a JSON array");
  for (const Json& m : value) {
    // The size test must come before m[2]: indexing a constant JSON array past its end is
    // undefined, and the short-circuit prevents it.
    if (!m.is_array() || m.size() != 3 || !m[2].is_string())
      throw dev::UsageError("a move is [level|null, old id|null, new id]");
    sd::PeriodMove move{std::nullopt, std::nullopt, m[2].get<std::string>()};
    if (!m[0].is_null()) move.level = level_of(m[0].get<std::string>());
    if (!m[1].is_null()) move.old_id = m[1].get<std::string>();
    out.push_back(std::move(move));
  }
  return out;
}

// Same shape and rules as the --recess map, but read from a file's value: a level listed with []
// is kept as an entry with no ids and so still reaches set_level_recesses.
sd::RecessMap wanted_of(const Json& value) {
  if (!value.is_object()) throw dev::UsageError("the wanted recesses must be a JSON object");
  sd::RecessMap out;
  for (const auto& [level, ids] : value.items()) {
    auto& list = out[level_of(level)];
    if (!ids.is_array()) throw dev::UsageError("wanted values must be lists of period ids");
    for (const Json& id : ids) {
      if (!id.is_string()) throw dev::UsageError("wanted values must be lists of period ids");
      list.push_back(id.get<std::string>());
    }
  }
  return out;
}

// The result is checked after opening because workbook_op dereferences it straight away.
void open_project(core::project::Project& project, const std::string& path) {
  project.open(path);
  if (!project.result()) throw dev::UsageError("the workbook could not be opened");
}

// Serves the three operations that need an opened project and not just rows. The first two return
// early, and whatever remains is treated as change, so a new operation must be given its branch
// above that point.
int workbook_op(const std::string& op, const dev::Options& opts) {
  namespace rc = core::recesses;
  core::project::Project project;
  open_project(project, opts.arg(1, "WB"));
  // This refers to the result held by the project, so it depends on the project staying alive.
  // Both editing branches finish reading it before they call apply_data_edit.
  const core::excel_io::LoadResult& result = *project.result();
  if (op == "recesses") {
    Json levels = Json::array(), found = Json::array();
    for (Level l : rc::levels_in_use(result.data)) levels.push_back(core::to_text(l));
    for (const auto& r : rc::level_recesses(result.data))
      found.push_back({{"level", core::to_text(r.level)}, {"period_id", r.period_id}, {"by_grades", r.by_grades}});
    // The comma operator discards whatever print_json yields and makes the command return 0; the
    // same form is used throughout run.
    return dev::print_json(Json{{"levels_in_use", levels}, {"level_recesses", found},
                                {"by_level", recess_json(rc::by_level(result.data))}}),
           0;
  }
  if (op == "set-recesses") {
    auto edits = rc::set_level_recesses(result, project.aliases(), wanted_of(read_json_file(opts.arg(2, "WANTED.json"))));
    // Printing comes first because applying moves the edits away. Without --apply the edits are
    // only shown and no workbook is saved.
    dev::print_json(edits_json(edits));
    if (const auto out = opts.get("apply")) {
      project.apply_data_edit(std::move(edits));
      project.save_as(*out);
    }
    return 0;
  }
  // change
  const auto days = opts.get("days");
  if (!days) throw dev::UsageError("change needs --days");
  // Only leaving out --rows falls back to the stored day. A file holding [] is taken literally as
  // a day with no rows.
  const std::vector<sd::Draft> rows =
      opts.get("rows") ? rows_from_json(read_json_file(*opts.get("rows"))) : sd::drafts(result.data);
  // Collects the ids of blocks that have a placement; a block placed more than once counts once.
  // If the project has no state the set stays empty.
  std::set<std::string> placed;
  if (project.state())
    for (const auto& p : project.state()->placements()) placed.insert(p.block_id);
  auto c = sd::change(result, project.aliases(), split(*days, ','), rows, placed, moves_of(opts));
  // No change prints null and still counts as success. It returns before --apply is looked at, so
  // no output workbook is saved in that case.
  if (!c) return dev::print_json(nullptr), 0;
  Json moved = Json::array();
  for (const auto& m : c->moved) moved.push_back(Json::array({m.block_id, m.old_id, m.new_id}));
  dev::print_json(Json{{"edits", edits_json(c->edits)}, {"shelved", c->shelved}, {"pinned", c->pinned},
                       {"grades", c->grades}, {"availability", c->availability}, {"blocks", c->blocks},
                       {"moved", moved}});
  if (const auto out = opts.get("apply")) {
    // The project has its own move type, so the block id, old id and new id are copied over one by
    // one, in the same order as they were printed.
    std::vector<core::project::PeriodMove> moves;
    for (const auto& m : c->moved) moves.emplace_back(m.block_id, m.old_id, m.new_id);
    // Edits and block moves go to the project in a single call, before saving. The edits are moved
    // out here, so they must already have been printed.
    project.apply_data_edit(std::move(c->edits), {}, {}, std::move(moves));
    project.save_as(*out);
  }
  return 0;
}

// Operations that need no rows are answered first and return at once. The others share the day
// loaded below, fill one JSON value and print it at the end.
int run(const dev::Args& args) {
  const dev::Options opts(args);
  const std::string& op = opts.arg(0, "OP");
  const auto& pos = opts.positional();
  auto arg = [&](std::size_t i, std::string_view what) -> const std::string& { return opts.arg(i, what); };
  // An option that is not given reads as empty text and so as an empty level list; the operations
  // cannot tell the two apart.
  auto levels_option = [&](std::string_view name) { return levels_of(opts.get(name).value_or("")); };

  if (op == "parse-time") return parse_times();
  if (op == "change" || op == "recesses" || op == "set-recesses") return workbook_op(op, opts);
  if (op == "minutes") return dev::print_json(sd::minutes(arg(1, "TIME"))), 0;
  if (op == "clock") return dev::print_json(sd::clock(std::stoll(arg(1, "N")))), 0;
  if (op == "templates") {
    Json out = Json::array();
    for (const auto& t : sd::TEMPLATES) out.push_back(template_json(t));
    return dev::print_json(out), 0;
  }
  if (op == "by-level-positions") return dev::print_json(sd::by_level_positions(int_option(opts, "count"), recesses_of(opts))), 0;
  if (op == "without" || op == "without-level" || op == "with") {
    // Testing the count separates a LEVELS argument that was left out, which is an error, from one
    // given as "", which is a valid empty list.
    const sd::Levels levels = levels_of(pos.size() > 1 ? pos[1] : throw dev::UsageError("LEVELS is required"));
    const Level level = level_of(arg(2, "LEVEL"));
    const sd::Levels present = levels_option("present");
    if (op == "without") {
      // This operation can answer with no list at all, printed as null, which is distinct from an
      // empty list printed as []. The two below always give a list.
      const auto out = sd::without(levels, level, present);
      return dev::print_json(out ? levels_json(*out) : Json(nullptr)), 0;
    }
    return dev::print_json(levels_json(op == "with" ? sd::with(levels, level, present)
                                                     : sd::without_level(levels, level, present))),
           0;
  }
  if (op == "join-blocker") return dev::print_json(optional_json(sd::join_blocker(recess_of(opts), levels_option("levels")))), 0;

  // From here on the day is loaded even for operations that ignore its rows, so giving both --wb
  // and --rows, or an unreadable file, fails before the operation name is matched.
  const Day day = day_of(opts);
  const auto& rows = day.rows;
  Json out;
  if (op == "drafts") {
    out = rows_json(rows);
  } else if (op == "ordered") {
    out = rows_json(sd::ordered(rows));
  } else if (op == "labelled") {
    out = rows_json(sd::labelled(rows, day.language));
  } else if (op == "new-ids") {
    out = rows_json(sd::new_ids(rows, split(opts.get("taken").value_or(""), ',')));
  } else if (op == "problems") {
    out = Json::object();
    // The keys are integers, and JSON object keys must be text, hence to_string. A problem without
    // another row or a level shows null for it.
    for (const auto& [key, p] : sd::problems(rows, levels_option("levels")))
      out[std::to_string(key)] = {{"kind", p.kind},
                                  {"other", optional_json(p.other)},
                                  {"level", p.level ? Json(core::to_text(*p.level)) : Json(nullptr)}};
  } else if (op == "numbering") {
    const sd::Numbering n = sd::numbering(rows);
    out = Json::array();
    // Pushes one value per row, null included, so the index in the output is the index of the row.
    // The position is passed along with the id because new rows have no id.
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(optional_json(n.number(rows[i].id, i)));
  } else if (op == "numbers") {
    // Works on the workbook's data rather than on drafts, so --rows is not enough, and the
    // workbook is loaded again because day_of kept only its drafts.
    const auto wb = opts.get("wb");
    if (!wb) throw dev::UsageError("numbers reads a workbook: --wb WB");
    out = Json::object();
    for (const auto& [id, n] : sd::numbers(core::excel_io::load_workbook(*wb).data)) out[id] = n;
  } else if (op == "is-auto-label") {
    out = Json::array();
    // Starts at 1 because position 0 holds the operation name.
    for (std::size_t i = 1; i < pos.size(); ++i) out.push_back(sd::is_auto_label(pos[i]));
  } else if (op == "generate") {
    std::string start;
    int length = 0, count = 0;
    std::vector<sd::Recess> recesses;
    // A template supplies all four inputs, so --start, --length, --count and --recess are not read
    // when --template is given.
    if (const auto key = opts.get("template")) {
      const auto it = std::find_if(sd::TEMPLATES.begin(), sd::TEMPLATES.end(), [&](const auto& t) { return t.key == *key; });
      if (it == sd::TEMPLATES.end()) throw dev::UsageError("no template '" + *key + "'");
      start = it->start, length = it->length, count = it->count, recesses = it->recesses;
    } else {
      start = opts.get("start").value_or("");
      length = int_option(opts, "length");
      count = int_option(opts, "count");
      recesses = recesses_of(opts);
    }
    // Both calls get the same count and recesses, so the printed positions belong to the printed
    // rows.
    out["rows"] = rows_json(sd::generate(start, length, count, recesses, day.language));
    out["by_level_positions"] = sd::by_level_positions(count, recesses);
  } else if (op == "of-level") {
    out = sd::of_level(rows, level_or_all(arg(1, "LEVEL")));
  } else if (op == "for-level") {
    const auto new_file = opts.get("new");
    if (!new_file) throw dev::UsageError("for-level needs --new NEW.json");
    // The stored or given rows are the current day, and --new supplies the replacement rows in the
    // same JSON form. "all" passes an empty level.
    const auto result = sd::for_level(rows, level_or_all(arg(1, "LEVEL")), rows_from_json(read_json_file(*new_file)),
                                      levels_option("present"));
    out["rows"] = rows_json(result.rows);
    out["moves"] = Json::array();
    for (const auto& m : result.moves)
      out["moves"].push_back({core::to_text(m.level), optional_json(m.old_id), m.index});
  } else if (op == "period-length") {
    out = optional_json(sd::period_length(rows));
  } else if (op == "split-blocker") {
    out = optional_json(sd::split_blocker(rows));
  } else if (op == "split-rows") {
    // The conversion runs without asking split_blocker, which is an operation of its own here. The
    // same goes for join-rows and join-blocker.
    const auto [converted, ids] = sd::split_rows(rows);
    out["rows"] = rows_json(converted);
    out["ids"] = ids;
  } else if (op == "join-rows") {
    out = rows_json(sd::join_rows(rows, recess_of(opts), levels_option("levels")));
  } else if (op == "scheme") {
    const auto [ids, recess] = sd::scheme(rows, recess_of(opts), level_of(arg(1, "LEVEL")));
    out["ids"] = Json::array();
    for (const auto& id : ids) out["ids"].push_back(optional_json(id));
    out["recess"] = recess;
  } else if (op == "groups") {
    out = Json::array();
    for (const auto& g : sd::groups(rows, recess_of(opts), levels_option("levels"))) out.push_back(levels_json(g));
  } else if (op == "regroup") {
    std::vector<sd::Levels> chosen;
    // Two splits are nested: "a,b;c" is cut at the semicolon into "a,b" and "c", and levels_of
    // then cuts each at its commas, giving two groups of two levels and one. Without --chosen no
    // groups are passed.
    for (const std::string& g : split(opts.get("chosen").value_or(""), ';')) chosen.push_back(levels_of(g));
    const auto [new_rows, map] = sd::regroup(rows, recess_of(opts), chosen, levels_option("present"));
    out["rows"] = rows_json(new_rows);
    out["recess"] = recess_json(map);
  } else if (op == "group-numbers") {
    out = Json::array();
    // The braces make a two-item array, not an object, since the items are not themselves key and
    // value pairs. An array also keeps the positions as numbers, where object keys would turn them
    // into text.
    for (const auto& [p, n] : sd::group_numbers(rows, recess_of(opts), levels_option("group")))
      out.push_back({p, optional_json(n)});
  } else if (op == "group-add") {
    out = rows_json(sd::group_added(rows, levels_option("group"), levels_option("present")));
  } else if (op == "group-remove") {
    out = rows_json(sd::group_removed(rows, levels_option("group"), levels_option("present")));
  } else {
    throw dev::UsageError("unknown operation '" + op + "'");
  }
  dev::print_json(out);
  return 0;
}

// The function is passed by address, so run has to keep taking the arguments and returning an int.
dev::Registrar reg{"schoolday", "schoolday OP [--wb WB | --rows ROWS.json] [ARG...]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
