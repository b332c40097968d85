#pragma once
// The navigation bar: one row of tabs, each a label with an icon and a text, one of them selected,
// single ones disabled, with an attention dot and a pulse that flashes a tab a few times. Its
// layout settings and its colour rule can be replaced by a variant (the pill tabs).
// Made with tk::make<NavBar>(...).
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

// A tab's (background, text colour, border colour).
struct TabColors {
  std::string bg;
  std::string fg;
  std::string border;
  bool operator==(const TabColors&) const = default;
};

// The layout settings of a bar: font role, icon size, inner padding, gap before every tab but the
// first (design pixels), whether tabs share the width, carry a one-pixel ring, and are divided by
// lines; and the suffix shown after a label while its dot is on, and whether its room is kept.
struct NavBarLayout {
  std::string font_role = "nav";
  int icon_size = 20;
  int pad_x = 13;
  int pad_y = 13;
  int gap = 2;
  bool expand = true;
  bool bordered = false;
  bool separators = true;
  std::string dot = "  \u2022";
  // Whether a tab keeps the room of its dot while the dot is off (a bar whose tabs take a dot).
  bool dot_room = true;
};

class NavBar : public tk::Object {
 public:
  // (tab id, icon name), in display order.
  using Tabs = std::vector<std::pair<std::string, std::string>>;
  using OnSelect = std::function<void(const std::string& tab)>;
  // The colour rule: the bar, the tab, whether the pointer is over it.
  using ColorRule = std::function<TabColors(const NavBar& bar, const std::string& tab, bool hover)>;

  // `colors` maps a tab id to the name of a colour token that tints its icon.
  NavBar(const tk::Widget& parent, Tabs tabs, OnSelect on_select, std::map<std::string, std::string> colors = {});

  const tk::Widget& widget() const { return frame_; }

  // The colours of a tab: disabled, else selected, else hovered, else resting.
  TabColors colors(const std::string& tab, bool hover) const { return rule_(*this, tab, hover); }
  static TabColors nav_colors(const NavBar& bar, const std::string& tab, bool hover);
  // The icon's colour: the tab's own token colour while it is enabled and not selected, else `text`.
  std::string icon_color(const std::string& tab, const std::string& text) const;

  // Selects a tab (neither calls on_select nor checks that it is enabled).
  void select(const std::string& tab);
  const std::optional<std::string>& selected() const { return selected_; }
  void set_enabled(const std::string& tab, bool enabled);
  // Throws std::out_of_range for a tab the bar was not built with.
  bool is_enabled(const std::string& tab) const { return enabled_.at(tab); }
  // Sets a tab's text ("  " + text, and the dot suffix while the dot is on). The tab keeps the room
  // of its text with the dot and of `widest` with the dot (the text of its widest state, when
  // given), so that neither it nor the tabs after it move as the dot or that state comes and goes.
  void set_label(const std::string& tab, const std::string& text, const std::string& widest = {});
  std::string label(const std::string& tab) const;
  void set_dot(const std::string& tab, bool shown);
  bool has_dot(const std::string& tab) const { return dots_.count(tab) > 0; }
  // Flashes the tab `times` times, one step every `step_ms`; stops when the tab gets selected.
  void pulse(const std::string& tab, int times = 3, int step_ms = 330);
  bool pulsing(const std::string& tab) const { return pulses_.count(tab) > 0; }
  void stop_pulse(const std::string& tab);

  const tk::Widget& tab_widget(const std::string& tab) const { return buttons_.at(tab); }
  const NavBarLayout& layout() const { return layout_; }

 protected:
  NavBar(const tk::Widget& parent, Tabs tabs, OnSelect on_select, std::map<std::string, std::string> colors,
         NavBarLayout layout, ColorRule rule);

 private:
  struct Pulse {
    int steps = 0;
    tk::Timer timer;
  };
  void paint(const std::string& tab, bool hover = false, bool tinted = false);
  void click(const std::string& tab);

  NavBarLayout layout_;
  ColorRule rule_;
  OnSelect on_select_;
  std::map<std::string, std::string> icons_;
  std::map<std::string, std::string> icon_colors_;
  std::map<std::string, tk::Widget> buttons_;
  std::map<std::string, bool> enabled_;
  std::optional<std::string> selected_;
  std::set<std::string> dots_;
  std::map<std::string, std::string> labels_;
  std::map<std::string, std::string> widest_;
  std::map<std::string, Pulse> pulses_;
  std::map<std::string, tk::Photo> images_;
  tk::Widget frame_;
};

}  // namespace ui::widgets
