#pragma once
// A titled box that divides a screen: a bordered surface panel with a header (an optional tinted
// icon, a title, an optional subtitle, room for action buttons at the right), a separator line and
// a body. The panel sets no texts: callers bind the title and subtitle labels to translation keys,
// pack their buttons into `actions` (side right) and their content into `body`.
// Made with tk::make<SectionPanel>(...).
#include <optional>
#include <string>
#include <string_view>

#include "ui/tk/tk.hpp"

namespace ui::widgets {

class SectionPanel : public tk::Object {
 public:
  static constexpr int ICON_SIZE = 24;

  struct Options {
    bool subtitle = true;      // false: the subtitle label exists but is never shown
    std::string icon_color{};  // empty: TOKENS.primary
    // The title and subtitle take the header's room left of the buttons and are cut with an
    // ellipsis where it is short (their whole texts as tips).
    bool elide_title = false;
  };
  // `icon_name` empty: a header without icon.
  SectionPanel(const tk::Widget& parent, std::string_view icon_name, const Options& options);
  SectionPanel(const tk::Widget& parent, std::string_view icon_name) : SectionPanel(parent, icon_name, Options{}) {}

  const tk::Widget& widget() const { return frame_; }
  const tk::Widget& title_label() const { return title_; }
  const tk::Widget& subtitle_label() const { return subtitle_; }
  const tk::Widget& actions() const { return actions_; }
  const tk::Widget& body() const { return body_; }
  // The header icon, none without an icon name.
  const std::optional<tk::Photo>& icon() const { return icon_; }
  const tk::Widget& header() const { return header_; }

  // Moves the action buttons onto a line of their own under the title (right-aligned), or back
  // beside it: a header too narrow for both keeps the whole title.
  void set_actions_below(bool below);
  bool actions_below() const { return actions_below_; }

 private:
  tk::Widget frame_;
  tk::Widget header_;
  std::optional<tk::Photo> icon_;
  tk::Widget title_;
  tk::Widget subtitle_;
  tk::Widget actions_;
  tk::Widget texts_;
  tk::Widget body_;
  bool actions_below_ = false;
};

}  // namespace ui::widgets
