/*
 * Turns the timetable's unplaced entries into self-contained display records, then derives from
 * those records what a shelf widget needs: texts, filter choices, a filtered list and a grid of
 * chip positions. The records carry names, colour and causes by value, so the later steps never go
 * back to the school data. Filtering keeps the order of the input, and the grid plan refers to
 * visible items by index, so a plan only fits the filtered list whose size it was given. The
 * functions keep no state between calls; wording comes from the translation lookup at the time of
 * the call.
 */
#include "ui/matrix/shelf_logic.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"

namespace ui::matrix::shelf_logic {

namespace {

template <class T>
std::unordered_map<std::string, core::Ref<T>> by_id(const std::vector<core::Ref<T>>& records) {
  std::unordered_map<std::string, core::Ref<T>> out;
  for (const auto& r : records) out.insert_or_assign(r->id, r);  // a later record wins
  return out;
}

// Each pair once, in the order first met.
widgets::ChoiceOptions unique(const std::vector<widgets::ChoiceOption>& pairs) {
  // Value and label together form the key, so one id met with two different labels stays as two
  // choices, and so do two ids that share a label.
  std::set<std::pair<std::string, std::string>> seen;
  widgets::ChoiceOptions out;
  for (const auto& p : pairs)
    if (seen.emplace(p.value, p.label).second) out.push_back(p);
  return out;
}

}  // namespace

std::vector<ShelfItem> shelf_items(const core::SchoolData& data,
                                   const std::vector<core::timetable_view::ShelfEntry>& entries) {
  // The indexes are built once up front, so each entry below costs a few hash lookups instead of
  // scans through the records.
  const auto subjects = by_id(data.subjects);
  const auto teachers = by_id(data.teachers);
  const auto lessons = by_id(data.lessons);
  std::unordered_map<std::string, core::Block> blocks;
  for (auto& b : data.blocks()) blocks.insert_or_assign(b.id, std::move(b));
  const auto labels = core::short_names::labels(data);

  std::vector<ShelfItem> out;
  for (const auto& entry : entries) {
    const auto block = blocks.find(entry.block_id);
    // An entry with a broken link is skipped, here and twice below, so the result can be shorter
    // than `entries` and positions in the two lists need not match.
    if (block == blocks.end()) continue;
    const auto lesson = lessons.find(block->second.lesson_id);
    if (lesson == lessons.end()) continue;
    const auto subject = subjects.find(lesson->second->subject_id);
    if (subject == subjects.end()) continue;
    // A lesson without a known teacher (none, "*" or an id no teacher has) stays on the shelf,
    // named as having no teacher; the solver gives the cause.
    const auto teacher = teachers.find(lesson->second->teacher_id);
    // Every use of `teacher->second` below has to be guarded by this flag, since the iterator may
    // be the end one.
    const bool known = teacher != teachers.end();
    const std::string no_teacher = known ? std::string() : core::i18n::t("matrix.shelf.no_teacher");
    const auto& section_id = lesson->second->section_id;
    const std::string* label = labels.find(section_id);
    // The values are matched to ShelfItem's members by position, and many neighbours are strings:
    // a member added or moved there must be moved here too, or texts could swap without a compile
    // error.
    out.push_back(ShelfItem{block->second.id, section_id, subject->second->id, subject->second->name,
                            subject->second->color_hex, known ? teacher->second->id : std::string(),
                            known ? teacher->second->name : no_teacher,
                            known ? teacher->second->abbreviation : no_teacher, block->second.duration, entry.targets,
                            entry.causes, label ? *label : section_id});
  }
  return out;
}

std::string section_text(const ShelfItem& item) {
  return item.section_label.empty() ? item.section_id : item.section_label;
}

std::string cause_text(const ShelfItem& item) {
  std::string out;
  // The block named as the grid names it, never by its id.
  const std::string block = core::i18n::t("manual.block", {{"section", section_text(item)}, {"subject", item.subject_name}});
  for (const auto& cause : item.causes) {
    // Every cause gets the same full set of values, whichever key it names. Each line ends in a
    // newline, so the targets line always starts on its own, and without causes it is the whole
    // text.
    out += core::i18n::t(cause.key(), {{"block", block},
                                       {"section", section_text(item)},
                                       {"resource", cause.resource},
                                       {"count", cause.count},
                                       {"total", cause.total}});
    out += '\n';
  }
  out += core::i18n::tn("matrix.shelf.targets", item.targets);
  return out;
}

std::vector<ShelfItem> visible_items(const std::vector<ShelfItem>& items, const Filters& filters) {
  // The query must go through the same as_read and casefold steps as the haystack below, or equal
  // texts could fail to match. A search of spaces alone strips to nothing and lets every item
  // through.
  const std::string query = core::text::casefold(core::text::as_read(core::text::strip(filters.search)));
  std::vector<ShelfItem> out;
  for (const auto& item : items) {
    if (filters.grade != ALL && filters.grade != item.section_id) continue;
    if (filters.subject != ALL && filters.subject != item.subject_id) continue;
    if (filters.teacher != ALL && filters.teacher != item.teacher_id) continue;
    if (!query.empty()) {
      // The fields are joined with spaces, so a search may run across two of them: "5a ma" finds
      // label "5A" with subject "Maths".
      const std::string haystack = core::text::casefold(core::text::as_read(
          item.section_id + " " + item.section_label + " " + item.subject_name + " " + item.teacher_name));
      if (haystack.find(query) == std::string::npos) continue;
    }
    out.push_back(item);
  }
  return out;
}

FilterOptions filter_options(const std::vector<ShelfItem>& items) {
  std::vector<widgets::ChoiceOption> grades, subjects, teachers;
  for (const auto& item : items) {
    grades.push_back({item.section_id, section_text(item)});
    subjects.push_back({item.subject_id, item.subject_name});
    teachers.push_back({item.teacher_id, item.teacher_name});
  }
  FilterOptions out{unique(grades), unique(subjects), unique(teachers)};
  // Ids compare as text, not as numbers, so "10" comes before "9".
  std::stable_sort(out.grades.begin(), out.grades.end(), [](const auto& a, const auto& b) {
    return std::tie(a.value, a.label) < std::tie(b.value, b.label);
  });
  const auto by_label = [](const auto& a, const auto& b) { return a.label < b.label; };
  // Only labels are compared here, so the sort has to be stable to keep equal names in the order
  // first met.
  std::stable_sort(out.subjects.begin(), out.subjects.end(), by_label);
  std::stable_sort(out.teachers.begin(), out.teachers.end(), by_label);
  return out;
}

int filter_room(const widgets::ChoiceOptions& options, const std::function<int(std::string_view)>& measure) {
  // Besides giving 0 for no choices, this protects the front() call below, which needs at least
  // one option.
  if (options.empty()) return 0;
  int widest = 0;
  for (const auto& o : options) widest = std::max(widest, measure(o.label));
  // With "0" 7 pixels wide the cap is 16 * 7 = 112: a widest label of 150 gives 112, one of 90
  // gives 90, and a first label of 130 gives 130 in spite of the cap.
  const int most = static_cast<int>(MAX_FILTER_CHARS) * std::max(1, measure("0"));
  return std::max(measure(options.front().label), std::min(widest, most));
}

int widest_filter_room(std::string_view first, const std::function<int(std::string_view)>& measure) {
  // The made-up label has one character more than the cap allows, so the cap decides: at 7 pixels
  // a "0" it measures 119 and is cut to 112, unless `first` is wider.
  return filter_room({{"", std::string(first)}, {"", std::string(MAX_FILTER_CHARS + 1, '0')}}, measure);
}

std::string chip_title(const ShelfItem& item) {
  return core::i18n::t("matrix.shelf.chip_title",
                       {{"section", section_text(item)}, {"subject", item.subject_name}, {"periods", item.duration}});
}

std::string chip_detail(const ShelfItem& item) {
  // Any duration above 1 takes this text, so three periods do too; the number itself is shown by
  // chip_title.
  if (item.duration > 1) return core::i18n::t("matrix.shelf.chip_double", {{"teacher", item.teacher_abbreviation}});
  return core::i18n::tn("matrix.shelf.chip_periods", item.duration, {{"teacher", item.teacher_abbreviation}});
}

int clamp_rows(int rows) { return std::max(1, rows); }

std::string title(std::size_t held, Held what) {
  // The count is passed as text here, and `held` is ignored.
  if (what == Held::UNKNOWN) return core::i18n::t("matrix.shelf.title", {{"count", core::i18n::t("format.empty")}});
  return core::i18n::t("matrix.shelf.title", {{"count", static_cast<std::int64_t>(held)}});
}

RenderPlan render_plan(std::size_t held, std::size_t visible, Held what, int rows) {
  RenderPlan plan;
  if (visible == 0) {
    // Held items are tested first: 5 held and none visible means the filters hide them, whatever
    // `what` says. `what` matters only when nothing is held.
    plan.message_key = held                      ? "matrix.shelf.no_match"
                       : what == Held::UNKNOWN   ? "matrix.empty_errors"
                       : what == Held::NOTHING   ? "matrix.shelf.nothing"
                                                 : "matrix.shelf.empty";
    return plan;
  }
  // Must come before the modulo and divisions below, which would divide by zero for 0 rows.
  rows = clamp_rows(rows);
  const std::size_t shown = std::min(visible, MAX_CHIPS);
  for (std::size_t i = 0; i < shown; ++i)
    plan.chips.push_back(ChipCell{i, static_cast<int>(i % static_cast<std::size_t>(rows)),
                                  static_cast<int>(i / static_cast<std::size_t>(rows))});
  plan.hidden = visible - shown;
  // Rounds up to the first column without chips: 5 chips in 2 rows fill columns 0 to 2, so the
  // note goes to (5 + 1) / 2 = 3. With 75 visible, 60 are shown, 15 are hidden and the note sits
  // in column 30.
  plan.note_column = static_cast<int>((shown + static_cast<std::size_t>(rows) - 1) / static_cast<std::size_t>(rows));
  return plan;
}

// Division truncates towards zero: 120 gives -1, -240 gives 2, and a delta smaller than a notch,
// such as 60, gives 0.
int wheel_steps(int delta) { return -delta / 120; }

}  // namespace ui::matrix::shelf_logic
