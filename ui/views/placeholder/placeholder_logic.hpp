#pragma once
// What the placeholder page shows for a tab that has no screen of its own: the tab's title, the
// coming-soon notice, the tab's icon and the colours of the card.
//
// The shape of every screen. A screen is a presenter and a thin view, side by side under ui/views/:
//  - X_presenter.hpp/.cpp (like this file) is screen logic: it builds into pelantro_ui_logic and
//    needs no display. Plain data in (the project's data, the screen's own state, what the user
//    chose), plain data out (texts already in the interface language, states, colours from
//    ui/look/palette, lists of items to draw). It may include core/, ui/look/palette, ui/look/colors and other
//    screen logic; never ui/tk/, ui/look/theme, a widget, or a Tcl, Tk or X11 header (the build checks
//    this). Its tests run in the test program that needs no display, under the sanitizers.
//  - X.hpp/.cpp is the view: a Tk class that builds its widgets once, calls the presenter and
//    shows what it returns, and calls it again when something it shows changes (the language, the
//    project). What the user decides goes back through the presenter or a core call, never by
//    editing widget state alone. A few tests under Xvfb cover it.
#include <string>
#include <string_view>

namespace ui::views::placeholder_logic {

// The notice under the title.
inline constexpr std::string_view NOTICE_KEY = "placeholder.coming_soon";
// The icon's side in design pixels.
inline constexpr int ICON_SIZE = 44;
// The card's centre as fractions of the page's width and height.
inline constexpr double CARD_RELX = 0.5;
inline constexpr double CARD_RELY = 0.45;
// Inner margins of the card, and the space above and below the title, in design pixels.
inline constexpr int CARD_PADX = 56;
inline constexpr int CARD_PADY = 40;
inline constexpr int TITLE_SPACE_ABOVE = 14;
inline constexpr int TITLE_SPACE_BELOW = 6;

struct PlaceholderPage {
  std::string title;   // the title key's text
  std::string notice;  // the coming-soon notice
  std::string icon_name;
  std::string icon_color;    // the primary colour
  std::string page_color;    // behind the card
  std::string card_color;    // the card and everything on it
  std::string notice_color;  // muted text
  bool operator==(const PlaceholderPage&) const = default;
};

// The page for a tab: its title from `title_key` ("nav." or "setup." and the tab's id) and the
// notice, both in the interface language, and the tab's icon.
PlaceholderPage present(std::string_view title_key, std::string_view icon_name);

}  // namespace ui::views::placeholder_logic
