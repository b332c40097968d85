#include "ui/views/school/school.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <stdexcept>

#include "core/base/errors.hpp"
#include "core/base/logging.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "platform/folders.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/school/address_labels.hpp"
#include "ui/views/school/letterhead.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
namespace form = school;
using form::FieldKind;

namespace {

// The date parts, their widths in characters.
constexpr std::array<std::pair<std::string_view, int>, 3> DATE_PARTS{{{"day", 4}, {"month", 12}, {"year", 6}}};

// Shows `text` in `hint` on the line of `caption` (both in one cell): right of the caption where it
// fits whole, else over the whole line, cut with an ellipsis. Nothing while `text` is empty.
void place_on_caption_line(const tk::Widget& hint, const tk::Widget& caption, const std::string& text) {
  if (text.empty() || !hint.exists() || !caption.exists()) return;
  const tk::Widget cell = hint.parent();
  const tk::Font caption_font = tk::Font::named(caption.interp(), caption.cget_str("-font"));
  const tk::Font font = tk::Font::named(hint.interp(), hint.cget_str("-font"));
  const int edges = 2 * static_cast<int>(hint.cget("-padx").to_int() + hint.cget("-borderwidth").to_int() +
                                         hint.cget("-highlightthickness").to_int());
  const int line = std::max(0, cell.width() - edges);
  const int beside = line - caption_font.measure(widgets::elided::full_text(caption)) - px(12);
  const bool fits = font.measure(text) <= beside;
  const std::string shown = fits ? text : widgets::elide_right(text, font, line, t("format.ellipsis"));
  if (hint.cget_str("-text") != shown) hint.configure("-text", shown);
  if (fits)
    hint.place({.x = 0, .y = 0, .relx = 1.0, .anchor = "ne"});
  else
    hint.place({.x = 0, .y = 0, .relwidth = 1.0, .anchor = "nw"});
}

void set_caption(const tk::Widget& caption, const std::string& text) {
  if (widgets::elided::eliding(caption))
    widgets::elided::set_text(caption, text);
  else
    caption.configure("-text", text);
}

template <class T>
T& find_in(std::vector<std::pair<std::string, T>>& table, std::string_view key) {
  for (auto& [k, v] : table)
    if (k == key) return v;
  throw std::out_of_range("no school form entry " + std::string(key));
}

template <class T>
const T& find_in(const std::vector<std::pair<std::string, T>>& table, std::string_view key) {
  for (const auto& [k, v] : table)
    if (k == key) return v;
  throw std::out_of_range("no school form entry " + std::string(key));
}

}  // namespace

SchoolView::SchoolView(const tk::Widget& parent, core::project::Project& project, SchoolDelegate& host)
    : project_(project), host_(host) {
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(4)}, {"-bd", 0}, {"-highlightthickness", 0}});
  const int gap = px(8);
  frame_.grid_columnconfigure(0, {.weight = 1});
  frame_.grid_rowconfigure(0, {.weight = 1});
  // The form scrolls where the window is too short for it.
  scroll_ = tk::make<widgets::ScrollFrame>(frame_, TOKENS.bg);
  scroll_->widget().grid({.row = 0, .column = 0, .sticky = "nsew"});
  const tk::Widget& columns_frame = scroll_->body();
  columns_frame.grid_columnconfigure(0, {.weight = 1, .uniform = "school"});
  columns_frame.grid_columnconfigure(1, {.weight = 1, .uniform = "school"});
  const std::array<std::array<std::string_view, 2>, 2> columns{form::LEFT, form::RIGHT};
  for (int c = 0; c < 2; ++c) {
    tk::Widget column =
        tk::Widget::create(columns_frame, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0}});
    column.grid({.row = 0,
                 .column = c,
                 .sticky = "nsew",
                 .padx = c == 0 ? tk::Pad(0, gap / 2) : tk::Pad(gap / 2, 0)});
    for (const auto id : columns[c]) {
      auto panel = build_group(column, form::group(id));
      panel->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, gap}});
    }
  }
  blocked_ = theme::make_label(frame_, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.bg}, {{"-anchor", "w"}});
  blocked_.grid({.row = 1, .column = 0, .sticky = "w"});
  unsubscribe_ = project_.subscribe([this](const core::project::Changes& changes) { on_project(changes); });
  retranslate();
  take_background_clicks(frame_);
}

void SchoolView::take_background_clicks(const tk::Widget& w) {
  static constexpr std::array<std::string_view, 4> BACKGROUND = {"Frame", "Label", "TFrame", "TLabel"};
  if (std::find(BACKGROUND.begin(), BACKGROUND.end(), w.winfo_class()) != BACKGROUND.end())
    w.bind("<Button-1>", [this](const tk::Event&) {
      if (frame_.exists()) frame_.focus_set();
      return tk::Flow::Continue;
    }, tk::Bind::Add);
  for (const tk::Widget& child : w.children()) take_background_clicks(child);
}

SchoolView::~SchoolView() {
  if (unsubscribe_) unsubscribe_();
}

std::shared_ptr<widgets::SectionPanel> SchoolView::build_group(const tk::Widget& parent, const form::GroupSpec& group) {
  auto panel = tk::make<widgets::SectionPanel>(parent, group.icon, widgets::SectionPanel::Options{.subtitle = false});
  panels_.emplace_back(std::string(group.id), panel);
  bind_text(panel->title_label(), "school.group." + std::string(group.id));
  if (group.id == "identity") {
    letterhead_button_ = theme_layer::themed(panel->actions(), "ttk::button", "info-outline");
    letterhead_button_.set_command([this] { show_letterhead(); });
    letterhead_button_.pack({.side = tk::Side::Right});
    bind_text(letterhead_button_, "school.letterhead.button");
    theme::make_compact(letterhead_button_, {8, 2});
  }
  tk::Widget body = tk::Widget::create(panel->body(), "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(6)}});
  body.pack({.fill = tk::Fill::X});
  for (const auto& row : group.rows) {
    tk::Widget line = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
    line.pack({.fill = tk::Fill::X});
    const std::string uniform = form::uniform_group(group.id, row.size());
    for (std::size_t c = 0; c < row.size(); ++c) {
      line.grid_columnconfigure(static_cast<int>(c), {.weight = row[c].weight, .uniform = uniform});
      build_field(line, row[c].key)
          .grid({.row = 0, .column = static_cast<int>(c), .sticky = "new", .padx = {0, px(8)}, .pady = {0, px(2)}});
    }
  }
  if (group.id == "identity") build_logo(body);
  if (group.id == "cycle") {
    build_days(body);
    tk::Widget line = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
    line.pack({.fill = tk::Fill::X, .pady = {px(2), 0}});
    // Two levels a line (name and short name each), so that the default names fit their fields.
    const auto& levels = form::level_row();
    constexpr std::size_t PER_LINE = 4;
    for (std::size_t c = 0; c < levels.size(); ++c) {
      const int column = static_cast<int>(c % PER_LINE);
      line.grid_columnconfigure(column, {.weight = levels[c].weight, .uniform = "level" + std::to_string(c % 2)});
      build_field(line, levels[c].key)
          .grid({.row = static_cast<int>(c / PER_LINE), .column = column, .sticky = "ew",
                 .padx = {0, c % 2 == 1 ? px(8) : px(4)}, .pady = {0, px(2)}});
    }
  }
  return panel;
}

tk::Widget SchoolView::build_field(const tk::Widget& parent, std::string_view key_view) {
  const std::string key(key_view);
  Field f;
  f.kind = form::field_kind(key);
  f.cell = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  f.caption = theme::make_label(f.cell, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  // A caption longer than its column (a country's name for its official code) is cut, whole in
  // its tooltip.
  widgets::elided::make(f.caption);
  f.caption.pack({.fill = tk::Fill::X, .anchor = "w"});
  captions_.emplace_back(key, f.caption);
  switch (f.kind) {
    case FieldKind::CHOICE:
      f.choice = tk::make<widgets::Choice>(f.cell, widgets::ChoiceOptions{{"", ""}}, std::nullopt, 4,
                                           [this, key] { commit(key); });
      f.input = f.choice->widget();
      break;
    case FieldKind::DATE: {
      f.var = tk::Variable::create(f.cell);
      f.input = tk::Widget::create(f.cell, "frame", {{"-bg", TOKENS.surface}});
      for (std::size_t i = 0; i < DATE_PARTS.size(); ++i) {
        f.date[i] = tk::make<widgets::Choice>(f.input, widgets::ChoiceOptions{{"", ""}}, std::nullopt, DATE_PARTS[i].second,
                                              [this, key] { date_chosen(key); });
        f.date[i]->widget().grid({.row = 0, .column = static_cast<int>(i), .sticky = "ew", .padx = {0, px(6)}});
      }
      f.input.grid_columnconfigure(1, {.weight = 1});
      break;
    }
    case FieldKind::COMBOBOX:
    case FieldKind::ENTRY: {
      f.var = tk::Variable::create(f.cell);
      const bool combobox = f.kind == FieldKind::COMBOBOX;
      f.input = theme_layer::themed(f.cell, combobox ? "ttk::combobox" : "ttk::entry", "",
                                    {{"-textvariable", f.var.name()}, {"-width", 4}});
      if (combobox) f.input.bind("<<ComboboxSelected>>", [this, key](const tk::Event&) { picked(key); });
      f.input.bind("<KeyRelease>", [this, key](const tk::Event&) { check(key); });
      f.input.bind("<Return>", [this, key](const tk::Event&) { commit(key); });
      f.input.bind("<FocusOut>", [this, key](const tk::Event&) { commit(key); });
      f.input.bind("<Escape>", [this](const tk::Event&) { reload(); });
      break;
    }
  }
  f.input.pack({.fill = tk::Fill::X});
  if (key == "country") {
    custom_link_ = theme_layer::themed(f.cell, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
    custom_link_.set_command([this] { edit_labels(); });
    theme::make_compact(custom_link_, {0, 0});
    widgets::attach(custom_link_, [] { return t("school.custom.tip"); });
  }
  f.hint = theme::make_label(f.cell, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface},
                             {{"-anchor", "w"}, {"-justify", "left"}});
  // A hint wraps at the width of its field's cell, never cut at its edge.
  theme::wrap_in(f.cell, f.hint);
  hints_.emplace_back(key, f.hint);
  // A field's problem shows on its caption's line, so that the fields under it keep their places:
  // right of the caption where it fits whole, else over the line, cut, whole in its tip.
  auto whole = std::make_shared<std::string>();
  hint_texts_.insert_or_assign(key, whole);
  const tk::Widget hint = f.hint, caption = f.caption;
  f.cell.bind("<Configure>", [hint, caption, whole](const tk::Event&) { place_on_caption_line(hint, caption, *whole); },
              tk::Bind::Add);
  widgets::attach(f.hint, [hint, whole] {
    return hint.exists() && hint.cget_str("-text") != *whole ? *whole : std::string();
  });
  tk::Widget cell = f.cell;
  fields_.emplace_back(key, std::move(f));
  return cell;
}

void SchoolView::build_logo(const tk::Widget& parent) {
  tk::Widget caption =
      theme::make_label(parent, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  caption.pack({.anchor = "w"});
  captions_.emplace_back("logo", caption);
  tk::Widget row = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  row.pack({.fill = tk::Fill::X});
  logo_preview_ = tk::Canvas::create(row, {{"-width", px(form::PREVIEW_WIDTH)},
                                           {"-height", px(form::PREVIEW_HEIGHT)},
                                           {"-bg", TOKENS.surface_alt},
                                           {"-bd", 0},
                                           {"-highlightthickness", 1},
                                           {"-highlightbackground", TOKENS.border}});
  logo_preview_.pack({.side = tk::Side::Left});
  tk::Widget side = tk::Widget::create(row, "frame", {{"-bg", TOKENS.surface}});
  // From the preview's top: the buttons stay where they are whether the note under them takes one
  // line or more, with a logo or without.
  side.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .padx = {px(12), 0}, .anchor = "n"});
  tk::Widget bar = tk::Widget::create(side, "frame", {{"-bg", TOKENS.surface}});
  bar.pack({.anchor = "w"});
  choose_button_ = theme_layer::themed(bar, "ttk::button", "info-outline");
  bind_text(choose_button_, "school.logo.choose");
  choose_button_.set_command([this] { choose_logo(); });
  choose_button_.pack({.side = tk::Side::Left});
  embed_button_ = theme_layer::themed(bar, "ttk::button", "primary-outline");
  bind_text(embed_button_, "school.logo.embed");
  embed_button_.set_command([this] { embed_logo_file(); });
  remove_button_ = theme_layer::themed(bar, "ttk::button", "danger-outline");
  bind_text(remove_button_, "school.logo.remove");
  remove_button_.set_command([this] { remove_logo(); });
  remove_button_.pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  logo_note_ = theme::make_label(side, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                 {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(330)}});
  logo_note_.pack({.pady = {px(4), 0}, .anchor = "w"});
}

void SchoolView::build_days(const tk::Widget& parent) {
  tk::Widget line = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  line.pack({.fill = tk::Fill::X, .pady = {px(2), 0}});
  tk::Widget caption =
      theme::make_label(line, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  caption.pack({.side = tk::Side::Left, .padx = {0, px(8)}});
  captions_.emplace_back("school_days", caption);
  days_text_ = theme::make_label(line, {.role = "body", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  days_text_.pack({.side = tk::Side::Left, .padx = {0, px(12)}});
  days_link_ = theme_layer::themed(line, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  days_link_.set_command([this] { edit_days(); });
  days_link_.pack({.side = tk::Side::Left});
  theme::make_compact(days_link_, {0, 0});
  // In the panel's body, not in the line: shown, it stands under the whole line.
  hints_.emplace_back("school_days", theme::make_label(parent, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface},
                                                       {{"-anchor", "w"}}));
}

void SchoolView::retranslate() {
  if (!frame_.exists()) return;
  Translatable::retranslate();
  for (const auto& [key, caption] : captions_) set_caption(caption, t("school.field." + key));
  days_link_.configure("-text", t("school.days_link"));
  custom_link_.configure("-text", t("school.custom.link"));
  reload();
}

std::string SchoolView::blocked_reason() const { return form::blocked_reason(project_); }

void SchoolView::on_project(const core::project::Changes& changes) {
  if (!frame_.exists()) return;
  if (!changes.count(core::project::FILE) && !changes.count(core::project::DATA) && !changes.count(core::project::SOLVER))
    return;
  // A hidden form is not filled anew for nothing at a run's start and end: its showing catches up.
  // An opening or an edit is taken at once, as the form's first showing after it would take long.
  if (!host_.in_view() && !changes.count(core::project::FILE) && !changes.count(core::project::DATA)) {
    reload_left_ = true;
    return;
  }
  reload();
}

void SchoolView::on_show() {
  if (reload_left_) reload();
}

bool SchoolView::prepare_step() {
  if (!reload_left_) return false;
  reload();
  return true;
}

void SchoolView::reload() {
  if (!frame_.exists()) return;
  reload_left_ = false;
  ++reloads_;
  const std::string reason = blocked_reason();
  const bool editable = reason.empty();
  blocked_.configure("-text", reason);
  if (!editable)
    blocked_.grid({.row = 1, .column = 0, .sticky = "w"});
  else
    frame_.interp().call({"grid", "remove", blocked_.path()});
  const core::SchoolData* data = project_.data();
  {
    const core::ScopedFlag loading(loading_);
    for (auto& [key, f] : fields_) {
      const form::FieldDisplay shown = form::display(key, data, editable);
      switch (f.kind) {
        case FieldKind::CHOICE:
          f.choice->set_options(shown.options, shown.value);
          f.choice->widget().set_state(shown.state);
          break;
        case FieldKind::DATE:
          f.var.set(shown.text);
          loaded_[key] = shown.text;
          load_date(key, form::value_of(data, key), editable);
          break;
        case FieldKind::COMBOBOX:
        case FieldKind::ENTRY:
          f.var.set(shown.text);
          loaded_[key] = shown.text;
          if (f.kind == FieldKind::COMBOBOX) tk::Combobox(f.input).set_values(shown.values);
          f.input.set_state(shown.state);
          break;
      }
      show_hint(key, "");
    }
    show_address();
    days_text_.configure("-text", form::days_text(form::value_of(data, "school_days")));
    days_link_.set_state(project_.is_open() ? "normal" : "disabled");
    show_hint("school_days", "");
  }
  render_logo(editable);
  letterhead_button_.set_state(data != nullptr && !data->sections.empty() ? "normal" : "disabled");
}

void SchoolView::show_hint(const std::string& key, const std::string& text) {
  const tk::Widget& hint = find_in(hints_, key);
  if (const auto whole = hint_texts_.find(key); whole != hint_texts_.end()) {
    *whole->second = text;
    hint.configure("-text", text);
    if (text.empty())
      hint.place_forget();
    else
      place_on_caption_line(hint, find_in(captions_, key), text);
    return;
  }
  hint.configure("-text", text);
  if (!text.empty())
    hint.pack({.anchor = "w"});
  else
    hint.pack_forget();
}

std::string SchoolView::hint_text(const std::string& key) const {
  if (const auto whole = hint_texts_.find(key); whole != hint_texts_.end()) return *whole->second;
  return find_in(hints_, key).cget_str("-text");
}

std::string SchoolView::field_text(const std::string& key) const {
  const Field& f = find_in(fields_, key);
  return f.var.exists() ? f.var.get() : std::string();
}

const SchoolView::Field& SchoolView::field(std::string_view key) const { return find_in(fields_, key); }
SchoolView::Field& SchoolView::field_of(std::string_view key) { return find_in(fields_, key); }
const tk::Widget& SchoolView::caption(std::string_view key) const { return find_in(captions_, key); }
widgets::SectionPanel& SchoolView::panel(std::string_view group) const { return *find_in(panels_, group); }

void SchoolView::picked(const std::string& key) {
  Field& f = field_of(key);
  if (key == "institution_type" &&
      f.var.get() == t("institution." + std::string(core::countries::OTHER) + ".choice")) {
    // The user types the institution's own kind; Return or leaving the field commits it. Left
    // empty, the field holds the program's text and writes nothing.
    f.var.set("");
    loaded_[key] = "";
    f.input.focus_set();
    return;
  }
  commit(key);
}

void SchoolView::edit_days() { host_.show_periods(); }

// ---- edits: the road to the workbook ----------------------------------------------------------

std::string SchoolView::check(const std::string& key) {
  if (!frame_.exists()) return {};
  const std::string problem = form::check(key, field_text(key));
  show_hint(key, problem);
  return problem;
}

bool SchoolView::commit(const std::string& key) {
  if (loading_ || busy_ || !frame_.exists() || !blocked_reason().empty()) return false;
  const Field& f = field_of(key);
  std::optional<std::string> loaded;
  if (auto it = loaded_.find(key); it != loaded_.end()) loaded = it->second;
  const std::optional<std::string> choice = f.choice ? f.choice->value() : std::nullopt;
  const form::CommitPlan plan =
      form::plan_commit(key, field_text(key), loaded, choice, project_.data(), project_.result()->source.language);
  if (plan.restore) {
    // A text no cell can hold: the field shows what is stored, the reason under it.
    const std::string stored = form::display(key, project_.data(), true).text;
    field_of(key).var.set(stored);
    loaded_[key] = stored;
  }
  if (f.kind != FieldKind::CHOICE) show_hint(key, plan.problem);
  if (!plan.write) return false;
  return apply(core::catalog_edits::set_config(*project_.result(), key, plan.value, project_.aliases()));
}

std::string SchoolView::commit_pending() {
  if (loading_ || busy_ || !frame_.exists() || !blocked_reason().empty()) return {};
  std::string refused;
  for (const auto& [key, f] : fields_) {
    if (f.kind != FieldKind::ENTRY && f.kind != FieldKind::COMBOBOX) continue;
    if (const auto loaded = loaded_.find(key); loaded != loaded_.end() && loaded->second == field_text(key)) continue;
    const std::string problem = check(key);
    commit(key);
    if (refused.empty()) refused = problem;
  }
  return refused;
}

bool SchoolView::apply(std::vector<core::workbook_fixes::RawEdit> edits) {
  if (edits.empty()) return false;
  bool done = false;
  {
    const core::ScopedFlag busy(busy_);
    try {
      done = project_.apply_data_edit(std::move(edits));
    } catch (const core::excel_safe_write::WorkbookChangedError&) {
      // The question's Save as… writes the edit into the copy, which the form then shows; any
      // other answer leaves it unmade, and the field shows what the workbook holds again.
      host_.changed_outside();
      reload();
      return false;
    } catch (const core::UserError&) {
      // A refused edit changed nothing: the form shows the project again, the window says why.
      reload();
      throw;
    }
  }
  if (done) host_.after_data_edit();
  return done;
}

bool SchoolView::undo_with(const std::function<bool()>& action) {
  bool done = false;
  try {
    done = action();
  } catch (const core::excel_safe_write::WorkbookChangedError&) {
    host_.changed_outside();
    return false;
  }
  if (done) host_.after_data_edit();
  return done;
}

bool SchoolView::undo() { return undo_with([this] { return project_.undo_data(); }); }
bool SchoolView::redo() { return undo_with([this] { return project_.redo_data(); }); }

// ---- the date field ---------------------------------------------------------------------------

namespace {

int current_year() {
  if (SchoolView::today) return static_cast<int>(SchoolView::today().year());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

std::optional<int> part_value(const widgets::Choice& part) {
  const auto value = part.value();
  if (!value || value->empty()) return std::nullopt;
  return std::stoi(*value);
}

std::string number_text(const std::optional<int>& n) { return n ? std::to_string(*n) : std::string(); }

}  // namespace

void SchoolView::load_date(const std::string& key, const core::FieldValue& value, bool editable) {
  Field& f = field_of(key);
  const auto* date = std::get_if<core::Date>(&value);
  const auto stored_year = date ? std::optional<int>(date->year) : std::nullopt;
  const auto offered =
      form::years(current_year(), form::text_of(form::value_of(project_.data(), "school_year")), stored_year);
  f.date[0]->set_options(form::day_options(), number_text(date ? std::optional<int>(date->day) : std::nullopt));
  f.date[1]->set_options(form::month_options(), number_text(date ? std::optional<int>(date->month) : std::nullopt));
  f.date[2]->set_options(form::year_options(offered), number_text(stored_year));
  for (const auto& part : f.date) part->widget().set_state(editable ? "readonly" : "disabled");
}

bool SchoolView::date_chosen(const std::string& key) {
  Field& f = field_of(key);
  const form::DateChoice choice =
      form::choose_date(part_value(*f.date[0]), part_value(*f.date[1]), part_value(*f.date[2]));
  switch (choice.kind) {
    case form::DateChoice::INCOMPLETE:
    case form::DateChoice::IMPOSSIBLE:
      show_hint(key, choice.hint);
      return false;
    case form::DateChoice::EMPTY:
    case form::DateChoice::DATE:
      f.var.set(choice.iso);
      return commit(key);
  }
  return false;
}

bool SchoolView::set_date(const std::string& key, std::optional<int> day, std::optional<int> month,
                          std::optional<int> year) {
  Field& f = field_of(key);
  const std::array<std::optional<int>, 3> parts{day, month, year};
  for (std::size_t i = 0; i < parts.size(); ++i) f.date[i]->set_value(number_text(parts[i]));
  return date_chosen(key);
}

// ---- the address block ------------------------------------------------------------------------

void SchoolView::show_address() {
  const core::SchoolData* data = project_.data();
  const form::AddressLayout layout =
      form::address_layout(data ? &data->config : nullptr, core::i18n::current_language());
  tk::Interp& interp = frame_.interp();
  for (std::size_t i = 0; i < core::countries::DIVISION_KEYS.size(); ++i) {
    const Field& f = field_of(core::countries::DIVISION_KEYS[i]);
    if (i < layout.captions.size()) {
      set_caption(f.caption, layout.captions[i]);
      // A bare grid puts the cell back in the place it was removed from.
      if (!f.cell.managed()) interp.call({"grid", f.cell.path()});
    } else if (f.cell.managed()) {
      interp.call({"grid", "remove", f.cell.path()});
    }
  }
  if (layout.code_caption) set_caption(field_of("establishment_code").caption, *layout.code_caption);
  if (layout.show_link && !custom_link_.managed())
    custom_link_.pack({.anchor = "w"});
  else if (!layout.show_link && custom_link_.managed())
    custom_link_.pack_forget();
}

bool SchoolView::edit_labels() {
  // What is typed goes in first: the dialog starts from the labels as they stand.
  if (project_.data() == nullptr || !blocked_reason().empty() || !host_.pass_gate()) return false;
  const core::SchoolData* data = project_.data();
  if (data == nullptr || !blocked_reason().empty()) return false;
  const auto stored = form::current_labels(data->config);
  const std::vector<std::string> current(stored.begin(), stored.end());
  const auto answer = address_labels::ask(frame_.toplevel(), current);
  if (!answer || *answer == current) return false;
  return apply(form::label_edits(*project_.result(), *answer, project_.aliases()));
}

// ---- the logo ---------------------------------------------------------------------------------

std::optional<std::filesystem::path> SchoolView::legacy_logo() const {
  const core::SchoolData* data = project_.data();
  const auto path = project_.path();
  if (data == nullptr || !path) return std::nullopt;
  return form::legacy_logo(data->config, *path);
}

void SchoolView::render_logo(bool editable) {
  logo_preview_.delete_all();
  logo_image_.reset();
  const int width = static_cast<int>(logo_preview_.cget("-width").to_int());
  const int height = static_cast<int>(logo_preview_.cget("-height").to_int());
  const core::SchoolData* data = project_.data();
  // The source and the key of its preview: the stored bytes, else the configured file as it is
  // on disk now.
  std::string source = "none";
  std::string key;
  std::optional<std::filesystem::path> file;
  if (data != nullptr && data->logo) {
    source = "embedded";
    key.assign("embedded:").append(data->logo->begin(), data->logo->end());
  } else if ((file = legacy_logo())) {
    source = "file";
    std::error_code error;
    const auto time = std::filesystem::last_write_time(*file, error).time_since_epoch().count();
    const auto size = std::filesystem::file_size(*file, error);
    key = "file:" + file->string() + "\n" + std::to_string(time) + "\n" + std::to_string(size);
  }
  if (source != "none" && (!preview_ || preview_->key != key)) {
    Preview made{key, std::nullopt, {}};
    // Bytes that passed the reader's checks may still not decode, and a configured file may be
    // anything: either shows the block's empty state, never an error in the middle of a reload.
    try {
      const core::image::Rgba picture = source == "embedded"
                                            ? core::image::decode(std::string_view(
                                                  reinterpret_cast<const char*>(data->logo->data()), data->logo->size()))
                                            : core::image::read(*file);
      const auto [w, h] = form::fit_preview(picture.width, picture.height, width - 8, height - 8);
      made.picture = w == picture.width && h == picture.height ? picture : core::image::resize_lanczos(picture, w, h);
      made.size = {picture.width, picture.height};
    } catch (const std::exception& e) {
      core::logging::get("ui.school")->warn("The school logo ({}) cannot be shown: {}", source, e.what());
    }
    preview_ = std::move(made);
  }
  if (source != "none" && !preview_->picture) source = "none";
  if (source != "none") {
    logo_image_ = tk::Photo::from_rgba(frame_.interp(), *preview_->picture);
    logo_preview_.create_image(width / 2.0, height / 2.0, *logo_image_);
    logo_size_ = preview_->size;
  } else {
    logo_preview_.create_text(width / 2.0, height / 2.0, t("school.logo.none"),
                              {{"-font", theme::font("small").name()}, {"-fill", TOKENS.text_muted}});
    logo_size_.reset();
  }
  logo_source_ = source;
  const form::LogoBlock block = form::logo_block(source, editable);
  logo_note_.configure("-text", t(block.note_key));
  choose_button_.set_state(block.choose_state);
  remove_button_.set_state(block.remove_state);
  if (block.embed_shown) {
    embed_button_.set_state(block.embed_state);
    embed_button_.pack({.side = tk::Side::Left, .padx = {px(6), 0}, .before = &remove_button_});
  } else {
    embed_button_.pack_forget();
  }
}

bool SchoolView::choose_logo() {
  if (!blocked_reason().empty()) return false;
  widgets::file_dialog::Request request;
  request.title = t("school.logo.choose");
  // The desktop's dialog matches its patterns case by case.
  request.types = {{t("school.logo.images"), "*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF *.bmp *.BMP"}};
  // Pictures are looked for where the desktop keeps them, else among the documents.
  std::error_code error;
  const std::filesystem::path pictures = platform::pictures_dir();
  request.initial_dir = (std::filesystem::is_directory(pictures, error) ? pictures : platform::documents_dir()).string();
  const std::string chosen = widgets::file_dialog::ask_open(frame_.toplevel(), request);
  if (chosen.empty()) return false;
  return set_logo_file(chosen);
}

bool SchoolView::set_logo_file(const std::filesystem::path& path) {
  if (!blocked_reason().empty()) return false;
  core::assets::Logo logo;
  try {
    logo = core::assets::prepare_logo(path);
  } catch (const core::assets::AssetError& e) {
    // The decoder's own words are for the log; the user is told which file could not be used.
    const core::ParamValue* detail = e.params.find("detail");
    core::logging::get("ui.school")->warn("The picture {} cannot be used as the logo: {}", path.string(),
                                          detail && detail->is_text() ? detail->as_text() : std::string());
    host_.toast(t("school.logo.unreadable", {{"file", path.filename().string()}}), "ERROR");
    return false;
  }
  if (!apply(core::catalog_edits::set_logo(logo))) return false;
  if (logo.reduced_for_size)
    host_.toast(t("school.logo.reduced", {{"width", std::int64_t{logo.width}}, {"height", std::int64_t{logo.height}}}),
                     "WARN");
  return true;
}

bool SchoolView::embed_logo_file() {
  const auto path = legacy_logo();
  return path && set_logo_file(*path);
}

bool SchoolView::remove_logo() {
  const core::SchoolData* data = project_.data();
  if (!blocked_reason().empty() || data == nullptr || !data->logo) return false;
  return apply(core::catalog_edits::set_logo(std::nullopt));
}

bool SchoolView::show_letterhead() {
  if (!project_.is_open() || project_.data() == nullptr) return false;
  return letterhead::show(frame_.toplevel(), project_);
}

}  // namespace ui::views
