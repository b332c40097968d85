/*
 * Turns facts about the project, the solver run and the current tab into plain values (states,
 * tables, texts, next steps) that the window can apply, without touching a widget. The functions
 * keep nothing between calls except the shortcut table, which is built once, so the caller must
 * pass in whatever came before: the earlier lock state, the seconds waited, the earlier undo mark.
 * The undo pair depends on order: undo_mark is taken before a change, and undo_note, called after
 * it, takes a second mark and compares the two. Texts come from the language catalog at the time
 * of the call.
 */
#include "ui/shell/app_logic.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/views/host/timetable_state_logic.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::app_logic {

namespace {

std::string state_text(bool enabled) { return enabled ? "normal" : "disabled"; }

}  // namespace

bool tab_enabled(std::string_view tab, bool project_open) {
  return project_open || std::find(ALWAYS_ENABLED.begin(), ALWAYS_ENABLED.end(), tab) != ALWAYS_ENABLED.end();
}

// Differs from the negation of tab_enabled for the school setup: without a project its tab stays
// enabled, yet it counts as gated here. A string that is no tab at all is not gated.
bool is_gated(std::string_view tab) {
  return views::navigation::is_tab(tab) && tab != views::navigation::DASHBOARD && tab != views::navigation::HELP;
}

const std::vector<Shortcut>& shortcuts() {
  static const std::vector<Shortcut> table = [] {
    std::vector<Shortcut> out;
    int position = 0;
    for (const auto& [id, icon] : views::navigation::LEVEL1_TABS) {
      // The increment comes first, so the first tab gets <Control-Key-1>. "Key-" is needed because
      // Tk reads a bare digit such as <Control-1> as a mouse button.
      out.push_back({"<Control-Key-" + std::to_string(++position) + ">", false, Command::SelectTab, std::string(id)});
    }
    // Tk key names are case-sensitive, and Shift or Caps Lock turns o into O. The pair "oO"
    // therefore adds two rows, <Control-o> and <Control-O>, with the same command and argument.
    auto letters = [&out](std::string_view pair, bool add, Command command, std::string argument) {
      for (char letter : pair) out.push_back({std::string("<Control-") + letter + ">", add, command, argument});
    };
    letters("oO", false, Command::Open, "");
    letters("sS", false, Command::Save, "");
    letters("fF", true, Command::HelpSearch, "");
    out.push_back({"<F5>", false, Command::RunSolver, ""});
    // Tk runs the most specific binding that matches, so Shift+F5 stops the solver without also
    // firing the plain <F5> row.
    out.push_back({"<Shift-F5>", false, Command::StopSolver, ""});
    const std::pair<const char*, const char*> edit_keys[] = {
        {"<Control-z>", "undo"}, {"<Control-Z>", "undo"}, {"<Control-y>", "redo"}, {"<Control-Y>", "redo"},
        {"<Key-l>", "pin"},      {"<Key-L>", "pin"},      {"<Delete>", "unassign"}};
    for (const auto& [sequence, key] : edit_keys) out.push_back({sequence, true, Command::MatrixKey, key});
    letters("gG", false, Command::MatrixView, "by_grade");
    letters("tT", false, Command::MatrixView, "by_teacher");
    letters("rR", false, Command::MatrixView, "by_classroom");
    return out;
  }();
  return table;
}

std::optional<std::string> edit_key_tab(std::string_view current_tab) {
  if (current_tab == views::navigation::SCHOOL_SETUP || current_tab == views::navigation::CONSTRAINTS ||
      current_tab == views::navigation::MATRIX) {
    return std::string(current_tab);
  }
  return std::nullopt;
}

std::vector<MenuEntry> file_menu(bool project_open, bool solving, bool has_recent) {
  const std::string idle = state_text(!solving);
  // During a run both states are "disabled", so no command can be chosen, whether or not a project
  // is open. With no run and no project, opening, a new file and the demos stay available while
  // the save and close entries do not.
  const std::string with_project = state_text(project_open && !solving);
  return {
      {MenuKind::Command, "file.menu.open", "Ctrl+O", idle, MenuAction::Open},
      {MenuKind::Cascade, "file.menu.recent", "", has_recent ? idle : "disabled", MenuAction::None},
      {MenuKind::Separator, "", "", "", MenuAction::None},
      {MenuKind::Command, "file.menu.new", "", idle, MenuAction::New},
      {MenuKind::Command, "file.menu.demo", "", idle, MenuAction::Demos},
      {MenuKind::Separator, "", "", "", MenuAction::None},
      {MenuKind::Command, "file.menu.save", "Ctrl+S", with_project, MenuAction::Save},
      {MenuKind::Command, "file.save_as", "", with_project, MenuAction::SaveAs},
      {MenuKind::Command, "file.menu.close", "", with_project, MenuAction::Close},
  };
}

std::string recent_label(const std::filesystem::path& path, const std::function<int(std::string_view)>& measure,
                         int room) {
  const std::string whole = path.string();
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  if (widgets::fits_whole(whole, measure, room)) return whole;
  const std::string name = path.filename().string();
  // The name is the tail of the path, so cutting its length off the end leaves the folder with its
  // closing separator. In a room of 100 with a name 60 wide, the folder is shortened to the
  // remaining 40 and the name is put back whole.
  const std::string folder = whole.substr(0, whole.size() - name.size());
  const int name_width = widgets::width_up_to(name, measure, room);
  if (!folder.empty() && name_width < room) {
    const std::string end = widgets::elide_left(folder, measure, room - name_width, ellipsis);
    // A bare ellipsis means that no part of the folder fitted. The label then falls through to
    // shortening the whole path from the left, as it does when the name alone fills the room.
    if (end != ellipsis) return end + name;
  }
  return widgets::elide_left(whole, measure, room, ellipsis);
}

bool export_locked(bool has_state, bool has_timetable, bool solving) {
  return has_state && !has_timetable && !solving;
}

ExportLockAction export_lock_action(bool locked_now, bool locked_before) {
  // Lock is returned on every call while the screen is locked, even if it was locked before, so
  // applying it must be repeatable. Unlock comes once, on the change from locked to unlocked.
  if (locked_now) return ExportLockAction::Lock;
  return locked_before ? ExportLockAction::Unlock : ExportLockAction::None;
}

CloseStep close_step(bool solving, double waited_s) {
  // A run that has ended lets the close proceed however long it took. Otherwise 9.9 seconds waited
  // still means another retry, and exactly 10.0 means shutdown.
  if (!solving) return CloseStep::Proceed;
  return waited_s >= CLOSE_WAIT_S ? CloseStep::Shutdown : CloseStep::StopAndRetry;
}

// ---- the status bar ----------------------------------------------------------------------------

std::string displaced_text(const core::project::Project& project) {
  const auto& displaced = project.last_displaced();
  const auto count = static_cast<std::int64_t>(displaced.size());
  if (count == 0) return {};
  const core::SchoolData* data = project.data();
  const auto deleted = static_cast<std::int64_t>(std::count_if(displaced.begin(), displaced.end(), [data](const auto& item) {
    const std::string& block = item.first->block_id;
    // The lesson id is the block id up to its last '#': "A#1#2" gives "A#1", and an id without '#'
    // is used whole. A lesson that the data no longer holds was deleted; with no data at all,
    // every block counts as deleted.
    return !data || !core::class_plan::lesson_of(*data, block.substr(0, block.rfind('#')));
  }));
  if (deleted == 0) return core::i18n::tn("catalog.displaced", count);
  if (deleted == count) return core::i18n::tn("catalog.displaced_deleted", count);
  // Here some blocks were deleted and some were not. With 5 displaced and 2 of them deleted, the
  // plural form follows the total of 5 and the text also receives 2.
  return core::i18n::tn("catalog.displaced_mixed", count, {{"deleted", deleted}});
}

std::vector<widgets::status_bar::Check> project_checks(const core::project::Project& project) {
  namespace sb = widgets::status_bar;
  if (!project.is_open()) return {};
  const auto* data = project.data();
  const auto teachers = static_cast<std::int64_t>(data ? data->teachers.size() : 0);
  const auto sections = static_cast<std::int64_t>(data ? data->sections.size() : 0);
  const auto counted = [](std::string text, std::int64_t count) {
    return count > 0 ? sb::CheckResult(std::move(text)) : sb::unchecked(std::move(text));
  };
  // The two counts are captured by value and stay as they were at this call. The third check keeps
  // a reference and reads the project when it runs, so the project must outlive the returned list.
  return {
      [teachers, counted] { return counted(core::i18n::tn("status.teachers_loaded", teachers), teachers); },
      [sections, counted] { return counted(core::i18n::tn("status.sections_configured", sections), sections); },
      [&project] {
        std::string text = ui::views::timetable_state::short_text(project);
        // A school with nothing to place has no timetable to be fine or wrong.
        if (ui::views::timetable_state::first_to_enter(project)) return sb::unchecked(std::move(text));
        return sb::CheckResult(std::move(text), ui::views::timetable_state::is_fine(project));
      },
  };
}

namespace {

// Two missing batches are equal, and a missing one never equals a present one. Otherwise all four
// fields must match.
bool same(const std::optional<core::project::DataBatch>& a, const std::optional<core::project::DataBatch>& b) {
  if (!a || !b) return !a && !b;
  return a->edits == b->edits && a->rooms == b->rooms && a->settings == b->settings && a->moved == b->moved;
}

}  // namespace

bool UndoMark::operator==(const UndoMark& other) const {
  return done == other.done && undone == other.undone && same(last_done, other.last_done) &&
         same(last_undone, other.last_undone);
}

UndoMark undo_mark(const core::project::Project& project) {
  if (!project.is_open()) return {};
  UndoMark mark{project.batches().size(), project.undone_batches().size()};
  // The newest batches are copied into the mark, so it still describes the old state after the
  // project's lists have changed.
  if (!project.batches().empty()) mark.last_done = project.batches().back();
  if (!project.undone_batches().empty()) mark.last_undone = project.undone_batches().back();
  return mark;
}

std::optional<std::string> undo_note(const core::project::Project& project, const UndoMark& before) {
  const UndoMark now = undo_mark(project);
  // The newest change moved from one list to the other: a new change that dropped the redo list
  // is neither.
  const bool undone = now.done + 1 == before.done && now.undone == before.undone + 1 &&
                      same(now.last_undone, before.last_done);
  const bool redone = now.done == before.done + 1 && now.undone + 1 == before.undone &&
                      same(now.last_done, before.last_undone);
  if (!project.is_open() || (!undone && !redone)) return std::nullopt;
  // The chosen list cannot be empty: an undo leaves at least one undone batch, a redo at least one
  // done batch.
  const core::project::DataBatch& batch = undone ? project.undone_batches().back() : project.batches().back();
  // The lists the batch changed, by their names on screen, each once, in the order of its edits.
  std::map<std::string, std::string> key_of;
  if (const auto* result = project.result())
    for (const auto& [key, sheet] : result->source.sheets) key_of.emplace(sheet.title, key);
  std::vector<std::string> names;
  const auto add = [&names](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  };
  for (const auto& edit : batch.edits) {
    if (edit.kind == "set_asset") {
      add(core::i18n::t("audit_view.sheet_name.config"));
      continue;
    }
    const auto key = key_of.find(edit.sheet);
    // Without a result, or for a title it does not hold, the edit's own sheet name serves as the
    // key.
    const std::string sheet = key != key_of.end() ? key->second : edit.sheet;
    const std::string name_key = "audit_view.sheet_name." + sheet;
    // A catalog answer that is just the key in brackets is taken as no translation, and the sheet
    // name from the edit is shown as it stands.
    add(core::i18n::catalog_text(name_key) == "[" + name_key + "]" ? edit.sheet : core::i18n::t(name_key));
  }
  if (!batch.settings.empty()) add(core::i18n::t("nav.constraints"));
  std::string what;
  for (const auto& name : names) what += (what.empty() ? "" : core::i18n::t("status.undo_join")) + name;
  // A batch that changed only rooms or moved entries has no list to name, so it gets the general
  // wording.
  if (what.empty()) return core::i18n::t(undone ? "status.undone_any" : "status.redone_any");
  return core::i18n::t(undone ? "status.undone" : "status.redone", {{"what", what}});
}

std::string_view status_state(const core::project::Project& project) {
  if (!project.is_open()) return widgets::status_bar::NO_FILE;
  // A run is tested before unsaved changes, so a project with both shows as solving.
  if (project.solving()) return widgets::status_bar::SOLVING;
  return project.dirty() ? widgets::status_bar::UNSAVED : widgets::status_bar::READY;
}

}  // namespace ui::app_logic
