#pragma once
// Colour fields: the inline picker (a palette of preset swatches, a preview with one or two short
// texts, and a hexadecimal entry with its hint) and the colour button (a small filled button, or a
// round avatar, that opens a picker in a popup just below itself). Both tell their owner of a
// colour the user chose, never of one the owner set. Made with tk::make<ColorPicker>(...) and
// tk::make<ColorButton>(...).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/views/catalog/color_picker_logic.hpp"

namespace ui::views {

using ColorCallback = std::function<void(const std::optional<std::string>& color)>;

class ColorPicker : public tk::Object {
 public:
  // The width at which the hint under the hex field wraps, in design pixels.
  static constexpr int HINT_WRAP = 150;
  // `bg` empty: TOKENS.surface.
  ColorPicker(const tk::Widget& parent, ColorCallback on_change, std::string_view bg = {});

  const tk::Widget& widget() const { return frame_; }
  // From the owner: stores the colour (upper-cased; none for ""), the texts, the entry; clears the
  // hint; never calls back.
  void set(const std::optional<std::string>& color, std::string text = {}, std::string secondary = {});
  void set_preview_text(std::string text, std::string secondary = {});
  void set_enabled(bool enabled);
  // A choice of the user: a change is shown, then reported; the callback comes last and may
  // destroy the picker.
  void choose(const std::optional<std::string>& color);
  // Applies the entry's text; false when disabled or refused (the hint then says why).
  bool commit_hex();
  // Whether the entry holds a text the user typed since the colour was last set or chosen.
  bool typed() const;
  // The entry's text read as a colour; a refused text shows its hint under the field.
  color_picker::HexInput read_typed();
  // Writes the current colour without a redraw (the colour button's popup treats its default as
  // no colour).
  void set_color_quietly(const std::optional<std::string>& color) { state_.color = color_picker::stored(color); }

  const std::optional<std::string>& color() const { return state_.color; }
  bool enabled() const { return state_.enabled; }
  const tk::Canvas& swatches() const { return swatches_; }
  const tk::Canvas& preview() const { return preview_; }
  const tk::Entry& entry() const { return entry_; }
  const tk::Variable& hex_var() const { return hex_var_; }
  const tk::Widget& hint() const { return hint_; }

 private:
  void draw();
  void on_swatch(double x, double y);
  // Shows `text` under the field ("" for none) in the room kept for it.
  void show_hint(const std::string& text);

  ColorCallback on_change_;
  color_picker::PickerState state_;
  std::string bg_;
  tk::Widget frame_;
  tk::Canvas swatches_, preview_;
  tk::Variable hex_var_;
  tk::Entry entry_;
  tk::Widget hint_room_, hint_;
};

class ColorButton : public tk::Object {
 public:
  // `bg` empty: TOKENS.surface; `avatar`: a round avatar instead of a filled button.
  ColorButton(const tk::Widget& parent, ColorCallback on_change, std::string_view bg = {}, bool avatar = false);
  ~ColorButton() override;

  const tk::Widget& widget() const { return frame_; }
  // Shown when there is no own colour; written by the owner, used from the next drawing and popup.
  std::optional<std::string> default_color;
  // The own colour, else the default, else the theme's neutral.
  std::string shown_color() const;
  void set(const std::optional<std::string>& color, std::string text = {}, std::string secondary = {});
  void set_preview_text(std::string text, std::string secondary = {});
  // Disabling closes an open popup; the cursor follows.
  void set_enabled(bool enabled);
  // Opens the popup below the button (nothing when disabled or already open).
  void open();
  // The popup picker's callback: closes the popup, then stores and reports a change.
  void choose(const std::optional<std::string>& color);
  void close();

  const std::optional<std::string>& color() const { return state_.color; }
  bool enabled() const { return state_.enabled; }
  const tk::Canvas& canvas() const { return preview_; }
  const std::optional<tk::Toplevel>& popup() const { return popup_; }
  // The picker inside the open popup, or null.
  std::shared_ptr<ColorPicker> picker() const { return picker_.lock(); }

 private:
  void draw();
  void on_popup_focus_out();
  bool focus_in_popup() const;

  ColorCallback on_change_;
  color_picker::PickerState state_;
  bool avatar_;
  std::string bg_;
  tk::Widget frame_;
  tk::Canvas preview_;
  tk::Photo image_;
  std::optional<tk::Toplevel> popup_;
  std::weak_ptr<ColorPicker> picker_;
  std::optional<tk::Widget> previous_focus_;
};

}  // namespace ui::views
