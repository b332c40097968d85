#pragma once
// The placeholder page: shown for a tab or sub-tab that has no screen of its own, a centred card
// with the tab's icon, its title and a coming-soon notice. Its texts follow language changes
// through retranslate(). The host places the page (grid row 0, column 0, sticky "nsew").
#include <string>

#include "ui/tk/tk.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::views {

class PlaceholderView : public Translatable {
 public:
  PlaceholderView(const tk::Widget& parent, std::string title_key, std::string icon_name);

  // The page's frame.
  const tk::Widget& widget() const { return page_; }
  // Shows the title and the notice again, in the interface language.
  void retranslate() override;

 private:
  std::string title_key_;
  std::string icon_name_;
  tk::Widget page_;
  tk::Widget card_;
  tk::Widget title_;
  tk::Widget notice_;
  tk::Photo icon_;  // held for as long as the page shows it
};

}  // namespace ui::views
