#pragma once
// A small clickable chip: a flat frame with a one-pixel border holding a row of parts (icons and
// texts) added from the left. The whole chip acts as one button: pointing at any part lights it in
// the hover colour, pressing the left button on any part runs its command. The border colour can
// be changed at any time to show a state. Tab reaches the chip like a button: while it holds the
// focus its border turns the theme's focus colour, and Space or Return runs its command. A disabled
// chip does nothing: no hover colour, no pointing hand, no Tab stop, and a click or a key runs
// nothing (its owner shows its parts in a disabled colour).
// Made with tk::make<ChipButton>(...).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

class ChipButton : public tk::Object {
 public:
  struct Options {
    std::string bg{};            // empty: TOKENS.surface
    std::string border_color{};  // empty: TOKENS.border
  };
  ChipButton(const tk::Widget& parent, std::function<void()> command, const Options& options);
  explicit ChipButton(const tk::Widget& parent, std::function<void()> command = {})
      : ChipButton(parent, std::move(command), Options{}) {}

  const tk::Widget& widget() const { return frame_; }

  // Adds an icon (tinted `color`, the icon's default when empty) and returns its label.
  tk::Widget add_icon(std::string_view name, std::string_view color = {}, int size = 18);
  // Adds a text in a font role and colour (the label factory's default when empty); returns its label.
  tk::Widget add_text(std::string_view text = {}, std::string_view role = "body", std::string_view color = {});
  // Changes the one-pixel border's colour while the chip does not hold the focus; nothing else.
  void set_border(std::string_view color);
  // Enables or disables the chip; a disabled chip that holds the focus gives it to the next stop.
  void set_enabled(bool enabled);
  bool enabled() const { return enabled_; }

  const std::vector<tk::Widget>& parts() const { return parts_; }
  const std::string& bg() const { return bg_; }
  const std::string& hover_bg() const { return hover_bg_; }

 private:
  tk::Widget add(const tk::Widget& label);
  void wire(const tk::Widget& widget);
  void paint(const std::string& color);
  void on_leave();
  void run() const;

  std::string bg_;
  std::string hover_bg_;
  std::function<void()> command_;
  bool enabled_ = true;
  tk::Widget frame_;
  std::vector<tk::Widget> parts_;
  std::vector<tk::Photo> images_;
};

}  // namespace ui::widgets
