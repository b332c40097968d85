// pelantro-dev xlsx dump|edit: reads a workbook through the .xlsx layer, or edits one and saves
// the result to a new file.
#include "core/xlsx/workbook.hpp"
#include "tools/cell_args.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

using core::xlsx::Value;
using nlohmann::ordered_json;

// Offers two subcommands on a workbook: run() strips the subcommand and hands the rest to dump()
// or edit(). dump() walks sheets, cells and defined names into one JSON object, using type_name()
// and value_json() together so that values which look alike in JSON can still be told apart.
// edit() first collects its options, then applies them in order to the opened workbook and saves
// it under the second path. Sheets named in edits are looked up through sheet_named().
const char* type_name(const Value& v) {
  // The cases are positions in the Value variant, so reordering its alternatives changes the names
  // without a compile error.
  switch (v.index()) {
    case 0: return "empty";
    case 1: return "text";
    case 2: return "integer";
    case 3: return "number";
    case 4: return "boolean";
    case 5: return "datetime";
    case 6: return "time";
    case 7: return "duration";
    default: return "error";
  }
}

// Dates and times become ISO text, a duration becomes seconds (1500000 microseconds gives 1.5), an
// error becomes its code and an empty cell null. Other types convert directly.
ordered_json value_json(const Value& v) {
  return std::visit(
      [](const auto& x) -> ordered_json {
        using T = std::decay_t<decltype(x)>;
        // The branches must be if constexpr: each body compiles only for its own types, for
        // example x.code only for an error value.
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, core::xlsx::DateTime> || std::is_same_v<T, core::xlsx::Time>)
          return core::xlsx::iso_text(x);
        else if constexpr (std::is_same_v<T, core::xlsx::Duration>) return static_cast<double>(x.microseconds) / 1e6;
        else if constexpr (std::is_same_v<T, core::xlsx::ErrorValue>) return x.code;
        else return x;
      },
      v);
}

int dump(const dev::Args& args) {
  if (args.size() != 1) throw dev::UsageError("xlsx dump takes one workbook");
  auto wb = core::xlsx::Workbook::open(args[0]);
  ordered_json out;
  out["file"] = wb->file_name();
  out["date1904"] = wb->date1904();
  out["active"] = wb->active_sheet_index();
  out["sheets"] = ordered_json::array();
  for (std::size_t i = 0; i < wb->sheet_count(); ++i) {
    auto& sheet = wb->sheet_at(i);
    ordered_json s;
    s["title"] = sheet.title();
    s["state"] = std::string(core::xlsx::sheet_state_name(sheet.state()));
    const auto extent = sheet.extent();
    s["last_row"] = extent.last_row;
    s["last_column"] = extent.last_column;
    s["cells"] = ordered_json::array();
    // The callback captures the local s by reference, so s is moved into the output only after the
    // walk ends.
    sheet.for_each_cell([&](const core::xlsx::Cell& c) {
      ordered_json cell;
      cell["ref"] = core::xlsx::cell_reference(c.row, c.column);
      cell["type"] = type_name(c.value);
      cell["value"] = value_json(c.value);
      // The "=" is added here: a stored A1+B1 prints as "=A1+B1". The value is printed beside the
      // formula, not replaced by it.
      cell["formula"] = c.formula ? ordered_json("=" + *c.formula) : ordered_json(nullptr);
      cell["style"] = c.style;
      s["cells"].push_back(std::move(cell));
    });
    out["sheets"].push_back(std::move(s));
  }
  out["defined_names"] = ordered_json::array();
  for (const auto& dn : wb->defined_names()) {
    ordered_json d;
    d["name"] = dn.name;
    d["value"] = dn.value;
    d["local_sheet"] = dn.local_sheet ? ordered_json(*dn.local_sheet) : ordered_json(nullptr);
    out["defined_names"].push_back(std::move(d));
  }
  dev::print_json(out);
  return 0;
}

// Turns an unknown title into a usage error, so callers always get a real sheet. The reference
// points into wb and must not outlive it.
core::xlsx::Sheet& sheet_named(core::xlsx::Workbook& wb, const std::string& title) {
  auto* s = wb.find_sheet(title);
  if (!s) throw dev::UsageError("no sheet titled " + title);
  return *s;
}

// Arguments are sorted into positionals and operations before the workbook is opened, so options
// may stand before, between or after the two paths.
int edit(const dev::Args& args) {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> ops;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) == 0) {
      // Every option takes the next argument as its value, even one that itself starts with "--".
      if (i + 1 >= args.size()) throw dev::UsageError("option " + args[i] + " needs a value");
      ops.emplace_back(args[i].substr(2), args[i + 1]);
      ++i;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) throw dev::UsageError("xlsx edit takes a workbook and an output file");
  auto wb = core::xlsx::Workbook::open(positional[0]);
  // Edits run left to right and see earlier results: --add-sheet New must come before --set
  // 'New!A1=x'. An unknown option is noticed only when its turn comes, but still before saving.
  for (const auto& [op, arg] : ops) {
    if (op == "set" || op == "set-number") {
      // --set stores text even when it looks numeric, so 12.5 stays a string; --set-number parses
      // it.
      const auto t = dev::parse_cell_target(arg, true);
      sheet_named(*wb, t.sheet).set_value(t.pos.row, t.pos.column,
                                          op == "set" ? Value{t.value} : dev::parse_number(t.value));
    } else if (op == "clear") {
      const auto t = dev::parse_cell_target(arg, false);
      sheet_named(*wb, t.sheet).clear(t.pos.row, t.pos.column);
    } else if (op == "delete-row") {
      const auto [title, row] = dev::parse_row_target(arg);
      sheet_named(*wb, title).delete_row(row);
    } else if (op == "add-sheet") {
      wb->add_sheet(arg);
    } else if (op == "hide") {
      wb->set_sheet_state(sheet_named(*wb, arg), core::xlsx::SheetState::Hidden);
    } else if (op == "active") {
      // sheet_named() has already thrown for an unknown title, so the index is dereferenced
      // directly.
      wb->set_active_sheet(*wb->index_of(sheet_named(*wb, arg)));
    } else {
      throw dev::UsageError("unknown option --" + op);
    }
  }
  // Saving comes last, so an edit that throws leaves no output from this run.
  wb->save(positional[1]);
  ordered_json out;
  out["saved"] = positional[1];
  // Counts the options applied, not the cells changed.
  out["edits"] = ops.size();
  dev::print_json(out);
  return 0;
}

// The empty check must come first, because args.begin() + 1 is invalid on an empty list.
int run(const dev::Args& args) {
  if (args.empty()) throw dev::UsageError("xlsx needs a subcommand: dump or edit");
  const dev::Args rest(args.begin() + 1, args.end());
  if (args[0] == "dump") return dump(rest);
  if (args[0] == "edit") return edit(rest);
  throw dev::UsageError("unknown xlsx subcommand " + args[0]);
}

dev::Registrar reg{"xlsx",
                   "xlsx dump WB | xlsx edit WB OUT [--set 'Sheet!B3=text'] [--set-number 'Sheet!B4=12.5'] "
                   "[--clear 'Sheet!B3'] [--delete-row 'Sheet!5'] [--add-sheet NAME] [--hide NAME] [--active NAME]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
