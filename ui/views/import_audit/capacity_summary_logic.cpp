/*
 * Turns the audit's capacity records into rows, texts, sort keys and layout numbers without
 * touching a widget or keeping state of its own. shown() filters and orders one kind's records,
 * and digest() counts over its results, so the digest line and the lists agree on which records
 * matter. state_index() supplies the urgency rank for both the default order and the state
 * heading's key. The shape functions work on plain integers: set_shape() updates the caller's
 * Shape and reports what changed, so the caller redoes just that part.
 */
#include "ui/views/import_audit/capacity_summary_logic.hpp"

#include <algorithm>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::capacity_summary {

namespace af = core::audit_feasibility;
using core::i18n::t;
using core::i18n::tn;
using palette::px;

// Urgency is the position in STATES, so reordering that array reorders the lists; an unknown text
// gets STATES.size().
int state_index(std::string_view state) {
  const auto it = std::find(af::STATES.begin(), af::STATES.end(), state);
  return static_cast<int>(it - af::STATES.begin());
}

std::vector<Capacity> shown(const Figures* figures, std::string_view kind) {
  std::vector<Capacity> out;
  const std::vector<Capacity>* all = figures ? figures->find(std::string(kind)) : nullptr;
  if (!all) return out;
  for (const Capacity& item : *all) {
    if (kind == af::ROOMS && !item.special) continue;
    // A teacher with no demand but a contract stays, as does one with demand and no contract.
    if (kind == af::TEACHERS && item.demand == 0 && !item.contract) continue;
    out.push_back(item);
  }
  std::stable_sort(out.begin(), out.end(), [](const Capacity& a, const Capacity& b) {
    const int sa = state_index(a.state()), sb = state_index(b.state());
    if (sa != sb) return sa < sb;
    // Negated so that the larger pressure comes first: infinity, 1.2, 0.8 compare as -infinity,
    // -1.2, -0.8.
    return -a.pressure() < -b.pressure();
  });
  return out;
}

std::string name_of(const Capacity& item, const Names& names) {
  if (item.kind == af::SECTIONS)
    if (const std::string* name = names.find(item.entity_id)) return *name;
  return item.name;
}

std::string figures_text(const Capacity& item) {
  if (item.kind == af::TEACHERS && !item.contract) return t("capacity.figures_open", {{"demand", item.demand}});
  return t("capacity.figures", {{"demand", item.demand}, {"limit", item.limit()}});
}

std::string state_text(const Capacity& item) {
  const std::string_view state = item.state();
  if (state == af::FREE) {
    if (item.kind == af::SECTIONS) return tn("capacity.state.free", item.margin());
    return t("capacity.state.spare");
  }
  if (state == af::SHORT) return tn("capacity.state.short", item.margin());
  // The key is built from the state's own text, so every state that gets here needs a matching
  // "capacity.state." entry.
  return t("capacity.state." + std::string(state));
}

std::string digest(const Figures* figures) {
  std::int64_t over = 0, look = 0;
  for (const std::string_view kind : KINDS)
    for (const Capacity& item : shown(figures, kind)) {
      const std::string_view state = item.state();
      if (state == af::OVER) ++over;
      // Counted apart from `over`: a record that is over adds to both if ATTENTION lists its
      // state.
      if (std::find(af::ATTENTION.begin(), af::ATTENTION.end(), state) != af::ATTENTION.end()) ++look;
    }
  if (over == 0 && look == 0) return t("capacity.digest_fine");
  return t("capacity.digest",
           {{"over", tn("capacity.digest_over", over)}, {"look", tn("capacity.digest_look", look)}});
}

widgets::tree_sort::TextKey sort_key(const Capacity* item, const Names& names, std::string_view column) {
  widgets::tree_sort::TextKey key;
  if (!item) {
    key.rank = 1;
    return key;
  }
  key.rank = 0;
  if (column == "#0") {
    key.folded = core::text::casefold(name_of(*item, names));
  } else if (column == "figures") {
    key.numbers = {static_cast<double>(item->demand), static_cast<double>(item->limit())};
  } else {
    key.numbers = {static_cast<double>(state_index(item->state())), -item->pressure()};
  }
  return key;
}

ShapeChange set_shape(Shape& shape, bool compact, bool tabbed, int rows) {
  ShapeChange change;
  // Raised before the comparison, so asking for 1 row while 2 are set reports no change.
  rows = std::max(rows, MIN_ROWS);
  if (rows != shape.rows) {
    shape.rows = rows;
    change.rows = true;
  }
  if (compact != shape.compact || tabbed != shape.tabbed) {
    shape.compact = compact;
    shape.tabbed = tabbed;
    change.flags = true;
  }
  return change;
}

// A single tabbed list takes column 0 whatever its kind, leaving columns 1 and 2 unused. The plan
// keeps a view of `kind`, so the caller's text must outlive it.
ListPlacement place_lists(bool tabbed, std::string_view kind) {
  ListPlacement plan;
  std::vector<std::string_view> kinds;
  if (tabbed)
    kinds.push_back(kind);
  else
    kinds.assign(KINDS.begin(), KINDS.end());
  for (std::size_t c = 0; c < plan.used.size(); ++c) plan.used[c] = c < kinds.size();
  for (std::size_t c = 0; c < kinds.size(); ++c)
    plan.boxes.push_back({kinds[c], static_cast<int>(c), c == 0 ? 0 : px(8)});
  return plan;
}

int chrome_height(int head_reqheight) { return head_reqheight + px(ROW_HEIGHT) + px(14) + px(BAR + 2); }

int row_height() { return px(ROW_HEIGHT); }

int rows_fitting(int height, int chrome, int row) {
  // Floor division rounds down below zero too: 100 high with chrome 120 and rows of 22 gives -1,
  // where plain division would give 0. `row` must not be zero.
  return static_cast<int>(core::numbers::floor_div(height - chrome, row));
}

}  // namespace ui::views::capacity_summary
