/*
 * Walks the user through the steps of the guide in a strip inside the main window. A Record holds
 * the current step, the path and the flags; each move replaces it, stores it, selects the step's
 * tab and redraws the strip from fresh project facts. Free functions turn record, facts and window
 * state into what is shown, while the controller reacts to strip buttons, project changes and base
 * lists reports. Progress is kept both in the workbook's meta and in the settings. The record and
 * the active flag are separate: a guide that was left keeps its record and can be resumed.
 */
#include "ui/controllers/guide_controller.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "ui/look/tavi_logic.hpp"
#include "ui/views/host/navigation.hpp"

namespace ui::guide_controller {

namespace guide = core::guide;
namespace nav = views::navigation;
using core::i18n::t;
using Value = core::app_config::Value;

namespace {

auto guide_log() { return core::logging::get("ui.guide_controller"); }

std::string step_key(std::string_view step, std::string_view part) {
  return "guide.step." + std::string(step) + "." + std::string(part);
}

// An empty list gives an empty string, which build_view takes as nothing missing.
std::string join_messages(const std::vector<guide::Message>& messages, const std::string& separator) {
  std::string out;
  for (const auto& message : messages) {
    if (!out.empty()) out += separator;
    out += t(message.key, message.params);
  }
  return out;
}

bool has_step(guide::StepList steps, std::string_view step) {
  return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// An export that wrote at least one file: a cancelled or failed one logs the same key with nothing
// written, and must not end the guide.
bool wrote_files(const core::project::ActivityEntry& entry) {
  if (entry.key != "activity.exported" && entry.key != "activity.exported_part") return false;
  const core::ParamValue* written = entry.params.find("written");
  // The type is checked before as_int(), so an entry without the parameter, or with one that is no
  // integer, counts as nothing written.
  return written != nullptr && written->is_int() && written->as_int() > 0;
}

}  // namespace

// Tries the default name in each available language, ignoring case, so a name given under one
// interface language is still recognised after switching to another.
bool DocumentFacts::default_school_name(std::string_view name) const {
  for (const auto& [code, language] : core::i18n::available_languages())
    if (core::text::casefold(name) == core::text::casefold(core::i18n::translate(code, "file.new_default_name")))
      return true;
  return false;
}

// ---- places, poses, actions --------------------------------------------------------------------------

std::optional<Place> place(std::string_view step) {
  static constexpr std::string_view SETUP = nav::SCHOOL_SETUP;
  // Several steps may share a sub-tab, as download, import and review do; marks() groups them by
  // it. A new step with a screen needs a row here and the array size raised.
  static constexpr std::array<std::pair<std::string_view, Place>, 14> PLACES{{
      {guide::SCHOOL, {SETUP, "school"}},
      {guide::SCHOOL_DAY, {SETUP, "school_day"}},
      {guide::SUBJECTS, {SETUP, "subjects"}},
      {guide::ROOMS, {SETUP, "classrooms"}},
      {guide::TEACHERS, {SETUP, "teachers"}},
      {guide::GRADES, {SETUP, "grades_classes"}},
      {guide::DOWNLOAD, {SETUP, nav::IMPORT_AUDIT}},
      {guide::IMPORT, {SETUP, nav::IMPORT_AUDIT}},
      {guide::REVIEW, {SETUP, nav::IMPORT_AUDIT}},
      {guide::AVAILABILITY, {SETUP, "teachers"}},
      {guide::PLAN, {SETUP, "grades_classes"}},
      {guide::GENERATE, {nav::DASHBOARD, ""}},
      {guide::MATRIX, {nav::MATRIX, ""}},
      {guide::EXPORT, {nav::EXPORT, ""}},
  }};
  for (const auto& [name, where] : PLACES)
    if (name == step) return where;
  return std::nullopt;  // "save" has no screen of its own
}

// Missing requirements win over the step's own pose, so an incomplete import step shows THINKING
// and not EXCEL.
std::string_view pose(std::string_view step, bool missing) {
  if (missing) return tavi::THINKING;
  if (step == guide::SCHOOL_DAY) return tavi::CLOCK;
  if (step == guide::DOWNLOAD || step == guide::IMPORT) return tavi::EXCEL;
  return tavi::EXPLAINING;
}

// Each id given here comes back through the strip to GuideController::act, so a new or renamed id
// needs a matching branch there. A step without a branch gets no buttons.
std::vector<gs::Action> actions(std::string_view step, const guide::Check& check, const guide::ProjectFacts& project,
                                const WindowState& window) {
  std::vector<gs::Action> out;
  if (step == guide::DOWNLOAD) {
    out.push_back({.id = "download", .text = t("guide.action.download")});
    out.push_back({.id = "has_filled", .text = t("guide.action.has_filled"), .style = "secondary-outline"});
  } else if (step == guide::IMPORT) {
    out.push_back({.id = "import", .text = t("guide.action.import")});
  } else if (step == guide::REVIEW) {
    // The ids are the sub-tab names themselves, which lets act() pass them straight to
    // select_subtab.
    for (const auto list : LISTS)
      out.push_back({.id = std::string(list), .text = t("setup." + std::string(list)), .link = true});
  } else if (step == guide::GRADES || step == guide::PLAN) {
    const bool pending = std::any_of(check.notes.begin(), check.notes.end(),
                                     [](const auto& note) { return note.key == "guide.note.pending_teachers"; });
    if (pending)
      out.push_back({.id = "assign", .text = t("assign_teachers.button"), .tip = t("assign_teachers.tip")});
  } else if (step == guide::GENERATE) {
    // Once a timetable exists the step offers no buttons.
    if (!project.has_timetable()) {
      if (project.error_count() != 0)
        out.push_back({.id = "problems", .text = t("guide.action.problems"), .style = "secondary-outline"});
      std::string reason = window.blocked_reason;
      // The window's own reason takes precedence; a running solve supplies one only when that is
      // empty. The reason both disables the button and becomes its tip.
      if (reason.empty() && window.solving) reason = t("app.busy_generating");
      // Worked out before the reason is moved into the tip below, as a moved-from string can no
      // longer be relied on.
      const bool enabled = reason.empty();
      out.push_back({.id = "generate", .text = t("guide.action.generate"), .style = "info", .enabled = enabled,
                     .tip = std::move(reason)});
    }
  } else if (step == guide::SAVE) {
    if (project.dirty()) out.push_back({.id = "save", .text = t("guide.action.save"), .style = "info"});
  }
  return out;
}

// ---- the view, the marks, the folded look ---------------------------------------------------------------

gs::StripView build_view(const Record& record, const guide::ProjectFacts& project, const WindowState& window) {
  // This is a reference into the record, so the record must not be replaced while the view is
  // being built.
  const std::string& step = record.step;
  const guide::Check check = guide::check(step, project, record);
  const std::string separator = t("guide.separator");
  const std::string missing = join_messages(check.missing, separator);
  const guide::StepList steps = record.steps();
  const std::size_t index = record.index();
  const bool last = index + 1 == steps.size();

  std::vector<gs::Dot> dots;
  dots.reserve(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Being current is tested before being done, so the step the user stands on shows as current
    // even when its work is complete.
    const std::string_view state = steps[i] == step                       ? gs::CURRENT
                                   : guide::done(steps[i], project, record) ? gs::DONE
                                                                            : gs::TODO;
    dots.push_back({std::string(steps[i]), std::string(state),
                    t("guide.dot", {{"number", static_cast<std::int64_t>(i + 1)},
                                    {"name", t(step_key(steps[i], "name"))},
                                    {"state", t("guide.state." + std::string(state))}})});
  }

  // Notes appear only when nothing is missing, so the strip shows one kind of message at a time.
  // The missing text doubles as the tip of the Next button. Counts are filled in only when the
  // project has data; otherwise the step text gets no parameters.
  gs::StripView view{
      .pose = std::string(pose(step, !check.missing.empty())),
      .counter = t("guide.counter", {{"step", static_cast<std::int64_t>(index + 1)},
                                     {"total", static_cast<std::int64_t>(steps.size())}}),
      .name = t(step_key(step, "name")),
      .text = t(step_key(step, "text"), project.data() ? guide::counts(*project.data()) : core::Params{}),
      .short_text = t(step_key(step, "short")),
      .missing = missing,
      .note = missing.empty() ? join_messages(check.notes, separator) : std::string(),
      .dots = std::move(dots),
      .actions = actions(step, check, project, window),
      .can_back = index > 0,
      .can_next = check.ready(),
      .next_text = last ? t("guide.finish") : t("guide.next"),
      .next_tip = missing,
  };
  return view;
}

std::vector<std::string> marks(const Record& record, const guide::ProjectFacts& project) {
  // Each setup sub-tab with the steps that open it, ordered by the first step that reaches it.
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> groups;
  for (const auto step : record.steps()) {
    const auto where = place(step);
    // Steps without a setup sub-tab, such as generate or export, have no mark to carry and are
    // left out.
    if (!where || where->tab != nav::SCHOOL_SETUP || where->subtab.empty()) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == where->subtab; });
    if (group == groups.end()) group = groups.insert(groups.end(), {where->subtab, {}});
    group->second.push_back(step);
  }
  std::vector<std::string> out;
  for (const auto& [subtab, steps] : groups) {
    // A sub-tab is marked once all its steps on this path are done. On a path with both teachers
    // and availability, the "teachers" sub-tab stays unmarked while either is open.
    if (std::all_of(steps.begin(), steps.end(), [&](auto step) { return guide::done(step, project, record); }))
      out.emplace_back(subtab);
  }
  return out;
}

bool starts_folded(std::string_view stored, std::optional<int> root_height, int screen_height) {
  // A stored choice beats the screen size; any text other than "folded" means open.
  if (!stored.empty()) return stored == "folded";
  // Tk reports a height of 1 for a window not yet laid out, so such a value falls back to the
  // screen: a root height of 1 on a 1080 pixel screen is judged as 1080.
  const int height = root_height && *root_height > 1 ? *root_height : screen_height;
  return height < LOW_SCREEN;
}

// ---- the controller: life cycle ---------------------------------------------------------------------------

GuideController::GuideController(GuideHost& host, const StripFactory& make_strip)
    : host_(host), project_(host.project()), reached_(activity_mark()) {
  // The strip, the subscription and the base listener all call back into this object. The strip is
  // made first, because the project's notifications may hide or draw it.
  strip_ = make_strip(gs::Callbacks{
      .back = [this] { back(); },
      .next = [this] { next(); },
      .exit = [this] { exit(); },
      .jump = [this](const std::string& step) { jump(step); },
      .action = [this](const std::string& action) { act(action); },
      .fold = [this](bool folded) { fold(folded); },
  });
  unsubscribe_ = project_.subscribe([this](const core::project::Changes& changes) { on_project(changes); });
  base_token_ = host_.files().on_base([this](std::string_view flag) { on_base(flag); });
}

// Calls still waiting capture this object, so each is cancelled before the members go; the
// subscription and the listener token are released for the same reason.
GuideController::~GuideController() {
  if (unsubscribe_) unsubscribe_();
  base_token_.reset();
  for (auto& [id, cancel] : pending_)
    if (cancel) cancel();
}

bool GuideController::offer() {
  if (project_.solving()) return false;
  if (!project_.is_open()) {
    // A new timetable's own offer (from the window's handler of a new timetable) does the asking.
    if (!host_.files().new_timetable()) return false;
    // An offer made while the new timetable was being created may have started the guide, so the
    // answer is whether it is active now.
    return active_;
  }
  // A record left by exit() or loaded with the file is resumed without asking how to start.
  if (record_) {
    resume();
    return true;
  }
  const auto mode = host_.ask_start();
  if (!mode) return false;
  start(*mode);
  return true;
}

// Replaces any earlier record. go() then stores the new one and draws the strip, so the active
// flag must be set before it: render() hides the strip of an inactive guide.
void GuideController::start(std::string_view mode) {
  record_ = guide::start(mode);
  active_ = true;
  folded_ = starts_folded_now();
  go(std::string(record_->step));
}

void GuideController::resume() {
  if (!record_) return;
  active_ = true;
  folded_ = starts_folded_now();
  go(std::string(record_->step));
}

// The record stays in memory and in storage, unlike in finish(), so a later offer() resumes at the
// same step.
void GuideController::exit() {
  active_ = false;
  hide();
  host_.toast(t("guide.exited"), "OK");
}

void GuideController::finish() {
  // The note is composed here, before store() touches the project, and kept for show_end, which
  // runs later; the dialog thus tells the state at the moment of finishing.
  end_note_ = end_note();
  record_.reset();
  // With the record gone this writes an empty guide state, so the finished progress is no longer
  // kept. A project notification arriving meanwhile finds no record and stops in on_project.
  store();
  active_ = false;
  hide();
  // Not from inside the project's notification (an export's own report is still under way): the
  // end dialog waits for the next idle moment.
  later(&GuideController::show_end);
}

void GuideController::show_end() { host_.show_end(end_note_); }

views::guide::EndNote GuideController::end_note() const {
  const bool saved = project_.path().has_value() && !project_.dirty();
  // The guide can be walked to its end on a school that has nothing placed: it then tells what is
  // missing rather than a timetable built, and an export of an earlier timetable counts for nothing.
  if (!project_.has_timetable())
    return {t("guide.end.title_no_timetable"), t("guide.end.done_no_timetable"), t(saved ? "guide.end.text_no_timetable" : "guide.end.text_no_timetable_unsaved"),
            false};
  // Each word only where it is true of the workbook as it stands: every block placed, saved since
  // the last change, its files exported (all of them, or some) since the last change.
  const std::int64_t unplaced = project_.total_blocks() - project_.placed_blocks();
  // A mark with nothing written is neither whole nor part and gets the not-exported texts. With 3
  // of 5 files written it is part, and the numbers go into the message.
  const auto& mark = project_.exported_as_is();
  const bool whole = mark && mark->written > 0 && mark->written == mark->total;
  const bool part = mark && mark->written > 0 && mark->written < mark->total;
  std::string_view key = whole ? (saved ? "guide.end.text" : "guide.end.text_unsaved_exported")
                         : part ? (saved ? "guide.end.text_part_exported" : "guide.end.text_unsaved_part_exported")
                                : (saved ? "guide.end.text_not_exported" : "guide.end.text_unsaved");
  core::Params params;
  if (part) params = {{"written", mark->written}, {"total", mark->total}};
  const std::string placed = unplaced > 0 ? core::i18n::tn("guide.end.unplaced", unplaced) : t("guide.end.placed");
  // The done wording needs all three: with 120 blocks in total and 118 placed, 2 are unplaced, so
  // the open wording is used even for a saved and fully exported workbook.
  const bool done = unplaced == 0 && saved && whole;
  return {t("guide.end.title"), t(done ? "guide.end.done" : "guide.end.done_open"), placed + " " + t(key, params),
          true};
}

void GuideController::on_project(const core::project::Changes& changes) {
  // A FILE change without SAVED means another document, or none, is now open: the running guide
  // stops, and the record is replaced by what is stored for the new document.
  if (changes.count(core::project::FILE)) {
    if (changes.count(core::project::SAVED)) {
      // Saved under a new name: the same work goes on there, its progress now kept under that path.
      if (record_) store();
      if (active_) render();
      return;
    }
    active_ = false;
    hide();
    record_ = load();
    // An earlier resume question still waiting belongs to the previous document. Cancelling an id
    // that has already run does nothing, so a stale one is harmless here.
    if (resume_call_) cancel(*resume_call_);
    if (record_) resume_call_ = later(&GuideController::offer_resume, RESUME_WAIT_MS);
    return;
  }
  if (!active_ || !record_) return;
  // The guide's own place stored in the meta (set_guide) changes nothing the strip shows.
  if (changes.size() == 1 && changes.count(core::project::META)) return;
  if (changes.count(core::project::ACTIVITY) && record_->step == guide::EXPORT) {
    const auto& log = project_.activity();
    // Only entries logged since the current step was entered count, so an export made earlier does
    // not end the guide on arrival. With reached_ at 7, an export with sequence 8 does, provided
    // it wrote files.
    if (std::any_of(log.begin(), log.end(),
                    [this](const auto& entry) { return entry.sequence > reached_ && wrote_files(entry); })) {
      finish();
      // finish() has cleared the record and hidden the strip, so there is nothing left to draw.
      return;
    }
  }
  render();
}

void GuideController::offer_resume() {
  // This call has now been spent, so its id is dropped before a retry may store a new one.
  resume_call_.reset();
  // Time has passed since the question was scheduled, so the conditions are tested again: the
  // guide may have been started, the file closed or a solve begun.
  if (!record_ || active_ || !project_.is_open() || project_.solving()) return;
  if (host_.grab_held()) {
    // Not over another dialog: asked once that one is gone.
    resume_call_ = later(&GuideController::offer_resume, GRAB_RETRY_MS);
    return;
  }
  const std::string message =
      t("guide.resume.message", {{"step", t(step_key(record_->step, "name"))},
                                 {"number", static_cast<std::int64_t>(record_->index() + 1)},
                                 {"total", static_cast<std::int64_t>(record_->steps().size())}});
  const auto answer = host_.ask(t("guide.resume.title"), message,
                                {{std::string(LATER), t("guide.resume.no"), "secondary"},
                                 {std::string(CONTINUE), t("guide.resume.continue"), "info"}},
                                std::string(CONTINUE));
  // Closing the question keeps the record, so the guide can still be resumed through offer().
  // LATER, in contrast, drops the record and clears the stored progress.
  if (!answer) return;
  if (*answer == CONTINUE) {
    resume();
  } else if (*answer == LATER) {
    record_.reset();
    store();
  }
}

// ---- progress storage ---------------------------------------------------------------------------------------

std::optional<std::string> GuideController::key() const {
  // A demo has no settings entry, so its progress lives in the project's meta alone.
  if (!project_.is_open() || project_.demo()) return std::nullopt;
  const auto path = project_.path();
  if (!path || path->empty()) return std::nullopt;
  std::string text = path->native();
  // A JSON key is text: a path in another encoding has no entry of its own.
  if (!core::text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Gives the hash of the file's content, or an empty string when the open document does not match a
// file. load() and store() both use it to tie a settings entry to the workbook it describes.
std::string GuideController::workbook() const {
  // Unsaved work is in no file: a progress made on it describes none.
  if (!project_.is_open() || project_.dirty() || !project_.fingerprint()) return {};
  return project_.fingerprint()->sha256;
}

std::optional<Record> GuideController::load() const {
  const auto k = key();
  if (!k) return std::nullopt;
  const Value progress = core::app_config::get("guide_progress");
  // The settings' progress only for the workbook it was made on; else what the workbook keeps.
  if (const auto entry = progress.find(*k); entry != progress.end() && guide::describes(*entry, workbook()))
    return Record::from_meta(*entry);
  const auto* meta = project_.meta();
  return meta ? Record::from_meta(meta->guide) : std::nullopt;
}

void GuideController::store() {
  const core::GuideState meta = record_ ? record_->to_meta() : core::GuideState{};
  // The meta is written first and needs no key, so demos and paths that are not UTF-8 still keep
  // their progress while the project is open.
  if (project_.is_open()) project_.set_guide(meta);
  const auto k = key();
  if (!k) return;
  try {
    const Value stored = core::app_config::get("guide_progress");
    std::vector<std::pair<std::string, Value>> entries;
    // This workbook's old entry is skipped, so the new one appended below takes its place without
    // a duplicate.
    for (auto it = stored.begin(); it != stored.end(); ++it)
      if (it.key() != *k) entries.emplace_back(it.key(), it.value());
    entries.emplace_back(*k, guide::settings_entry(meta, workbook()));
    // Surplus entries are cut from the front, while this workbook's entry stands last. With one
    // entry more than REMEMBERED, first is 1 and a single entry is dropped.
    const std::size_t first = entries.size() > REMEMBERED ? entries.size() - REMEMBERED : 0;
    Value progress = Value::object();
    for (std::size_t i = first; i < entries.size(); ++i) progress[entries[i].first] = std::move(entries[i].second);
    Value update = Value::object();
    update["guide_progress"] = std::move(progress);
    core::app_config::update(update);
  } catch (const std::system_error& e) {
    // The workbook meta holds the progress already; the guide goes on without the settings copy.
    guide_log()->warn("Could not store guide progress: {}", e.what());
  } catch (const nlohmann::json::exception& e) {
    guide_log()->warn("Could not store guide progress: {}", e.what());
  }
}

// ---- navigation and actions ---------------------------------------------------------------------------------

void GuideController::go(std::string_view step) {
  // A step that is not on the record's path is ignored, so the record cannot be moved to a place
  // its steps do not contain.
  if (!record_ || !has_step(record_->steps(), step)) return;
  const std::string target(step);  // `step` may be the record's own text, replaced below
  record_ = record_->at(target);
  // Moves the mark to the newest activity, so that exports logged before arriving at this step are
  // not counted.
  reached_ = activity_mark();
  store();
  if (const auto where = place(target)) {
    host_.select_tab(std::string(where->tab));
    // The sub-tab is selected only if the setup tab really is in front, as the host may not have
    // switched to it.
    if (!where->subtab.empty() && host_.current_tab() == nav::SCHOOL_SETUP)
      host_.select_subtab(std::string(where->subtab));
  }
  render();
}

void GuideController::next() {
  if (!record_ || !active_) return;
  // Readiness is checked again here, since the project may have changed since the strip was last
  // drawn.
  if (!guide::check(record_->step, project_, *record_).ready()) return;
  // Copied because record_, which owns the text, is replaced on the next line.
  const std::string step = record_->step;
  record_ = record_->past(step);
  const guide::StepList steps = record_->steps();
  const std::size_t index = record_->index();
  // The last step ends the guide: with 5 steps, index 4 finishes, while index 3 goes on to
  // steps[4].
  if (index + 1 == steps.size()) {
    finish();
    return;
  }
  go(steps[index + 1]);
}

void GuideController::back() {
  if (!record_) return;
  const std::size_t index = record_->index();
  // Going back asks for no readiness, and the first step has nowhere to go, so the index cannot
  // wrap below zero.
  if (index > 0) go(record_->steps()[index - 1]);
}

void GuideController::jump(std::string_view step) {
  // Jumping to the current step does nothing, which spares a store and leaves the activity mark
  // where it was.
  if (record_ && step != record_->step) go(step);
}

void GuideController::act(std::string_view id) {
  const std::string action(id);  // the pressed widget may be gone once the first call returns
  const std::string setup(nav::SCHOOL_SETUP);
  if (action == "download") {
    // The outcome is not read here: a completed download or import reaches on_base through the
    // listener registered in the constructor.
    host_.files().download_base();
  } else if (action == guide::HAS_FILLED) {
    // The flag must be in the record before next(), which judges readiness from that record.
    on_base(guide::HAS_FILLED);
    next();
  } else if (action == "import") {
    host_.files().import_base();
  } else if (std::find(LISTS.begin(), LISTS.end(), action) != LISTS.end()) {
    host_.select_tab(setup);
    host_.select_subtab(action);
  } else if (action == "assign") {
    host_.select_tab(setup);
    host_.select_subtab("grades_classes");
    host_.assign_teachers();
  } else if (action == "problems") {
    host_.show_import_audit();
  } else if (action == "generate") {
    host_.run_solver();
  } else if (action == "save") {
    host_.files().save();
  }
}

void GuideController::on_base(std::string_view flag) {
  // A flag already set is ignored, so repeated downloads cause no further store. Flags are also
  // recorded while the guide is inactive; render() then merely keeps the strip hidden.
  if (!record_ || record_->flags.count(std::string(flag))) return;
  record_ = record_->with_flag(flag);
  store();
  render();
}

// ---- the strip ------------------------------------------------------------------------------------------------

void GuideController::render() {
  if (!active_ || !record_ || !project_.is_open()) {
    hide();
    return;
  }
  const DocumentFacts facts(project_);
  strip_->show(build_view(*record_, facts, window_state()), folded_);
  // The strip is packed only when it is not yet on screen; an update of a visible strip leaves its
  // place in the layout alone.
  if (!strip_->mapped()) strip_->pack_before_content();
  host_.set_marks(marks(*record_, facts));
}

void GuideController::hide() {
  strip_->forget();
  // Marks sit on the setup screen's sub-tabs, so they are cleared only if the host has that
  // screen.
  if (host_.has_setup()) host_.set_marks({});
}

void GuideController::fold(bool folded) {
  // Set before the settings are written, so a failed write still leaves the strip folded or open
  // as asked.
  folded_ = folded;
  Value update = Value::object();
  update["guide_strip"] = folded ? "folded" : "open";
  try {
    core::app_config::update(update);
  } catch (const std::system_error& e) {
    // The strip folds all the same; only the next guide does not start that way.
    guide_log()->warn("Could not store the guide strip's look: {}", e.what());
  } catch (const nlohmann::json::exception& e) {
    guide_log()->warn("Could not store the guide strip's look: {}", e.what());
  }
  render();
}

void GuideController::retranslate() {
  if (active_) render();
}

bool GuideController::starts_folded_now() {
  const Value stored = core::app_config::get("guide_strip");
  // A missing or non-text setting is passed as an empty string, which leaves the choice to the
  // window height.
  return starts_folded(stored.is_string() ? stored.get<std::string>() : std::string(), host_.root_height(),
                       host_.screen_height());
}

WindowState GuideController::window_state() { return {project_.solving(), host_.solver_blocked_reason()}; }

std::uint64_t GuideController::later(void (GuideController::*fn)(), int delay_ms) {
  const std::uint64_t id = ++next_call_;
  // The entry must exist before the call is scheduled. Should the host run the callback at once,
  // the callback erases it, and the lookup below then finds nothing instead of keeping a cancel
  // function for a finished call.
  pending_[id] = nullptr;
  auto cancel_call = host_.after_idle(
      [this, id, fn] {
        // Erased before the method runs, so the method can schedule itself again under a new id,
        // as offer_resume does.
        pending_.erase(id);
        (this->*fn)();
      },
      delay_ms);
  if (const auto it = pending_.find(id); it != pending_.end()) it->second = std::move(cancel_call);
  return id;
}

// Unknown and finished ids are ignored. The entry is removed before its cancel function runs, so
// the id is no longer listed as waiting by then.
void GuideController::cancel(std::uint64_t id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return;
  auto cancel_call = std::move(it->second);
  pending_.erase(it);
  if (cancel_call) cancel_call();
}

// The highest sequence in the activity log, or 0 for an empty one, so that the first entry
// numbered from 1 counts as new.
std::uint64_t GuideController::activity_mark() const {
  std::uint64_t mark = 0;
  for (const auto& entry : project_.activity()) mark = std::max(mark, entry.sequence);
  return mark;
}

}  // namespace ui::guide_controller
