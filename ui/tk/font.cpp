#include "ui/tk/font.hpp"

#include <tcl.h>
#include <tk.h>

#include <algorithm>

namespace ui::tk {

struct Font::State {
  Interp* interp = nullptr;
  std::string name;
  bool owned = false;
  // Held from the first measurement on: Tk drops a font that no widget uses, and finding it again
  // in the system's font list costs far more than the measurement itself. Tk updates a held font
  // in place when the named font is configured.
  Tk_Font held = nullptr;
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
  std::string internal = to_tcl_text(text);
  return Tk_TextWidth(state_->held, internal.data(), static_cast<int>(internal.size()));
}

}  // namespace ui::tk
