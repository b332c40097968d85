#pragma once
// A figure card: an icon box in the accent colour, a title, a large value, a caption (its short
// form when the whole one does not fit the text column, on more lines where even that does not)
// with an optional link, and an optional
// thin bar in the accent colour. Made with tk::make<KpiCard>(...).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"

namespace ui::views {

class KpiCard : public tk::Object {
 public:
  KpiCard(const tk::Widget& parent, std::string icon_name, std::string accent);

  const tk::Widget& widget() const { return card_; }

  void set_value(std::string_view text);
  // Whole and short form (empty: none) of the caption, in `color` (empty: text_muted). A short form
  // too wide for the card is shown on more lines, broken at `separator` (empty: never broken).
  void set_caption(std::string text, std::string_view color = {}, std::string short_form = {},
                   std::string separator = {});
  // The caption as shown now.
  std::string caption() const;
  void set_accent(std::string_view accent);
  // Shows the link with a text, hides it with none; the command is replaced in every case.
  void set_link(std::string_view text, std::function<void()> command = {});
  // Shows the bar filled to the fraction; none hides it.
  void set_progress(std::optional<double> fraction);

  tk::Widget title_label, value_label, caption_label, link_label;
  tk::Canvas bar;
  long long bar_fill = 0;
  const std::string& accent() const { return accent_; }

 private:
  void fit_caption();
  void draw_bar();

  std::string icon_name_, accent_;
  tk::Widget card_, icon_box_, icon_label_, texts_, caption_row_;
  tk::Photo icon_;
  std::string whole_, short_, separator_;
  double fraction_ = 0.0;
  std::function<void()> on_link_;
  std::unique_ptr<relayout::Relayout> caption_fit_;
};

}  // namespace ui::views
