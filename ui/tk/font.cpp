#include "ui/tk/font.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace ui::tk {

struct Font::State {
  Interp* interp = nullptr;
  std::string name;
  bool owned = false;
  // Held from the first measurement on: Tk drops a font that no widget uses, and finding it again
  // in the system's font list costs far more than the measurement itself. Tk updates a held font
  // in place when the named font is configured.
  Tk_Font held = nullptr;
  // Widths measured since the fonts last changed. Tk measures a text glyph by glyph under a guard
  // against X errors, and at every tenth guard it takes down it waits for the display to carry out
  // all that was asked of it so far: screens that fit the same names and labels again and again
  // find them here.
  std::unordered_map<std::string, int> widths;
  std::uint64_t widths_epoch = 0;
  ~State() {
    // Tk releases its fonts with its main window; after that there is nothing to give back.
    if (held && interp && Interp::instance() == interp && Tk_MainWindow(interp->raw())) Tk_FreeFont(held);
    if (owned && interp && Interp::instance() == interp) {
      try {
        interp->call({"font", "delete", name});
      } catch (...) {
      }
    }
  }
};

namespace {

std::uint64_t next_font_id = 1;

// Counts the changes that may alter a measurement: a named font created, configured or deleted, by
// this binding or by any script. An execution trace on `font`, put on each interpreter before its
// first measurement is kept, counts them.
std::uint64_t fonts_epoch = 1;
constexpr const char* FONTS_CHANGED = "::pelantro_fonts_changed";
constexpr const char* FONTS_TRACED = "pelantro-fonts-traced";
constexpr std::size_t MOST_WIDTHS = 20000;

int fonts_changed(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  // The trace's arguments: the command as a string, then "enter".
  if (objc < 2) return TCL_OK;
  int count = 0;
  Tcl_Obj** words = nullptr;
  if (Tcl_ListObjGetElements(interp, objv[1], &count, &words) != TCL_OK) {
    Tcl_ResetResult(interp);
    ++fonts_epoch;
    return TCL_OK;
  }
  // `font configure name` and `font configure name -option` only ask.
  const std::string sub = count > 1 ? Tcl_GetString(words[1]) : "";
  if (sub == "create" || sub == "delete" || (sub == "configure" && count > 3)) ++fonts_epoch;
  return TCL_OK;
}

void trace_font_changes(Interp& interp) {
  Tcl_Interp* raw = interp.raw();
  if (Tcl_GetAssocData(raw, FONTS_TRACED, nullptr) != nullptr) return;
  Tcl_CreateObjCommand(raw, FONTS_CHANGED, &fonts_changed, nullptr, nullptr);
  interp.call({"trace", "add", "execution", "font", "enter", FONTS_CHANGED});
  Tcl_SetAssocData(raw, FONTS_TRACED, nullptr, reinterpret_cast<ClientData>(1));
  ++fonts_epoch;
}

std::vector<Obj> spec_options(const FontSpec& s) {
  return {"-family", s.family, "-size", s.size, "-weight", s.bold ? "bold" : "normal",
          "-slant", s.italic ? "italic" : "roman", "-underline", s.underline, "-overstrike", s.overstrike};
}

FontSpec parse_spec(const Obj& list) {
  FontSpec s;
  auto words = list.to_list();
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
    std::string key = words[i].str();
    const Obj& v = words[i + 1];
    if (key == "-family") s.family = v.str();
    else if (key == "-size") s.size = static_cast<int>(v.to_int());
    else if (key == "-weight") s.bold = v.str() == "bold";
    else if (key == "-slant") s.italic = v.str() == "italic";
    else if (key == "-underline") s.underline = v.to_bool();
    else if (key == "-overstrike") s.overstrike = v.to_bool();
  }
  return s;
}

}  // namespace

Font Font::create(Interp& interp, const FontSpec& spec) {
  auto state = std::make_shared<State>();
  state->name = "pelantro_font_" + std::to_string(next_font_id++);
  std::vector<Obj> words{"font", "create", state->name};
  for (Obj& o : spec_options(spec)) words.push_back(std::move(o));
  interp.call(std::span<const Obj>(words));
  state->interp = &interp;
  state->owned = true;
  Font f;
  f.state_ = std::move(state);
  return f;
}

Font Font::named(Interp& interp, std::string name) {
  auto names = interp.call({"font", "names"}).to_strings();
  if (std::find(names.begin(), names.end(), name) == names.end())
    throw Error("named font \"" + name + "\" doesn't exist");
  auto state = std::make_shared<State>();
  state->interp = &interp;
  state->name = std::move(name);
  Font f;
  f.state_ = std::move(state);
  return f;
}

std::vector<std::string> Font::families(Interp& interp) { return interp.call({"font", "families"}).to_strings(); }

const std::string& Font::name() const {
  if (!state_) throw Error("null font handle");
  return state_->name;
}

void Font::configure(const FontSpec& spec) const {
  std::vector<Obj> words{"font", "configure", name()};
  for (Obj& o : spec_options(spec)) words.push_back(std::move(o));
  state_->interp->call(std::span<const Obj>(words));
}

FontSpec Font::spec() const { return parse_spec(state_->interp->call({"font", "configure", name()})); }

FontSpec Font::actual() const { return parse_spec(state_->interp->call({"font", "actual", name()})); }

FontMetrics Font::metrics() const {
  auto words = state_->interp->call({"font", "metrics", name()}).to_list();
  FontMetrics m;
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
    std::string key = words[i].str();
    if (key == "-ascent") m.ascent = static_cast<int>(words[i + 1].to_int());
    else if (key == "-descent") m.descent = static_cast<int>(words[i + 1].to_int());
    else if (key == "-linespace") m.linespace = static_cast<int>(words[i + 1].to_int());
    else if (key == "-fixed") m.fixed = words[i + 1].to_bool();
  }
  return m;
}

Font::Loaded Font::load() const {
  Interp& interp = *state_->interp;
  interp.check_thread();
  Tk_Window main = Tk_MainWindow(interp.raw());
  if (!main) throw Error("Tk has no main window");
  Tk_Font font = Tk_GetFont(interp.raw(), main, name().c_str());
  if (!font) {
    std::string message = Obj::ref(Tcl_GetObjResult(interp.raw())).str();
    Tcl_ResetResult(interp.raw());
    throw Error(message);
  }
  Loaded loaded;
  Interp* owner = &interp;
  loaded.font_ = std::shared_ptr<void>(static_cast<void*>(font), [owner](void* f) {
    // Tk releases its fonts with its main window; after that there is nothing to give back.
    if (Interp::instance() == owner && Tk_MainWindow(owner->raw())) Tk_FreeFont(static_cast<Tk_Font>(f));
  });
  return loaded;
}

std::uint64_t Font::changes() { return fonts_epoch; }

int Font::measure(std::string_view text) const {
  Interp& interp = *state_->interp;
  interp.check_thread();
  Tk_Window main = Tk_MainWindow(interp.raw());
  if (!main) throw Error("Tk has no main window");
  // The C interface takes the text as it stands: `font measure` would read "-displayof" as an option.
  if (!state_->held) {
    state_->held = Tk_GetFont(interp.raw(), main, name().c_str());
    if (!state_->held) {
      std::string message = Obj::ref(Tcl_GetObjResult(interp.raw())).str();
      Tcl_ResetResult(interp.raw());
      throw Error(message);
    }
  }
  if (state_->widths_epoch != fonts_epoch || state_->widths.size() >= MOST_WIDTHS) {
    trace_font_changes(interp);
    state_->widths.clear();
    state_->widths_epoch = fonts_epoch;
  }
  std::string internal = to_tcl_text(text);
  if (auto it = state_->widths.find(internal); it != state_->widths.end()) return it->second;
  const int width = Tk_TextWidth(state_->held, internal.data(), static_cast<int>(internal.size()));
  state_->widths.emplace(std::move(internal), width);
  return width;
}

}  // namespace ui::tk
