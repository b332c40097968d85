#pragma once
// Two small dialogs of the catalog screens and the rules screen.
//
// The delete-entity dialog: how a catalog entity that other rows still refer to is deleted. The
// user picks one of the modes offered and, for "reassign", the entity that takes over the
// references; under each mode a line says what that choice removes. The answer is (mode,
// replacement or none), or none for a cancel. It deletes nothing. The window never shrinks while
// its choices change, and its buttons stay at its foot: what the pointer rests on stays there.
//
// The blocked-slot reason dialog: the reason text of one or more blocked slots, in a one-line
// entry; the answer is the text without blanks around it (possibly empty), or none for a cancel.
//
// Each has a hook, unset by default, that answers in place of the dialog when set (tests):
// `responder` gets the mode keys and a copy of the candidates, `reason_responder` the current
// reason; their answers are returned unchanged and no window is made.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialogs/delete_entity_logic.hpp"
#include "ui/tk/tk.hpp"
#include "ui/tk/variable.hpp"
#include "ui/widgets/modal.hpp"

namespace ui::widgets {
class Choice;
}

namespace ui::dialogs::delete_entity {

using Responder =
    std::function<std::optional<Answer>(const std::vector<std::string>& mode_keys, Candidates candidates)>;
inline Responder responder;
using ReasonResponder = std::function<std::optional<std::string>(const std::string& current)>;
inline ReasonResponder reason_responder;

class DeleteDialog : public widgets::Modal {
 public:
  // `modes` must not be empty; the first one starts selected.
  DeleteDialog(const tk::Widget& parent, std::string_view title, std::string_view message, const Modes& modes,
               const Candidates& candidates, Warn warn = {}, Outcome outcome = {}, Refuse refuse = {});
  ~DeleteDialog() override;

  const std::optional<Answer>& result() const { return result_; }
  const tk::Variable& mode() const { return mode_; }
  // The replacement choice; null when no mode is "reassign".
  widgets::Choice* candidate() const { return candidate_.get(); }
  // The radio button of each mode, in the order given.
  const std::vector<tk::Widget>& radios() const { return radios_; }
  // The line under each mode saying what it removes, in the order given.
  const std::vector<tk::Widget>& outcomes() const { return outcomes_; }
  const tk::Widget& caution() const { return caution_; }
  const tk::Widget& ok() const { return ok_; }
  const tk::Widget& cancel() const { return cancel_; }

  void refresh();
  void accept();

 private:
  std::optional<std::string> chosen() const;

  // Keeps the window at least as large as it has been: a shorter text leaves its place empty.
  void keep_size();

  std::optional<Answer> result_;
  Warn warn_;
  Outcome outcome_;
  Refuse refuse_;
  tk::Variable mode_;
  std::shared_ptr<widgets::Choice> candidate_;
  std::vector<std::string> keys_;
  std::vector<tk::Widget> radios_;
  std::vector<tk::Widget> outcomes_;
  int kept_width_ = 0;
  int kept_height_ = 0;
  tk::Widget caution_;
  tk::Widget ok_;
  tk::Widget cancel_;
};

// The mode and replacement chosen, or none for Cancel, Escape or the window's close control.
std::optional<Answer> ask(const tk::Widget& parent, std::string_view title, std::string_view message,
                          const Modes& modes, const Candidates& candidates, const Warn& warn = {},
                          const Outcome& outcome = {}, const Refuse& refuse = {});

class ReasonDialog : public widgets::Modal {
 public:
  ReasonDialog(const tk::Widget& parent, std::string_view current, std::int64_t count);

  const std::optional<std::string>& result() const { return result_; }
  const tk::Widget& prompt() const { return prompt_; }
  const tk::Entry& entry() const { return entry_; }
  const tk::Widget& ok() const { return ok_; }
  const tk::Widget& cancel() const { return cancel_; }

  void accept();

 private:
  std::optional<std::string> result_;
  tk::Variable value_;
  tk::Widget prompt_;
  tk::Entry entry_;
  tk::Widget ok_;
  tk::Widget cancel_;
};

// The reason confirmed (without blanks around it, "" for an empty entry), or none for a cancel.
std::optional<std::string> ask_reason(const tk::Widget& parent, std::string_view current, std::int64_t count = 1);

}  // namespace ui::dialogs::delete_entity
