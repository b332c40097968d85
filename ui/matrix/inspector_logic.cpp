/*
 * Builds the inspector's texts and button states from a chip, its place and the project, without
 * touching a widget. content splits the block id to find the lesson, fills one row per entry of
 * FIELDS, then turns the block's soft notes into lines through note_lines. Nothing is kept between
 * calls, so each call reflects the project and language of that moment.
 */
#include "ui/matrix/inspector_logic.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"

namespace ui::matrix::inspector_logic {

namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// A note's count as a whole number; 1 when it cannot be read as one.
std::int64_t count_of(const core::ParamValue& value) {
  if (value.is_int()) return value.as_int();
  if (value.is_bool()) return value.as_bool() ? 1 : 0;
  // A fraction is dropped, so 2.9 counts as 2. The bounds lie just inside the 64-bit range,
  // because casting a double beyond it is undefined.
  if (value.is_double()) {
    const double d = value.as_double();
    if (std::isfinite(d) && d > -9.2e18 && d < 9.2e18) return static_cast<std::int64_t>(d);
    return 1;
  }
  if (value.is_text()) {
    const std::string& s = value.as_text();
    std::int64_t out = 0;
    // The whole text has to be a number: "3" gives 3, while "3x", an empty text or an overflowing
    // one falls through to 1.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (error == std::errc() && end == s.data() + s.size()) return out;
  }
  return 1;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// One line per note, in the order given. Without data, section ids are shown as they are.
std::vector<std::string> note_lines(const core::SchoolData* data, const std::vector<core::timetable_view::SoftNote>& notes) {
  std::vector<std::string> lines;
  for (const auto& note : notes) {
    core::Params params;
    std::optional<std::int64_t> count;
    for (const auto& [name, value] : note.params) {
      // A parameter "day_key" is translated and passed on as "day". The size test keeps a bare
      // "_key" from ending up with an empty name.
      if (ends_with(name, "_key") && name.size() > 4) {
        params.set(name.substr(0, name.size() - 4), core::i18n::t(value.is_text() ? value.as_text() : std::string()));
      } else if (name == "count") {
        // Held back from params and handed to tn as its own argument, where it selects the plural
        // form.
        count = count_of(value);
      } else if (name == "section" && value.is_text() && data) {
        // The id stands in when no section matches.
        std::string shown = value.as_text();
        for (const auto& s : data->sections)
          if (s->id == value.as_text()) {
            shown = core::short_names::label(*s);
            break;
          }
        params.set(name, shown);
      } else {
        params.set(name, value);
      }
    }
    lines.push_back(core::i18n::tn(note.key(), count.value_or(1), params));
  }
  return lines;
}

// The inspector looks up its labels by row key with at(), so rows may only carry keys from FIELDS.
Content content(const core::project::Project& project, const std::optional<view_logic::BadgeSpec>& badge,
                const std::optional<Where>& where) {
  namespace i18n = core::i18n;
  Content out;
  if (!badge || !where) {
    out.empty_text = i18n::t("inspector.empty");
    return out;
  }
  out.empty = false;
  const std::string sep = i18n::t("matrix.tooltip.separator");
  // Split at the last '#', so a lesson id may itself contain one: "a#b#2" gives lesson "a#b" and
  // number "2". Without a '#', the whole id is the number.
  const auto hash = badge->block_id.rfind('#');
  const std::string lesson_id = hash == std::string::npos ? std::string() : badge->block_id.substr(0, hash);
  const std::string number = hash == std::string::npos ? badge->block_id : badge->block_id.substr(hash + 1);
  // Stays 1 when there is no data or no lesson has that id.
  std::int64_t total = 1;
  const core::SchoolData* data = project.data();
  if (data)
    for (const auto& lesson : data->lessons)
      if (lesson->id == lesson_id) {
        total = lesson->block_count();
        break;
      }
  // A pin hides how the block got its place.
  const std::string state = badge->pinned ? "pinned" : badge->origin;
  for (auto key : FIELDS) {
    std::string value;
    // Chooses the caption's plural form; only teachers and rooms change it, and an empty list
    // passes 0.
    std::int64_t count = 1;
    if (key == "subject") {
      value = joined(badge->subjects, sep);
    } else if (key == "section") {
      value = badge->section;
    } else if (key == "teacher") {
      value = joined(badge->teachers, sep);
      count = static_cast<std::int64_t>(badge->teachers.size());
    } else if (key == "room") {
      value = joined(badge->rooms, sep);
      count = static_cast<std::int64_t>(badge->rooms.size());
    } else if (key == "time") {
      value = i18n::t("matrix.tooltip.time", {{"day", i18n::t("day." + where->day)},
                                              {"start", where->start},
                                              {"end", where->end}});
    } else if (key == "block") {
      value = i18n::t("inspector.block_of", {{"number", number}, {"total", total}});
    } else {
      value = i18n::t("matrix.tooltip.state." + state);
    }
    out.rows.push_back({std::string(key), i18n::tn("inspector.field." + std::string(key), count), std::move(value)});
  }

  std::vector<core::timetable_view::SoftNote> notes;
  // Without a schedule state the list stays empty, which reads the same as a block with no notes.
  if (const core::constraints::ScheduleState* s = project.state())
    notes = core::timetable_view::block_notes(*s, badge->block_id);
  const auto lines = note_lines(data, notes);
  if (lines.empty()) {
    out.notes = i18n::t("inspector.soft_none");
    out.notes_color = "success";
  } else {
    out.notes = joined(lines, "\n");
    out.notes_color = "warning";
  }

  const bool can_edit = project.can_edit();
  out.pin = {i18n::t(badge->pinned ? "matrix.menu.unpin" : "matrix.menu.pin"), can_edit};
  // A pinned block has to be unpinned before it can be unassigned.
  out.unassign = {i18n::t("matrix.menu.unassign"), can_edit && !badge->pinned};
  return out;
}

}  // namespace ui::matrix::inspector_logic
