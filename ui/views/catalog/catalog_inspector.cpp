// The catalog screen's inspector: its pane with the form of typed fields and the week panel, the
// loading of the selection into it, why editing is blocked, and the week grid's reason question.
#include <algorithm>

#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/relayout_host.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_fit_logic.hpp"
#include "ui/views/catalog/color_picker.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/click_once.hpp"
#include "ui/widgets/elided.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tab_stop.hpp"

namespace ui::views {

namespace pj = core::project;
namespace ag = widgets::availability_grid;
namespace ci = catalog_inspector;
using core::i18n::t;
using theme::px;
using theme::TOKENS;

namespace {

// _build_field and _load_field branch on this same test. A kind listed in COLOR_KINDS gets a
// ColorPicker when it is COLOR and a ColorButton otherwise, so a kind added to that list needs no
// further branch here unless it wants another widget.
bool is_color_kind(std::string_view kind) {
  return std::find(catalog::COLOR_KINDS.begin(), catalog::COLOR_KINDS.end(), kind) != catalog::COLOR_KINDS.end();
}

// Text kinds are the ones with an entry, a variable in _vars, a live check while typing and a
// place in a problem strip. A kind that is neither text nor color is built as a Choice.
bool is_text_kind(std::string_view kind) { return kind == catalog::TEXT || kind == catalog::INTEGER; }

tk::Widget surface_frame(const tk::Widget& parent, int padx = 0, int pady = 0) {
  return tk::Widget::create(parent, "frame",
                            {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}, {"-padx", padx}, {"-pady", pady}});
}

}  // namespace

// A missing color and an empty string are drawn alike, in the neutral tone, so callers need not
// tell the two apart.
tk::Photo swatch_image(const std::optional<std::string>& color, int size) {
  return icons::swatch(color && !color->empty() ? *color : TOKENS.neutral(), size);
}

// ---- building the pane --------------------------------------------------------------------------

std::shared_ptr<widgets::SectionPanel> CatalogView::_build_inspector() {
  auto panel = tk::make<widgets::SectionPanel>(frame_, "sliders", widgets::SectionPanel::Options{.subtitle = false});
  _title_full.clear();
  const tk::Widget header = panel->title_label().parent().parent();
  // The title is fitted to the header's width, and each resize of the header asks for a new fit.
  // The header handle is captured by value and tested with exists(), so a measurement taken after
  // the widget is destroyed yields 0 instead of asking Tk for the width of a dead path.
  _title_fit = std::make_unique<relayout::Relayout>(
      relayout::widget_host(header), view_key(".title"), [this] { _fit_title(); },
      [header] { return relayout::Size{header.exists() ? header.width() : 0}; });
  header.bind("<Configure>", [request = _title_fit->requester()](const tk::Event&) { request(); }, tk::Bind::Add);
  // The tip carries the whole title only while the label shows something other than _title_full,
  // and is empty when the label already shows it all.
  widgets::attach(panel->title_label(), [this, title = panel->title_label()] {
    if (!title.exists()) return std::string();
    return title.cget_str("-text") != _title_full ? _title_full : std::string();
  });

  // Header actions, right to left: delete, rename link, identifier line, tab switch.
  const tk::Widget& actions = panel->actions();
  delete_button_ = theme_layer::themed(actions, "ttk::button", "danger-outline");
  delete_button_.set_command([this] { delete_entity(); });
  delete_button_.pack({.side = tk::Side::Right});
  bind_text(delete_button_, "catalog.delete.button");
  id_link_ = theme_layer::themed(actions, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
  id_link_.set_command([this] { change_id(); });
  theme::make_compact(id_link_, {0, 0});
  id_link_.pack({.side = tk::Side::Right, .padx = {0, px(10)}});
  bind_text(id_link_, "catalog.rename.link");
  id_label_ = theme::make_label(actions, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  id_label_.pack({.side = tk::Side::Right, .padx = {0, px(8)}});

  const tk::Widget& body = panel->body();
  _blocked = theme::make_label(body, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                               {{"-justify", "left"}, {"-wraplength", px(380)}, {"-anchor", "w"}});
  empty_add_ = theme_layer::themed(body, "ttk::button", "primary");
  empty_add_.set_command([this] { add(); });
  widgets::once_per_click(empty_add_);
  form_scroll_ = tk::make<widgets::ScrollFrame>(body, TOKENS.surface);
  _form = surface_frame(form_scroll_->body(), px(12), px(6));
  _form.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  // The view is as wide as the form asks: the scrolling never narrows the inspector.
  _form.bind("<Configure>", [this](const tk::Event&) {
    if (form_scroll_ && _form.exists()) form_scroll_->canvas().configure("-width", _form.reqwidth());
  }, tk::Bind::Add);

  // The switch exists only for catalogs with fields on a second tab, so tab_switch_ may be null
  // and every use outside this block has to test it, as show_tab and the stacking order below do.
  if (!s_.MORE.empty()) {
    tab_switch_ = tk::make<widgets::Segmented>(
        actions, widgets::ChoiceOptions{{std::string(catalog::MAIN_TAB), ""}, {std::string(catalog::MORE_TAB), ""}},
        std::string(catalog::MAIN_TAB), [this] {
          if (tab_switch_->value()) show_tab(*tab_switch_->value());
        });
    tab_switch_->widget().pack({.side = tk::Side::Right, .padx = {0, px(10)}});
  }
  // Packed from the right edge inward; Tab follows the stacking order, raised here as the header
  // reads, from left to right.
  if (tab_switch_) tab_switch_->widget().raise();
  id_link_.raise();
  delete_button_.raise();

  _main = surface_frame(_form);
  _main.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  // Created but not packed: the main tab is the one seen first, and show_tab later swaps the two
  // frames. Both live in _form, so they share its padding and its width.
  _more = surface_frame(_form);
  // The shared "uniform" group with equal weights keeps all columns of a tab the same width,
  // whatever their contents ask for. Without it a long caption or a wide choice would take room
  // from its neighbours.
  for (const tk::Widget* tab : {&_main, &_more})
    for (int i = 0; i < s_.FORM_COLUMNS; ++i) tab->grid_columnconfigure(i, {.weight = 1, .uniform = "field"});

  // The places run parallel to s_.FIELDS, index for index, which is why the loop counts instead of
  // looking a field up by its column.
  const ci::FormLayout layout = ci::place_fields(s_.FIELDS, s_.MORE, s_.FORM_COLUMNS);
  for (std::size_t i = 0; i < s_.FIELDS.size(); ++i) {
    const ci::FieldPlace& place = layout.places[i];
    _build_field(place.more ? _more : _main, s_.FIELDS[i], place.row, place.column);
  }
  // Each row of fields takes two rows of the tab's grid: the fields, then their problems' strip.
  extra_ = surface_frame(_main);
  // Doubling turns a form row into a grid row. With extra_row() at 3, the extra frame takes grid
  // row 6, and the week, when there is one, starts at 7: its header at 7, the grid at 8, the foot
  // at 9.
  extra_.grid({.row = 2 * layout.extra_row(), .column = 0, .columnspan = s_.FORM_COLUMNS, .sticky = "ew"});
  build_extra(extra_);
  if (s_.HAS_AVAILABILITY) _build_week(2 * layout.extra_row() + 1);
  _week.clear();
  // The empty state's Add shows the new entity's form where it stood: the later presses of a
  // double click on it land on the form's fields and do nothing there.
  widgets::keep_out_of_gesture(_form);
  return panel;
}

// Takes three rows of the main tab's grid from first_row on: the header with the title and the
// switches, the availability grid, and the foot with the cell detail and the buttons. Of these,
// the middle row alone is given weight, so spare height goes to the grid and not to the header or
// the foot.
void CatalogView::_build_week(int first_row) {
  const int columns = s_.FORM_COLUMNS;
  week_header_ = surface_frame(_main);
  week_header_.grid({.row = first_row, .column = 0, .columnspan = columns, .sticky = "ew", .pady = {px(4), px(2)}});
  week_title_ = theme::make_label(week_header_, {.role = "body_bold", .bg = TOKENS.surface});
  week_title_.pack({.side = tk::Side::Left});
  bind_text(week_title_, s_.WEEK_TITLE);
  const std::string view(ag::VIEW), edit(ag::EDIT);
  // Built even for a catalog that only shows its week, where it is just left unpacked: _load_week
  // reads and sets this switch without a null test.
  mode_switch_ = tk::make<widgets::Segmented>(week_header_, widgets::ChoiceOptions{{view, ""}, {edit, ""}}, view, [this] {
    set_grid_mode(mode_switch_->value().value_or(std::string(ag::VIEW)));
  });
  if (!s_.WEEK_ONLY) mode_switch_->widget().pack({.side = tk::Side::Right});
  std::string names(catalog::SHORT);
  // The names setting is taken over only when it is stored as a string; a missing entry or another
  // type leaves the short names.
  if (const auto stored = core::app_config::get("grid_names"); stored.is_string()) names = stored.get<std::string>();
  names_choice_ = tk::make<widgets::Segmented>(
      week_header_, widgets::ChoiceOptions{{std::string(catalog::FULL), ""}, {std::string(catalog::SHORT), ""}}, names,
      [this] { _names_changed(); });
  names_choice_->widget().pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  // Tab follows the stacking order: the names, left, before the view and edit switch at the right.
  mode_switch_->widget().raise();

  // The grid has a Slot type of its own, with day and period, while the catalog's Slot names the
  // period period_id. on_pick converts in one direction and _load_week in the other. before_edit
  // gives the grid the answer of _pass_gate, so the view has its say before the grid changes
  // anything.
  availability = tk::make<widgets::AvailabilityGrid>(
      _main,
      ag::Callbacks{.on_change = [this](const ag::SlotTexts& blocked) { _on_availability(blocked); },
                    .on_reason = [this](const std::vector<ag::Slot>& slots) { _on_reason(slots); },
                    .on_select = [this](const std::optional<ag::Slot>& slot) { _show_cell_detail(slot); },
                    .describe = [this](const ag::Slot& slot) { return describe_cell(slot); },
                    .on_pick = [this](const ag::Slot& slot, int part) { cell_selected(Slot{slot.day, slot.period}, part); },
                    .before_edit = [this] { return _pass_gate(); }},
      TOKENS.surface);
  availability->widget().grid({.row = first_row + 1, .column = 0, .columnspan = columns, .sticky = "nsew"});
  _main.grid_rowconfigure(first_row + 1, {.weight = 1});

  week_foot_ = surface_frame(_main);
  week_foot_.grid({.row = first_row + 2, .column = 0, .columnspan = columns, .sticky = "ew", .pady = {px(4), 0}});
  _detail_buttons = surface_frame(week_foot_);
  // As with the mode switch, a week-only catalog still builds these buttons and merely leaves
  // their frame unpacked, since _load_week sets the state of export_button_ in either case.
  if (!s_.WEEK_ONLY) _detail_buttons.pack({.side = tk::Side::Right, .padx = {px(8), 0}, .anchor = "n"});
  matrix_button_ = theme_layer::themed(_detail_buttons, "ttk::button", "info-outline");
  matrix_button_.set_command([this] { show_in_matrix(); });
  matrix_button_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  bind_text(matrix_button_, "catalog.week.show_in_matrix");
  export_button_ = theme_layer::themed(_detail_buttons, "ttk::button", "info-outline");
  export_button_.set_command([this] { export_timetable(); });
  export_button_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {px(2), 0}});
  bind_text(export_button_, "catalog.week.export");
  theme::make_compact(matrix_button_);
  theme::make_compact(export_button_);

  _preset_buttons = surface_frame(week_foot_);
  preset_buttons_.clear();
  int i = 0;
  for (std::string_view preset : core::catalog_edits::AVAILABILITY_PRESETS) {
    const std::string name(preset);
    tk::Widget button = theme_layer::themed(_preset_buttons, "ttk::button", "info-outline");
    button.set_command([this, name] { apply_preset(name); });
    // Two buttons to a row, with gaps only between them. The fourth preset, i = 3, lands in row 1,
    // column 1, with px(4) to its left and px(2) above; the first, i = 0, gets no padding at all.
    button.grid({.row = i / 2,
                 .column = i % 2,
                 .sticky = "ew",
                 .padx = {i % 2 == 1 ? px(4) : 0, 0},
                 .pady = {i / 2 >= 1 ? px(2) : 0, 0}});
    bind_text(button, "availability.preset." + name);
    widgets::attach(button, [name] { return t("availability.preset_tip." + name); });
    theme::make_compact(button);
    // Kept by preset name, the same name that apply_preset receives and that ends the keys of the
    // button's text and tip. A new preset therefore needs both texts, but no change in this loop.
    preset_buttons_.insert_or_assign(name, button);
    ++i;
  }
  // The detail keeps the room of DETAIL_LINES lines; a cell that holds more lessons than that
  // (its "+N" among them) is read by scrolling, with the wheel or the bar.
  detail_scroll_ = tk::make<widgets::ScrollFrame>(week_foot_, TOKENS.surface);
  detail_scroll_->widget().pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  // It asks for no width of its own: the foot gives it what the buttons leave.
  // A turn of the wheel moves it by a line.
  const int line = theme::font("small").metrics().linespace;
  detail_scroll_->canvas().configure({{"-height", catalog::DETAIL_LINES * line}, {"-width", 1}, {"-yscrollincrement", line}});
  _detail = theme::make_label(detail_scroll_->body(), {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                              {{"-anchor", "nw"}, {"-justify", "left"}, {"-wraplength", px(380)}});
  _detail.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .anchor = "nw"});
  week_foot_.bind("<Configure>", [this](const tk::Event& event) { _wrap_detail(event); });
}

// Builds one field as a column of caption, input and hint, and files the parts by field.column in
// _labels, _widgets and _hints, with the variable of a text field in _vars. Columns must be unique
// within a catalog, because a second field of the same column would replace the first one's
// entries. The input stays without a value until _load_field fills it.
void CatalogView::_build_field(const tk::Widget& parent, const Field& field, int row, int column) {
  tk::Widget cell = surface_frame(parent);
  // At the top of its row: a field beside one whose hint takes more lines keeps its caption and
  // its box on the same line as that one's.
  cell.grid({.row = 2 * row, .column = column, .columnspan = field.span, .sticky = "new", .padx = {0, px(8)}, .pady = {0, px(2)}});
  tk::Widget caption = theme::make_label(cell, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                         {{"-anchor", "w"}});
  caption.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .anchor = "w"});
  // A caption wider than its cell is cut; the typed fields' own tooltip then adds the whole caption.
  widgets::elided::make(caption, !is_text_kind(field.kind));
  _labels.insert_or_assign(field.column, caption);

  FieldInput input;
  if (is_text_kind(field.kind)) {
    tk::Variable var = tk::Variable::create(cell, "");
    // The entry asks for only four characters and is then stretched by the fill, so the grid's
    // equal columns decide its width rather than the entry.
    input.widget = theme_layer::themed(cell, "ttk::entry", "", {{"-textvariable", var.name()}, {"-width", 4}});
    input.widget.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
    // On key release the variable already holds the text with the new character, so the check sees
    // what the user sees. Typing only checks; committing waits for Return or for the focus to
    // leave. Pressing Return and then leaving the field calls commit twice, so a second call with
    // an unchanged value has to stay harmless.
    input.widget.bind("<KeyRelease>", [this, field](const tk::Event&) { _live_check(field); });
    input.widget.bind("<Return>", [this, field](const tk::Event&) { commit(field, std::nullopt); });
    input.widget.bind("<FocusOut>", [this, field](const tk::Event&) { commit(field, std::nullopt); });
    input.widget.bind("<Escape>", [this, field](const tk::Event&) { _revert(field); });
    _vars.insert_or_assign(field.column, var);
  } else if (is_color_kind(field.kind)) {
    ColorCallback changed = [this, field](const std::optional<std::string>& color) { commit(field, color); };
    if (field.kind == catalog::COLOR) {
      input.picker = tk::make<ColorPicker>(cell, std::move(changed), TOKENS.surface);
      input.widget = input.picker->widget();
    } else {
      input.button = tk::make<ColorButton>(cell, std::move(changed), TOKENS.surface, field.kind == catalog::AVATAR);
      input.widget = input.button->widget();
    }
    input.widget.pack({.side = tk::Side::Top, .anchor = "w"});
  } else {
    // The single empty option is a placeholder: _load_field sets the real options with each
    // record, because the entities a reference can name change with the project.
    input.choice = tk::make<widgets::Choice>(cell, widgets::ChoiceOptions{{"", ""}}, std::nullopt, 10,
                                             [this, field] { commit(field, std::nullopt); });
    input.widget = input.choice->widget();
    input.widget.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
    if (field.kind == catalog::REFERENCE) {
      // The hint is stored inside the very choice it reads. A shared pointer captured here would
      // make the choice own itself and never be freed, hence the weak one, which gives an empty
      // tip once the choice is gone.
      std::weak_ptr<widgets::Choice> weak = input.choice;
      input.choice->hint = [weak] {
        const auto choice = weak.lock();
        const std::optional<std::string> id = choice ? choice->value() : std::nullopt;
        return id && !id->empty() ? t("catalog.reference_tip", {{"id", *id}}) : std::string();
      };
    }
  }
  // The map receives a copy of input, so this has to come after the branches above have set its
  // widget and its picker, button or choice.
  _widgets.insert_or_assign(field.column, input);
  if (is_text_kind(field.kind)) {
    // When the caption is cut, its whole text comes first and the field's own tip goes on the next
    // line. A caption that fits adds nothing to the tip.
    widgets::attach(caption, [this, field, caption] {
      const std::string tip = field_tooltip(field);
      if (!caption.exists() || !widgets::elided::cut(caption)) return tip;
      const std::string whole = widgets::elided::full_text(caption);
      return tip.empty() ? whole : whole + "\n" + tip;
    });
    widgets::attach(input.widget, [this, field] { return field_tooltip(field); });
  }
  const int wrap = px(ci::hint_wraplength(s_.FORM_COLUMNS, field.span));
  tk::Widget hint = theme::make_label(cell, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                      {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", wrap}});
  // In a narrow inspector the hint wraps at the width of its cell, never cut at its edge.
  cell.bind("<Configure>", [hint, wrap](const tk::Event& e) {
    // Tk reports a width of 1 for a widget that has not been laid out yet. Wrapping to that would
    // break the hint into a column of single letters, so such events are ignored.
    if (hint.exists() && e.width > 1) theme::wrap_to(hint, e.width, wrap);
  }, tk::Bind::Add);
  // Only text fields report into the strip under their row, so a row made up of choices and colors
  // gets no strip at all.
  if (is_text_kind(field.kind)) _problem_strip(parent, row).columns.push_back(field.column);
  _hints.insert_or_assign(field.column, hint);
}

// Returns the strip under one row of fields, creating it when the first text field of that row
// asks. The key joins the tab's path and the row, because both tabs count their rows from 0 and
// row 0 of each needs a strip of its own. The strips are held by shared pointer, so a returned
// reference stays good while other strips are added.
CatalogView::ProblemStrip& CatalogView::_problem_strip(const tk::Widget& tab, int row) {
  const std::string key = tab.path() + "#" + std::to_string(row);
  if (const auto found = _strip_rows.find(key); found != _strip_rows.end()) return *found->second;
  auto strip = std::make_shared<ProblemStrip>();
  // The strip keeps its height whatever it shows: a placed label asks its frame for no room.
  strip->frame = surface_frame(tab);
  strip->frame.configure("-height", 1);
  strip->frame.grid({.row = 2 * row + 1, .column = 0, .columnspan = s_.FORM_COLUMNS, .sticky = "ew"});
  const auto label = [&] {
    return theme::make_label(strip->frame, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface},
                             {{"-anchor", "nw"}, {"-justify", "left"}});
  };
  strip->label = label();
  strip->gauge = label();
  // The handler is bound to a frame that the strip itself holds; the weak pointer lets the strip
  // go without waiting for the binding.
  std::weak_ptr<ProblemStrip> weak = strip;
  strip->frame.bind("<Configure>", [this, weak](const tk::Event& e) {
    if (const auto s = weak.lock(); s && e.width > 1) _fit_strip(*s);
  }, tk::Bind::Add);
  _strip_rows.emplace(key, strip);
  return *strip;
}

// Sets the switch and swaps the frames together, so a call from code leaves the header and the
// form in agreement. One frame is unpacked before the other is packed, or the two would stand one
// above the other. Any value other than MAIN_TAB shows the second tab. Without a switch nothing
// happens, and _main stays as it was packed at building.
void CatalogView::show_tab(const std::string& tab) {
  if (!tab_switch_) return;
  tab_switch_->set_value(tab);
  const bool main = tab == catalog::MAIN_TAB;
  (main ? _more : _main).pack_forget();
  (main ? _main : _more).pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
}

// ---- values and choices -------------------------------------------------------------------------

widgets::ChoiceOptions CatalogView::_choices(const Field& field) const {
  return ci::choices(field, s_.SHEET, _project.data());
}

// An Entity is a variant of pointers to records of different types. The visit dereferences
// whichever it holds, so the pointer must not be null, and the column's spec tells entity_value
// what to read from that record.
core::FieldValue CatalogView::value_of(const Entity& entity, const std::string& column) const {
  const core::excel_schema::ColumnSpec& spec = core::excel_schema::sheet(s_.SHEET).column(column);
  return std::visit([&spec](const auto& record) { return core::excel_io::entity_value(*record, spec); }, entity);
}

// ---- loading the selection ----------------------------------------------------------------------

ci::Block CatalogView::block_code() const {
  // Without a result the sheet counts as absent. That does not hide a closed project, because
  // block_of asks about the open file first and answers NoFile before it looks at the sheet.
  const auto* result = _project.result();
  return ci::block_of(_project.is_open(), result && result->source.sheets.contains(s_.SHEET), _project.solving());
}

std::string CatalogView::blocked_reason() const { return ci::block_text(block_code()); }

// Brings the whole pane in line with the selection and the project's state. It gathers the facts
// into a LookInput, lets ci::look decide, and then only carries out the decision. With no single
// entity to show it ends early with a message in place of the form; otherwise it fills the fields,
// then the extra part, then the week.
void CatalogView::_load_inspector() {
  const std::optional<Entity> entity = selected();
  const ci::Block block = block_code();
  if (s_.CENTER) refresh_center();
  const std::vector<std::string> ids = selected_ids();
  // in.entity points into the local optional above, so neither it nor the LookInput may be kept
  // beyond this call.
  ci::LookInput in{.name = s_.NAME,
                   .multi = s_.MULTI,
                   .selected_count = ids.size(),
                   .entity = entity ? &*entity : nullptr,
                   .block = block,
                   .can_undo = _project.can_undo_data(),
                   .can_redo = _project.can_redo_data(),
                   .week_only = s_.WEEK_ONLY};
  // The title for several entities is worked out under the same condition that ci::look tests, a
  // multi-select catalog with two or more selected; in the other cases it would not be read.
  if (s_.MULTI && ids.size() >= 2) in.several_title = center_target_text(ids);
  const ci::InspectorLook look = ci::look(in);

  // The header's buttons are set before the early return, since they stay visible and need the
  // right state with nothing, one or several entities selected.
  add_button_.set_state(look.add_enabled ? "normal" : "disabled");
  undo_button_.set_state(look.undo_enabled ? "normal" : "disabled");
  redo_button_.set_state(look.redo_enabled ? "normal" : "disabled");
  delete_button_.set_state(look.delete_enabled ? "normal" : "disabled");
  widgets::set_hand_enabled(id_link_, look.id_link_enabled);
  id_label_.configure("-text", look.id_text);

  if (look.shown != ci::Shown::One) {
    // A hidden form holds nothing to commit.
    _form_id.reset();
    _loaded.clear();
    _form.pack_forget();
    form_scroll_->widget().pack_forget();
    _blocked.configure("-text", look.blocked_text);
    _blocked.pack({.side = tk::Side::Top, .padx = px(14), .pady = px(14), .anchor = "w"});
    if (look.empty_add_shown) {
      empty_add_.configure("-text", look.empty_add_text);
      empty_add_.pack({.side = tk::Side::Top, .padx = px(14), .anchor = "w", .after = &_blocked});
    } else {
      empty_add_.pack_forget();
    }
    _set_title(look.title);
    refresh_extra(nullptr);
    return;
  }

  _blocked.pack_forget();
  empty_add_.pack_forget();
  form_scroll_->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  _form.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  _set_title(look.title);
  {
    // Marks the filling of the fields as loading, so that a change made by code can be told from
    // one made by the user. The flag covers this block only and is down again before refresh_extra
    // and _load_week run.
    ci::ScopedFlag loading(_loading);
    _form_id = catalog::entity_id(*entity);
    for (const Field& field : s_.FIELDS) _load_field(field, *entity, look);
  }
  refresh_extra(&*entity);
  if (s_.HAS_AVAILABILITY) _load_week(*entity, look);
  // The form asks for another height once loaded (the week grid's rows): the view follows at once.
  _pending_layout = _layout_later;
  if (!_layout_later) form_scroll_->refresh();
}

// Shows one column of the entity in the input built for it and sets whether it can be used.
// _widgets.at throws for a column that was never built, so every entry of s_.FIELDS must have
// passed through _build_field. The hint and the check come last, when the input already holds the
// new value.
void CatalogView::_load_field(const Field& field, const Entity& entity, const ci::InspectorLook& look) {
  const FieldInput& input = _widgets.at(field.column);
  const core::FieldValue value = value_of(entity, field.column);
  if (is_text_kind(field.kind)) {
    _show_stored(field, ci::entry_text(value));
    // Nothing selected of the record shown before: a middle click elsewhere would paste it.
    input.widget.call("selection", {"clear"});
    input.widget.set_state(look.entry_state);
  } else if (is_color_kind(field.kind)) {
    const std::optional<std::string> color = ci::choice_value(value);
    auto [text, secondary] = preview_texts(entity);
    // A color field has either a button or a picker, never both. The default color depends on the
    // entity, so it is renewed before the color itself is set.
    if (input.button) {
      input.button->default_color = default_color(entity);
      input.button->set(color, std::move(text), std::move(secondary));
      input.button->set_enabled(look.colors_enabled);
    } else {
      input.picker->set(color, std::move(text), std::move(secondary));
      input.picker->set_enabled(look.colors_enabled);
    }
  } else {
    const std::optional<std::string> stored = ci::choice_value(value);
    // A column without a value selects the field's default, while a stored empty string is kept
    // and selects the empty option. A stored reference whose entity no longer exists is added to
    // the options first, so it can still be shown as selected.
    input.choice->set_options(ci::with_stored(_choices(field), field, stored), stored.value_or(field.default_));
    input.widget.set_state(look.choice_state);
  }
  _show_hint(field, std::nullopt);
  _live_check(field);
}

// Hands the grid everything it draws for one entity. It reads the project's data, and for an
// editable week also its result, without null tests, so it may run only once an entity has been
// found. The model's flags are set before set_data and the mode after it.
void CatalogView::_load_week(const Entity& entity, const ci::InspectorLook& look) {
  const core::SchoolData& data = *_project.data();
  const std::string& id = catalog::entity_id(entity);
  ag::SlotTexts blocked;
  if (!s_.WEEK_ONLY)
    for (const auto& [slot, reason] : core::catalog_edits::blocked_slots(*_project.result(), s_.SHEET, id))
      blocked.insert_or_assign(ag::Slot{slot.day, slot.period_id}, reason);
  _week = core::entity_week::week(data, _project.placements(), s_.SHEET, id);
  availability->model().enabled = look.grid_enabled;
  const std::string edit(ag::EDIT), view(ag::VIEW);
  mode_switch_->set_enabled(edit, look.edit_mode_enabled);
  // When editing becomes blocked, for instance while the solver runs, a switch standing on edit
  // goes back to view. In all other cases the chosen mode carries over from one entity to the
  // next.
  if (look.force_view && mode_switch_->value() == edit) mode_switch_->set_value(view);
  availability->model().full_names = names_choice_->value() == catalog::FULL;
  ag::SlotSet locked;
  for (const Slot& slot : locked_slots(entity)) locked.insert(ag::Slot{slot.day, slot.period_id});
  const ag::Cells cells = _grid_cells();
  ag::SlotTexts closed;
  for (const auto& [slot, text] : closed_slots(entity)) closed.insert_or_assign(ag::Slot{slot.day, slot.period_id}, text);
  // Marks belong to one entity's week. Reloading the same entity after a change keeps them; moving
  // to another drops them, so they do not reappear on a week they were not made for.
  if (_week_owner != id) {
    availability->forget_marks();
    _week_owner = id;
  }
  availability->set_data(data.config.school_days, {data.ordered_periods(), core::school_day::numbers(data)}, blocked,
                         locked, cells, closed);
  set_grid_mode(mode_switch_->value().value_or(view));
  // Export depends on there being a timetable and not on the editing block, so it stays available
  // while the fields are locked.
  export_button_.set_state(_project.has_timetable() ? "normal" : "disabled");
  refresh_highlight();
}

// ---- the week grid's reason question ------------------------------------------------------------

void CatalogView::_on_reason(const std::vector<ag::Slot>& slots) {
  // One answer serves all the slots. The question starts from the reason of the first slot, or
  // from an empty text if that one is not blocked. With three slots holding different reasons, the
  // dialog shows the first one's and the answer replaces all three.
  if (slots.empty() || !availability) return;
  const auto& blocked = availability->model().blocked();
  const std::string* reason = blocked.find(slots.front());
  // Copied before the dialog opens, because the pointer reaches into the grid's model, which may
  // change while the question is up.
  const std::string current = reason ? *reason : std::string();
  const std::optional<std::string> answer = dialogs::delete_entity::ask_reason(
      frame_.toplevel(), current, static_cast<std::int64_t>(slots.size()));
  // No answer means the question was dismissed and the slots keep their reasons. An empty answer
  // is still an answer and goes on to set_reason.
  if (!answer) return;
  availability->set_reason(slots, *answer);
}

}  // namespace ui::views
