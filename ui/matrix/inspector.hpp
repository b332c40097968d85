#pragma once
// The inspector: the narrow panel beside the timetable grid that describes the selected block
// (subject, section, teachers, rooms, time, which block of its lesson, how it got its place), its
// soft-rule notes, and two buttons that pin or unpin it and send it back to the shelf. It keeps no
// copy of the data: `show` and `retranslate` rebuild every text from the chip record and the
// project (ui/matrix/inspector_logic). It never changes the project; its buttons run the actions
// the screen gives it. Made with tk::make<Inspector>(...).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/project/project.hpp"
#include "ui/matrix/inspector_logic.hpp"
#include "ui/matrix/view_logic.hpp"
#include "ui/tk/tk.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/translatable.hpp"

namespace ui::matrix {

class Inspector : public tk::Object, public Translatable {
 public:
  using Where = inspector_logic::Where;

  Inspector(const tk::Widget& parent, core::project::Project& project, std::function<void()> on_pin,
            std::function<void()> on_unassign);

  const tk::Widget& widget() const { return frame_; }
  // Stores the chip (none: nothing selected) and its place, then rebuilds the panel.
  void show(const std::optional<view_logic::BadgeSpec>& badge, const std::optional<Where>& where = std::nullopt);
  // The stored chip's block id; none without a chip.
  std::optional<std::string> block_id() const;
  void retranslate() override;

  // The widgets that tests read.
  const tk::Widget& empty_label() const { return empty_; }
  const tk::Widget& details() const { return details_; }
  const std::map<std::string, tk::Widget>& captions() const { return names_; }
  const std::map<std::string, tk::Widget>& values() const { return values_; }
  const tk::Widget& notes() const { return notes_; }
  const tk::Widget& pin_button() const { return pin_button_; }
  const tk::Widget& unassign_button() const { return unassign_button_; }

 private:
  void lay_out();

  core::project::Project& project_;
  // Whether the panel has been mapped once.
  bool mapped_ = false;
  std::optional<view_logic::BadgeSpec> badge_;
  std::optional<Where> where_;
  tk::Widget frame_;
  tk::Photo icon_;
  std::shared_ptr<widgets::ScrollFrame> scroll_;
  tk::Widget empty_;
  tk::Widget details_;
  std::map<std::string, tk::Widget> names_;
  std::map<std::string, tk::Widget> values_;
  tk::Widget notes_;
  tk::Widget pin_button_;
  tk::Widget unassign_button_;
};

}  // namespace ui::matrix
