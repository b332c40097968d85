/*
 * Works out the texts, colours and tips of the header from plain values, so the widget only has to
 * copy them. Text width comes in through the caller's `measure`, which must use the font the label
 * is drawn in. Names are cut by code points, after decoding, so a cut cannot split a UTF-8
 * sequence.
 */
#include "ui/widgets/header_logic.hpp"

#include <algorithm>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/colors.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::widgets::header {

namespace text = core::text;
using palette::TOKENS;

std::string fit(std::string_view name, const Measure& measure, int limit) {
  const std::u32string all = text::decode(name);
  if (fits_whole(name, measure, limit)) return std::string(name);
  // Of `kept` code points, the first half (rounded down) from the start, the rest from the end.
  const auto halves = [&](std::size_t kept) { return std::pair(head_of(all, kept / 2), tail_of(all, kept - kept / 2)); };
  // Searches for how many code points to keep, at most one less than all since the whole name was
  // just refused. Keeping 7 means 3 from the start and 4 from the end.
  const std::size_t found = longest_fitting(all.empty() ? 0 : all.size() - 1, [&](std::size_t kept) {
    if (kept < 2) return true;  // one code point from the end is the least shown
    const auto [left, right] = halves(kept);
    return measure(left + std::string(ELLIPSIS) + right) <= limit;
  });
  // At least one code point is kept, so a very small limit still gives the ellipsis and the last
  // one, even if that is too wide.
  const auto [left, right] = halves(std::max<std::size_t>(found, 1));
  return text::rstrip(left) + std::string(ELLIPSIS) + text::lstrip(right);
}

std::pair<std::string, std::string> split_name(std::string_view app_name) {
  const std::u32string all = text::decode(app_name);
  // A name of five code points or fewer goes wholly into the second part.
  const std::size_t cut = all.size() > 5 ? all.size() - 5 : 0;
  return {text::encode(all.substr(0, cut)), text::encode(all.substr(cut))};
}

FileView file_view(const std::optional<std::string>& name, bool dirty, const std::string& tip,
                   const Measure& measure, int limit) {
  FileView view;
  view.tip = tip;
  if (name) {
    view.label = fit(*name, measure, limit);
    if (view.label != *name && tip.empty()) view.tip = *name;
  } else {
    view.label = core::i18n::t("header.no_file");
  }
  if (dirty) view.mark = std::string(DIRTY_MARK);
  // Header::set_file tests this same condition before it calls here, because the button's room
  // affects `limit`; the two must agree.
  view.show_save = dirty && name.has_value();
  return view;
}

std::string seed_text(std::optional<std::int64_t> seed) {
  if (!seed) return core::i18n::t("header.no_seed");
  return core::i18n::t("header.seed", {{"seed", *seed}});
}

std::string disabled_color() { return colors::blend(TOKENS.text, TOKENS.bg, 0.55); }

SeedView seed_view(std::optional<std::int64_t> seed, bool locked, bool enabled) {
  // Tested first, so a disabled chip looks the same locked or unlocked.
  if (!enabled) return {seed_text(seed), disabled_color(), TOKENS.border, disabled_color()};
  return {seed_text(seed), locked ? TOKENS.success : TOKENS.text_muted, locked ? TOKENS.success : TOKENS.border,
          TOKENS.success};
}

std::string seed_tooltip(std::optional<std::int64_t> seed, bool locked) {
  if (!seed) return {};
  return core::i18n::t(locked ? "header.seed_locked_tip" : "header.seed_unlocked_tip");
}

std::string save_as_tip(bool enabled) { return core::i18n::t(enabled ? "header.save_as_tip" : "header.save_as_off"); }

}  // namespace ui::widgets::header
