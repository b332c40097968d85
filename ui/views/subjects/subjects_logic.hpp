#pragma once
// The subjects screen without its window: the screen's settings, the roster's figures and cells,
// the status checks, the abbreviation's colour preview; the centre pane of teachers and their
// classes (rows, ticks, notes, warnings, quiet rows, tips, the classes without teacher and the
// levels of the demand line) and the choice of the level that fits; the week grid's cells and the
// row a click on a cell focuses; which class detail a focused row gets and where a tick or a pick
// goes; and the colours that recolouring and a new subject receive. Plain data in, plain data out;
// the Tk screen (ui/views/subjects/subjects) only executes it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/models.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/views/class_editing/assign_list_logic.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/subjects/subject_colors_logic.hpp"
#include "ui/widgets/availability_grid_logic.hpp"
#include "ui/widgets/status_bar_logic.hpp"

namespace ui::views::subjects {

using class_editing::ClassRow;
using class_editing::Targets;
using class_editing::Week;
using core::class_plan::SchoolClass;
using Counts = core::catalog_stats::Counts;

// Key prefix of the centre rows that stand for a teacher without a class of the subject.
inline constexpr std::string_view TEACHER = "teacher:";
// The value of the separator row in front of the teachers who cannot teach the subject.
using class_editing::SEPARATOR_VALUE;

// The screen's settings: the subjects sheet, its roster columns and form fields, a view-only week
// grid and a centre pane; one subject selected at a time.
const catalog::CatalogSettings& settings();

// ---- colours ------------------------------------------------------------------------------------------

// The text when it reads as a colour "#RRGGBB" (hexadecimal digits of either case), else none: a
// malformed colour counts as no colour.
std::optional<std::string> valid_color(const std::optional<std::string>& text);
// The colours the subjects have, malformed ones left out.
std::vector<std::optional<std::string>> taken_colors(const core::SchoolData& data);
// The subjects without a (readable) colour.
std::int64_t bare_count(const core::SchoolData& data);
// The new colour of every target of the choice: every subject for ALL (coloured afresh), else the
// bare ones (keeping clear of the colours in use). Empty when there is nothing to recolour.
core::OrderedMap<std::string, std::string> recolor_colors(const core::SchoolData& data,
                                                          const subject_colors::ColorChoice& choice);
// "name", "abbreviation" and "color_hex" of a new subject: the first colour of `palette` near no
// colour in use.
core::OrderedMap<std::string, std::string> new_fields(const core::SchoolData& data, std::string_view palette);
// A stored palette setting as a palette id: the default for anything but the four palettes.
std::string palette_of(std::string_view stored);

// ---- the roster ---------------------------------------------------------------------------------------

struct Roster {
  Counts periods;                                    // weekly periods per subject id
  core::OrderedMap<std::string, std::string> rooms;  // room id -> name (the first room of an id)
};
// The figures of one roster fill; empty without data.
Roster fill_roster(const core::SchoolData* data);
// Id, abbreviation, cognitive load, required room, weekly periods.
std::vector<std::string> row_cells(const Roster& roster, const core::Subject& subject);
// The number of subjects (always ok) and of subjects no lesson has as its subject (ok at 0); the
// figures are fixed here, the texts rendered when a check is called.
std::vector<widgets::status_bar::Check> status_checks(const core::SchoolData& data);
// What the colour field previews while the abbreviation is typed: blanks at both ends removed,
// then its first three characters.
std::string abbreviation_preview(std::string_view typed);

// ---- the centre ---------------------------------------------------------------------------------------

// The section's short name, else its id; the id itself for an unknown section.
std::string grade_label(const core::SchoolData& data, std::string_view section_id);
// Position of each section in the school's list (the first of a repeated id); unknown ones after.
std::size_t section_position(const core::SchoolData& data, std::string_view section_id);
// The label of a class row of a teacher named `name`; `classes` are the teacher's classes of the
// subject: a group's label for one group of a split lesson, the shape words for one of several
// classes in a section, else the name.
std::string teacher_label(const core::SchoolData& data, const std::string& name, const SchoolClass& item,
                          const std::vector<SchoolClass>& classes);
// The row's extra search text: its teacher's abbreviation, the teacher id and the grades of its classes.
std::string search_text(const core::SchoolData& data, const ClassRow& row,
                        const std::map<std::string, std::string>& row_teacher,
                        const std::map<std::string, std::string>& abbreviations);

// One level of the demand line: (demand text, without-teacher text).
using DemandLevel = std::pair<std::string, std::string>;
// One level "demand_none" without classes, else three levels, fullest first.
std::vector<DemandLevel> demand_levels(std::int64_t grades, std::int64_t periods, std::int64_t without);

// Everything a centre refresh shows. Without data or subject `active` is false, the rows are empty
// and the demand line is one empty level.
struct Center {
  std::string title;
  bool enabled = false;
  std::string reason;
  bool active = false;
  std::vector<ClassRow> rows;
  std::vector<assign_list::Element> elements;
  std::map<std::string, std::string> states;
  std::map<std::string, assign_list::Note> notes;
  std::vector<std::string> warnings;
  std::vector<std::string> quiet;
  std::map<std::string, std::string> tips;
  std::map<std::string, std::string> row_teacher;  // row key -> teacher id ("" none, "*" any)
  std::vector<std::string> without;                // rows of classes without a named teacher
  std::vector<DemandLevel> demand_texts{DemandLevel{}};
};
// `periods`: the roster's weekly periods per subject; `blocked_reason`: empty when editing is allowed.
Center center(const core::SchoolData* data, const std::vector<std::string>& ids, const std::string& blocked_reason,
              const Counts& periods);

// The level that fits: the first whose demand and without texts together measure at most `room`,
// else the last; the first while the header is not laid out (`width` of 1 or less). `room` is
// `width` less `reserved` and the title's width.
std::size_t choose_level(const std::vector<DemandLevel>& levels, int room,
                         const std::function<int(std::string_view)>& measure);
std::size_t fit_level(const std::vector<DemandLevel>& levels, int width, int reserved, int title_width,
                      const std::function<int(std::string_view)>& measure);
// The demand label's tooltip: the fullest wording and the explanation.
std::string demand_tip(const std::vector<DemandLevel>& levels);
// The without label's tooltip: the grades whose class of the subject has no teacher; empty when
// nothing is listed.
std::string without_tip(const core::SchoolData* data, const std::vector<std::string>& ids,
                        const std::vector<std::string>& without);

// ---- the week grid ------------------------------------------------------------------------------------

// One cell per slot of the subject's week: one section gives its grade text (and the teacher when
// exactly one known teacher gives it), several sections their count; the longest span; split when
// any part is split; the subject's colour when it reads as one.
widgets::availability_grid::Cells week_cells(const core::SchoolData* data, const std::string& subject_id,
                                             const Week& week, bool full_names,
                                             const std::function<std::string(const std::string&)>& grade_text);
// The glow of the focused class: exactly one target class, part 0 of each slot where one of its
// lessons lies for its group (or the whole class).
widgets::availability_grid::Highlight highlight(const Week& week, const Targets& targets);
// The rows of the classes that meet in the slot, in the order of its occupants, each once.
std::vector<std::string> rows_in_slot(const std::vector<ClassRow>& rows, const Week& week,
                                      const core::entity_week::Slot& slot);
// The row a click on the slot focuses: the row after the focused one among them (round again),
// else the first; none when the slot holds no class of a row.
std::optional<std::string> next_pick(const std::vector<ClassRow>& rows, const Week& week,
                                     const core::entity_week::Slot& slot, const std::optional<std::string>& focused);

// ---- the class detail, ticks and picks ---------------------------------------------------------------

// Which detail the focused row gets.
struct DetailPlan {
  enum class Kind {
    Message,       // `message` alone
    GradeChooser,  // a ticked teacher row: the grades the teacher may take the subject in
    Teachers,      // a class without teacher: the teachers it may get
    Grades,        // a class with a teacher: the grades it may move to
  };
  Kind kind = Kind::Message;
  std::string message{};
  std::string title{};
  std::string teacher{};  // the row's teacher
  std::string subject{};  // the row's subject
  std::vector<SchoolClass> targets{};
  bool operator==(const DetailPlan&) const = default;
};
// `tick`: the list's state of the focused row; `unticked`: the text of an unticked teacher row.
DetailPlan plan_detail(const core::SchoolData* data, bool blocked, const std::vector<std::string>& ids,
                       const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                       const std::map<std::string, std::string>& row_teacher, std::string_view tick);

// What a tick change does.
struct CheckRoute {
  enum class Action { Nothing, Focus, ApplyCenter };
  Action action = Action::Nothing;
  std::string key{};      // Focus: the row
  std::string subject{};  // ApplyCenter: the subject ticked on or off
  std::string teacher{};  // ApplyCenter: the teacher who gains or loses it
  bool ticked = false;
  bool operator==(const CheckRoute&) const = default;
};
CheckRoute route_check(const std::vector<std::string>& ids, bool blocked, const std::map<std::string, bool>& changes,
                       const std::map<std::string, std::string>& row_teacher);

// What a pick in the detail's list does.
struct OtherRoute {
  enum class Action {
    Nothing,
    RefreshDetail,  // the separator: show the class's value again
    GiveTeacher,    // a class without teacher gets `value` as its teacher
    Move,           // the teacher's class moves to section `value`
    Give,           // the teacher takes the subject in section `value`
  };
  Action action = Action::Nothing;
  std::optional<SchoolClass> item{};
  std::string value{};
  std::string teacher{};
  std::string subject{};
  bool operator==(const OtherRoute&) const = default;
};
OtherRoute route_other(const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                       const std::map<std::string, std::string>& row_teacher,
                       const std::optional<std::string>& value, bool blocked);

}  // namespace ui::views::subjects
