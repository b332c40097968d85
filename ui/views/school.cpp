/*
 * Builds a two-column form of the school's fields and refills it from the project. The constructor
 * makes the panels group by group, and the build methods register each caption, hint and field
 * under its key in small tables, through which later steps find the widgets. Displayed values flow
 * one way, from the project through `form::display` into the widgets, and `reload` is the step
 * that carries them. Project notifications, a change of language and Escape all end in `reload`,
 * which replaces uncommitted text. The tables must be filled before the first `retranslate`,
 * because a lookup of an unregistered key throws.
 */
#include "ui/views/school.hpp"

#include <stdexcept>

#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
namespace form = school_form;
using form::FieldKind;

namespace {

// Sets a flag for the life of a scope, on every way out of it.
class FlagScope {
 public:
  // The old value is not kept: the flag is true from here and false afterwards, so a nested scope
  // on the same flag would clear it when the inner one ends.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// The date parts, their widths in characters.
constexpr std::array<std::pair<std::string_view, int>, 3> DATE_PARTS{{{"day", 4}, {"month", 12}, {"year", 6}}};

// Searches in insertion order, and the first entry with the key wins. The reference points into
// the vector, so it must not be held across an insertion that may reallocate. An unknown key
// throws instead of returning a default.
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

// The order matters: the groups create the widgets and fill the tables, then the listener is
// registered, and only then does `retranslate` word and load everything.
SchoolView::SchoolView(const tk::Widget& parent, core::project::Project& project, app::App& app)
    : project_(project), app_(app) {
  frame_ = tk::Widget::create(parent, "frame",
                              {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(4)}, {"-bd", 0}, {"-highlightthickness", 0}});
  const int gap = px(8);
  // Equal weights within one uniform group keep both columns the same width, whatever their panels
  // contain.
  frame_.grid_columnconfigure(0, {.weight = 1, .uniform = "school"});
  frame_.grid_columnconfigure(1, {.weight = 1, .uniform = "school"});
  // Row 0 takes all spare height, so the reason line in row 1 keeps its natural height at the
  // bottom.
  frame_.grid_rowconfigure(0, {.weight = 1});
  const std::array<std::array<std::string_view, 2>, 2> columns{form::LEFT, form::RIGHT};
  for (int c = 0; c < 2; ++c) {
    tk::Widget column = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}, {"-bd", 0}, {"-highlightthickness", 0}});
    // Each column gives half of the gap on its inner side. The halves are integers, so a scaled
    // gap of 9 pixels leaves 4 + 4 = 8 between the columns.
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
  blocked_.grid({.row = 1, .column = 0, .columnspan = 2, .sticky = "w"});
  // The callback holds a bare `this`, so the subscription must not outlive the view; the
  // destructor ends it.
  unsubscribe_ = project_.subscribe([this](const core::project::Changes& changes) { on_project(changes); });
  retranslate();
}

SchoolView::~SchoolView() {
  if (unsubscribe_) unsubscribe_();
}

// Builds one panel from its spec: title, then one line per row of fields. Two groups get extras by
// id: "identity" has a button in its header and the logo block under its rows, "cycle" has the
// school days line and the row of levels. The panel is shared between `panels_` and the caller,
// which packs it.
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
    // Tk applies a uniform group within one grid container, and each row is its own frame, so the
    // name ties together only the cells of this row.
    const std::string uniform = form::uniform_group(group.id, row.size());
    for (std::size_t c = 0; c < row.size(); ++c) {
      line.grid_columnconfigure(static_cast<int>(c), {.weight = row[c].weight, .uniform = uniform});
      build_field(line, row[c].key)
          .grid({.row = 0, .column = static_cast<int>(c), .sticky = "ew", .padx = {0, px(8)}, .pady = {0, px(2)}});
    }
  }
  if (group.id == "identity") build_logo(body);
  if (group.id == "cycle") {
    build_days(body);
    tk::Widget line = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
    line.pack({.fill = tk::Fill::X, .pady = {px(2), 0}});
    const auto& levels = form::level_row();
    for (std::size_t c = 0; c < levels.size(); ++c) {
      line.grid_columnconfigure(static_cast<int>(c), {.weight = levels[c].weight});
      // The right padding alternates 4, 8, 4, 8, so the cells read as pairs: the second stands
      // close to the first, and a wider space separates it from the third.
      build_field(line, levels[c].key)
          .grid({.row = 0, .column = static_cast<int>(c), .sticky = "ew", .padx = {0, c % 2 == 1 ? px(8) : px(4)}});
    }
  }
  return panel;
}

// Makes the caption, input and hint of one field and returns its cell without placing it; the
// caller grids it. The handlers capture the key and not the `Field`, because `f` is moved into
// `fields_` at the end and that vector may reallocate as more fields arrive.
tk::Widget SchoolView::build_field(const tk::Widget& parent, std::string_view key_view) {
  // An owned copy, since the handlers below run long after the viewed text may be gone.
  const std::string key(key_view);
  Field f;
  f.kind = form::field_kind(key);
  f.cell = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});
  f.caption = theme::make_label(f.cell, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  f.caption.pack({.anchor = "w"});
  captions_.emplace_back(key, f.caption);
  switch (f.kind) {
    case FieldKind::CHOICE:
      // The single blank option is a placeholder until `reload` sets the real options and value.
      f.choice = tk::make<widgets::Choice>(f.cell, widgets::ChoiceOptions{{"", ""}}, std::nullopt, 4,
                                           [this, key] { commit(key); });
      f.input = f.choice->widget();
      break;
    case FieldKind::DATE: {
      // No widget is tied to this variable: it keeps the date's display text for `field_text`,
      // while the three choices show the parts.
      f.var = tk::Variable::create(f.cell);
      f.input = tk::Widget::create(f.cell, "frame", {{"-bg", TOKENS.surface}});
      for (std::size_t i = 0; i < DATE_PARTS.size(); ++i) {
        // All three parts report under the same field key, so the handler learns which date
        // changed but not which part.
        f.date[i] = tk::make<widgets::Choice>(f.input, widgets::ChoiceOptions{{"", ""}}, std::nullopt, DATE_PARTS[i].second,
                                              [this, key] { date_chosen(key); });
        f.date[i]->widget().grid({.row = 0, .column = static_cast<int>(i), .sticky = "ew", .padx = {0, px(6)}});
      }
      // Only the month, in column 1, stretches; day and year keep their widths.
      f.input.grid_columnconfigure(1, {.weight = 1});
      break;
    }
    case FieldKind::COMBOBOX:
    case FieldKind::ENTRY: {
      f.var = tk::Variable::create(f.cell);
      const bool combobox = f.kind == FieldKind::COMBOBOX;
      // The widget is tied to the variable by name, so setting `f.var` changes the text on screen
      // and typing changes `f.var`.
      f.input = theme_layer::themed(f.cell, combobox ? "ttk::combobox" : "ttk::entry", "",
                                    {{"-textvariable", f.var.name()}, {"-width", 4}});
      // A pick from the list goes through `picked` first, because one entry of the institution
      // types asks for typing instead of a commit.
      if (combobox) f.input.bind("<<ComboboxSelected>>", [this, key](const tk::Event&) { picked(key); });
      // Tk inserts the character on the key press, so at the release the variable already holds
      // the new text.
      f.input.bind("<KeyRelease>", [this, key](const tk::Event&) { check(key); });
      f.input.bind("<Return>", [this, key](const tk::Event&) { commit(key); });
      // Leaving the field after Return calls `commit` again with the same text, so it must cope
      // with an unchanged value.
      f.input.bind("<FocusOut>", [this, key](const tk::Event&) { commit(key); });
      // Escape reloads the whole form, not just the field that has the focus.
      f.input.bind("<Escape>", [this](const tk::Event&) { reload(); });
      break;
    }
  }
  f.input.pack({.fill = tk::Fill::X});
  if (key == "country") {
    custom_link_ = theme_layer::themed(f.cell, "ttk::button", "primary-link", {{"-cursor", "hand2"}});
    custom_link_.set_command([this] { edit_labels(); });
    theme::make_compact(custom_link_, {0, 0});
    // The tip is given as a function, so its translation is not fixed when the form is built.
    widgets::attach(custom_link_, [] { return t("school.custom.tip"); });
  }
  // Not packed here, so an empty hint takes no height; `show_hint` packs it below the input when
  // there is something to say.
  f.hint = theme::make_label(f.cell, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface}, {{"-anchor", "w"}});
  hints_.emplace_back(key, f.hint);
  // Keeps a handle to the cell, because `f` may not be read after the move on the next line.
  tk::Widget cell = f.cell;
  fields_.emplace_back(key, std::move(f));
  return cell;
}

// The caption is registered under "logo" so that `retranslate` words it with the field captions.
// The block adds nothing to `fields_` or `hints_`, so the field loop of `reload` passes it by.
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
  side.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true, .padx = {px(12), 0}});
  tk::Widget bar = tk::Widget::create(side, "frame", {{"-bg", TOKENS.surface}});
  bar.pack({.anchor = "w"});
  choose_button_ = theme_layer::themed(bar, "ttk::button", "info-outline");
  bind_text(choose_button_, "school.logo.choose");
  choose_button_.pack({.side = tk::Side::Left});
  embed_button_ = theme_layer::themed(bar, "ttk::button", "primary-outline");
  bind_text(embed_button_, "school.logo.embed");
  remove_button_ = theme_layer::themed(bar, "ttk::button", "danger-outline");
  bind_text(remove_button_, "school.logo.remove");
  remove_button_.pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  logo_note_ = theme::make_label(side, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                 {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(330)}});
  logo_note_.pack({.pady = {px(4), 0}, .anchor = "w"});
}

// The school days are shown as plain text with a link beside it, not as an input. They therefore
// have a caption and a hint but no `Field` from here, and `reload` updates them separately.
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
  // Tk may have destroyed the frame while this object still lives; configuring a dead widget would
  // raise an error.
  if (!frame_.exists()) return;
  Translatable::retranslate();
  // The key completes the catalogue name: the caption registered as "logo" gets the text of
  // "school.field.logo".
  for (const auto& [key, caption] : captions_) caption.configure("-text", t("school.field." + key));
  days_link_.configure("-text", t("school.days_link"));
  custom_link_.configure("-text", t("school.custom.link"));
  // Comes last because options, day names and the blocked reason hold translated text too and must
  // be rebuilt.
  reload();
}

std::string SchoolView::blocked_reason() const { return form::blocked_reason(project_); }

void SchoolView::on_project(const core::project::Changes& changes) {
  if (!frame_.exists()) return;
  // Changes with none of these three are ignored, which leaves half-typed text in place, since
  // `reload` overwrites every field.
  if (changes.count(core::project::FILE) || changes.count(core::project::DATA) || changes.count(core::project::SOLVER))
    reload();
}

// Refills the whole form from the project. An empty blocked reason means the fields may be edited;
// otherwise the reason is shown under the columns. Without a school `data` is null and is still
// passed on, so the fields are refreshed in that case too.
void SchoolView::reload() {
  if (!frame_.exists()) return;
  ++reloads_;
  const std::string reason = blocked_reason();
  const bool editable = reason.empty();
  blocked_.configure("-text", reason);
  if (!editable)
    blocked_.grid({.row = 1, .column = 0, .columnspan = 2, .sticky = "w"});
  else
    frame_.interp().call({"grid", "remove", blocked_.path()});
  const core::SchoolData* data = project_.data();
  {
    // `loading_` is true only while values are written into the widgets, which sets these writes
    // apart from the user's own. It drops at the end of the block, also when a lookup throws, and
    // before the logo is drawn.
    FlagScope loading(loading_);
    for (auto& [key, f] : fields_) {
      const form::FieldDisplay shown = form::display(key, data, editable);
      switch (f.kind) {
        case FieldKind::CHOICE:
          f.choice->set_options(shown.options, shown.value);
          f.choice->widget().set_state(shown.state);
          break;
        case FieldKind::DATE:
          f.var.set(shown.text);
          load_date(key, form::value_of(data, key), editable);
          break;
        case FieldKind::COMBOBOX:
        case FieldKind::ENTRY:
          f.var.set(shown.text);
          if (f.kind == FieldKind::COMBOBOX) tk::Combobox(f.input).set_values(shown.values);
          f.input.set_state(shown.state);
          break;
      }
      // The text a hint complained about has just been replaced, so the hint goes as well.
      show_hint(key, "");
    }
    show_address();
    days_text_.configure("-text", form::days_text(form::value_of(data, "school_days")));
    // Follows whether a project is open and not `editable`, so the link still works when an open
    // project's fields are locked.
    days_link_.set_state(project_.is_open() ? "normal" : "disabled");
    show_hint("school_days", "");
  }
  render_logo(editable);
  // Needs a school with at least one section, whether or not the fields can be edited; the null
  // test has to come first.
  letterhead_button_.set_state(data != nullptr && !data->sections.empty() ? "normal" : "disabled");
}

// An empty text unpacks the label, so the cell shrinks back instead of keeping a blank line.
void SchoolView::show_hint(const std::string& key, const std::string& text) {
  const tk::Widget& hint = find_in(hints_, key);
  hint.configure("-text", text);
  if (!text.empty())
    hint.pack({.anchor = "w"});
  else
    hint.pack_forget();
}

std::string SchoolView::hint_text(const std::string& key) const { return find_in(hints_, key).cget_str("-text"); }

// `build_field` makes no variable for a CHOICE field, so such a field gives an empty text here;
// its value is held by `f.choice`.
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
  // The comparison is between displayed texts, so it relies on the list and `t` using the same
  // language; `retranslate` reloads the list to keep them in step.
  if (key == "institution_type" &&
      f.var.get() == t("institution." + std::string(core::countries::OTHER) + ".choice")) {
    // The user types the institution's own kind; Return or leaving the field commits it.
    f.var.set("");
    // The emptied field gets the focus for typing, and the return below keeps the list entry's own
    // label from being committed as the institution's kind.
    f.input.focus_set();
    return;
  }
  commit(key);
}

// The days are not edited in this form: the link leads to the application's periods display.
void SchoolView::edit_days() { app_.show_periods(); }

// ---- edits: the road to the workbook ----------------------------------------------------------

std::string SchoolView::check(const std::string&) { return {}; }
bool SchoolView::commit(const std::string&) { return false; }
void SchoolView::load_date(const std::string&, const core::FieldValue&, bool) {}
bool SchoolView::date_chosen(const std::string&) { return false; }
void SchoolView::show_address() {}
bool SchoolView::edit_labels() { return false; }
void SchoolView::render_logo(bool) {}
bool SchoolView::show_letterhead() { return false; }

}  // namespace ui::views
