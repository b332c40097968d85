#include "ui/views/settings/settings.hpp"

#include <system_error>

#include "core/base/logging.hpp"
#include "core/i18n/i18n.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "platform/process.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/settings/settings_logic.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/table_fit.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views::settings {

namespace {

namespace fs = std::filesystem;
namespace sm = settings_logic;
namespace pj = core::project;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

auto log() { return core::logging::get("ui.dialogs.settings"); }

// How long the desktop's opener is collected for, and how often.
constexpr int REAP_MS = 500;
constexpr int REAP_TRIES = 120;

void reap_later(std::int64_t pid, int tries) {
  tk::Interp* interp = tk::Interp::instance();
  if (interp == nullptr || tries <= 0) return;
  interp->after(REAP_MS, [pid, tries] {
    if (const auto status = platform::reap_child_status(pid)) {
      if (*status != 0) log()->warn("The desktop opener ended with status {}", *status);
      return;
    }
    reap_later(pid, tries - 1);
  });
}

void default_opener(const fs::path& folder) {
  const std::int64_t pid = platform::open_with_default_program(fs::absolute(folder));
  reap_later(pid, REAP_TRIES);
}

std::string default_choose_folder(const tk::Widget& parent, const std::string& title, const std::string& initial) {
  widgets::file_dialog::Request request;
  request.title = title;
  request.initial_dir = initial;
  return widgets::file_dialog::ask_folder(parent, request);
}

tk::Widget frame(const tk::Widget& parent, tk::Options options = {}) {
  return theme_layer::themed(parent, "ttk::frame", "", options);
}

tk::Widget separator(const tk::Widget& parent, const char* orient) {
  return tk::Widget::create(parent, "ttk::separator", {{"-orient", orient}});
}

// A table with headings only, each column anchored west and only `stretch` widening; a text too
// long for its column is cut with an ellipsis (see add_row), whole in the tip over it.
template <std::size_t N>
tk::Treeview make_table(const tk::Widget& parent, const std::array<std::pair<std::string_view, int>, N>& columns,
                        std::string_view heading_prefix, std::string_view stretch, int height, const char* select) {
  std::vector<tk::Obj> ids;
  for (const auto& [id, width] : columns) ids.emplace_back(id);
  tk::Treeview table = tk::Treeview::create(parent, {{"-columns", tk::Obj::list(std::span<const tk::Obj>(ids))},
                                                     {"-show", "headings"},
                                                     {"-height", height},
                                                     {"-selectmode", select}});
  for (const auto& [id, width] : columns) {
    table.column(id, {{"-width", px(width)}, {"-anchor", "w"}, {"-stretch", id == stretch}});
    table.heading(id, {{"-text", t(std::string(heading_prefix) + std::string(id))}, {"-anchor", "w"}});
  }
  const std::string font = tk::Style(parent.interp()).lookup("Treeview", "-font");
  widgets::table_fit::watch(table, font.empty() ? "TkDefaultFont" : font);
  return table;
}

// Adds a row of a table made by make_table, its cells fitted to their columns; returns its id.
std::string add_row(const tk::Treeview& table, std::vector<std::string> cells) {
  const std::string id = table.insert("", -1, "", cells);
  widgets::table_fit::set_row(table, id, std::move(cells));
  return id;
}

}  // namespace

SettingsDialog::SettingsDialog(const tk::Widget& parent, LanguageChanged on_language_changed, pj::Project* project,
                               OpenBackup on_open_backup, EditPeriods on_edit_periods, Saved on_saved)
    : Modal(parent, t("settings.title")),
      on_language_changed_(std::move(on_language_changed)),
      project_(project != nullptr && project->is_open() ? project : nullptr),
      on_open_backup_(std::move(on_open_backup)),
      on_edit_periods_(std::move(on_edit_periods)),
      on_saved_(std::move(on_saved)) {
  const sm::FirstValues first = sm::first_values();
  language_ = first.language;
  timeout_was_ = first.timeout;
  wrap_ = px(sm::WRAP);

  body().configure("-padding", 0);
  tk::Widget grid = frame(body());
  grid.pack({.fill = tk::Fill::Both, .expand = true});
  tk::Widget nav = frame(grid, {{"-padding", tk::Obj::list({14, 16, 10, 16})}});
  nav.grid({.row = 0, .column = 0, .sticky = "ns"});
  separator(grid, "vertical").grid({.row = 0, .column = 1, .sticky = "ns"});
  tk::Widget content = frame(grid, {{"-padding", tk::Obj::list({22, 16, 22, 10})}});
  content.grid({.row = 0, .column = 2, .sticky = "nsew"});
  grid.grid_columnconfigure(2, {.weight = 1});
  grid.grid_rowconfigure(0, {.weight = 1});

  // The navigation buttons take a style of their own: the shared toolbutton style keeps its look
  // everywhere else.
  page_var = tk::Variable::create(widget(), sm::GENERAL);
  std::string nav_style;
  for (const auto page : sm::PAGES) {
    const std::string id(page);
    tk::Widget button = theme_layer::themed(nav, "ttk::radiobutton", "primary-toolbutton",
                                            {{"-value", id}, {"-variable", page_var.name()}, {"-width", 22}});
    if (nav_style.empty()) {
      nav_style = "Settings." + button.cget_str("-style");
      tk::Style(widget().interp())
          .map(nav_style, "-foreground",
               {{"selected", tk::Obj(TOKENS.on_primary())}, {"disabled", tk::Obj(TOKENS.text_muted)},
                {"!selected", tk::Obj(TOKENS.text)}});
    }
    button.configure({{"-style", nav_style}, {"-text", t("settings.nav." + id)}});
    button.set_command([this] { show_page(); });
    button.pack({.fill = tk::Fill::X, .pady = {0, 6}});
    nav_buttons[id] = button;
  }

  for (const auto page : sm::PAGES) {
    const std::string id(page);
    tk::Widget frame_of_page = frame(content);
    frame_of_page.grid({.row = 0, .column = 0, .sticky = "nsew"});
    theme_layer::themed(frame_of_page, "ttk::label", "", {{"-text", t("settings." + id + ".title")},
                                                           {"-font", theme::font("h2").name()}})
        .pack({.anchor = "w"});
    theme_layer::themed(frame_of_page, "ttk::label", "secondary",
                        {{"-text", t("settings." + id + ".subtitle")}, {"-wraplength", wrap_}, {"-justify", "left"}})
        .pack({.pady = {2, 10}, .anchor = "w"});
    separator(frame_of_page, "horizontal").pack({.fill = tk::Fill::X, .pady = {0, 6}});
    if (page == sm::GENERAL) build_general(frame_of_page);
    if (page == sm::SOLVER) build_solver(frame_of_page);
    if (page == sm::PERIODS) build_periods(frame_of_page);
    if (page == sm::BACKUPS) build_backups(frame_of_page);
    pages[id] = frame_of_page;
  }
  content.grid_columnconfigure(0, {.weight = 1});
  content.grid_rowconfigure(0, {.weight = 1});

  separator(body(), "horizontal").pack({.fill = tk::Fill::X});
  tk::Widget footer = frame(body(), {{"-padding", tk::Obj::list({14, 10, 14, 10})}});
  footer.pack({.fill = tk::Fill::X});
  cancel_button = theme_layer::themed(footer, "ttk::button", "secondary", {{"-text", t("settings.cancel")}});
  cancel_button.set_command([this] { destroy(); });
  cancel_button.pack({.side = tk::Side::Right});
  save_button = theme_layer::themed(footer, "ttk::button", "primary", {{"-text", t("settings.save")}});
  save_button.set_command([this] { save(); });
  save_button.pack({.side = tk::Side::Right, .padx = {0, 8}});

  show_page();
}

// ---- building blocks -------------------------------------------------------------------------------

tk::Widget SettingsDialog::section(const tk::Widget& parent, const std::string& key) const {
  tk::Widget label = theme_layer::themed(parent, "ttk::label", "", {{"-text", t(key)}, {"-font", theme::font("body_bold").name()}});
  label.pack({.pady = {12, 4}, .anchor = "w"});
  return label;
}

tk::Widget SettingsDialog::note(const tk::Widget& parent, const std::string& key, const core::Params& params) const {
  tk::Widget label = theme_layer::themed(parent, "ttk::label", "secondary",
                                         {{"-text", t(key, params)}, {"-wraplength", wrap_}, {"-justify", "left"}});
  label.pack({.pady = {2, 0}, .anchor = "w"});
  return label;
}

void SettingsDialog::show_error(const std::string& message) const {
  widgets::message::inform(widget(), t("settings.title"), message, t("dialog.ok"));
}

void SettingsDialog::show_page() {
  const auto it = pages.find(page_var.get());
  if (it != pages.end()) it->second.raise();
}

// ---- general page ----------------------------------------------------------------------------------

void SettingsDialog::build_general(const tk::Widget& page) {
  const sm::FirstValues first = sm::first_values();
  section(page, "settings.general.language");
  widgets::ChoiceOptions languages;
  for (const auto& [code, name] : core::i18n::available_languages()) languages.push_back({code, name});
  language_choice = tk::make<widgets::Choice>(page, languages, first.language, 24);
  language_choice->widget().pack({.anchor = "w"});
  note(page, "settings.general.language_hint");

  section(page, "settings.general.export_folder");
  tk::Widget row = frame(page);
  row.pack({.fill = tk::Fill::X});
  row.grid_columnconfigure(0, {.weight = 1});
  export_folder = tk::Variable::create(row, first.export_folder);
  theme_layer::themed(row, "ttk::entry", "", {{"-textvariable", export_folder.name()}}).grid({.row = 0, .column = 0, .sticky = "ew"});
  tk::Widget browse = theme_layer::themed(row, "ttk::button", "info-outline", {{"-text", t("settings.browse")}});
  browse.set_command([this] { browse_export_folder(); });
  browse.grid({.row = 0, .column = 1, .padx = {8, 0}});
  const tk::Font font = theme::font("body");
  const std::string hint = sm::export_folder_hint([&font](std::string_view s) { return font.measure(s); }, wrap_);
  theme_layer::themed(page, "ttk::label", "secondary", {{"-text", hint}, {"-wraplength", wrap_}, {"-justify", "left"}})
      .pack({.pady = {2, 0}, .anchor = "w"});

  section(page, "settings.general.recent_files");
  clear_recent_button =
      theme_layer::themed(page, "ttk::button", "info-outline", {{"-text", t("settings.general.clear_recent")}});
  clear_recent_button.set_command([this] { clear_recent(); });
  clear_recent_button.pack({.anchor = "w"});
  clear_recent_note = note(page, "settings.general.clear_recent_pending");
  clear_recent_note.pack_forget();
}

void SettingsDialog::clear_recent() {
  clear_recent_ = true;
  clear_recent_button.set_state("disabled");
  clear_recent_note.pack({.pady = {2, 0}, .anchor = "w"});
}

void SettingsDialog::browse_export_folder() {
  const auto& choose = choose_folder ? choose_folder : default_choose_folder;
  const std::string chosen = choose(widget(), t("settings.general.export_folder"), export_folder.get());
  if (!chosen.empty() && widget().exists()) export_folder.set(chosen);
}

// ---- solver page -----------------------------------------------------------------------------------

void SettingsDialog::build_solver(const tk::Widget& page) {
  const sm::FirstValues first = sm::first_values();
  section(page, "settings.solver.sensitivity");
  sensitivity = tk::Variable::create(page, first.sensitivity);
  for (const auto mode : sm::SENSITIVITY_MODES) {
    const std::string choice(mode);
    tk::Widget button = theme_layer::themed(
        page, "ttk::radiobutton", "",
        {{"-value", choice}, {"-variable", sensitivity.name()}, {"-text", t("settings.solver.sensitivity_" + choice)}});
    button.pack({.pady = 3, .anchor = "w"});
    widgets::attach(button, [choice] { return sm::mode_tooltip(choice); });
    mode_buttons[choice] = button;
  }
  note(page, "settings.solver.sensitivity_hint");

  section(page, "settings.solver.attempts");
  const sm::Attempts shown = sm::attempts(project_);
  attempts_was = shown.shown;
  tk::Widget row = frame(page);
  row.pack({.fill = tk::Fill::X});
  attempts_text = tk::Variable::create(row, std::to_string(shown.shown));
  attempts_box = tk::Widget::create(row, "ttk::spinbox",
                                    {{"-from", 1.0},
                                     {"-to", static_cast<double>(core::MAX_SOLVER_ATTEMPTS)},
                                     {"-increment", 1},
                                     {"-width", 4},
                                     {"-textvariable", attempts_text.name()}});
  attempts_box.set_state(shown.editable ? "normal" : "disabled");
  attempts_box.pack({.side = tk::Side::Left});
  attempts_range = theme_layer::themed(
      row, "ttk::label", "secondary",
      {{"-text", t("settings.solver.range", {{"min", std::int64_t{1}}, {"max", core::MAX_SOLVER_ATTEMPTS}})}});
  attempts_range.pack({.side = tk::Side::Left, .padx = {8, 0}});
  attempts_note = number_note(page);
  attempts_settled_ = attempts_text.get();
  note(page, shown.editable ? "settings.solver.attempts_hint" : "settings.solver.attempts_no_file");

  section(page, "settings.solver.timeout");
  tk::Widget line = frame(page);
  line.pack({.fill = tk::Fill::X});
  timeout = tk::Variable::create(line, first.timeout);
  timeout_box = tk::Widget::create(line, "ttk::spinbox",
                                   {{"-from", static_cast<double>(sm::TIMEOUT_MIN)},
                                    {"-to", static_cast<double>(sm::TIMEOUT_MAX)},
                                    {"-increment", static_cast<double>(sm::TIMEOUT_STEP)},
                                    {"-width", 8},
                                    {"-textvariable", timeout.name()}});
  timeout_box.pack({.side = tk::Side::Left});
  theme_layer::themed(line, "ttk::label", "", {{"-text", t("settings.solver.seconds")}})
      .pack({.side = tk::Side::Left, .padx = {8, 0}});
  timeout_range = theme_layer::themed(
      line, "ttk::label", "secondary",
      {{"-text", t("settings.solver.range", {{"min", sm::TIMEOUT_MIN}, {"max", sm::TIMEOUT_MAX}})}});
  timeout_range.pack({.side = tk::Side::Left, .padx = {8, 0}});
  timeout_note = number_note(page);
  timeout_settled_ = timeout.get();
  // A box left, or Return in it, shows the value that will be used.
  for (const tk::Widget* box : {&attempts_box, &timeout_box})
    for (const char* event : {"<FocusOut>", "<Return>", "<KP_Enter>"})
      box->bind(event, [this](const tk::Event&) { settle_numbers(); });
  note(page, "settings.solver.timeout_hint");

  section(page, "settings.solver.seed");
  const core::ProjectMeta* meta = project_ ? project_->meta() : nullptr;
  const std::string seed = meta && meta->seed ? std::to_string(*meta->seed) : t("header.no_seed");
  tk::Widget seed_row = frame(page);
  seed_row.pack({.fill = tk::Fill::X});
  seed_row.grid_columnconfigure(0, {.weight = 1});
  const tk::Variable seed_var = tk::Variable::create(seed_row, seed);
  seed_entry = theme_layer::themed(seed_row, "ttk::entry", "", {{"-textvariable", seed_var.name()}});
  seed_entry.set_state("readonly");
  seed_entry.grid({.row = 0, .column = 0, .sticky = "ew"});
  note(page, meta && meta->seed_locked ? "settings.solver.seed_locked" : "settings.solver.seed_unlocked");
}

// ---- periods page ----------------------------------------------------------------------------------

void SettingsDialog::build_periods(const tk::Widget& page) {
  if (project_ == nullptr || project_->data() == nullptr) {
    note(page, "settings.periods.no_file");
    return;
  }
  const core::SchoolData& data = *project_->data();
  section(page, "settings.periods.school");
  theme_layer::themed(page, "ttk::label", "",
                      {{"-text", t("settings.periods.school_line",
                                   {{"name", data.config.school_name}, {"year", data.config.school_year}})},
                       {"-wraplength", wrap_},
                       {"-justify", "left"}})
      .pack({.anchor = "w"});
  theme_layer::themed(page, "ttk::label", "",
                      {{"-text", t("settings.periods.days_line", {{"days", sm::days_text(data.config)}})},
                       {"-wraplength", wrap_},
                       {"-justify", "left"}})
      .pack({.anchor = "w"});
  section(page, "settings.periods.day_structure");
  periods_table = make_table(page, sm::PERIOD_COLUMNS, "settings.periods.col_", "label", 9, "none");
  for (const auto& row : sm::period_rows(data)) add_row(periods_table, std::vector<std::string>(row.begin(), row.end()));
  widgets::table_fit::tip_cut_cells(periods_table);
  periods_table.pack({.fill = tk::Fill::X});
  edit_periods_link = theme_layer::themed(page, "ttk::button", "primary-link",
                                          {{"-text", t("settings.periods.edit")}, {"-cursor", "hand2"}});
  edit_periods_link.set_command([this] { edit_periods(); });
  edit_periods_link.pack({.pady = {px(8), 0}, .anchor = "w"});
  theme::make_compact(edit_periods_link, {0, 0});
}

void SettingsDialog::edit_periods() {
  // The callback is kept here: the dialog's state goes with its window.
  const EditPeriods then = on_edit_periods_;
  destroy();
  if (then) then();
}

// ---- backups page ----------------------------------------------------------------------------------

void SettingsDialog::build_backups(const tk::Widget& page) {
  section(page, "settings.backups.backups");
  const fs::path folder = core::excel_safe_write::default_backups_dir();
  tk::Widget place_row = frame(page);
  place_row.pack({.fill = tk::Fill::X});
  tk::Widget place =
      theme_layer::themed(place_row, "ttk::label", "secondary", {{"-text", t("settings.backups.backups_place")}});
  place.pack({.side = tk::Side::Left});
  widgets::attach(place, [folder] { return folder.string(); });
  open_folder_button = theme_layer::themed(place_row, "ttk::button", "info-outline", {{"-text", t("settings.open_folder")}});
  open_folder_button.set_command([this] { open_backups_folder(); });
  open_folder_button.pack({.side = tk::Side::Right});

  backups_table = make_table(page, sm::BACKUP_COLUMNS, "settings.backups.backup_", "workbook", 5, "browse");
  const auto rows = sm::backup_rows(sm::backups_listed(core::backups::listing(folder), sm::backups_filter(project_)));
  for (const auto& row : rows) backups[add_row(backups_table, std::vector<std::string>(row.cells.begin(), row.cells.end()))] = row.path;
  backups_tip = widgets::table_fit::tip_cut_cells(backups_table);
  backups_table.pack({.fill = tk::Fill::X, .pady = {6, 0}});
  backups_table.bind("<<TreeviewSelect>>", [this](const tk::Event&) { backup_selected(); });

  tk::Widget actions = frame(page);
  actions.pack({.fill = tk::Fill::X, .pady = {8, 0}});
  restore_button = theme_layer::themed(actions, "ttk::button", "primary-outline", {{"-text", t("settings.backups.restore")}});
  restore_button.set_command([this] { restore_backup(); });
  restore_button.set_state("disabled");
  restore_button.pack({.side = tk::Side::Left});
  if (rows.empty()) {
    no_backups_label = theme_layer::themed(actions, "ttk::label", "secondary", {{"-text", t("settings.backups.no_backups")}});
    no_backups_label.pack({.side = tk::Side::Left, .padx = {10, 0}});
  }
  note(page, "settings.backups.backups_hint", {{"count", sm::BACKUPS_KEPT}});
}

void SettingsDialog::backup_selected() {
  if (!restore_button.exists()) return;
  restore_button.set_state(!backups_table.selection().empty() && on_open_backup_ ? "normal" : "disabled");
}

bool SettingsDialog::restore_backup() {
  if (!on_open_backup_ || !backups_table.exists()) return false;
  const auto selected = backups_table.selection();
  if (selected.empty()) return false;
  const auto it = backups.find(selected.front());
  if (it == backups.end()) return false;
  const OpenBackup open = on_open_backup_;
  const tk::Toplevel window = widget();
  const bool restored = open(it->second);
  if (!window.exists()) return restored;
  if (restored) {
    destroy();
    return true;
  }
  // A question asked on the way took the grab: the dialog is modal again.
  if (window.viewable()) window.grab_set();
  return false;
}

bool SettingsDialog::open_backups_folder() {
  const fs::path folder = core::excel_safe_write::default_backups_dir();
  try {
    fs::create_directories(folder);
    (opener ? opener : default_opener)(folder);
  } catch (const std::system_error& e) {
    log()->error("Could not open {}: {}", folder.string(), e.what());
    return false;
  }
  return true;
}

// ---- saving ----------------------------------------------------------------------------------------

bool SettingsDialog::settle_numbers() {
  if (!widget().exists()) return false;
  bool changed = false;
  const auto settle = [&](tk::Variable& box, const std::string& used, const std::string& note, tk::Widget& label,
                          std::string& settled) {
    const std::string typed = box.get();
    if (typed != used) {
      box.set(used);
      changed = true;
    }
    // A note stays while the box shows the value it explains; a value typed anew that is used as
    // it is takes it away.
    if (typed != used || typed != settled) {
      label.configure({{"-text", note}});
      if (!note.empty()) note_unseen_ = true;
    }
    settled = used;
  };
  const std::string seconds = sm::timeout_used(timeout.get(), timeout_was_);
  settle(timeout, seconds, sm::timeout_note(timeout.get(), seconds), timeout_note, timeout_settled_);
  if (attempts_box.instate("disabled")) return changed;
  const std::string attempts = sm::attempts_used(attempts_text.get(), attempts_was);
  settle(attempts_text, attempts, sm::attempts_note(attempts_text.get(), attempts), attempts_note, attempts_settled_);
  return changed;
}

tk::Widget SettingsDialog::number_note(const tk::Widget& page) const {
  tk::Widget label =
      theme_layer::themed(page, "ttk::label", "", {{"-text", ""}, {"-wraplength", wrap_}, {"-justify", "left"}});
  label.pack({.pady = {2, 0}, .anchor = "w"});
  return label;
}

bool SettingsDialog::save() {
  // A number Save would change from what was typed is shown with its note first: Save again uses it.
  settle_numbers();
  if (note_unseen_) {
    note_unseen_ = false;
    // The note shows: the page of the number boxes comes to the front.
    if (pages.contains(sm::SOLVER)) {
      page_var.set(std::string(sm::SOLVER));
      show_page();
    }
    return false;
  }
  const std::optional<std::string> chosen = language_choice->value();
  const auto edits = sm::attempts_edit(project_, attempts_text.get(), attempts_was);
  // A workbook changed on disk would refuse the attempts edit: then nothing is stored at all.
  if (edits && project_->changed_on_disk()) {
    const core::excel_safe_write::WorkbookChangedError refused(project_->path().value_or(fs::path()));
    show_error(t(refused.message_key, refused.params));
    return false;
  }
  core::app_config::Value values =
      sm::save_values(sensitivity.get(), export_folder.get(), timeout.get(), chosen, language_);
  if (clear_recent_) values["recent_files"] = core::app_config::Value::array();
  // The settings first: the workbook changes only once they are stored.
  std::optional<core::app_config::Value> before;
  std::optional<fs::path> file;
  try {
    file = core::app_config::config_path();
    std::vector<std::string> keys;
    for (auto it = values.begin(); it != values.end(); ++it) keys.push_back(it.key());
    before = core::app_config::get_many(keys);
    core::app_config::update(values);
  } catch (const std::exception& e) {
    log()->error("Could not store the settings: {}", e.what());
    show_error(sm::store_failed(e, file));
    return false;
  }
  if (edits) {
    // The workbook refused after all: the settings go back to what they were, and the dialog stays.
    const auto put_back = [&] {
      try {
        core::app_config::update(*before);
      } catch (const std::exception& undo) {
        log()->error("Could not put the settings back: {}", undo.what());
      }
    };
    try {
      // Refused by the window's gate (a value typed elsewhere that cannot go in, told there) or by
      // a project that takes no edit now.
      if (!project_->apply_data_edit(*edits)) {
        put_back();
        return false;
      }
    } catch (const core::UserError& e) {
      put_back();
      show_error(t(e.message_key, e.params));
      return false;
    }
  }
  const auto language = sm::changed_language(chosen, language_);
  const LanguageChanged switch_to = on_language_changed_;
  const Saved saved = on_saved_;
  destroy();
  // The language first: what the saved settings show (a demo's export folder) is named in it.
  if (language && switch_to) switch_to(*language);
  if (saved) saved();
  return true;
}

void show_settings(const tk::Widget& parent, LanguageChanged on_language_changed, pj::Project* project,
                   OpenBackup on_open_backup, EditPeriods on_edit_periods, Saved on_saved) {
  auto dialog = tk::make<SettingsDialog>(parent, std::move(on_language_changed), project, std::move(on_open_backup),
                                         std::move(on_edit_periods), std::move(on_saved));
  dialog->show();
}

}  // namespace ui::views::settings
