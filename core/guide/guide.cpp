/*
 * Keeps the progress of a step-by-step guide through a school project and judges whether each step
 * is finished. A Record (mode, current step, flags, passed steps) begins in start(), is changed
 * only by making copies through at(), with_flag() and past(), and travels as texts through
 * to_meta() and from_meta(), so unreadable stored values are dropped on reading. check() looks at
 * the project's current facts and lists what a step lacks, while done() combines that answer with
 * the steps the record marks as passed. Nothing here changes the project.
 */
#include "core/guide/guide.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/base/text.hpp"
#include "core/catalog/recesses.hpp"
#include "core/catalog/school_day.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/project/project.hpp"

namespace core::guide {

namespace {

// How many names a note about teachers spells out before it only counts the rest.
constexpr std::size_t NAMES_SHOWN = 3;

bool holds(const auto& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

std::string join(const std::vector<std::string_view>& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += ',';
    out += pieces[i];
  }
  return out;
}

// The trimmed pieces of a comma-separated text that are exactly one of `allowed`, each once.
std::set<std::string> pieces_in(std::string_view text, StepList allowed) {
  // For "a, b,,x" with a and b allowed, the result is {a, b}: blanks around a piece are stripped,
  // and empty, unknown and repeated pieces vanish without an error.
  std::set<std::string> out;
  std::size_t start = 0;
  // `<=` lets the piece after a trailing comma, or an empty text, through as one empty piece;
  // substr accepts start == size() but throws beyond it. The last piece sets start to size() + 1,
  // which ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string piece = core::text::strip(text.substr(start, comma - start));
    if (holds(allowed, piece)) out.insert(std::move(piece));
    start = comma + 1;
  }
  return out;
}

// The stored record read through `text_of` (a key's value, "" when missing or not a text).
template <class TextOf>
std::optional<Record> read_record(const TextOf& text_of) {
  std::string mode = core::text::strip(text_of(META_MODE));
  const auto steps = steps_of(mode);
  // The mode decides which steps are valid, so without a known one there is no record at all; the
  // other fields are repaired instead.
  if (!steps) return std::nullopt;
  std::string step = core::text::strip(text_of(META_STEP));
  // A step that this mode does not list falls back to the one start() begins with, keeping the
  // flags and passed steps.
  if (!holds(*steps, step)) step = std::string(SCHOOL);
  // `steps` was copied out of STEPS and does not point into `mode`, so it can still be used after
  // the move.
  return Record{std::move(mode), std::move(step), pieces_in(text_of(META_FLAGS), FLAGS),
                pieces_in(text_of(META_PASSED), *steps)};
}

Message message(std::string_view key, Params params = {}) { return Message{std::string(key), std::move(params)}; }

// ---- the helpers of the checks ----

Params names_params(const std::vector<std::string>& names) {
  // With five names the text holds the first three, count is 5 and more is 2; with three or fewer,
  // more is 0. check() relies on "more" being present to choose its wording.
  const std::size_t shown = std::min(names.size(), NAMES_SHOWN);
  std::string joined;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) joined += ", ";
    joined += names[i];
  }
  return Params{{"names", joined}, {"count", names.size()}, {"more", names.size() - shown}};
}

bool has_classes(const SchoolData& data) {
  std::unordered_set<std::string_view> ids;
  // The set holds views into the sections' ids, so `data` must stay unchanged while it is in use.
  // A lesson counts only if its section exists; sections without lessons, or lessons pointing
  // nowhere, do not make a class.
  for (const auto& section : data.sections) ids.insert(section->id);
  return std::any_of(data.lessons.begin(), data.lessons.end(),
                     [&](const auto& lesson) { return ids.count(lesson->section_id) != 0; });
}

std::int64_t period_problems(const SchoolData& data) {
  school_day::Levels levels = recesses::levels_in_use(data);
  // When no level is in use yet, the periods are checked against all four levels instead of none.
  if (levels.empty()) levels = {Level::PREPRIMARY, Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  const auto found = school_day::problems(school_day::drafts(data), levels);
  // Entries with a negative first value are left out of the count.
  return std::count_if(found.begin(), found.end(), [](const auto& entry) { return entry.first >= 0; });
}

std::vector<std::string> teachers_without_subjects(const SchoolData& data) {
  std::unordered_set<std::string_view> used;
  for (const auto& lesson : data.lessons) used.insert(lesson->teacher_id);
  std::vector<std::string> out;
  for (const auto& teacher : data.teachers) {
    // One lesson is enough to keep a teacher off the list, even with no subjects entered. A
    // teacher without a name is listed by id, so the note has no blank entry.
    if (!teacher->subjects_taught.empty() || used.count(teacher->id) != 0) continue;
    out.push_back(teacher->name.empty() ? teacher->id : teacher->name);
  }
  return out;
}

bool teacher_blocks(const std::vector<Ref<Availability>>& availability) {
  return std::any_of(availability.begin(), availability.end(),
                     [](const auto& entry) { return entry->entity_type == EntityType::TEACHER; });
}

// The program's project document as the checks read it; each fact is read when a check asks.
class ProjectRef final : public ProjectFacts {
 public:
  // Keeps only a reference, so the project must outlive this object; the overloads below use it as
  // a temporary within a single call.
  explicit ProjectRef(const project::Project& project) : project_(project) {}
  const SchoolData* data() const override { return project_.data(); }
  bool has_timetable() const override { return project_.has_timetable(); }
  int error_count() const override { return project_.error_count(); }
  bool dirty() const override { return project_.dirty(); }

 private:
  const project::Project& project_;
};

}  // namespace

std::optional<StepList> steps_of(std::string_view mode) {
  for (const auto& entry : STEPS)
    if (entry.mode == mode) return entry.steps;
  return std::nullopt;
}

// ---- Record ----

StepList Record::steps() const {
  if (const auto list = steps_of(mode)) return *list;
  // start() and from_meta() admit known modes only, so this is reached only by a record filled in
  // some other way.
  throw std::logic_error("guide record of an unknown mode: " + mode);
}

std::size_t Record::index() const {
  const StepList list = steps();
  const auto it = std::find(list.begin(), list.end(), step);
  if (it == list.end()) throw std::logic_error("guide step " + step + " is no step of mode " + mode);
  return static_cast<std::size_t>(it - list.begin());
}

// The new step is not checked here: one outside the mode makes index() throw later, and is read
// back from stored values as SCHOOL.
Record Record::at(std::string_view new_step) const {
  Record out = *this;
  out.step = std::string(new_step);
  return out;
}

Record Record::with_flag(std::string_view flag) const {
  Record out = *this;
  out.flags.emplace(flag);
  return out;
}

Record Record::past(std::string_view passed_step) const {
  Record out = *this;
  out.passed.emplace(passed_step);
  return out;
}

GuideState Record::to_meta() const {
  // Fetched first, so a record of an unknown mode throws before anything is written.
  const StepList list = steps();
  std::vector<std::string_view> flag_list(flags.begin(), flags.end());
  std::vector<std::string_view> passed_list;
  // Passed steps are written in the mode's order, not the set's, and those foreign to the mode are
  // left out. Empty lists are still stored, as empty texts.
  for (const auto& s : list)
    if (passed.count(std::string(s)) != 0) passed_list.push_back(s);
  GuideState out;
  out.insert_or_assign(std::string(META_MODE), mode);
  out.insert_or_assign(std::string(META_STEP), step);
  out.insert_or_assign(std::string(META_FLAGS), join(flag_list));
  out.insert_or_assign(std::string(META_PASSED), join(passed_list));
  return out;
}

std::optional<Record> Record::from_meta(const GuideState& values) {
  return read_record([&](std::string_view key) -> std::string_view {
    const std::string* value = values.find(std::string(key));
    return value ? std::string_view(*value) : std::string_view();
  });
}

std::optional<Record> Record::from_meta(const nlohmann::ordered_json& values) {
  if (!values.is_object()) return std::nullopt;
  return read_record([&](std::string_view key) -> std::string_view {
    const auto it = values.find(key);
    // A value of another type reads as missing. The reference returned below keeps the view
    // pointing into `values`; a copied string would be gone before read_record() used it.
    if (it == values.end() || !it->is_string()) return {};
    return it->get_ref<const std::string&>();
  });
}

Record start(std::string_view mode) {
  if (!steps_of(mode)) throw std::logic_error("no guide mode: " + std::string(mode));
  return Record{std::string(mode), std::string(SCHOOL)};
}

nlohmann::ordered_json settings_entry(const GuideState& meta, std::string_view workbook) {
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  for (const auto& [name, value] : meta) entry[name] = value;
  // Set after the copied values, so the workbook wins over an entry of the same name. from_meta()
  // can read the result back, as it looks up only its own keys.
  entry[std::string(SETTINGS_WORKBOOK)] = std::string(workbook);
  return entry;
}

bool describes(const nlohmann::ordered_json& entry, std::string_view workbook) {
  // An empty workbook matches nothing, not even an entry that stores an empty one; otherwise the
  // texts must be equal character for character.
  if (workbook.empty() || !entry.is_object()) return false;
  const auto it = entry.find(SETTINGS_WORKBOOK);
  return it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == workbook;
}

// ---- the step checks ----

Check check(std::string_view step, const ProjectFacts& project, const Record& record) {
  Check out;
  const SchoolData* data = project.data();
  // Must precede the branches, which dereference `data`. Without data the result stays empty, as
  // it does for a step that no branch names.
  if (data == nullptr) return out;
  auto& missing = out.missing;
  auto& notes = out.notes;
  if (step == SCHOOL) {
    const std::string name = core::text::strip(data->config.school_name);
    if (name.empty())
      missing.push_back(message("guide.missing.school_name"));
    else if (project.default_school_name(name))
      missing.push_back(message("guide.missing.school_default_name"));
  } else if (step == SCHOOL_DAY) {
    if (data->config.school_days.empty()) missing.push_back(message("guide.missing.days"));
    // Also true for an empty list, so having no periods and having only breaks give the same
    // message.
    if (std::none_of(data->periods.begin(), data->periods.end(), [](const auto& p) { return !p->is_break; }))
      missing.push_back(message("guide.missing.periods"));
    if (const std::int64_t n = period_problems(*data); n > 0)
      missing.push_back(message("guide.missing.period_problems", {{"count", n}}));
  } else if (step == SUBJECTS) {
    if (data->subjects.empty()) missing.push_back(message("guide.missing.subjects"));
  } else if (step == ROOMS) {
    if (data->rooms.empty()) missing.push_back(message("guide.missing.rooms"));
  } else if (step == TEACHERS) {
    if (data->teachers.empty()) missing.push_back(message("guide.missing.teachers"));
    if (const auto idle = teachers_without_subjects(*data); !idle.empty()) {
      Params p = names_params(idle);
      // Read before `p` is moved into the message. Three idle teachers give more = 0 and the plain
      // wording, four give 1 and the "more" wording.
      const bool more = p.find("more")->as_int() > 0;
      notes.push_back(message(more ? "guide.note.no_subjects_more" : "guide.note.no_subjects", std::move(p)));
    }
  } else if (step == GRADES || step == PLAN) {
    if (!has_classes(*data)) missing.push_back(message("guide.missing.classes"));
    if (const auto pending = teacher_assign::pending(*data); !pending.empty())
      notes.push_back(message("guide.note.pending_teachers", {{"count", pending.size()}}));
  } else if (step == DOWNLOAD) {
    // Either flag alone satisfies the step.
    if (record.flags.count(std::string(DOWNLOADED)) == 0 && record.flags.count(std::string(HAS_FILLED)) == 0)
      missing.push_back(message("guide.missing.download"));
  } else if (step == IMPORT) {
    if (record.flags.count(std::string(IMPORTED)) == 0) missing.push_back(message("guide.missing.import"));
  } else if (step == AVAILABILITY) {
    if (!data->teachers.empty() && !teacher_blocks(data->availability))
      notes.push_back(message("guide.note.all_available"));
  } else if (step == GENERATE) {
    // An existing timetable settles the step without asking for errors. Otherwise exactly one
    // reason is given, the first obstacle: errors, then no lessons, then simply not generated yet.
    if (!project.has_timetable()) {
      if (const int errors = project.error_count(); errors > 0)
        missing.push_back(message("guide.missing.errors", {{"count", errors}}));
      else if (data->lessons.empty())
        missing.push_back(message("guide.missing.classes"));
      else
        missing.push_back(message("guide.missing.generate"));
    }
  } else if (step == SAVE) {
    if (project.dirty()) missing.push_back(message("guide.missing.save"));
  }
  return out;
}

Check check(std::string_view step, const project::Project& project, const Record& record) {
  // ProjectRef is a ProjectFacts, so this picks the overload above and does not call itself.
  return check(step, ProjectRef(project), record);
}

bool done(std::string_view step, const ProjectFacts& project, const Record& record) {
  // These steps are judged by the record alone; check() is not consulted.
  if (holds(PASSED_ONLY, step)) return record.passed.count(std::string(step)) != 0;
  // A project without unsaved changes lacks nothing in check(), even if the user never reached
  // this step, so the passed mark is required as well.
  if (step == SAVE && record.passed.count(std::string(SAVE)) == 0) return false;
  return check(step, project, record).ready();
}

bool done(std::string_view step, const project::Project& project, const Record& record) {
  return done(step, ProjectRef(project), record);
}

Params counts(const SchoolData& data) {
  // Plain list sizes: unlike has_classes(), lessons whose section does not exist are counted too.
  return Params{{"subjects", data.subjects.size()},
                {"rooms", data.rooms.size()},
                {"teachers", data.teachers.size()},
                {"sections", data.sections.size()},
                {"lessons", data.lessons.size()}};
}

}  // namespace core::guide
