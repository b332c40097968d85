// The grades screen's commands beyond the class plan's ticks: proposing a teacher for every class
// without one and writing the teachers the user confirms, pasting a whole class plan copied from a
// spreadsheet, and saving the example workbook that shows what such a paste looks like. Each
// write is one undoable data edit through the catalog screen's edit path.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/bulk.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/dialogs/paste_rows.hpp"
#include "ui/views/grades_classes/assign_teachers.hpp"
#include "ui/views/grades_classes/grades_classes.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/message.hpp"

namespace ui::views {

namespace gc = grades_classes;
namespace assign_dialog = assign_teachers;
namespace plan_paste_dialog = dialogs::paste_rows;
using core::i18n::t;

// ---- teacher proposals -------------------------------------------------------------------------

bool GradesClassesView::assign_teachers() {
  // What is typed goes in first: the proposals are made from the school as it stands.
  if (block_code() != catalog_inspector::Block::None || _project.data() == nullptr || !_pass_gate()) return false;
  const core::SchoolData* data = _project.data();
  if (data == nullptr) return false;
  const std::vector<core::teacher_assign::Proposal> proposals = core::teacher_assign::propose(*data);
  if (proposals.empty()) {
    widgets::message::inform(widget().toplevel(), t("assign_teachers.title"), t("assign_teachers.none"),
                             t("dialog.ok"));
    return false;
  }
  const std::vector<assign_dialog::AssignRow> rows =
      assign_dialog::assign_rows(*data, proposals, core::catalog_stats::teacher_load(*data),
                                 [this](const std::string& id) { return grade_name_of(id); });
  const std::optional<assign_dialog::Answer> answer = assign_dialog::ask(widget().toplevel(), rows);
  if (!answer) return false;
  // Only a teacher the row offered (or none) is written: the edits would grant any other id the
  // subject. An answer that names no teacher changes nothing.
  const assign_dialog::Answer chosen = core::teacher_assign::accepted(proposals, *answer);
  if (core::teacher_assign::refusal(proposals, chosen)) return false;
  return _apply(core::teacher_assign::edits(*_project.result(), _project.aliases(), chosen));
}

// ---- the add menu ------------------------------------------------------------------------------

void GradesClassesView::add_menu_items(const tk::Menu& menu) {
  ClassEditing::add_menu_items(menu);
  menu.add_separator();
  menu.add_command(t("bulk.menu.paste_plan"), [this] { paste_plan(); });
  menu.add_command(t("bulk.menu.plan_example"), [this] { save_plan_example(); });
}

// ---- pasting a class plan ----------------------------------------------------------------------

std::optional<plan_paste_dialog::Paste> GradesClassesView::_plan_rows() {
  // Without text on the clipboard Tk reports an error, read as nothing pasted.
  const std::string text = widget().interp().clipboard_get().value_or("");
  std::vector<std::string> languages;
  for (const auto& [code, name] : core::i18n::available_languages()) languages.push_back(code);
  std::sort(languages.begin(), languages.end());
  std::optional<plan_paste_dialog::Paste> found = gc::plan_paste(text, _project.aliases(), languages);
  if (!found)
    widgets::message::inform(widget().toplevel(), t("bulk.title.plan"), t("bulk.empty"), t("dialog.ok"));
  return found;
}

bool GradesClassesView::paste_plan() {
  if (block_code() != catalog_inspector::Block::None || _project.data() == nullptr) return false;
  // What is typed goes in first: the dialog checks the rows against the school as it stands.
  if (!_pass_gate()) return false;
  std::optional<plan_paste_dialog::Paste> first = _plan_rows();
  if (!first) return false;
  plan_paste_dialog::PasteModel model;
  model.sheet = std::string(core::bulk::PLAN);
  model.rows = std::move(first->rows);
  model.columns = std::move(first->columns);
  model.header = first->header;
  // Reads the model's rows and header at each call: after a second paste it checks the new rows.
  // Missing rooms are never created for a plan.
  model.check = [this, &model](const plan_paste_dialog::Columns& columns, bool) {
    return core::bulk_plan::check(*_project.result(), model.rows, columns, model.header);
  };
  model.reread = [this] { return _plan_rows(); };
  const std::optional<plan_paste_dialog::Answer> answer = plan_paste_dialog::ask(widget().toplevel(), model);
  if (!answer) return false;
  const core::bulk::Check found = model.check(answer->first, false);
  auto [changes, sections] = core::bulk_plan::edits(*_project.result(), found, _project.aliases());
  if (changes.empty() || !_apply(std::move(changes))) return false;
  const catalog_rows::Toast toast = gc::plan_toast(found);
  _host.toast(toast.text, toast.level);
  if (!sections.empty() && tree().exists_item(sections.front())) select(sections.front());
  return true;
}

// ---- the example workbook ----------------------------------------------------------------------

bool GradesClassesView::save_plan_example() {
  widgets::file_dialog::Request request;
  request.title = t("bulk.menu.plan_example");
  request.types = {{t("file.type_workbook"), "*.xlsx"}};
  request.default_extension = ".xlsx";
  request.initial_file = t("bulk.plan_example_file");
  const std::string path = widgets::file_dialog::ask_save(widget().toplevel(), request);
  if (path.empty()) return false;
  try {
    core::bulk_plan::write_example(path, core::i18n::current_language());
  } catch (const std::exception& e) {
    widgets::message::inform(widget().toplevel(), t("file.error_title"),
                             t("file.create_failed", {{"file", path}, {"detail", gc::write_failure(e)}}),
                             t("dialog.ok"));
    return false;
  }
  _host.toast(t("file.template_created", {{"file", std::filesystem::path(path).filename().string()}}), "OK");
  return true;
}

}  // namespace ui::views
