#pragma once
// The layout walk's look at the Tab stops of scrolling areas (a canvas that shows a frame of widgets
// through a window item, as a scroll frame or a strip of chips does) that lie out of its view: Tab
// itself, pressed as the user presses it, must reach each and bring it into sight. Tk's traversal
// passes over a widget that is not mapped, and a frame shown shorter than its content has its last
// widgets unmapped by the packer, out of sight whatever the scroll; a stop that takes the focus out
// of sight leaves the user looking for it.
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/layout_walk.hpp"

namespace gui_test {

namespace layout_tab_detail {

// Whether Tk's traversal would stop at `w` were it mapped: its -takefocus says so (1, or Tk's
// themed default while it is not disabled), or, left empty, it or its class binds keys or the focus.
inline bool stop_when_mapped(const ui::tk::Widget& w) {
  ui::tk::Interp& in = w.interp();
  std::string take;
  try {
    take = w.cget_str("-takefocus");
  } catch (const ui::tk::Error&) {
    return false;
  }
  if (take == "0") return false;
  if (take == "1") return true;
  if (take == "ttk::takefocus") return !w.call("instate", {"disabled"}).to_bool();
  if (!take.empty()) return false;
  try {
    if (w.cget_str("-state") == "disabled") return false;
  } catch (const ui::tk::Error&) {
  }
  // As Tk's traversal reads it: the widget's own bindings and its class's.
  const std::string bound = in.call({"bind", w.path()}).str() + " " + in.call({"bind", w.winfo_class()}).str();
  return bound.find("Key") != std::string::npos || bound.find("Focus") != std::string::npos;
}

// Whether every widget from `w` up to `top` (not included) is laid out by a geometry manager: a
// widget its owner took out of the layout on purpose (a panel not in use) is no stop to reach.
inline bool laid_out(const ui::tk::Widget& w, const std::string& top) {
  ui::tk::Interp& in = w.interp();
  for (std::string path = w.path(); path != top && layout_detail::under(path, top);) {
    if (in.call({"winfo", "manager", path}).str().empty()) return false;
    path = in.call({"winfo", "parent", path}).str();
  }
  return true;
}

// Whether `w` is a window of its own (a dialog, a drop-down's list, a menu, a tip), which Tab's way
// through the window it sits in never enters.
inline bool own_window(const ui::tk::Widget& w) {
  return w.winfo_class() == "Menu" || w.interp().call({"winfo", "toplevel", w.path()}).str() == w.path();
}

inline void stops_inside(const ui::tk::Widget& w, const std::string& embedded, std::vector<ui::tk::Widget>& out) {
  for (const ui::tk::Widget& child : w.children()) {
    if (own_window(child)) continue;
    if (stop_when_mapped(child) && laid_out(child, embedded)) out.push_back(child);
    stops_inside(child, embedded, out);
  }
}

// The scrolling canvases in sight under `w`, each with the windows its items show.
inline void scrolling_areas(const ui::tk::Widget& w, std::map<std::string, std::vector<std::string>>& out) {
  for (const ui::tk::Widget& child : w.children()) {
    if (own_window(child) || !child.viewable()) continue;
    if (child.winfo_class() == "Canvas")
      for (const ui::tk::Obj& item : child.call("find", {"all"}).to_list())
        if (child.call("type", {item}).str() == "window")
          if (const std::string shown = child.call("itemcget", {item, "-window"}).str(); !shown.empty())
            out[child.path()].push_back(shown);
    scrolling_areas(child, out);
  }
}

}  // namespace layout_tab_detail

// With the keyboard's focus given to `top` (a shown toplevel), presses Tab (Control-Tab in a text,
// whose Tab types one) through the event queue, at most `most` times or until the focus comes
// round, and fails every stop of a scrolling area under `top` that lay out of the area's view
// before the walk and that Tab never gave the focus to, or gave it to out of sight. Each scrolling
// area is put back at its view afterwards, and the focus on `top`.
inline std::vector<std::string> tab_out_of_view_problems(const ui::tk::Widget& top, int most = 800) {
  namespace d = layout_tab_detail;
  std::vector<std::string> out;
  ui::tk::Interp& in = top.interp();
  std::map<std::string, std::vector<std::string>> areas;
  d::scrolling_areas(top, areas);
  // The stops out of view, each with its area.
  std::map<std::string, std::string> hidden;
  std::map<std::string, double> views;
  for (const auto& [area, shown] : areas) {
    const ui::tk::Widget canvas(in, area);
    const ScreenBox view = ScreenBox::of(canvas);
    for (const std::string& window : shown) {
      std::vector<ui::tk::Widget> stops;
      d::stops_inside(ui::tk::Widget(in, window), window, stops);
      for (const ui::tk::Widget& stop : stops)
        if (!stop.viewable() || !view.holds(ScreenBox::of(stop), 0)) hidden[stop.path()] = area;
    }
    views[area] = canvas.call("yview").to_list().front().to_double();
  }
  if (hidden.empty()) return out;
  const auto focus_on = [&](const std::string& path) {
    in.call({"focus", "-force", path});
    return in.wait_until([&] { return in.call({"focus"}).str() == path; }, std::chrono::seconds(2));
  };
  if (!focus_on(top.path())) {
    out.push_back("Tab walk: the window " + top.path() + " takes no focus");
    return out;
  }
  std::set<std::string> reached;
  std::string first;
  for (int i = 0; i < most; ++i) {
    const std::string at = in.call({"focus"}).str();
    if (at.empty()) break;
    const ui::tk::Widget focused(in, at);
    focused.event_generate(focused.winfo_class() == "Text" ? "<Control-Tab>" : "<Key-Tab>");
    in.update();
    const std::string now = in.call({"focus"}).str();
    if (now.empty() || now == at || now == first) break;
    if (first.empty()) first = now;
    if (const auto h = hidden.find(now); h != hidden.end() && reached.insert(now).second) {
      const ScreenBox view = ScreenBox::of(ui::tk::Widget(in, h->second));
      const ui::tk::Widget stop(in, now);
      if (!view.holds(ScreenBox::of(stop), 0))
        out.push_back("Tab reaches a stop out of sight: " + layout_detail::Walker::described(in, now) + " (" +
                      ScreenBox::of(stop).str() + ", its area " + view.str() + ")");
    }
  }
  for (const auto& [stop, area] : hidden)
    if (!reached.contains(stop) && ui::tk::Widget(in, stop).exists())
      out.push_back("out of Tab's reach out of view: " + layout_detail::Walker::described(in, stop) + " in " + area);
  for (const auto& [area, first_shown] : views)
    if (const ui::tk::Widget canvas(in, area); canvas.exists()) canvas.call("yview", {"moveto", first_shown});
  focus_on(top.path());
  in.update();
  return out;
}

}  // namespace gui_test
