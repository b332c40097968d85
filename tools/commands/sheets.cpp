// pelantro-dev sheets (WB | SCHOOL.json | --json FILE | --sample NAME [--sample-lang L])
//                     [--kind grade|teacher|room] [--key ID]
// Builds printable timetable sheets and prints every field of each as JSON: cells in the order
// writers draw them, unavailable slots sorted, closed slots in their own order.
#include "core/exporter/sheets.hpp"
#include "tools/dev.hpp"
#include "tools/sheet_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sh = core::exporter::sheets;
using json = nlohmann::ordered_json;

// Prints each selected sheet as one JSON object, all in a single array. Control starts in run(),
// which loads the input and passes each sheet to sheet_json(); that function calls school_json()
// for the school block and slot_json() and opt() for small values. An absent optional becomes null
// rather than a missing key, so the set of keys is the same for every sheet. ordered_json keeps
// keys in the order they are assigned, so moving an assignment changes the output.
template <class T>
json opt(const std::optional<T>& v) {
  return v ? json(*v) : json(nullptr);
}

// Gives the bare pair [day, period_id]. Cells and closed slots instead write the two as named
// members beside their other data.
json slot_json(const sh::Slot& s) { return json::array({s.day, s.period_id}); }

json school_json(const sh::School& s) {
  json out;
  out["name"] = s.name;
  out["city"] = s.city;
  out["year"] = s.year;
  out["principal"] = s.principal;
  out["logo"] = s.logo ? json(s.logo->string()) : json(nullptr);
  // Only the size of the image is printed, not its bytes. Null means no image is held, while 0
  // would mean an empty one.
  out["logo_png_bytes"] = s.logo_png ? json(s.logo_png->size()) : json(nullptr);
  out["motto"] = s.motto;
  out["address"] = s.address;
  out["establishment_code"] = s.establishment_code;
  out["shift"] = s.shift;
  out["principal_position"] = s.principal_position;
  out["valid_from"] = s.valid_from ? json(s.valid_from->iso()) : json(nullptr);
  out["country"] = s.country;
  out["code_label"] = s.code_label;
  return out;
}

json sheet_json(const sh::TimetableSheet& s) {
  json out;
  out["kind"] = std::string(sh::to_text(s.kind));
  out["key"] = s.key;
  out["name"] = s.name;
  out["school"] = school_json(s.school);
  out["days"] = s.days;
  // Starting from json::array() makes a sheet without rows print [] here; a default json value
  // would print null. The other lists below do the same.
  json rows = json::array();
  for (const auto& r : s.rows)
    rows.push_back({{"period_id", r.period_id}, {"label", r.label}, {"start", r.start}, {"end", r.end},
                    {"is_break", r.is_break}});
  out["rows"] = std::move(rows);
  json cells = json::array();
  for (const auto& [slot, cell] : s.cells) {
    json parts = json::array();
    for (const auto& p : cell.parts)
      parts.push_back({{"title", p.title}, {"short", p.short_title}, {"line2", p.line2}, {"line3", p.line3},
                       {"color", opt(p.color)}});
    cells.push_back({{"day", slot.day}, {"period_id", slot.period_id}, {"span", cell.span}, {"parts", parts}});
  }
  out["cells"] = std::move(cells);
  json unavailable = json::array();
  // Nothing is sorted here: the output order is simply the iteration order of the sheet's own
  // container.
  for (const auto& slot : s.unavailable) unavailable.push_back(slot_json(slot));
  out["unavailable"] = std::move(unavailable);
  json closed = json::array();
  for (const auto& [slot, reason] : s.closed)
    closed.push_back({{"day", slot.day}, {"period_id", slot.period_id}, {"reason", reason}});
  out["closed"] = std::move(closed);
  json pending = json::array();
  // Pairs in an array keep the order and any repeated name, which an object keyed by name would
  // not.
  for (const auto& [name, count] : s.pending) pending.push_back(json::array({name, count}));
  out["pending"] = std::move(pending);
  out["grade_name"] = s.grade_name;
  out["section_label"] = s.section_label;
  out["homeroom_teacher"] = s.homeroom_teacher;
  out["homeroom_room"] = s.homeroom_room;
  out["assigned_periods"] = s.assigned_periods;
  out["contract_hours"] = opt(s.contract_hours);
  out["email"] = s.email;
  out["phone"] = s.phone;
  out["capacity"] = opt(s.capacity);
  return out;
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const auto input = dev::sheet_input(opts);
  json out = json::array();
  // The returned list stays alive for the whole loop. Its elements are dereferenced without a
  // test, so none may be null.
  for (const auto& sheet : dev::selected_sheets(opts, input)) out.push_back(sheet_json(*sheet));
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"sheets",
                   "sheets (WB | SCHOOL.json | --json FILE | --sample NAME [--sample-lang L]) "
                   "[--kind grade|teacher|room] [--key ID]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
