#include "ui/widgets/status_bar.hpp"

#include <algorithm>

#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

using theme::px;
using theme::TOKENS;

StatusBar::StatusBar(const tk::Widget& parent) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}});
  theme::make_line(frame_).pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  tk::Widget inner = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}, {"-padx", px(14)}, {"-pady", px(6)}});
  inner.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  checks_frame_ = tk::Widget::create(inner, "frame", {{"-bg", TOKENS.surface}});
  state_label_ = theme::make_label(inner, {.role = "body", .color = {}, .bg = TOKENS.surface});
  state_label_.pack({.side = tk::Side::Right});
  const int size = px(10);
  dot_ = tk::Canvas::create(inner, {{"-width", size},
                                    {"-height", size},
                                    {"-bg", TOKENS.surface},
                                    {"-bd", 0},
                                    {"-highlightthickness", 0}});
  dot_item_ = dot_.create_oval(0, 0, size - 1, size - 1, {{"-width", 0}});
  dot_.pack({.side = tk::Side::Right, .padx = {px(14), px(6)}});
  saved_label_ = theme::make_label(inner, {.role = "body", .color = TOKENS.text_muted, .bg = TOKENS.surface});
  saved_label_.pack({.side = tk::Side::Right});
  attach(saved_label_, [this] { return saved_label_.cget_str("-text") != saved_full_ ? saved_full_ : std::string(); });
  // Packed last: the state and the saving time keep their room, the checks take what is left.
  checks_frame_.pack({.side = tk::Side::Left, .fill = tk::Fill::X, .expand = true});
  inner_ = inner;
  inner.bind("<Configure>", [this](const tk::Event&) { fit_checks(); }, tk::Bind::Add);
  retranslate();
}

void StatusBar::set_checks(std::vector<Check> checks) {
  checks_ = std::move(checks);
  render_checks();
}

void StatusBar::set_last_saved(const std::optional<core::date_format::DateTime>& when, bool has_file) {
  last_saved_ = when;
  has_file_ = has_file;
  render_saved();
}

void StatusBar::set_state(std::string_view state) {
  state_ = std::string(state);
  render_state();
}

std::string StatusBar::dot_color() const { return dot_.itemcget(static_cast<int>(dot_item_), "-fill").str(); }

void StatusBar::retranslate() {
  Translatable::retranslate();
  // Drawn anew whole in the new language.
  for (const tk::Widget& child : checks_frame_.children()) child.destroy();
  check_labels_.clear();
  check_icons_.clear();
  check_lines_.clear();
  render_checks();
  render_saved();
  render_state();
}

void StatusBar::render_checks() {
  // The widgets of the checks shown so far take the new checks' pictures and texts: making and
  // taking down Tk windows is slow, and the checks change with every screen shown.
  keep_checks(checks_.size(), checks_.empty() ? 0 : checks_.size() - 1);
  check_texts_.clear();
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    const bool made = i < check_labels_.size();
    if (!made && i > 0 && check_lines_.size() < i) {
      check_lines_.push_back(theme::make_line(checks_frame_, true));
      check_lines_.back().pack({.side = tk::Side::Left, .fill = tk::Fill::Y, .padx = px(8)});
    }
    const status_bar::CheckResult result = [&] {
      try {
        return checks_[i]();
      } catch (...) {
        // What was rendered before the failing check stays, with the line placed for it.
        keep_checks(i, i);
        throw;
      }
    }();
    const tk::Photo image = result.unchecked ? icons::icon("info", 16, TOKENS.text_muted)
                            : result.ok      ? icons::icon("check-circle", 16, TOKENS.success)
                                             : icons::icon("alert-triangle", 16, TOKENS.warning);
    check_texts_.push_back(result.text);
    if (made) {
      check_icons_[i].configure("-image", image.name());
      check_labels_[i].configure("-text", result.text);
      continue;
    }
    check_icons_.push_back(
        tk::Widget::create(checks_frame_, "label", {{"-image", image.name()}, {"-bg", TOKENS.surface}, {"-bd", 0}}));
    check_icons_.back().pack({.side = tk::Side::Left, .padx = {0, px(6)}});
    check_labels_.push_back(
        theme::make_label(checks_frame_, {.role = "body", .color = {}, .bg = TOKENS.surface}, {{"-text", result.text}}));
    check_labels_.back().pack({.side = tk::Side::Left});
    // A text cut short shows whole as the label's tip.
    attach(check_labels_.back(), [this, i] {
      return i < check_labels_.size() && check_labels_[i].cget_str("-text") != check_texts_[i] ? check_texts_[i]
                                                                                                : std::string();
    });
  }
  fit_checks();
}

void StatusBar::keep_checks(std::size_t count, std::size_t lines) {
  while (check_labels_.size() > count) {
    check_labels_.back().destroy();
    check_labels_.pop_back();
    check_icons_.back().destroy();
    check_icons_.pop_back();
  }
  // The line before check k is line k - 1.
  while (check_lines_.size() > lines) {
    check_lines_.back().destroy();
    check_lines_.pop_back();
  }
}

void StatusBar::fit_checks() {
  if (!inner_.exists() || inner_.width() <= 1) return;
  const tk::Font font = theme::font("body");
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  // The room the checks and the saving time share: the bar's width less its padding, the state word
  // and its dot, a gap before the saving time and one before the checks.
  const int saved_pad = static_cast<int>(saved_label_.cget("-padx").to_int()) * 2;
  const int room = std::max(0, inner_.width() - 2 * px(14) - dot_.reqwidth() - px(20) - state_label_.reqwidth() -
                                   px(12) - saved_pad);
  std::vector<int> widths;
  for (const std::string& text : check_texts_) widths.push_back(font.measure(text));
  const int saved_width = saved_full_.empty() ? 0 : font.measure(saved_full_);
  // What is not text (icons, separators, paddings) keeps its width; each text needs its whole width.
  int total = saved_width;
  for (const tk::Widget& child : checks_frame_.children()) {
    const bool label = std::find(check_labels_.begin(), check_labels_.end(), child) != check_labels_.end();
    if (!label) total += child.reqwidth();
    total += child.pack_padding("-padx");
  }
  for (const int w : widths) total += w + 2 * label_pad();
  // What gives way first: the screen's own checks, the longest of them first (each cut to at most
  // one width, the widest that lets them fit, so that the short ones stay whole), then the saving
  // time, and only then the last check, the timetable's state, which the user must be able to read.
  const auto cut = [&](int width, const std::string& text, int target) {
    if (target >= width || text.empty()) return text;
    const std::string shown = elide_right(text, font, std::max(0, target), ellipsis);
    total -= width - font.measure(shown);
    return shown;
  };
  std::vector<std::string> shown(check_texts_.size());
  const std::size_t count = check_labels_.size();
  const std::size_t own = count > 0 ? count - 1 : 0;
  int own_total = 0, widest = 0;
  for (std::size_t i = 0; i < own; ++i) {
    own_total += widths[i];
    widest = std::max(widest, widths[i]);
  }
  const int budget = own_total - std::max(0, total - room);
  int cap = widest;
  if (budget < own_total) {
    // The widest cap with which the screen's checks fit their budget.
    const auto capped = [&](int c) {
      int sum = 0;
      for (std::size_t i = 0; i < own; ++i) sum += std::min(widths[i], c);
      return sum;
    };
    int lo = 0, hi = widest;
    while (lo < hi) {
      const int mid = lo + (hi - lo + 1) / 2;
      if (capped(mid) <= budget)
        lo = mid;
      else
        hi = mid - 1;
    }
    cap = lo;
  }
  for (std::size_t i = 0; i < own; ++i) shown[i] = cut(widths[i], check_texts_[i], cap);
  const auto over = [&] { return std::max(0, total - room); };
  const std::string saved = cut(saved_width, saved_full_, saved_width - over());
  if (count > 0) shown[count - 1] = cut(widths[count - 1], check_texts_[count - 1], widths[count - 1] - over());
  for (std::size_t i = 0; i < count; ++i)
    if (check_labels_[i].cget_str("-text") != shown[i]) check_labels_[i].configure("-text", shown[i]);
  if (saved_label_.cget_str("-text") != saved) saved_label_.configure("-text", saved);
}

int StatusBar::label_pad() const {
  if (check_labels_.empty()) return 0;
  const tk::Widget& l = check_labels_.front();
  return static_cast<int>(l.cget("-padx").to_int() + l.cget("-bd").to_int() + l.cget("-highlightthickness").to_int());
}

// The texts at the right take their room from the checks: the checks fit again after each change.
void StatusBar::render_saved() {
  saved_full_ = status_bar::saved_text(last_saved_, has_file_);
  saved_label_.configure("-text", saved_full_);
  fit_checks();
}

void StatusBar::render_state() {
  // The text first: a value that is no state still gets its (bracketed) text before the colour fails.
  state_label_.configure("-text", status_bar::state_text(state_));
  dot_.itemconfigure(static_cast<int>(dot_item_), {{"-fill", status_bar::state_color(state_)}});
  fit_checks();
}

}  // namespace ui::widgets
