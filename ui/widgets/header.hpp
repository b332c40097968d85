#pragma once
// The main window's top bar: the emblem, the product name with its year and subtitle, the open
// file's chip (name and unsaved mark), New, Save as and — while there are unsaved changes — Save
// changes, the seed chip and the settings chip. It shows what it is told and reports clicks. The
// settings chip keeps its room at the right end; when the bar is short of room the file's name
// gives way, shortened further in its middle.
// Made with tk::make<Header>(...).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/tk/tk.hpp"
#include "ui/widgets/chip_button.hpp"
#include "ui/widgets/header_logic.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::widgets {

class Header : public tk::Object, public Translatable {
 public:
  // What the elements call; an absent one makes its element do nothing.
  struct Callbacks {
    std::function<void()> on_file{}, on_save{}, on_seed{}, on_settings{}, on_new{}, on_save_as{};
  };
  Header(const tk::Widget& parent, Callbacks callbacks);
  const tk::Widget& widget() const { return frame_; }

  // The open file's name (none: no file open), whether it has unsaved changes, and the chip's tip
  // (empty: none, or the full name when the name had to be shortened).
  void set_file(const std::optional<std::string>& name, bool dirty = false, const std::string& tip = {});
  void set_save_as(bool enabled);
  // `enabled`: whether a click on the chip does something (a file is open and no run is going).
  void set_seed(std::optional<std::int64_t> seed, bool locked, bool enabled = true);
  // None while the chip is disabled: its tip would promise a click that does nothing.
  std::string seed_tooltip() const { return seed_enabled_ ? header::seed_tooltip(seed_, seed_locked_) : std::string(); }
  // The file chip's text as shown: the name and the unsaved mark.
  std::string file_text() const;
  std::string seed_text() const;
  // The file chip's current tip ("" for none).
  const std::string& file_tip() const { return file_tip_; }
  void retranslate() override;

  std::shared_ptr<ChipButton> file_chip;
  std::shared_ptr<ChipButton> settings_chip;
  std::shared_ptr<ChipButton> seed_chip;
  tk::Widget new_button;
  tk::Widget save_as_button;
  const tk::Widget& save_button() const { return save_button_; }
  const tk::Widget& seed_label() const { return seed_label_; }

 private:
  tk::Widget frame_;
  Callbacks callbacks_;
  tk::Photo logo_;
  tk::Photo new_icon_;
  tk::Photo save_as_icon_;
  tk::Widget file_label_;
  tk::Widget dirty_label_;
  tk::Widget save_button_;
  tk::Widget seed_label_;
  tk::Widget seed_icon_;
  std::optional<std::string> file_name_;
  std::string file_tip_;
  std::optional<std::int64_t> seed_;
  bool seed_locked_ = false;
  bool seed_enabled_ = true;
  bool save_as_on_ = true;
  // What set_file was last told, to fit the name again when the bar's width changes.
  bool dirty_ = false;
  std::string tip_;
  tk::Timer refit_;
  // The widest the file's name may be now: its usual limit, or less where the bar has no more room.
  int name_limit() const;
  void fit_name();
};

}  // namespace ui::widgets
