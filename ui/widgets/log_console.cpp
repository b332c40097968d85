/*
 * Draws the log panel over LogModel, which holds the entries. log() stores an entry and follows
 * the model's answer: the oldest block may leave the text box, then append() draws the new one.
 * shown_ runs parallel to the blocks in the box, oldest first, so whatever adds or removes a block
 * must change both. A new filter, a new language, clear() and some width changes go through
 * render_all(), which rebuilds the box from the model. Scrolling to the newest line waits for idle
 * time, with scroll_pending_ keeping it to one scheduled call.
 */
#include "ui/widgets/log_console.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "core/i18n/i18n.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/file_dialog.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/inputs.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

namespace {

// The value half is the same in every language and only the label is translated, so retranslate()
// can build new options and still select the old value.
ChoiceOptions choice_options(const LogModel& model) {
  ChoiceOptions out;
  for (auto& [value, label] : model.filter_options()) out.push_back({value, label});
  return out;
}

// The level filter's width in average characters: its widest choice in any shipped language, so
// that switching language never cuts it.
int filter_chars(tk::Interp& interp) {
  const tk::Font font = tk::Font::named(interp, "TkTextFont");  // the entry font of the field
  // At least 1, because the width is divided by it below.
  const int zero = std::max(1, font.measure("0"));
  int widest = 0;
  for (const auto& [code, name] : core::i18n::available_languages()) {
    widest = std::max(widest, font.measure(core::i18n::translate(code, "log.filter_all")));
    for (std::string_view level : LEVELS)
      widest = std::max(widest, font.measure(core::i18n::translate(code, "log.level." + std::string(level))));
  }
  // Rounded up to whole characters, plus one spare: a widest text of 95 pixels with a zero of 8
  // gives (95 + 7) / 8 + 1 = 13. Results under 12 become 12.
  return std::max(12, (widest + zero - 1) / zero + 1);
}

int count_lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

LogConsole::LogConsole(const tk::Widget& parent, std::string title_key, Options options)
    : options_(std::move(options)), lines_(options_.height) {
  const std::string& surface = TOKENS.surface;
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", surface},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.border}});
  header_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}, {"-padx", px(14)}, {"-pady", px(6)}});
  header_.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  icon_ = icons::icon(options_.icon_name, 20, TOKENS.primary);
  if (!options_.narrow)
    tk::Widget::create(header_, "label", {{"-image", icon_.name()}, {"-bg", surface}, {"-bd", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(10)}});
  tk::Widget title = theme::make_label(header_, {.role = options_.narrow ? "body_bold" : "h2", .color = {}, .bg = surface});
  bind_text(title, std::move(title_key));
  title.pack({.side = tk::Side::Left});

  // The container for the buttons and the filter: the header itself, or the second row when the
  // panel is stacked.
  tk::Widget row = header_;
  if (options_.stacked) {
    bar_ = tk::Widget::create(frame_, "frame", {{"-bg", surface}, {"-padx", px(14)}});
    bar_.pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {0, px(6)}});
    row = bar_;
  }
  toggle_ = theme_layer::themed(row, "ttk::button", "info-outline");
  toggle_.set_command([this] { user_toggle(); });
  // The button exists even when it is not packed, because set_toggle_text() configures it either
  // way.
  if (options_.controls.count("toggle")) toggle_.pack({.side = tk::Side::Right, .padx = {px(6), 0}});
  const std::pair<const char*, void (LogConsole::*)()> buttons[] = {
      {"save", &LogConsole::save}, {"clear", &LogConsole::clear}, {"copy", &LogConsole::copy}};
  std::vector<tk::Widget> made;  // save, clear, copy: from the right edge inward
  for (const auto& [name, action] : buttons) {
    if (!options_.controls.count(name)) continue;
    tk::Widget button = theme_layer::themed(row, "ttk::button", "info-outline");
    made.push_back(button);
    button.set_command([this, action = action] { (this->*action)(); });
    button.pack({.side = tk::Side::Right, .padx = {px(6), 0}});
    bind_text(button, std::string("log.") + name);
    if (options_.stacked) theme::make_compact(button, {8, 2});
  }
  if (options_.stacked) theme::make_compact(toggle_, {8, 2});

  filter_ = tk::make<Choice>(row, choice_options(model_), std::string(ALL_LEVELS),
                             filter_chars(row.interp()), [this] { filter_changed(); });
  if (options_.stacked) filter_->widget().pack({.side = tk::Side::Left, .padx = {0, px(6)}});
  else filter_->widget().pack({.side = tk::Side::Right, .padx = {px(6), px(6)}});
  tk::Widget label = theme::make_label(row, {.role = "body", .color = TOKENS.text_muted, .bg = surface});
  bind_text(label, "log.level_label");
  if (options_.narrow || !options_.level_label)
    filter_->hint = [] { return core::i18n::t("log.level_label"); };
  else
    label.pack({.side = tk::Side::Right});
  // Tab follows the stacking order, which is put in reading order: the filter, then the buttons
  // from left to right.
  filter_->widget().raise();
  // Each raise() lands above the one before, so walking backwards gives copy, clear, save, and the
  // toggle comes last.
  for (auto it = made.rbegin(); it != made.rend(); ++it) it->raise();
  toggle_.raise();

  body_ = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  pack_body();
  text_ = tk::Widget::create(body_, "text", {{"-height", options_.height},
                                             {"-width", options_.narrow ? 24 : 80},
                                             {"-wrap", "word"},
                                             {"-state", "disabled"},
                                             {"-font", theme::font("mono").name()},
                                             {"-bg", TOKENS.bg},
                                             {"-fg", TOKENS.text},
                                             {"-insertbackground", TOKENS.text},
                                             {"-selectbackground", TOKENS.neutral()},
                                             {"-relief", "flat"},
                                             {"-bd", 0},
                                             {"-highlightthickness", 0},
                                             {"-padx", px(10)},
                                             {"-pady", px(6)}});
  scrollbar_ = tk::make<FlatScrollbar>(body_, "vertical");
  scrollbar_->attach(text_);
  scrollbar_->widget().pack({.side = tk::Side::Right, .fill = tk::Fill::Y});
  text_.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  // A log whose width changes breaks its long words again; one whose box changes size while its
  // newest line is in sight keeps that line in sight (the scrollbar still holds the view as it was
  // before the change).
  text_.bind("<Configure>", [this](const tk::Event&) {
    // Read before width_changed(), which may redraw the whole box and move the view.
    const bool at_end = shows_end(scrollbar_->get().second);
    width_changed();
    if (scroll_pending_ || !at_end) return;
    scroll_pending_ = true;
    scroll_timer_ = frame_.after_idle([this] { scroll_to_end(); });
  }, tk::Bind::Add);

  // append() tags the dot with the entry's level and a highlighted value with its kind. A tag that
  // has no colour here is drawn in the box's own -fg.
  const std::pair<const char*, std::string> tags[] = {
      {"timestamp", TOKENS.text_muted}, {"message", TOKENS.text},   {"name", TOKENS.primary},
      {"number", TOKENS.warning},       {"when", TOKENS.accent},    {"OK", TOKENS.success},
      {"INFO", TOKENS.primary},         {"WARN", TOKENS.warning},   {"ERROR", TOKENS.danger},
      {"CONFLICT", TOKENS.danger},      {"MANUAL", TOKENS.accent},
  };
  for (const auto& [tag, color] : tags) text_.call("tag", {"configure", tag, "-foreground", color});
  set_toggle_text();
}

// The idle callback holds `this`, so it must not outlive the panel.
LogConsole::~LogConsole() { scroll_timer_.cancel(); }

// The model has already changed when its answer arrives: the new entry is at the back, and an
// entry over the cap is gone from the front. The box is brought into line in the same order, first
// the removal and then the new line.
void LogConsole::log(std::string key, std::string_view level, core::Params params,
                     std::optional<core::date_format::DateTime> when, std::any target) {
  const LogModel::Logged logged = model_.log(std::move(key), level, std::move(params), when, std::move(target));
  // At the cap only the oldest line goes: the view stays equal to a full redraw.
  if (logged.drop_first) drop_first_shown();
  if (logged.append) append(model_.entries().back());
}

void LogConsole::clear() {
  model_.clear();
  render_all();
}

void LogConsole::copy() { frame_.interp().clipboard_set(model_.as_text()); }

void LogConsole::save() {
  if (model_.entry_count() == 0) return;
  const std::string path = widgets::file_dialog::ask_save(
      frame_, {.title = core::i18n::t("log.save_title"),
               .types = {{core::i18n::t("log.text_file"), "*.txt"}},
               .default_extension = ".txt",
               .initial_file = "pelantro_log_" + core::date_format::format("%Y-%m-%d_%H-%M-%S", local_now())});
  if (path.empty()) return;
  const std::string text = model_.as_text();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing writes out what is still buffered, so the stream is tested only afterwards. The one
  // test then covers a failed open, write or flush.
  out.close();
  if (!out) throw std::runtime_error("the log could not be written to " + path);
}

void LogConsole::follow(const std::any& target) {
  if (on_target) on_target(target);
}

void LogConsole::append(const LogEntry& entry) {
  // Whether to follow is settled before the insertion, since new text below changes the view's
  // fractions. A pending scroll counts as being at the end: the view has not caught up with an
  // earlier line yet, and asking it would wrongly say no.
  bool at_end = scroll_pending_;
  if (!at_end) at_end = shows_end(text_.call("yview").to_list().at(1).to_double());
  Shown shown;
  std::string drawn;
  auto insert = [&](const std::string& text, std::vector<tk::Obj> tags) {
    drawn += text;
    text_.call("insert", {"end", text, tk::Obj::list(std::span<const tk::Obj>(tags))});
  };
  // Tk ignores insertions and deletions while a text widget is disabled, even those made by the
  // program, so each change is wrapped in "normal" and "disabled".
  text_.configure("-state", "normal");
  insert(core::date_format::format("%H:%M:%S", entry.timestamp) + "  ", {"timestamp"});
  insert(core::i18n::t("log.dot"), {entry.level});
  insert("  ", {"message"});
  std::vector<tk::Obj> base{"message"};
  if (entry.target.has_value()) {
    // A number is never used twice, so the tag of an entry drawn later cannot collide with one
    // still in the box.
    const std::string tag = "link" + std::to_string(++links_);
    tk::Interp& in = text_.interp();
    const std::string path = text_.path();
    text_.call("tag", {"configure", tag, "-underline", 1});
    // The callback keeps its own copy of the target and does not depend on the entry staying in
    // the model.
    tk::Obj click = in.command([this, target = entry.target] { follow(target); }, path);
    tk::Obj enter = in.command([text = text_] { text.configure("-cursor", "hand2"); }, path);
    tk::Obj leave = in.command([text = text_] { text.configure("-cursor", ""); }, path);
    text_.call("tag", {"bind", tag, "<Button-1>", click});
    text_.call("tag", {"bind", tag, "<Enter>", enter});
    text_.call("tag", {"bind", tag, "<Leave>", leave});
    shown.link = tag;
    // Kept so that forget_link() can release the commands when the block goes.
    shown.scripts = {click, enter, leave};
    base.push_back(tag);
  }
  if (options_.highlight) {
    for (const LogSegment& piece : segments(entry)) {
      std::vector<tk::Obj> tags = base;
      // The kind takes the place of "message" at the front, while a link tag behind it stays, so a
      // coloured value inside a link can still be clicked.
      if (!piece.kind.empty()) tags.front() = piece.kind;
      insert(broken(piece.text), tags);
    }
    insert("\n", base);
  } else {
    insert(broken(entry_message(entry)) + "\n", base);
  }
  text_.configure("-state", "disabled");
  // Counted on the text as inserted, including the line feeds that broken() added. Lines that the
  // box merely wraps do not count, as Tk's line numbers ignore them.
  shown.lines = count_lines(drawn);
  shown_.push_back(std::move(shown));
  if (at_end && !scroll_pending_) {
    scroll_pending_ = true;
    scroll_timer_ = frame_.after_idle([this] { scroll_to_end(); });
  }
}

// A Tk window reports a width of 1 until it is laid out, so the requested width stands in until
// then. Padding, border and highlight come off on both sides: 600 pixels outside with a padding of
// 10 and no border leave 580.
int LogConsole::line_width() const {
  const int outer = text_.width() > 1 ? text_.width() : text_.reqwidth();
  return outer - 2 * text_.pixels(text_.cget("-padx")) - 2 * text_.pixels(text_.cget("-bd")) -
         2 * text_.pixels(text_.cget("-highlightthickness"));
}

// Besides breaking the text, this records what width_changed() relies on: the widest word so far,
// measured before it is broken, and the line width used. Text that reaches the box without passing
// through here would not be counted.
std::string LogConsole::broken(const std::string& piece) {
  const tk::Font font = tk::Font::named(text_.interp(), text_.cget_str("-font"));
  const Measure measure = [&font](std::string_view part) { return font.measure(part); };
  std::size_t at = 0;
  while ((at = piece.find_first_not_of(" \t\n", at)) != std::string::npos) {
    // The last word has no blank after it; the search then gives npos, which min() turns into the
    // end of the piece.
    const std::size_t end = std::min(piece.find_first_of(" \t\n", at), piece.size());
    widest_word_ = std::max(widest_word_, measure(std::string_view(piece).substr(at, end - at)));
    at = end;
  }
  broken_width_ = line_width();
  return break_long_words(piece, measure, broken_width_);
}

void LogConsole::width_changed() {
  const int width = line_width();
  // A width of 0 means that nothing has been broken yet, so there is nothing to redo.
  if (width == broken_width_ || broken_width_ == 0) return;
  // When every word fits both the old and the new width, no break exists and none is needed, so
  // noting the width is enough. With a widest word of 120, going from 400 to 300 only stores 300,
  // while going from 100 to 300 redraws, to join the word again.
  if (widest_word_ <= std::min(width, broken_width_)) {
    broken_width_ = width;
    return;
  }
  render_all();
}

void LogConsole::forget_link(Shown& shown) {
  if (!shown.link) return;
  // The tag goes first and takes its bindings along, so no binding is left naming a released
  // command.
  text_.call("tag", {"delete", *shown.link});
  for (const tk::Obj& script : shown.scripts) text_.interp().release(script);
  // Clearing the link makes a second call for the same block do nothing.
  shown.link.reset();
  shown.scripts.clear();
}

// Call this only when the entry the model dropped passed the filter; otherwise the front of shown_
// belongs to a newer entry that must stay.
void LogConsole::drop_first_shown() {
  if (shown_.empty()) return;
  Shown& first = shown_.front();
  forget_link(first);
  text_.configure("-state", "normal");
  // Tk counts lines from 1 and leaves out the end position, so a block of 3 lines is deleted from
  // "1.0" up to "4.0".
  text_.call("delete", {"1.0", std::to_string(first.lines + 1) + ".0"});
  text_.configure("-state", "disabled");
  shown_.pop_front();
}

// The widest word starts again from 0, so that words of entries no longer shown do not force later
// redraws.
void LogConsole::render_all() {
  widest_word_ = 0;
  // The tags and scripts are recorded only in shown_, so they are released before it is cleared.
  for (Shown& shown : shown_) forget_link(shown);
  shown_.clear();
  text_.configure("-state", "normal");
  text_.call("delete", {"1.0", "end"});
  text_.configure("-state", "disabled");
  for (const LogEntry& entry : model_.entries())
    if (model_.passes_filter(entry)) append(entry);
  show_end();
}

void LogConsole::scroll_to_end() {
  // Reset first, so that the next line logged can schedule a scroll again.
  scroll_pending_ = false;
  if (text_.exists()) show_end();
}

void LogConsole::show_end() {
  text_.call("see", {"end"});
  // In a box of a line or two, the newest line rather than the empty line after it.
  text_.call("see", {"end -2 chars"});
}

// The fraction alone can fall short while the newest line is visible, because the empty line after
// it lies below the edge. "end -2 chars" is the line feed closing the last entry, and Tk's bbox
// returns an empty list for a character out of view.
bool LogConsole::shows_end(double bottom) const {
  return bottom >= 0.999 || !text_.call("bbox", {"end -2 chars"}).to_list().empty();
}

// Packing again after pack_forget() puts the body last in the frame, which is below the header and
// any second row.
void LogConsole::pack_body() {
  body_.pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .padx = px(10), .pady = {0, px(BODY_GAP)}});
}

// Folding only unpacks the body; the text box remains and goes on receiving entries.
void LogConsole::set_collapsed(bool collapsed) {
  if (collapsed == collapsed_) return;
  collapsed_ = collapsed;
  if (collapsed_) body_.pack_forget();
  else pack_body();
  set_toggle_text();
}

void LogConsole::user_toggle() {
  // Set only here, so user_toggled() tells a click on the button from a host calling
  // set_collapsed().
  user_toggled_ = true;
  set_collapsed(!collapsed_);
}

void LogConsole::set_toggle_text() { toggle_.configure("-text", core::i18n::t(collapsed_ ? "log.show" : "log.hide")); }

void LogConsole::set_visible_lines(int lines) {
  lines_ = lines;
  text_.configure("-height", lines);
}

int LogConsole::header_width() const { return header_.reqwidth(); }
int LogConsole::header_height() const { return header_.reqheight(); }

int LogConsole::body_height(int lines) const {
  const int pady = static_cast<int>(text_.cget("-pady").to_int());
  // The padding read back is already in screen pixels, whereas BODY_GAP still needs scaling. At a
  // scale of 1, 7 lines of 15 pixels with a padding of 6 give 105 + 12 + 8 = 125.
  return lines * theme::font("mono").metrics().linespace + 2 * pady + px(BODY_GAP);
}

void LogConsole::filter_changed() {
  model_.set_filter(filter_->value().value_or(std::string(ALL_LEVELS)));
  render_all();
}

void LogConsole::retranslate() {
  Translatable::retranslate();
  set_toggle_text();
  // Setting the options does not run on_change, so the entries are redrawn explicitly below. They
  // are stored as keys and parameters and therefore come out in the new language.
  filter_->set_options(choice_options(model_), filter_->value());
  render_all();
}

}  // namespace ui::widgets
