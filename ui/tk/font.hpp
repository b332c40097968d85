#pragma once
// Tk named fonts: creation, reconfiguration, what Tk actually chose, metrics and text measurement.
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/interp.hpp"

namespace ui::tk {

struct FontSpec {
  std::string family{};
  int size = 0;  // points when positive, pixels when negative (Tk's convention)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool overstrike = false;
  bool operator==(const FontSpec&) const = default;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int linespace = 0;
  bool fixed = false;
};

class Font {
 public:
  Font() = default;
  // A new named font; it is deleted from Tk when the last handle goes.
  static Font create(Interp& interp, const FontSpec& spec);
  // An existing named font such as "TkDefaultFont"; never deleted by the handle.
  static Font named(Interp& interp, std::string name);
  // The families installed, as Tk reports them.
  static std::vector<std::string> families(Interp& interp);

  void configure(const FontSpec& spec) const;
  // The font as asked for.
  FontSpec spec() const;
  // The font Tk actually uses (a substituted family when the one asked for is missing).
  FontSpec actual() const;
  FontMetrics metrics() const;
  // Width in pixels of `text` drawn in this font (any text, including one starting with "-").
  int measure(std::string_view text) const;
  // A count that grows with every change that may alter a measurement made since (a named font
  // created, configured or deleted, by this binding or by a script).
  static std::uint64_t changes();

  // Keeps Tk's font loaded while a handle lives. A font no item or widget uses is dropped by Tk
  // and looked up again from the system's font list at its next use, which costs far more than
  // drawing with it: a canvas that deletes all its text and draws it again holds its fonts.
  class Loaded {
   public:
    Loaded() = default;

   private:
    friend class Font;
    std::shared_ptr<void> font_;
  };
  Loaded load() const;

  // The Tk font name, for -font options.
  const std::string& name() const;
  bool is_null() const { return !state_; }
  bool operator==(const Font& other) const { return state_ == other.state_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ui::tk
