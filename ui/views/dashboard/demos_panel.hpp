#pragma once
// The dashboard's demos panel: the six demo schools as a list of cards above an info area that
// describes the selected one (description, six figure tiles, a complexity meter with the open
// button, feature chips, rules), in a compact or a full arrangement. A click selects a card, a
// double click or Return opens it through `on_open`, Up and Down move the selection. The panel and
// its open button stay usable while no project is open. Made with tk::make<DemosPanel>(...).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/samples/demos.hpp"
#include "ui/look/relayout.hpp"
#include "ui/tk/tk.hpp"
#include "ui/views/dashboard/demos_panel_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {
class SectionPanel;
}

namespace ui::views {

class DemosPanel : public tk::Object, public Translatable {
 public:
  // Opens a demo by its id; its answer is not needed.
  using OnOpen = std::function<void(const std::string& demo)>;
  // Neither the panel nor its open button needs an open project.
  static constexpr bool NEEDS_FILE = false;

  DemosPanel(const tk::Widget& parent, OnOpen on_open);

  const tk::Widget& widget() const;

  // Selects a demo of the catalogue (others are ignored), repaints and describes it.
  void select(const std::string& demo);
  // Opens the selected demo while opening is allowed.
  void open_selected();
  void focus_list();
  // Allows or refuses opening; a refusal's reason shows as the open button's tooltip.
  void set_enabled(bool enabled, const std::string& reason = {});
  // Switches between the compact (true) and the full arrangement.
  void set_compact(bool compact);
  void retranslate() override;

  // The demo's figures in the interface language, or none (logged) when they cannot be read.
  std::optional<core::demos::Figures> figures_of(const std::string& demo);
  // From now on the figures are read on a thread of the panel's own, every demo's in turn (the
  // selected one first), and a demo whose figures are not read yet shows empty tiles until they
  // are. Without it (the panel alone) a demo's figures are read when it is first described.
  // `started`, when given, is a reader already at work (started before the panel was made): the
  // panel takes it over with what it was asked for.
  void read_ahead(std::unique_ptr<core::demos::FiguresReader> started = nullptr);
  bool reading_ahead() const { return reader_ != nullptr; }
  std::string card_tooltip(const std::string& demo) const;

  const std::string& selected() const { return selected_; }
  bool enabled() const { return enabled_; }
  bool compact() const { return compact_; }
  const std::optional<std::string>& hover() const { return hover_; }
  const std::string& reason() const { return reason_; }

  // ---- parts, for tests ----------------------------------------------------------------------
  const tk::Widget& list() const { return list_; }
  const tk::Widget& card(const std::string& demo) const;
  const tk::Widget& name_label(const std::string& demo) const;
  const tk::Widget& tagline(const std::string& demo) const;
  const tk::Widget& bar(const std::string& demo) const;
  const tk::Widget& info() const { return info_; }
  const tk::Widget& tile_value(std::string_view key) const;
  const tk::Widget& open_button() const { return open_button_; }
  const tk::Canvas& meter() const { return meter_; }
  const tk::Widget& tags_frame() const { return tags_frame_; }
  const std::vector<tk::Widget>& tags() const { return tags_; }
  const tk::Widget& description() const { return description_; }
  const tk::Widget& rules() const { return rules_; }

 private:
  std::size_t index_of(const std::string& demo) const;
  void click(const std::string& demo);
  void double_click(const std::string& demo);
  tk::Flow step(int offset);
  void arrange();
  void set_hover(const std::optional<std::string>& demo);
  void leave(const std::string& demo);
  void paint();
  void wrap();
  void flow_tags(int room);
  // Makes the info area tall enough for what it shows, never lower than its fixed height.
  void fit_info();
  void draw_meter(const std::string& demo);
  void draw_tags(const std::optional<core::demos::Figures>& figures);
  void describe();
  // Takes what the reader has read; describes the selected demo again when its figures came.
  void take_read();

  std::shared_ptr<widgets::SectionPanel> panel_;
  OnOpen on_open_;
  std::string selected_;
  bool enabled_ = true;
  bool compact_ = true;
  std::optional<std::string> hover_;
  std::string reason_;
  tk::Widget list_;
  std::array<tk::Widget, 6> rows_, names_, levels_, taglines_, bars_;
  std::array<tk::Photo, 6> card_icons_;
  tk::Widget info_, description_, tiles_frame_, foot_, open_button_, meter_label_, tags_frame_, rules_;
  std::array<tk::Widget, 6> tile_values_, tile_labels_;
  std::array<tk::Photo, 6> tile_icons_;
  tk::Canvas meter_;
  std::vector<tk::Widget> tags_;
  std::vector<std::string> tag_texts_;          // what each chip shows, for the flow
  std::vector<demos_panel::Chip> drawn_chips_;  // what the chips in tags_ were made from
  std::vector<tk::Photo> tag_icons_;
  std::unique_ptr<relayout::Relayout> wrapping_;
  std::unique_ptr<core::demos::FiguresReader> reader_;
  tk::Timer reader_poll_;
};

}  // namespace ui::views
