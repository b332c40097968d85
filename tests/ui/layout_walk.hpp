#pragma once
// The layout checks of a window as a user sees it: every text that needs more room than it has (a
// drop-down's or a spin box's shown text beside its arrow, a fixed-width label's text by its font),
// every text cut with an ellipsis whose whole text is not one hover away or that is one of the
// window's status words, every control or text box given less than it asks for (to the pixel),
// every control outside the visible part of its parents where no scrolling reaches it (a canvas
// scrolls to what its scroll region covers, and only with its bar shown when its content is taller
// than its view), a wrapped text broken inside a word, texts over one another anywhere in a window (what a placed overlay holds may lie
// over the area it is placed on, never over a table's headings), a window off the work area of the
// monitors, a chip's text outside its chip or cut to one letter, texts drawn over one another on a
// canvas, texts of one row of a canvas cut alike that stand for different names by the canvas's tip
// ("…4.A" of "CL4.A" and "PC4.A"), a problem (a text in
// an error's or a warning's colour) cut with an ellipsis whatever its tip, and a menu entry the
// program cut where the screen had room for more of it; and, told the places of a screen's states,
// the widgets that move between them. Each problem reads "what: widget path: text (the sizes)".
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/i18n/i18n.hpp"
#include "platform/monitors.hpp"
#include "platform/screen.hpp"
#include "tests/ui/kit_fixture.hpp"
#include "ui/look/theme.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/flat_scrollbar.hpp"
#include "ui/widgets/tooltip.hpp"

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

// How many pixels a size may fall short of what a widget asks for: none, a button that loses a
// pixel of its border is cut.
inline constexpr int LAYOUT_SLACK = 0;

// What a text cut with an ellipsis may leave empty of its room at most: the width of this text (a
// few characters) in its font.
inline constexpr std::string_view CUT_SHORT_SPARE = "0000";

// The longest whole text (in characters) of the program's own labels that the walk holds must never
// be cut: titles, captions, choices and short figures ("Subjects", "Shelf: 0"). Longer
// texts (sentences) may be cut with their whole text as a tip.
inline constexpr std::size_t OWN_LABEL_MOST = 48;

// How far apart (pixels) the texts of two neighbouring table headings must stay to read as two.
inline constexpr int HEADING_GAP = 6;

namespace layout_detail {

inline const std::string ELLIPSIS = "\u2026";

// Every string value of a language's catalogue (a quoted text after a colon), with a backslash
// escape kept as the character it escapes.
inline std::vector<std::string> catalogue_texts(const std::string& language) {
  std::ifstream file(core::i18n::i18n_dir() / (language + ".json"));
  std::stringstream all;
  all << file.rdbuf();
  const std::string json = all.str();
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = json.find(':', at)) != std::string::npos;) {
    const std::size_t open = json.find_first_not_of(" \t\r\n", at + 1);
    at = at + 1;
    if (open == std::string::npos || json[open] != '"') continue;
    std::string text;
    std::size_t i = open + 1;
    for (; i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < json.size()) ++i;
      text += json[i];
    }
    at = i;
    out.push_back(std::move(text));
  }
  return out;
}

// The texts of the current language's catalogue that end (or begin) with an ellipsis as they
// stand ("Save as…", "Solving…"): shown so, they are whole, not cut.
inline const std::set<std::string>& whole_ellipsis_texts() {
  static std::map<std::string, std::set<std::string>> by_language;
  const std::string language = core::i18n::current_language();
  auto [it, made] = by_language.try_emplace(language);
  if (!made) return it->second;
  for (const std::string& text : catalogue_texts(language))
    if (text.ends_with(ELLIPSIS) || text.starts_with(ELLIPSIS)) it->second.insert(text);
  return it->second;
}

// Where a text is cut in its middle ("HorarioColegioIntern…egundoSemestre", "Lit …4.A"): an
// ellipsis before a character of a word, a number or a name, after one or after a space, which no
// text of the catalogue has (theirs stand after a word, before a space or a mark: "Move to…,",
// "Generating… 40%", or open a line: "…and 2 more"). Nothing when none is.
inline std::optional<std::size_t> inside_cut(const std::string& text) {
  const auto of_a_word = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || std::string_view("/\\_-.").find(c) != std::string_view::npos;
  };
  for (std::size_t at = text.find(ELLIPSIS); at != std::string::npos; at = text.find(ELLIPSIS, at + 1)) {
    const std::size_t after = at + ELLIPSIS.size();
    if (at == 0 || after >= text.size()) continue;
    if ((of_a_word(text[at - 1]) || text[at - 1] == ' ') && of_a_word(text[after])) return at;
  }
  return std::nullopt;
}

// Whether a shown text is cut with an ellipsis (at its end, its start or in its middle) and not a
// whole text.
inline bool cut_with_ellipsis(const std::string& text) {
  if (text == ELLIPSIS) return false;
  if (!text.ends_with(ELLIPSIS) && !text.starts_with(ELLIPSIS) && !inside_cut(text)) return false;
  return !whole_ellipsis_texts().contains(text);
}

}  // namespace layout_detail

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
  // The chips' texts cut to one letter, told once for the canvas.
  std::vector<std::string> one_letter;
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
      // A chip's code cut to its first letter tells nothing. The ellipsis alone is no cut: it is
      // the mark that sends the reader to the chip's tip where no text that fits tells the class
      // apart from the chips beside it.
      if (text.ends_with("\u2026")) {
        const std::string_view before = std::string_view(text).substr(0, text.size() - std::string_view("\u2026").size());
        if (std::count_if(before.begin(), before.end(), [](char c) { return (c & 0xC0) != 0x80; }) == 1)
          one_letter.push_back(text);
      }
    } else if (!scrolls) {
      room = {0, 0, canvas.width(), canvas.height()};
    } else if (const auto region = ui::tk::Obj(canvas.cget_str("-scrollregion")).to_list(); region.size() == 4) {
      // A scrolled canvas reaches as far as its scroll region, and shows its view whatever the
      // region (a region smaller than the view along an axis it does not scroll).
      for (std::size_t i = 0; i < 4; ++i) room[i] = canvas.pixels(region[i]);
      const long long view_x = static_cast<long long>(canvas.call("canvasx", {0}).to_double());
      const long long view_y = static_cast<long long>(canvas.call("canvasy", {0}).to_double());
      room = {std::min(room[0], view_x), std::min(room[1], view_y), std::max(room[2], view_x + canvas.width()),
              std::max(room[3], view_y + canvas.height())};
    } else {
      continue;
    }
    // Tk's text box reaches one pixel past the glyphs on each side.
    if (box[0] + 1 < room[0] || box[1] + 1 < room[1] || box[2] - 1 > room[2] || box[3] - 1 > room[3])
      out.push_back(canvas.path() + ": " + text + " (text " + std::to_string(box[2] - box[0]) + "x" +
                    std::to_string(box[3] - box[1]) + ", room " + std::to_string(room[2] - room[0]) + "x" +
                    std::to_string(room[3] - room[1]) + ")");
  }
  if (!one_letter.empty()) {
    std::string some;
    for (std::size_t i = 0; i < one_letter.size() && i < 4; ++i) some += (i ? ", " : "") + one_letter[i];
    out.push_back(canvas.path() + ": " + some + " (" + std::to_string(one_letter.size()) +
                  " chips cut to one letter)");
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
      if (text.empty() || text.find('\n') != std::string::npos) continue;
      const auto box = tree.call("bbox", {item, c}).to_strings();
      if (box.size() != 4) continue;
      int room = std::stoi(box[2]);
      // A text cut with an ellipsis fills its cell to within a few characters: cut shorter, it was
      // cut for a narrower column than it has.
      if (layout_detail::cut_with_ellipsis(text)) {
        const int spare = room - body_font.measure(text) - std::max(4, cell_pads.first + cell_pads.second);
        if (c != "#0" && spare > body_font.measure(CUT_SHORT_SPARE))
          out.push_back(tree.path() + ": cell " + c + " of " + item + ": " + text + " (cut short: " +
                        std::to_string(spare) + " px of its cell left empty)");
        continue;
      }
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

// Every entry of a drop-down's list, opened as a click opens it, that the list is too narrow for,
// as "drop-down path: entry (needs N, has M)"; the list is closed again. Tk opens a list as wide as
// its field at least: only a list with an entry wider than its field is opened.
inline std::vector<std::string> cut_list_entries(const ui::tk::Widget& field) {
  std::vector<std::string> out;
  ui::tk::Interp& in = field.interp();
  if (field.call("instate", {"disabled"}).to_bool()) return out;
  const std::vector<std::string> values = field.cget("-values").to_strings();
  if (values.empty()) return out;
  in.call({"ttk::combobox::PopdownWindow", field.path()});
  const ui::tk::Widget popdown(in, field.path() + ".popdown");
  const ui::tk::Widget list(in, field.path() + ".popdown.f.l");
  const ui::tk::Font font = ui::tk::Font::named(in, list.cget_str("-font"));
  const auto option = [&](std::string_view name) { return static_cast<int>(list.pixels(list.cget(name))); };
  // The list's text starts inside its border, its focus ring and its selection's border.
  const int inset = option("-borderwidth") + option("-highlightthickness") + option("-selectborderwidth");
  int widest = 0;
  for (const std::string& v : values) widest = std::max(widest, font.measure(v));
  if (widest + 2 * inset <= field.width()) return out;
  in.call({"ttk::combobox::Post", field.path()});
  // Shown once the list fills its window (a window that changes its size as it maps lays the list
  // out again).
  const ui::tk::Widget bar(in, field.path() + ".popdown.f.sb");
  const auto laid_out = [&] {
    if (!popdown.ismapped() || !list.ismapped()) return false;
    const int asked = std::stoi(in.call({"wm", "geometry", popdown.path()}).str());
    const int beside = in.call({"winfo", "manager", bar.path()}).str().empty() ? 0 : bar.width();
    return popdown.width() == asked && list.width() + beside + 6 >= asked;
  };
  in.wait_until([&] {
    in.update_idletasks();
    return laid_out();
  }, std::chrono::seconds(3));
  const int room = list.width() - 2 * inset;
  std::vector<std::string> cut;
  for (const std::string& v : values)
    if (font.measure(v) > room) cut.push_back(v + " (needs " + std::to_string(font.measure(v)) + ", has " + std::to_string(room) + ")");
  for (std::size_t i = 0; i < cut.size() && i < 3; ++i) out.push_back(field.path() + ": " + cut[i]);
  if (cut.size() > 3) out.push_back(field.path() + ": and " + std::to_string(cut.size() - 3) + " more entries");
  in.call({"ttk::combobox::Unpost", field.path()});
  in.update_idletasks();
  return out;
}

// What the walk is told about the window beyond its widgets.
struct WalkOptions {
  // The window's status words (the status bar and the like): a state the user must read whole, so
  // a text of theirs cut with an ellipsis is a problem even with the whole text as a tip. Every
  // text under one of these widgets counts.
  std::vector<ui::tk::Widget> status_places;
  // Whether a text cut with an ellipsis is hovered to see its tip (the pointer's crossing and
  // motion events generated at the widget).
  bool hover = true;
  // Whether the keyboard's way through the window is walked too: every control a click reaches
  // (a control that is not disabled, or a widget under the pointing hand) is a Tab stop or lies in
  // one, each Tab stop in sight shows that it holds the focus, and Tab goes along a row of
  // neighbouring stops from left to right.
  bool keys = false;
};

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

// Whether a widget's text is drawn in the colour of a problem (an error's or a warning's).
inline bool problem_colored(const ui::tk::Widget& w) {
  std::string color;
  try {
    color = w.cget_str("-foreground");
  } catch (const ui::tk::Error&) {
    return false;
  }
  return !color.empty() && (color == ui::theme::TOKENS.danger || color == ui::theme::TOKENS.warning);
}

inline bool under(const std::string& path, const std::string& ancestor) {
  return path == ancestor || (ancestor == "." ? path.starts_with(".")
                                               : path.size() > ancestor.size() && path.starts_with(ancestor) &&
                                                     path[ancestor.size()] == '.');
}

// The program's own labels in the current language: every text of its catalogue of at most
// OWN_LABEL_MOST characters that is not a sentence (ends with no full stop), as a pattern where
// each {parameter} stands for any text; a pattern needs a few letters of its own.
struct OwnLabels {
  std::set<std::string> plain;
  std::vector<std::pair<std::string, std::vector<std::string>>> patterns;  // the text, its literal pieces
};
inline const OwnLabels& own_labels() {
  static std::map<std::string, OwnLabels> by_language;
  const std::string language = core::i18n::current_language();
  auto [it, made] = by_language.try_emplace(language);
  if (!made) return it->second;
  // The demo schools' contents are a school's data, shown and cut as the user's own are.
  std::set<std::string> demo;
  {
    std::ifstream file(core::i18n::i18n_dir() / (language + ".json"));
    const nlohmann::json tree = nlohmann::json::parse(file, nullptr, false);
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& node) {
      if (node.is_string()) demo.insert(node.get<std::string>());
      else if (node.is_structured())
        for (const auto& child : node) collect(child);
    };
    if (tree.is_object() && tree.contains("demo_content")) collect(tree["demo_content"]);
  }
  for (const std::string& text : catalogue_texts(language)) {
    if (text.empty() || text.ends_with(".") || text.find(". ") != std::string::npos || text.find('\n') != std::string::npos ||
        demo.contains(text))
      continue;
    if (text.find('{') == std::string::npos) {
      if (text.size() <= OWN_LABEL_MOST) it->second.plain.insert(text);
      continue;
    }
    std::vector<std::string> pieces{""};
    std::size_t letters = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '{') {
        const std::size_t close = text.find('}', k);
        if (close == std::string::npos) break;
        pieces.emplace_back();
        k = close;
        continue;
      }
      pieces.back() += text[k];
      letters += std::isalpha(static_cast<unsigned char>(text[k])) ? 1 : 0;
    }
    if (letters >= 4) it->second.patterns.emplace_back(text, pieces);
  }
  return it->second;
}

// Whether `whole` is one of the program's own labels.
inline bool own_label(const std::string& whole) {
  if (whole.size() > OWN_LABEL_MOST) return false;
  const OwnLabels& labels = own_labels();
  if (labels.plain.contains(whole)) return true;
  for (const auto& [text, pieces] : labels.patterns) {
    // The pieces in order: the first at the start, the last at the end, each parameter some text.
    if (!whole.starts_with(pieces.front()) || !whole.ends_with(pieces.back())) continue;
    std::size_t at = pieces.front().size();
    bool fits = true;
    for (std::size_t k = 1; k + 1 < pieces.size() && fits; ++k) {
      const std::size_t found = whole.find(pieces[k], at + 1);
      fits = found != std::string::npos;
      if (fits) at = found + pieces[k].size();
    }
    // The last parameter takes a character or more before the last piece.
    if (fits && whole.size() >= pieces.back().size() && at + 1 <= whole.size() - pieces.back().size()) return true;
  }
  return false;
}

// The letters of a text (code points that are no space, digit or mark of punctuation).
inline std::size_t letters_in(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    n += (u >= 0xC0 || (u < 0x80 && std::isalpha(u))) ? 1 : 0;
  }
  return n;
}

// Whether `shown` (the part of a text before its ellipsis) is how the pattern's pieces begin: the
// pieces from `k` on, each {parameter} between two of them some text, cut anywhere, with at least
// `need` letters of the pieces themselves in it.
inline bool begins_like(std::string_view shown, const std::vector<std::string>& pieces, std::size_t k,
                        std::size_t need) {
  const std::string& piece = pieces[k];
  if (shown.size() <= piece.size()) return piece.starts_with(shown) && letters_in(shown) >= need;
  if (!shown.starts_with(piece)) return false;
  const std::size_t mine = letters_in(piece);
  const std::size_t left = need > mine ? need - mine : 0;
  if (k + 1 == pieces.size()) return false;
  // The parameter takes a character or more.
  for (std::size_t end = piece.size() + 1; end <= shown.size(); ++end)
    if (begins_like(shown.substr(end), pieces, k + 1, left)) return true;
  return false;
}

// The program's own label that a text cut with an ellipsis at its end shows the beginning of: a
// label of the catalogue (an own label, each {parameter} standing for some text) that begins as the
// shown part does and runs on past it, with a few of its own letters shown. Nothing when none does.
inline std::optional<std::string> own_label_begun(const std::string& shown) {
  if (!shown.ends_with(ELLIPSIS) || !cut_with_ellipsis(shown)) return std::nullopt;
  std::string part = shown.substr(0, shown.size() - ELLIPSIS.size());
  while (!part.empty() && part.back() == ' ') part.pop_back();
  if (letters_in(part) < 3) return std::nullopt;
  const OwnLabels& labels = own_labels();
  for (const std::string& label : labels.plain)
    if (label.size() > part.size() && label.starts_with(part)) return label;
  for (const auto& [text, pieces] : labels.patterns)
    if (begins_like(part, pieces, 0, 3)) return text;
  return std::nullopt;
}

// Every text drawn on a canvas (no chip's code) cut with an ellipsis where its whole text is one of
// the program's own labels, as "canvas path: shown (the program's own label "whole" cut)".
inline std::vector<std::string> cut_canvas_labels(const ui::tk::Canvas& canvas) {
  std::vector<std::string> out;
  for (const ui::tk::Obj& item : canvas.call("find", {"all"}).to_list()) {
    if (canvas.call("type", {item}).str() != "text") continue;
    if (canvas.call("itemcget", {item, "-state"}).str() == "hidden") continue;
    bool chip = false;
    for (const ui::tk::Obj& tag : canvas.call("gettags", {item}).to_list()) chip |= tag.str() == "badge_text";
    if (chip) continue;
    const std::string text = canvas.call("itemcget", {item, "-text"}).str();
    if (const auto whole = own_label_begun(text))
      out.push_back(canvas.path() + ": " + text + " (the program's own label \"" + *whole + "\" cut)");
  }
  return out;
}


// The texts drawn on a canvas in sight (not hidden, not empty) with their boxes.
inline std::vector<std::pair<std::string, std::array<long long, 4>>> canvas_texts(const ui::tk::Canvas& canvas) {
  std::vector<std::pair<std::string, std::array<long long, 4>>> out;
  for (const ui::tk::Obj& item : canvas.call("find", {"all"}).to_list()) {
    if (canvas.call("type", {item}).str() != "text") continue;
    if (canvas.call("itemcget", {item, "-state"}).str() == "hidden") continue;
    std::string text = canvas.call("itemcget", {item, "-text"}).str();
    if (text.empty()) continue;
    std::array<long long, 4> box{};
    const auto list = canvas.call("bbox", {item}).to_list();
    for (std::size_t i = 0; i < 4 && i < list.size(); ++i) box[i] = list[i].to_int();
    out.emplace_back(std::move(text), box);
  }
  return out;
}

// Every pair of texts drawn over one another on a canvas (their boxes overlapping by more than the
// pixel Tk's box reaches past the glyphs on each side, and by more than half the height of the
// lower), as "canvas path: "a" and "b"", a few of them and then their count.
inline std::vector<std::string> overlapping_canvas_texts(const ui::tk::Canvas& canvas) {
  auto texts = canvas_texts(canvas);
  std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.second[0] < b.second[0]; });
  std::vector<std::string> out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size() && texts[j].second[0] + 2 < texts[i].second[2]; ++j) {
      const auto& a = texts[i].second;
      const auto& b = texts[j].second;
      const long long across = std::min(a[2], b[2]) - std::max(a[0], b[0]);
      const long long down = std::min(a[3], b[3]) - std::max(a[1], b[1]);
      // Two lines of one chip or cell touch by their fonts' leading, not their glyphs: texts over one
      // another share more than half the height of the lower one.
      const long long lower = std::min(a[3] - a[1], b[3] - b[1]);
      if (across <= 2 || down <= 2 || 2 * down <= lower) continue;
      if (++count <= 3)
        out.push_back(canvas.path() + ": \"" + texts[i].first + "\" and \"" + texts[j].first + "\" (" +
                      std::to_string(across) + "x" + std::to_string(down) + " px over one another)");
    }
  if (count > 3) out.push_back(canvas.path() + ": and " + std::to_string(count - 3) + " more pairs");
  return out;
}

// Whether a name drawn on a canvas is cut in its middle keeping its last word after a blank
// ("8th G… A", "5.… A"): an ellipsis after a character of a word and before a blank and the last
// word, which no label the program draws on a canvas has.
inline bool kept_last_word(const std::string& text) {
  const std::size_t at = text.find(ELLIPSIS);
  if (at == std::string::npos || at == 0) return false;
  const std::size_t after = at + ELLIPSIS.size();
  const auto u = static_cast<unsigned char>(text[at - 1]);
  if (!(u >= 0x80 || std::isalnum(u) || text[at - 1] == '.')) return false;
  return after + 1 < text.size() && text[after] == ' ' && text.find(' ', after + 1) == std::string::npos &&
         text.find(ELLIPSIS, after) == std::string::npos;
}

// The name a tip gives for a text cut with an ellipsis: the shortest run of whole words of one of
// its lines that begins with the part before the ellipsis and ends with the part after it ("CL4.A"
// of "Lit — 4.º Bach. A (CL4.A)" for "CL…" or "…4.A", "5.º Bach." for "5.º B…"). Words part at
// blanks, brackets, commas and line ends. Nothing when no line holds the parts in that order.
inline std::optional<std::string> name_in_tip(const std::string& tip, const std::string& shown) {
  std::string head, tail;
  if (shown.starts_with(ELLIPSIS)) {
    tail = shown.substr(ELLIPSIS.size());
  } else if (shown.ends_with(ELLIPSIS)) {
    head = shown.substr(0, shown.size() - ELLIPSIS.size());
  } else if (const auto at = inside_cut(shown)) {
    head = shown.substr(0, *at);
    tail = shown.substr(*at + ELLIPSIS.size());
  } else if (kept_last_word(shown)) {
    head = shown.substr(0, shown.find(ELLIPSIS));
    tail = shown.substr(shown.find(ELLIPSIS) + ELLIPSIS.size());
  } else {
    return std::nullopt;
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  while (!tail.empty() && tail.front() == ' ') tail.erase(0, 1);
  if (head.empty() && tail.empty()) return std::nullopt;
  const auto parts = [](char c) { return std::string_view(" \t\n()[],;").find(c) != std::string_view::npos; };
  std::optional<std::string> best;
  std::stringstream lines(tip);
  for (std::string line; std::getline(lines, line);) {
    const std::string& first = head.empty() ? tail : head;
    for (std::size_t at = line.find(first); at != std::string::npos; at = line.find(first, at + 1)) {
      std::size_t from = at;
      while (from > 0 && !parts(line[from - 1])) --from;
      std::size_t to = at + first.size();
      if (!head.empty() && !tail.empty()) {
        const std::size_t found = line.find(tail, to);
        if (found == std::string::npos) continue;
        to = found + tail.size();
      }
      while (to < line.size() && !parts(line[to])) ++to;
      // A name cut at its start keeps its end: the run ends where the kept end does.
      if (head.empty() && to != at + tail.size()) continue;
      std::string name = line.substr(from, to - from);
      if (!best || name.size() < best->size()) best = std::move(name);
    }
  }
  return best;
}

// Every text a canvas shows cut with an ellipsis (at its end, its start or in its middle) that
// reads as another cut text of the same row of the canvas (boxes that share more than half the
// height of the lower) though the two stand for different names: what tells the names apart (a
// class's level or grade, its section) is cut off. What each stands for is read from the tip the
// canvas's own pointer motion schedules over the text (name_in_tip); a cut text shown more than
// once whose tip does not hold it is named too, and on a canvas without a tip every cut text shown
// more than once. As "canvas path: "shown" stands for "a" and "b"", "canvas path: "shown" (the tip
// reads "...")" or "canvas path: shown (N texts cut to it)".
inline std::vector<std::string> canvas_cuts_alike(const ui::tk::Canvas& canvas) {
  std::map<std::string, std::vector<std::array<long long, 4>>> cut;
  for (const auto& [text, box] : canvas_texts(canvas))
    if (cut_with_ellipsis(text) || kept_last_word(text)) cut[text].push_back(box);
  std::vector<std::string> out;
  // The canvas's tip, or that of a widget whose bindings its events reach (a grid's page drawn
  // ahead answers the pointer through its first page's).
  const ui::widgets::Tooltip* tip = ui::widgets::Tooltip::of(canvas);
  for (const ui::tk::Obj& tag : canvas.interp().call({"bindtags", canvas.path()}).to_list())
    if (!tip && tag.str().starts_with(".") && canvas.interp().call({"winfo", "exists", tag.str()}).to_bool())
      tip = ui::widgets::Tooltip::of(ui::tk::Widget(canvas.interp(), tag.str()));
  const long long view_x = static_cast<long long>(canvas.call("canvasx", {0}).to_double());
  const long long view_y = static_cast<long long>(canvas.call("canvasy", {0}).to_double());
  bool hovered = false;
  for (const auto& [text, boxes] : cut) {
    if (boxes.size() < 2) continue;
    if (!tip) {
      out.push_back(canvas.path() + ": " + text + " (" + std::to_string(boxes.size()) + " texts cut to it)");
      continue;
    }
    // What each text in sight stands for, by the pointer over its middle.
    std::vector<std::pair<std::array<long long, 4>, std::string>> named;
    for (const auto& box : boxes) {
      const long long x = (box[0] + box[2]) / 2 - view_x, y = (box[1] + box[3]) / 2 - view_y;
      if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) continue;
      canvas.event_generate("<Motion>", {.x = static_cast<int>(x),
                                         .y = static_cast<int>(y),
                                         .x_root = canvas.rootx() + static_cast<int>(x),
                                         .y_root = canvas.rooty() + static_cast<int>(y)});
      hovered = true;
      const std::string says = tip->text();
      if (const auto name = name_in_tip(says, text))
        named.emplace_back(box, *name);
      else
        out.push_back(canvas.path() + ": \"" + text + "\" (the tip reads \"" + says + "\")");
    }
    std::set<std::string> told;
    for (std::size_t i = 0; i < named.size(); ++i)
      for (std::size_t j = i + 1; j < named.size(); ++j) {
        const auto& a = named[i].first;
        const auto& b = named[j].first;
        const long long down = std::min(a[3], b[3]) - std::max(a[1], b[1]);
        const long long lower = std::min(a[3] - a[1], b[3] - b[1]);
        if (2 * down <= lower || named[i].second == named[j].second) continue;
        const std::string pair = "\"" + std::min(named[i].second, named[j].second) + "\" and \"" +
                                 std::max(named[i].second, named[j].second) + "\"";
        if (told.insert(pair).second) out.push_back(canvas.path() + ": \"" + text + "\" stands for " + pair);
      }
  }
  if (hovered) canvas.event_generate("<Leave>", {.x = 1, .y = 1});
  return out;
}

// The tip a canvas's pointer motion shows: its own, or that of a widget whose bindings its events
// reach (a grid's page drawn ahead answers the pointer through its first page's).
inline const ui::widgets::Tooltip* canvas_tip(const ui::tk::Canvas& canvas) {
  const ui::widgets::Tooltip* tip = ui::widgets::Tooltip::of(canvas);
  for (const ui::tk::Obj& tag : canvas.interp().call({"bindtags", canvas.path()}).to_list())
    if (!tip && tag.str().starts_with(".") && canvas.interp().call({"winfo", "exists", tag.str()}).to_bool())
      tip = ui::widgets::Tooltip::of(ui::tk::Widget(canvas.interp(), tag.str()));
  return tip;
}

// Every pair of texts a canvas leaves empty in one row (drawn less than three pixels apart in
// height), in sight, whose tips differ, read as the canvas's own pointer motion shows them over
// each: two blank lines that read alike though they stand for different names ("Lit" over nothing
// for CL4.A and for CL4.B). As "canvas path: blanks at x=N and x=M stand for "a" and "b"".
inline std::vector<std::string> canvas_blanks_apart(const ui::tk::Canvas& canvas) {
  std::vector<std::string> out;
  const ui::widgets::Tooltip* tip = canvas_tip(canvas);
  if (!tip) return out;
  const double view_x = canvas.call("canvasx", {0}).to_double();
  const double view_y = canvas.call("canvasy", {0}).to_double();
  struct Blank {
    int x, y;
    std::string says;
  };
  std::vector<Blank> blanks;
  for (const ui::tk::Obj& item : canvas.call("find", {"all"}).to_list()) {
    if (canvas.call("type", {item}).str() != "text") continue;
    if (canvas.call("itemcget", {item, "-state"}).str() == "hidden") continue;
    if (!canvas.call("itemcget", {item, "-text"}).str().empty()) continue;
    const auto at = canvas.call("coords", {item}).to_list();
    if (at.size() < 2) continue;
    const int x = static_cast<int>(at[0].to_double() - view_x), y = static_cast<int>(at[1].to_double() - view_y);
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) continue;
    canvas.event_generate("<Motion>", {.x = x, .y = y, .x_root = canvas.rootx() + x, .y_root = canvas.rooty() + y});
    blanks.push_back({x, y, tip->text()});
  }
  if (!blanks.empty()) canvas.event_generate("<Leave>", {.x = 1, .y = 1});
  std::set<std::string> told;
  for (std::size_t i = 0; i < blanks.size(); ++i)
    for (std::size_t j = i + 1; j < blanks.size(); ++j) {
      const Blank& a = blanks[i];
      const Blank& b = blanks[j];
      if (std::abs(a.y - b.y) >= 3 || a.says.empty() || b.says.empty() || a.says == b.says) continue;
      const std::string pair = "\"" + std::min(a.says, b.says) + "\" and \"" + std::max(a.says, b.says) + "\"";
      if (!told.insert(pair).second) continue;
      out.push_back(canvas.path() + ": blanks at x=" + std::to_string(a.x) + " and x=" + std::to_string(b.x) +
                    " stand for " + pair);
    }
  return out;
}

// The tip windows under `w` (a widget's tip is a window of its own under it).
inline std::set<std::string> tip_windows(const ui::tk::Widget& w) {
  std::set<std::string> out;
  for (const ui::tk::Widget& t : descendants(w, "Toplevel")) out.insert(t.path());
  return out;
}

// The pointer onto `w` as a user moves it there: its crossing and a motion at the widget's middle,
// generated.
inline void start_hover(const ui::tk::Widget& w) {
  const int x = w.width() / 2, y = w.height() / 2;
  w.event_generate("<Enter>", {.x = x, .y = y});
  w.event_generate("<Motion>", {.x = x, .y = y, .x_root = w.rootx() + x, .y_root = w.rooty() + y});
}
inline void end_hover(const ui::tk::Widget& w) {
  if (w.exists()) w.event_generate("<Leave>", {.x = w.width() / 2, .y = w.height() / 2});
}

// The text of a tip window of `w` that was not there before (the windows `before` named under
// `window`): a window whose parent is `w` or its nearest parent that has one.
inline std::optional<std::string> new_tip_text(const ui::tk::Widget& window, const ui::tk::Widget& w,
                                               const std::set<std::string>& before) {
  if (!w.exists()) return std::nullopt;
  std::optional<std::string> text;
  std::size_t nearest = 0;
  for (const ui::tk::Widget& t : descendants(window, "Toplevel")) {
    if (before.contains(t.path()) || !t.exists()) continue;
    const std::string owner = t.parent().path();
    if (!under(w.path(), owner) || (text && owner.size() <= nearest)) continue;
    std::string all;
    for (const ui::tk::Widget& l : descendants(t, "Label")) all += text_of(l, "Label") + "\n";
    text = all;
    nearest = owner.size();
  }
  return text;
}

// The tip's text with the lines it breaks a long word on (after a mark that parts a name, as the
// kit breaks a file's name or a path) joined again.
inline std::string joined_words(const std::string& tip) {
  std::string out;
  for (std::size_t i = 0; i < tip.size(); ++i) {
    if (tip[i] == '\n' && i > 0 && std::string_view("/\\._-").find(tip[i - 1]) != std::string_view::npos &&
        i + 1 < tip.size() && tip[i + 1] != ' ' && tip[i + 1] != '\n')
      continue;
    out += tip[i];
  }
  return out;
}

// The line of the tip `tip` that tells the whole text `shown` shows cut: it holds the part before
// (or after) the ellipsis and more, or it is longer and begins as that part does (a tip may spell
// out words the shown text abbreviates). Nothing when no line does.
inline std::optional<std::string> whole_in_tip(const std::string& tip, const std::string& shown) {
  if (!shown.starts_with(ELLIPSIS) && !shown.ends_with(ELLIPSIS)) {
    // Cut in the middle: a line that holds the part before the ellipsis and, after it, the part after.
    const std::size_t at = inside_cut(shown).value_or(0);
    const std::string head = shown.substr(0, at), tail = shown.substr(at + ELLIPSIS.size());
    std::stringstream lines(joined_words(tip));
    for (std::string whole; std::getline(lines, whole);) {
      const std::size_t found = whole.find(head);
      if (whole.size() > head.size() + tail.size() && found != std::string::npos &&
          whole.find(tail, found + head.size()) != std::string::npos)
        return whole;
    }
    return std::nullopt;
  }
  std::string part = shown;
  const bool left = part.starts_with(ELLIPSIS) && !part.ends_with(ELLIPSIS);
  if (left)
    part.erase(0, ELLIPSIS.size());
  else
    part.erase(part.size() - ELLIPSIS.size());
  while (!part.empty() && part.back() == ' ') part.pop_back();
  while (!part.empty() && part.front() == ' ') part.erase(0, 1);
  std::stringstream lines(joined_words(tip));
  for (std::string whole; std::getline(lines, whole);) {
    while (!whole.empty() && whole.back() == ' ') whole.pop_back();
    if (whole.size() <= part.size()) continue;
    if (whole.find(part) != std::string::npos) return whole;
    const std::size_t head = std::min<std::size_t>(3, part.size());
    if (!left && whole.compare(0, head, part, 0, head) == 0) return whole;
  }
  return std::nullopt;
}

// A vertical (or horizontal) scroll bar shown beside `scrolled`: a mapped sibling of it that is a
// scroll bar, or a canvas as thin as the program's flat bars.
inline bool bar_beside(const ui::tk::Widget& scrolled, bool vertical) {
  const ui::tk::Widget parent = scrolled.parent();
  if (parent.is_null()) return false;
  const int thin = ui::theme::px(ui::widgets::FlatScrollbar::THICKNESS) + 4;
  for (const ui::tk::Widget& s : parent.children()) {
    if (s == scrolled || !s.ismapped()) continue;
    const std::string cls = s.winfo_class();
    const bool along = vertical ? s.height() > 2 * s.width() : s.width() > 2 * s.height();
    if ((cls == "Scrollbar" || cls == "TScrollbar") && along) return true;
    if (cls == "Canvas" && along && (vertical ? s.width() : s.height()) <= thin &&
        s.cget_str("-yscrollcommand").empty() && s.cget_str("-xscrollcommand").empty())
      return true;
  }
  return false;
}

// The scroll region of a canvas (its items' box when it has none), in canvas coordinates.
inline std::optional<std::array<long long, 4>> scroll_region(const ui::tk::Widget& canvas) {
  auto list = ui::tk::Obj(canvas.cget_str("-scrollregion")).to_list();
  if (list.size() != 4) list = canvas.call("bbox", {"all"}).to_list();
  if (list.size() != 4) return std::nullopt;
  std::array<long long, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) r[i] = static_cast<long long>(canvas.pixels(list[i]));
  return r;
}

// A text or control seen on the screen, for the overlap check: its visible box, the placed
// overlay it lies in (itself or its nearest placed parent, if any) and the area that overlay lies
// over (its place master), or a table's headings.
struct Seen {
  std::string path;
  std::string what;
  ScreenBox box;
  std::string overlay, over;
  bool headings = false;
};

// The first word of a wrapped label (its wrap length set) wider than the wrap length, which Tk
// breaks inside: "\"word\" needs N, the text wraps at M".
inline std::optional<std::string> broken_label_word(const ui::tk::Widget& label) {
  const std::string cls = label.winfo_class();
  const std::string text = label.cget_str("-text");
  const std::string wrap_option = label.cget_str("-wraplength");
  const int wrap = wrap_option.empty() ? 0 : static_cast<int>(label.pixels(ui::tk::Obj(wrap_option)));
  if (wrap <= 0 || text.empty()) return std::nullopt;
  std::string f = label.cget_str("-font");
  if (f.empty() && cls == "TLabel") {
    const std::string style = label.cget_str("-style").empty() ? cls : label.cget_str("-style");
    f = label.interp().call({"ttk::style", "lookup", style, "-font"}).str();
  }
  const auto font = ui::tk::Font::named(label.interp(), f.empty() ? std::string("TkDefaultFont") : f);
  std::stringstream words(text);
  for (std::string word; words >> word;)
    if (font.measure(word) > wrap)
      return "\"" + word + "\" needs " + std::to_string(font.measure(word)) + ", the text wraps at " + std::to_string(wrap);
  return std::nullopt;
}

// The first place in sight where a text box that wraps at words breaks a line inside a word (a
// word wider than its line): "\"before|after\" at line.column".
inline std::optional<std::string> broken_text_word(const ui::tk::Widget& text) {
  if (text.cget_str("-wrap") != "word") return std::nullopt;
  const auto is_space = [](const std::string& c) { return c.empty() || c == " " || c == "\t" || c == "\n"; };
  const auto compare = [&](const std::string& a, const char* op, const std::string& b) {
    return text.call("compare", {a, op, b}).to_bool();
  };
  std::string at = text.call("index", {"@0,0 display linestart"}).str();
  const std::string last = text.call("index", {"@0," + std::to_string(text.height())}).str();
  for (int lines = 0; lines < 400 && compare(at, "<=", last); ++lines) {
    const std::string next = text.call("index", {at + " + 1 display lines display linestart"}).str();
    if (!compare(next, ">", at) || compare(next, ">=", "end - 1 chars")) break;
    // A display line that starts inside a line of the text, between two letters of a word.
    if (!next.ends_with(".0")) {
      const std::string before = text.call("get", {next + " - 1 chars"}).str();
      const std::string after = text.call("get", {next}).str();
      if (!is_space(before) && !is_space(after)) {
        const std::string word_start = text.call("index", {next + " wordstart"}).str();
        return "\"" + text.call("get", {next + " - 12 chars", next}).str() + "|" +
               text.call("get", {next, next + " + 12 chars"}).str() + "\" at " + next + " (from " + word_start + ")";
      }
    }
    at = next;
  }
  return std::nullopt;
}

struct Walker {
  const WalkOptions& options;
  std::vector<std::string>& out;
  std::vector<Seen> seen;
  // The texts cut with an ellipsis that are not status words, with their names.
  std::vector<std::pair<ui::tk::Widget, std::string>> elided;
  // With `options.keys`: the part of each widget in sight, and the controls a click reaches (their
  // paths and names).
  std::map<std::string, ScreenBox> in_sight;
  std::vector<std::pair<std::string, std::string>> clickables;

  // Whether a click reaches `w`: a control that is not disabled, or a widget that shows the
  // pointing hand.
  static bool clickable(const ui::tk::Widget& w, const std::string& cls) {
    try {
      if (w.cget_str("-cursor") == "hand2") return true;
      if (!is_control(cls)) return false;
      if (cls.starts_with("T")) return !w.call("instate", {"disabled"}).to_bool();
      return w.cget_str("-state") != "disabled";
    } catch (const ui::tk::Error&) {
      return false;
    }
  }

  // A widget as a problem names it: its path, its class and the first text in it or below it.
  static std::string described(ui::tk::Interp& in, const std::string& path) {
    const ui::tk::Widget w(in, path);
    if (!w.exists()) return path;
    std::string text;
    std::vector<ui::tk::Widget> todo{w};
    for (std::size_t i = 0; i < todo.size() && i < 40 && text.empty(); ++i) {
      text = text_of(todo[i], todo[i].winfo_class());
      for (const ui::tk::Widget& c : todo[i].children()) todo.push_back(c);
    }
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return path + " [" + w.winfo_class() + (text.empty() ? "" : " \"" + text + "\"") + "]";
  }

  // With `options.keys`: Tab once round the window `top` from its start, as Tk's traversal takes
  // it. Fails every control a click reaches that is no stop and lies in none, every stop in sight
  // that looks the same holding the focus as without it (its box and two pixels round it, where a
  // ring around it is drawn, and the frame holding it when that frame draws a ring), and every stop that Tab reaches after a neighbour right of it in the
  // same row. The focus is given back to the window.
  void keys(const ui::tk::Widget& top) {
    if (!options.keys) return;
    ui::tk::Interp& in = top.interp();
    std::vector<std::string> stops;
    std::set<std::string> taken;
    for (std::string at = top.path(); stops.size() < 800;) {
      at = in.call({"tk_focusNext", at}).str();
      if (at.empty() || !taken.insert(at).second) break;
      stops.push_back(at);
    }
    for (const auto& clickable : clickables)
      if (std::none_of(stops.begin(), stops.end(), [&](const std::string& s) { return under(clickable.first, s); }))
        out.push_back("out of Tab's reach: " + described(in, clickable.first));
    // Neighbours along a row: boxes that share more than half the height of the lower, in one
    // group of widgets (their nearest common parent at most two levels above each).
    const auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '.'); };
    const auto common = [](const std::string& a, const std::string& b) {
      std::string c = ".";
      for (std::size_t i = 1; i <= std::min(a.size(), b.size()); ++i)
        if ((i == a.size() || a[i] == '.') && (i == b.size() || b[i] == '.') && a.compare(0, i, b, 0, i) == 0)
          c = a.substr(0, i);
      return c;
    };
    for (std::size_t i = 1; i < stops.size(); ++i) {
      const auto a = in_sight.find(stops[i - 1]), b = in_sight.find(stops[i]);
      if (a == in_sight.end() || b == in_sight.end()) continue;
      const ScreenBox& ab = a->second;
      const ScreenBox& bb = b->second;
      const int shared = std::min(ab.bottom, bb.bottom) - std::max(ab.top, bb.top);
      const int lower = std::min(ab.bottom - ab.top, bb.bottom - bb.top);
      const std::string parent = common(a->first, b->first);
      const long near = std::max(depth(a->first), depth(b->first)) - (parent == "." ? 0 : depth(parent));
      if (2 * shared > lower && bb.right <= ab.left && near <= 2)
        out.push_back("Tab out of reading order: " + described(in, b->first) + " (" + bb.str() + ") after " +
                      described(in, a->first) + " (" + ab.str() + ") right of it");
    }
    // The pixels of each stop in sight, the focus on the window, then on the stop.
    const ScreenBox window = ScreenBox::of(top);
    const auto grab = [&](const ScreenBox& b) {
      in.update();
      in.flush_display();
      return platform::capture_screen(in.display(), b.left, b.top, b.right - b.left, b.bottom - b.top).rgba;
    };
    const auto focus = [&](const std::string& path) {
      in.call({"focus", "-force", path});
      return in.wait_until([&] { return in.call({"focus"}).str() == path; }, std::chrono::seconds(2));
    };
    // A stop with something else over its middle (a passing message laid over the screen) shows
    // nothing there of its own.
    const auto covered = [&](const std::string& stop, const ScreenBox& b) {
      const std::string at =
          in.call({"winfo", "containing", (b.left + b.right) / 2, (b.top + b.bottom) / 2}).str();
      return !at.empty() && !under(at, stop);
    };
    // A stop whose own look has no room for a ring (a table, a canvas under its headers) may show
    // the focus by the ring of the frame that holds it: that frame's box counts too.
    const auto ringed_parent = [&](const std::string& stop) -> std::optional<ScreenBox> {
      try {
        const ui::tk::Widget parent = ui::tk::Widget(in, stop).parent();
        if (parent.is_null() || parent.winfo_class() != "Frame" || parent.cget("-highlightthickness").to_int() <= 0)
          return std::nullopt;
        return ScreenBox::of(parent);
      } catch (const ui::tk::Error&) {
        return std::nullopt;
      }
    };
    std::vector<std::pair<std::string, ScreenBox>> shown;
    for (const std::string& stop : stops)
      if (const auto at = in_sight.find(stop); at != in_sight.end() && !covered(stop, at->second)) {
        ScreenBox around{at->second.left - 2, at->second.top - 2, at->second.right + 2, at->second.bottom + 2};
        if (const auto ring = ringed_parent(stop))
          around = {std::min(around.left, ring->left), std::min(around.top, ring->top),
                    std::max(around.right, ring->right), std::max(around.bottom, ring->bottom)};
        shown.emplace_back(stop, window.cut(around));
      }
    if (shown.empty() || !focus(top.path())) return;
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& [stop, box] : shown) before.push_back(grab(box));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto& [stop, box] = shown[i];
      if (!ui::tk::Widget(in, stop).exists()) continue;
      if (!focus(stop)) {
        out.push_back("Tab stop that takes no focus: " + stop);
        continue;
      }
      if (grab(box) == before[i])
        out.push_back("focus shows nothing: " + described(in, stop) + " (" + box.str() + ")");
    }
    focus(top.path());
  }

  // Hovers every text cut with an ellipsis at once and fails each whose tip does not come up with
  // its whole text. A widget's tip is a window under it or under one of its parents (an owner may
  // keep one tip for the widgets it is made of): the one under its nearest such parent.
  void hover_elided() {
    if (elided.empty()) return;
    ui::tk::Interp& in = elided.front().first.interp();
    const ui::tk::Widget window = elided.front().first.toplevel();
    const std::set<std::string> before = tip_windows(window);
    for (const auto& [w, name] : elided) start_hover(w);
    // The tips show a delay after the motion (all of them within the same delay).
    std::vector<std::optional<std::string>> tips(elided.size());
    const auto look = [&] {
      bool all = true;
      for (std::size_t i = 0; i < elided.size(); ++i) {
        if (!tips[i]) tips[i] = new_tip_text(window, elided[i].first, before);
        all &= tips[i].has_value();
      }
      return all;
    };
    in.wait_until(look, std::chrono::milliseconds(3 * ui::widgets::TOOLTIP_DELAY_MS + 500));
    // The tips wrap their texts between words too.
    for (const ui::tk::Widget& t : descendants(window, "Toplevel")) {
      if (before.contains(t.path()) || !t.exists()) continue;
      for (const ui::tk::Widget& label : descendants(t, "Label"))
        if (const auto broken = broken_label_word(label))
          out.push_back("broken word: tip " + t.path() + ": \"" + label.cget_str("-text") + "\" (" + *broken + ")");
    }
    // What each cut text stands for: shown alike, different wholes read as one.
    std::map<std::string, std::set<std::string>> stands_for;
    for (std::size_t i = 0; i < elided.size(); ++i) {
      const auto& [w, name] = elided[i];
      end_hover(w);
      if (std::getenv("PELANTRO_WALK_LIST_ELIDED"))
        std::fprintf(stderr, "elided: %s tip: %s\n", name.c_str(), tips[i] ? tips[i]->c_str() : "(none)");
      const auto whole = tips[i] ? whole_in_tip(*tips[i], text_of(w, w.winfo_class())) : std::nullopt;
      if (!tips[i])
        out.push_back("elided without its whole text: " + name + " (no tip on hover)");
      else if (!whole)
        out.push_back("elided without its whole text: " + name + " (the tip reads \"" + *tips[i] + "\")");
      else if (own_label(*whole))
        out.push_back("elided label: " + name + " (the program's own label \"" + *whole + "\" cut)");
      if (whole) stands_for[text_of(w, w.winfo_class())].insert(*whole);
    }
    for (const auto& [shown, wholes] : stands_for)
      if (wholes.size() > 1)
        out.push_back("texts cut alike: \"" + shown + "\" stands for \"" + *wholes.begin() + "\" and \"" +
                      *std::next(wholes.begin()) + "\"" +
                      (wholes.size() > 2 ? " and " + std::to_string(wholes.size() - 2) + " more" : ""));
  }

  bool status(const ui::tk::Widget& w) const {
    return std::any_of(options.status_places.begin(), options.status_places.end(),
                       [&](const ui::tk::Widget& s) { return !s.is_null() && under(w.path(), s.path()); });
  }

  // `clip`: the part of the screen the parents of `w`'s children leave within reach (along an axis
  // a scrolling canvas above scrolls, the screen box of its scroll region); `view`: the part they
  // show now. `overlay`, `over`: the placed overlay `w` lies in and the area it is placed over.
  void walk(const ui::tk::Widget& w, const ScreenBox& clip, const ScreenBox& view, const std::string& overlay,
            const std::string& over) {
    for (const ui::tk::Widget& child : w.children()) {
      const std::string cls = child.winfo_class();
      if (cls == "Toplevel" || cls == "Menu" || !child.viewable() || covered_by_sibling(child)) continue;
      if (child.width() <= 1 || child.height() <= 1) {
        // A shown control or text box squeezed to nothing.
        if ((cls == "Text" || is_control(cls)) && child.reqwidth() > 1 && child.reqheight() > 1)
          out.push_back("squeezed to nothing: " + child.path() + " (needs " + std::to_string(child.reqwidth()) + "x" +
                        std::to_string(child.reqheight()) + ", has " + std::to_string(child.width()) + "x" +
                        std::to_string(child.height()) + ")");
        continue;
      }
      const ScreenBox box = ScreenBox::of(child);
      const std::string text = text_of(child, cls);
      const std::string name = child.path() + (text.empty() ? "" : ": \"" + text + "\"");
      const bool interesting = shows_text(cls) || is_control(cls);
      std::string own_overlay = overlay, own_over = over;
      if (child.interp().call({"winfo", "manager", child.path()}).str() == "place") {
        own_overlay = child.path();
        own_over = w.path();
        const auto info = child.interp().call({"place", "info", child.path()}).to_list();
        for (std::size_t i = 0; i + 1 < info.size(); i += 2)
          if (info[i].str() == "-in" && !info[i + 1].str().empty()) own_over = info[i + 1].str();
      }
      if (interesting && !clip.holds(box, LAYOUT_SLACK))
        out.push_back("out of sight: " + name + " (box " + box.str() + ", visible " + clip.str() + ")");
      if (is_control(cls) || ((cls == "Label" || cls == "TLabel") && !text.empty())) {
        if (child.height() + LAYOUT_SLACK < child.reqheight())
          out.push_back("squeezed: " + name + " (needs height " + std::to_string(child.reqheight()) + ", has " +
                        std::to_string(child.height()) + ")");
        if (is_control(cls) && cls != "TCombobox" && cls != "TSpinbox" && cls != "Spinbox" &&
            child.width() + LAYOUT_SLACK < child.reqwidth() && !cut_with_ellipsis(text))
          out.push_back("squeezed: " + name + " (needs width " + std::to_string(child.reqwidth()) + ", has " +
                        std::to_string(child.width()) + ")");
      }
      // A wrapped text breaks between words: a word wider than the wrap length is broken inside.
      if ((cls == "Label" || cls == "TLabel") && !text.empty())
        if (const auto broken = broken_label_word(child)) out.push_back("broken word: " + name + " (" + *broken + ")");
      if (cls == "Text")
        if (const auto broken = broken_text_word(child)) out.push_back("broken word: " + child.path() + " (" + *broken + ")");
      if (cls == "TCombobox")
        for (const std::string& cut : cut_list_entries(child)) out.push_back("cut list entry: " + cut);
      if (cls == "Text" && child.height() < child.reqheight())
        out.push_back("squeezed text box: " + child.path() + " (needs height " + std::to_string(child.reqheight()) +
                      " for its " + std::to_string(number(child, "-height")) + " lines, has " +
                      std::to_string(child.height()) + ")");
      if ((cls == "TEntry" || cls == "Entry") && !text.empty() && child.cget_str("-show").empty()) {
        const auto font = ui::tk::Font::named(child.interp(), child.cget_str("-font").empty()
                                                                  ? std::string("TkTextFont")
                                                                  : child.cget_str("-font"));
        const int need = font.measure(text) + 2 * number(child, "-bd") + 2 * number(child, "-highlightthickness") + 4;
        if (need > child.width() + LAYOUT_SLACK && child.interp().call({"focus"}).str() != child.path())
          out.push_back("cut entry: " + name + " (needs " + std::to_string(need) + ", has " +
                        std::to_string(child.width()) + ")");
      }
      if (shows_text(cls) && cut_with_ellipsis(text)) {
        if (problem_colored(child)) {
          // A problem is read where it shows: a tip one hover away does not make up for its cut.
          out.push_back("elided problem: " + name + " (a problem shown cut)");
        } else if (status(child)) {
          out.push_back("elided status: " + name + " (a state shown cut)");
        } else if (options.hover) {
          elided.emplace_back(child, name);
        }
      }
      const ScreenBox visible = view.cut(box);
      if ((interesting || (cls == "Text")) && visible.right > visible.left && visible.bottom > visible.top)
        seen.push_back({child.path(), name, visible, own_overlay, own_over, false});
      if (options.keys && visible.right > visible.left && visible.bottom > visible.top) {
        in_sight.emplace(child.path(), visible);
        if (clickable(child, cls)) clickables.emplace_back(child.path(), name);
      }
      if (cls == "Treeview") {
        for (const std::string& cut : cut_table_texts(child)) out.push_back("cut table text: " + cut);
        if (child.cget_str("-show").find("headings") != std::string::npos) {
          // The band of the headings: below the table's border, down to their last pixel row.
          int bottom = 0;
          const int x = child.width() / 2;
          for (int y = 0; y < child.height() && y < 120; ++y) {
            const bool heading = child.call("identify", {"region", x, y}).str() == "heading";
            if (heading) bottom = y + 1;
            else if (bottom > 0) break;
          }
          const ScreenBox band = view.cut({box.left, box.top, box.right, box.top + bottom});
          if (bottom > 0 && band.bottom > band.top)
            seen.push_back({child.path(), child.path() + " headings", band, own_overlay, own_over, true});
        }
      }
      if (cls == "Canvas")
        for (const std::string& spill : spilled_canvas_texts(ui::tk::Canvas(child)))
          out.push_back("canvas text out of its room: " + spill);
      if (cls == "Canvas")
        for (const std::string& cut : cut_canvas_labels(ui::tk::Canvas(child))) out.push_back("elided canvas label: " + cut);
      if (cls == "Canvas")
        for (const std::string& over : overlapping_canvas_texts(ui::tk::Canvas(child)))
          out.push_back("canvas texts over one another: " + over);
      if (cls == "Canvas")
        for (const std::string& cut : canvas_cuts_alike(ui::tk::Canvas(child)))
          out.push_back("canvas texts cut alike: " + cut);
      if (cls == "Canvas")
        for (const std::string& blank : canvas_blanks_apart(ui::tk::Canvas(child)))
          out.push_back("canvas texts left empty: " + blank);
      ScreenBox inner = clip.cut(box);
      if (cls == "Canvas") {
        // A canvas scrolls to what its scroll region covers; where its content is larger than its
        // view only with a bar shown.
        const bool ys = !child.cget_str("-yscrollcommand").empty(), xs = !child.cget_str("-xscrollcommand").empty();
        if (ys || xs) {
          if (const auto region = scroll_region(child)) {
            const int view_x = static_cast<int>(child.call("canvasx", {0}).to_double());
            const int view_y = static_cast<int>(child.call("canvasy", {0}).to_double());
            const auto [l, t, r, b] = *region;
            if (ys && (b - t <= child.height() || bar_beside(child, true))) {
              inner.top = child.rooty() - view_y + static_cast<int>(t);
              inner.bottom = child.rooty() - view_y + static_cast<int>(b);
            }
            if (xs && (r - l <= child.width() || bar_beside(child, false))) {
              inner.left = child.rootx() - view_x + static_cast<int>(l);
              inner.right = child.rootx() - view_x + static_cast<int>(r);
            }
          }
        }
      }
      walk(child, inner, view.cut(box), own_overlay, own_over);
    }
  }

  // Texts over one another anywhere in the window: neither holds the other, and neither lies in a
  // placed overlay over the area the other lies in (a table's headings are never to be covered).
  void overlaps() {
    for (std::size_t i = 0; i < seen.size(); ++i)
      for (std::size_t j = i + 1; j < seen.size(); ++j) {
        const Seen& a = seen[i];
        const Seen& b = seen[j];
        if (under(a.path, b.path) || under(b.path, a.path)) continue;
        const ScreenBox both = a.box.cut(b.box);
        if (both.right - both.left <= LAYOUT_SLACK || both.bottom - both.top <= LAYOUT_SLACK) continue;
        if (!a.headings && !b.headings) {
          if (!a.overlay.empty() && !under(b.path, a.overlay) && under(b.path, a.over)) continue;
          if (!b.overlay.empty() && !under(a.path, b.overlay) && under(a.path, b.over)) continue;
        }
        if (a.headings && b.headings) continue;
        const bool covers = a.headings || b.headings;
        out.push_back(std::string(covers ? "covered headings: " : "overlapping texts: ") + a.what + " (" +
                      a.box.str() + ") and " + b.what + " (" + b.box.str() + ")");
      }
  }
};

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
    // A label the program cut itself, where the screen had room for more of it.
    if (layout_detail::cut_with_ellipsis(label)) {
      int room = 0;
      for (const platform::Monitor& m : areas)
        if (box.left >= m.left && box.left < m.right) room = std::max(room, (m.right - m.left) - (box.right - box.left));
      const ui::tk::Font font = ui::tk::Font::named(menu.interp(), menu.cget_str("-font").empty() ? std::string("TkMenuFont")
                                                                                              : menu.cget_str("-font"));
      if (room > font.measure(CUT_SHORT_SPARE))
        out.push_back("menu entry cut short: " + menu.path() + ": " + label + " (the screen leaves " +
                      std::to_string(room) + " px beside the menu)");
    }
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

// Where the widgets that must hold still lie in one state of a screen (a step of the guide, a tab
// of a form): each named, with its box on the screen.
struct HeldPlaces {
  std::string state;
  std::vector<std::pair<std::string, ScreenBox>> places;
};

// Every widget whose place differs between the states of one screen, against the first state: a
// click where it was lands elsewhere, or what lies under it moves. As "what: state: box, first
// state: box".
inline std::vector<std::string> moved_between_states(const std::vector<HeldPlaces>& states) {
  std::vector<std::string> out;
  if (states.empty()) return out;
  const HeldPlaces& first = states.front();
  for (std::size_t s = 1; s < states.size(); ++s)
    for (const auto& [what, box] : states[s].places)
      for (const auto& [first_what, first_box] : first.places)
        if (what == first_what && (box.left != first_box.left || box.top != first_box.top ||
                                   box.right != first_box.right || box.bottom != first_box.bottom))
          out.push_back(what + ": " + states[s].state + ": " + box.str() + ", " + first.state + ": " + first_box.str());
  return out;
}

// Every control of `root` and under it in sight, a user's click target (a control, or a widget
// that shows the pointing hand), each named by its path and class, with its box: the places that
// must hold still between the states of a screen, whether the walk was told them or not.
inline HeldPlaces held_controls(const ui::tk::Widget& root, std::string state) {
  HeldPlaces held{std::move(state), {}};
  std::vector<ui::tk::Widget> todo{root};
  for (std::size_t i = 0; i < todo.size(); ++i) {
    const ui::tk::Widget w = todo[i];
    if (!w.exists() || !w.ismapped()) continue;
    const std::string cls = w.winfo_class();
    if ((i > 0 && cls == "Toplevel") || cls == "Menu") continue;
    bool hand = false;
    try {
      hand = w.cget_str("-cursor") == "hand2";
    } catch (const ui::tk::Error&) {
    }
    if (is_control(cls) || cls == "TEntry" || cls == "Entry" || hand)
      held.places.emplace_back(w.path() + " [" + cls + "]", ScreenBox::of(w));
    for (const ui::tk::Widget& c : w.children()) todo.push_back(c);
  }
  return held;
}

// Every two fields (entries, drop-downs, spin boxes) in sight that stand in one row of a grid (the
// field, or the cell holding it, gridded in the same row of the same frame, over one row) whose
// tops differ: a caption or hint of one taller than the other's pushes it off the line. As
// "a: top N, b: top M".
inline std::vector<std::string> row_fields_apart(const ui::tk::Widget& root) {
  static const std::set<std::string> FIELDS{"TEntry", "Entry", "TCombobox", "TSpinbox", "Spinbox"};
  std::vector<std::string> out;
  ui::tk::Interp& in = root.interp();
  std::map<std::pair<std::string, std::string>, std::vector<ui::tk::Widget>> rows;
  std::vector<ui::tk::Widget> todo{root};
  for (std::size_t i = 0; i < todo.size(); ++i) {
    const ui::tk::Widget w = todo[i];
    if (!w.exists() || !w.ismapped() || (i > 0 && w.winfo_class() == "Toplevel")) continue;
    for (const ui::tk::Widget& c : w.children()) todo.push_back(c);
    if (!FIELDS.contains(w.winfo_class())) continue;
    // The field itself, or the cell that holds it with its caption and hint, laid out by a grid.
    ui::tk::Widget at = w;
    for (int up = 0; up < 2 && !at.is_null() && at.exists(); ++up, at = at.parent()) {
      if (in.call({"winfo", "manager", at.path()}).str() != "grid") continue;
      std::map<std::string, std::string> info;
      const auto list = in.call({"grid", "info", at.path()}).to_strings();
      for (std::size_t k = 0; k + 1 < list.size(); k += 2) info[list[k]] = list[k + 1];
      if (info["-rowspan"] == "1") rows[{info["-in"], info["-row"]}].push_back(w);
      break;
    }
  }
  for (const auto& [row, fields] : rows)
    for (std::size_t k = 1; k < fields.size(); ++k)
      if (fields[k].rooty() != fields.front().rooty())
        out.push_back(fields.front().path() + ": top " + std::to_string(fields.front().rooty()) + ", " +
                      fields[k].path() + ": top " + std::to_string(fields[k].rooty()));
  return out;
}

// Every layout problem of the shown window `window` and of the mapped windows above it (its
// dialogs, popups, menus and tips), each with its widget path, text and sizes.
inline std::vector<std::string> layout_problems(const ui::tk::Widget& window, const WalkOptions& options = {}) {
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
    layout_detail::Walker walker{options, out, {}, {}, {}, {}};
    walker.walk(top, box, box, "", "");
    walker.overlaps();
    walker.hover_elided();
    walker.keys(top);
    for (const std::string& apart : row_fields_apart(top)) out.push_back("fields of one row apart: " + apart);
  }
  return out;
}

}  // namespace gui_test
