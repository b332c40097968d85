#pragma once
// The layout checks of a window as a user sees it: every text that needs more room than it has and
// is not cut with an ellipsis, every control given less than it asks for, every control outside
// the visible part of its parents where no scrolling reaches it, sibling texts over one another, a
// window off the work area of the monitors and a chip's text outside its chip. Each problem reads
// "what: widget path: text (the sizes)".
#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/tk/tk.hpp"

namespace gui_test {

// A rectangle on the screen.
struct ScreenBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static ScreenBox of(const ui::tk::Widget& w) {
    return {w.rootx(), w.rooty(), w.rootx() + w.width(), w.rooty() + w.height()};
  }
  ScreenBox cut(const ScreenBox& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool holds(const ScreenBox& o, int slack) const {
    return o.left + slack >= left && o.top + slack >= top && o.right - slack <= right && o.bottom - slack <= bottom;
  }
  std::string str() const {
    return std::to_string(right - left) + "x" + std::to_string(bottom - top) + "+" + std::to_string(left) + "+" +
           std::to_string(top);
  }
};

// How many pixels a size may fall short of what a widget asks for (rounding of scaled paddings).
inline constexpr int LAYOUT_SLACK = 2;

// How far apart (pixels) the texts of two neighbouring table headings must stay to read as two.
inline constexpr int HEADING_GAP = 6;

// The classes of widgets that show a text of their own.
inline bool shows_text(std::string_view cls) {
  static const std::vector<std::string_view> TEXTS{"Label",      "TLabel",      "TButton",     "TCheckbutton",
                                                   "TRadiobutton", "TMenubutton", "TCombobox", "Button",
                                                   "Checkbutton",  "Radiobutton", "Menubutton", "TEntry",
                                                   "Entry",        "TSpinbox",    "Spinbox"};
  return std::find(TEXTS.begin(), TEXTS.end(), cls) != TEXTS.end();
}

// The classes of controls a user works with, which must get the size they ask for.
inline bool is_control(std::string_view cls) {
  static const std::vector<std::string_view> CONTROLS{"TButton",    "Button",     "TCheckbutton", "Checkbutton",
                                                      "TRadiobutton", "Radiobutton", "TMenubutton", "Menubutton",
                                                      "TCombobox",  "TSpinbox",   "Spinbox",      "TScale"};
  return std::find(CONTROLS.begin(), CONTROLS.end(), cls) != CONTROLS.end();
}

// Whether a later (higher) viewable sibling covers `w` whole: a screen stacked under the one shown.
inline bool covered_by_sibling(const ui::tk::Widget& w) {
  const ui::tk::Widget parent = w.parent();
  if (parent.is_null()) return false;
  const auto siblings = parent.children();
  const auto me = std::find(siblings.begin(), siblings.end(), w);
  if (me == siblings.end()) return false;
  const ScreenBox box = ScreenBox::of(w);
  for (auto it = me + 1; it != siblings.end(); ++it) {
    const std::string cls = it->winfo_class();
    if (cls == "Toplevel" || cls == "Menu" || !it->viewable()) continue;
    if (ScreenBox::of(*it).holds(box, 0) && it->width() > 1 && it->height() > 1) return true;
  }
  return false;
}

// Every text item of a canvas whose box reaches out of the picture it is drawn on: the canvas's
// visible area, or for a grid chip (items tagged "badge" and "badge_text" sharing their other
// tags) the chip. As "canvas path: text".
inline std::vector<std::string> spilled_canvas_texts(const ui::tk::Canvas& canvas) {
  std::vector<std::string> out;
  const auto bbox = [&](const ui::tk::Obj& item) {
    std::array<long long, 4> box{};
    const auto list = canvas.call("bbox", {item}).to_list();
    for (std::size_t i = 0; i < 4 && i < list.size(); ++i) box[i] = list[i].to_int();
    return box;
  };
  const auto key = [&](const ui::tk::Obj& item) {
    std::string k;
    for (const ui::tk::Obj& tag : canvas.call("gettags", {item}).to_list())
      if (tag.str() != "badge" && tag.str() != "badge_text" && tag.str() != "current") k += tag.str() + " ";
    return k;
  };
  std::map<std::string, std::array<long long, 4>> chips;
  for (const ui::tk::Obj& item : canvas.call("find", {"withtag", "badge"}).to_list()) chips[key(item)] = bbox(item);
  // A canvas with a scroll region shows a part of a larger picture (scrolled by a bar or along with
  // another canvas): only its chips bound its texts.
  const bool scrolls = !canvas.cget_str("-yscrollcommand").empty() || !canvas.cget_str("-xscrollcommand").empty() ||
                       !canvas.cget_str("-scrollregion").empty();
  for (const ui::tk::Obj& item : canvas.call("find", {"all"}).to_list()) {
    if (canvas.call("type", {item}).str() != "text") continue;
    if (canvas.call("itemcget", {item, "-state"}).str() == "hidden") continue;
    const std::string text = canvas.call("itemcget", {item, "-text"}).str();
    if (text.empty()) continue;
    const auto box = bbox(item);
    std::array<long long, 4> room{};
    bool is_chip_text = false;
    for (const ui::tk::Obj& tag : canvas.call("gettags", {item}).to_list()) is_chip_text |= tag.str() == "badge_text";
    if (is_chip_text) {
      const auto chip = chips.find(key(item));
      if (chip == chips.end()) {
        out.push_back(canvas.path() + ": " + text + " (no chip)");
        continue;
      }
      room = chip->second;
    } else if (!scrolls) {
      room = {0, 0, canvas.width(), canvas.height()};
    } else {
      continue;
    }
    // Tk's text box reaches one pixel past the glyphs on each side.
    if (box[0] + 1 < room[0] || box[1] + 1 < room[1] || box[2] - 1 > room[2] || box[3] - 1 > room[3])
      out.push_back(canvas.path() + ": " + text + " (text " + std::to_string(box[2] - box[0]) + "x" +
                    std::to_string(box[3] - box[1]) + ", room " + std::to_string(room[2] - room[0]) + "x" +
                    std::to_string(room[3] - room[1]) + ")");
  }
  return out;
}

// Every heading of a table (ttk treeview) whose text needs more than its column's width, and every
// cell in sight whose text does and is not cut with an ellipsis, as "table path: column: text
// (needs N, has M)". A heading keeps a few pixels clear on each side, so that two headings never
// touch; a cell of the tree column also makes room for the rows' indent.
inline std::vector<std::string> cut_table_texts(const ui::tk::Widget& tree) {
  std::vector<std::string> out;
  ui::tk::Interp& in = tree.interp();
  std::string style = tree.cget_str("-style");
  if (style.empty()) style = "Treeview";
  const auto font_of = [&](const std::string& element, const char* fallback) {
    std::string f = in.call({"ttk::style", "lookup", element, "-font"}).str();
    if (f.empty()) f = in.call({"ttk::style", "lookup", "Treeview" + element.substr(style.size()), "-font"}).str();
    return ui::tk::Font::named(in, f.empty() ? std::string(fallback) : f);
  };
  const ui::tk::Font heading_font = font_of(style + ".Heading", "TkHeadingFont");
  const ui::tk::Font body_font = font_of(style, "TkDefaultFont");
  const std::string show = tree.cget_str("-show");
  std::vector<std::string> columns;
  if (show.find("tree") != std::string::npos) columns.push_back("#0");
  const auto display = tree.cget("-displaycolumns").to_strings();
  if (display.size() == 1 && display[0] == "#all")
    for (const std::string& c : tree.cget("-columns").to_strings()) columns.push_back(c);
  else
    for (const std::string& c : display) columns.push_back(c);
  // The padding (left and right) of the headings' or the cells' texts.
  const auto padding_of = [&](const std::string& part) {
    std::string padding = in.call({"ttk::style", "lookup", style + "." + part, "-padding"}).str();
    if (padding.empty()) padding = in.call({"ttk::style", "lookup", part, "-padding"}).str();
    std::vector<int> pads;
    for (const ui::tk::Obj& p : ui::tk::Obj(padding).to_list()) pads.push_back(static_cast<int>(tree.pixels(p)));
    return std::pair{pads.empty() ? 0 : pads[0], pads.size() >= 3 ? pads[2] : pads.empty() ? 0 : pads[0]};
  };
  if (show.find("headings") != std::string::npos) {
    // Inside a pixel of border.
    const auto [heading_left, heading_right] = padding_of("Heading");
    const int pad_left = heading_left + 1;
    const int pad_right = heading_right + 1;
    // Where each heading's text lies along the table, to find neighbours that run into each other.
    struct Span {
      std::string column, text;
      int left = 0, right = 0;
    };
    std::vector<Span> spans;
    int x = 0;
    for (const std::string& c : columns) {
      const int width = static_cast<int>(tree.call("column", {c, "-width"}).to_int());
      const std::string text = tree.call("heading", {c, "-text"}).str();
      const int start = x;
      x += width;
      if (text.empty() || !tree.call("heading", {c, "-image"}).str().empty()) {
        spans.push_back({c, "", start, start});
        continue;
      }
      const int need = heading_font.measure(text) + std::max(8, pad_left + pad_right);
      if (need > width) out.push_back(tree.path() + ": heading " + c + ": " + text + " (needs " + std::to_string(need) +
                                      ", has " + std::to_string(width) + ")");
      const int text_width = heading_font.measure(text);
      const std::string anchor = tree.call("heading", {c, "-anchor"}).str();
      const int left = anchor.find('w') != std::string::npos   ? start + pad_left
                       : anchor.find('e') != std::string::npos ? start + width - pad_right - text_width
                                                               : start + (width - text_width) / 2;
      spans.push_back({c, text, left, left + text_width});
    }
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const Span& a = spans[i - 1];
      const Span& b = spans[i];
      if (a.text.empty() || b.text.empty() || b.left - a.right >= HEADING_GAP) continue;
      out.push_back(tree.path() + ": headings " + a.column + " and " + b.column + " touch: " + a.text + " | " + b.text +
                    " (" + std::to_string(b.left - a.right) + " px apart, at least " + std::to_string(HEADING_GAP) + ")");
    }
  }
  std::vector<std::string> items;
  std::function<void(const std::string&)> gather = [&](const std::string& parent) {
    for (const std::string& item : tree.call("children", {parent}).to_strings()) {
      if (items.size() >= 80) return;
      if (!tree.call("bbox", {item}).str().empty()) items.push_back(item);
      if (tree.call("item", {item, "-open"}).to_bool()) gather(item);
    }
  };
  gather("");
  const auto cell_pads = padding_of("Cell");
  for (const std::string& item : items)
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& c = columns[i];
      const std::string text =
          c == "#0" ? tree.call("item", {item, "-text"}).str() : tree.call("set", {item, c}).str();
      if (text.empty() || text.ends_with("\u2026") || text.find('\n') != std::string::npos) continue;
      const auto box = tree.call("bbox", {item, c}).to_strings();
      if (box.size() != 4) continue;
      int room = std::stoi(box[2]);
      if (c == "#0") {
        // The indent of the row's level and its image.
        int depth = 0;
        for (std::string p = tree.call("parent", {item}).str(); !p.empty(); p = tree.call("parent", {p}).str()) ++depth;
        room -= static_cast<int>(tree.pixels(in.call({"ttk::style", "lookup", style, "-indent"}).str().empty()
                                                 ? ui::tk::Obj(20)
                                                 : in.call({"ttk::style", "lookup", style, "-indent"}))) *
                (depth + 1);
        if (!tree.call("item", {item, "-image"}).str().empty()) continue;
      }
      const int need = body_font.measure(text) + std::max(4, cell_pads.first + cell_pads.second);
      if (need > room)
        out.push_back(tree.path() + ": cell " + c + " of " + item + ": " + text + " (needs " + std::to_string(need) +
                      ", has " + std::to_string(room) + ")");
    }
  return out;
}

namespace layout_detail {

inline std::string text_of(const ui::tk::Widget& w, const std::string& cls) {
  try {
    if (cls == "TCombobox" || cls == "TEntry" || cls == "Entry" || cls == "TSpinbox" || cls == "Spinbox")
      return w.call("get").str();
    return w.cget_str("-text");
  } catch (const ui::tk::Error&) {
    return {};
  }
}

inline int number(const ui::tk::Widget& w, std::string_view option) {
  try {
    return static_cast<int>(w.cget(option).to_int());
  } catch (const ui::tk::Error&) {
    return 0;
  }
}

// `clip`: the part of the screen the parents of `w`'s children leave visible (no limit along an
// axis a scrolling canvas above reaches).
inline void walk(const ui::tk::Widget& w, const ScreenBox& clip, std::vector<std::string>& out) {
  std::vector<std::pair<ui::tk::Widget, ScreenBox>> texts;
  for (const ui::tk::Widget& child : w.children()) {
    const std::string cls = child.winfo_class();
    if (cls == "Toplevel" || cls == "Menu" || !child.viewable() || covered_by_sibling(child)) continue;
    if (child.width() <= 1 || child.height() <= 1) continue;
    const ScreenBox box = ScreenBox::of(child);
    const std::string text = text_of(child, cls);
    const std::string name = child.path() + (text.empty() ? "" : ": \"" + text + "\"");
    const bool interesting = shows_text(cls) || is_control(cls);
    if (interesting && !clip.holds(box, LAYOUT_SLACK))
      out.push_back("out of sight: " + name + " (box " + box.str() + ", visible " + clip.str() + ")");
    if (is_control(cls) || ((cls == "Label" || cls == "TLabel") && !text.empty())) {
      if (child.height() + LAYOUT_SLACK < child.reqheight())
        out.push_back("squeezed: " + name + " (needs height " + std::to_string(child.reqheight()) + ", has " +
                      std::to_string(child.height()) + ")");
      if (is_control(cls) && cls != "TCombobox" && cls != "TSpinbox" && cls != "Spinbox" &&
          child.width() + LAYOUT_SLACK < child.reqwidth() && !text.ends_with("\u2026"))
        out.push_back("squeezed: " + name + " (needs width " + std::to_string(child.reqwidth()) + ", has " +
                      std::to_string(child.width()) + ")");
    }
    if ((cls == "TEntry" || cls == "Entry") && !text.empty() && child.cget_str("-show").empty()) {
      const auto font = ui::tk::Font::named(child.interp(), child.cget_str("-font").empty()
                                                                ? std::string("TkTextFont")
                                                                : child.cget_str("-font"));
      const int need = font.measure(text) + 2 * number(child, "-bd") + 2 * number(child, "-highlightthickness") + 4;
      if (need > child.width() + LAYOUT_SLACK && child.interp().call({"focus"}).str() != child.path())
        out.push_back("cut entry: " + name + " (needs " + std::to_string(need) + ", has " +
                      std::to_string(child.width()) + ")");
    }
    if (shows_text(cls) && !text.empty() && cls != "TEntry" && cls != "Entry") texts.emplace_back(child, box);
    if (cls == "Treeview")
      for (const std::string& cut : cut_table_texts(child)) out.push_back("cut table text: " + cut);
    if (cls == "Canvas")
      for (const std::string& spill : spilled_canvas_texts(ui::tk::Canvas(child)))
        out.push_back("canvas text out of its room: " + spill);
    ScreenBox inner = clip.cut(box);
    if (cls == "Canvas") {
      if (!child.cget_str("-yscrollcommand").empty()) inner.top = INT_MIN / 2, inner.bottom = INT_MAX / 2;
      if (!child.cget_str("-xscrollcommand").empty()) inner.left = INT_MIN / 2, inner.right = INT_MAX / 2;
    }
    walk(child, inner, out);
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const ScreenBox both = texts[i].second.cut(texts[j].second);
      if (both.right - both.left > LAYOUT_SLACK && both.bottom - both.top > LAYOUT_SLACK)
        out.push_back("overlapping texts: " + texts[i].first.path() + " (" + texts[i].second.str() + ") and " +
                      texts[j].first.path() + " (" + texts[j].second.str() + ")");
    }
}

inline void toplevels(const ui::tk::Widget& w, std::vector<ui::tk::Widget>& out) {
  for (const ui::tk::Widget& child : w.children()) {
    const std::string cls = child.winfo_class();
    if ((cls == "Toplevel" || cls == "Menu") && child.ismapped()) out.push_back(child);
    toplevels(child, out);
  }
}

}  // namespace layout_detail

// Every problem of a posted menu: the menu or one of its entries outside the work area of the
// monitors (Tk itself makes a menu as wide as its widest entry), each as "what: menu path: label
// (its box)".
inline std::vector<std::string> menu_problems(const ui::tk::Menu& menu) {
  std::vector<std::string> out;
  const auto areas = platform::monitors(menu.interp().display());
  const auto inside = [&](const ScreenBox& b) {
    return std::any_of(areas.begin(), areas.end(), [&](const platform::Monitor& m) {
      return ScreenBox{m.left, m.top, m.right, m.bottom}.holds(b, 0);
    });
  };
  const ScreenBox box = ScreenBox::of(menu);
  if (!inside(box)) out.push_back("menu off the work area: " + menu.path() + " (box " + box.str() + ")");
  const std::string last = menu.call("index", {"end"}).str();
  if (last == "none" || last.empty()) return out;
  const int count = std::stoi(last) + 1;
  for (int i = 0; i < count; ++i) {
    const std::string type = menu.call("type", {i}).str();
    if (type == "separator" || type == "tearoff") continue;
    const std::string label = menu.entrycget(i, "-label").str();
    const int top = menu.rooty() + static_cast<int>(menu.call("yposition", {i}).to_int());
    const int bottom = i + 1 < count ? menu.rooty() + static_cast<int>(menu.call("yposition", {i + 1}).to_int())
                                     : box.bottom;
    const ScreenBox entry{box.left, top, box.right, bottom};
    if (!inside(entry))
      out.push_back("menu entry off the work area: " + menu.path() + ": " + label + " (box " + entry.str() + ")");
  }
  return out;
}

// Every problem of a shown hover tip `tip` beyond those of layout_problems: a tip wider than its
// text wrapped at `wrap` pixels with the label's padding (`padding` on each side) and a pixel of
// border.
inline std::vector<std::string> tip_problems(const ui::tk::Widget& tip, int wrap, int padding) {
  std::vector<std::string> out;
  const int most = wrap + 2 * padding + 2 + LAYOUT_SLACK;
  if (tip.width() > most)
    out.push_back("unwrapped tip: " + tip.path() + " (width " + std::to_string(tip.width()) + ", at most " +
                  std::to_string(most) + ")");
  return out;
}

// Every layout problem of the shown window `window` and of the mapped windows above it (its
// dialogs, popups, menus and tips), each with its widget path, text and sizes.
inline std::vector<std::string> layout_problems(const ui::tk::Widget& window) {
  std::vector<std::string> out;
  std::vector<ui::tk::Widget> windows{window};
  layout_detail::toplevels(window, windows);
  const auto areas = platform::monitors(window.interp().display());
  for (const ui::tk::Widget& top : windows) {
    const ScreenBox box = ScreenBox::of(top);
    const bool inside = std::any_of(areas.begin(), areas.end(), [&](const platform::Monitor& m) {
      return ScreenBox{m.left, m.top, m.right, m.bottom}.holds(box, 0);
    });
    if (!inside) out.push_back("off the work area: " + top.path() + " (box " + box.str() + ")");
    for (const std::string& text : overflowing_texts(top, [](const ui::tk::Widget& w) {
           const std::string cls = w.winfo_class();
           return cls == "Toplevel" || cls == "Menu" || covered_by_sibling(w);
         }))
      out.push_back("cut text: " + text);
    layout_detail::walk(top, box, out);
  }
  return out;
}

}  // namespace gui_test
