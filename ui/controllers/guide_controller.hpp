#pragma once
// The step-by-step guide inside the main window: offers, starts, resumes, leaves and finishes the
// guide, keeps its progress in the workbook meta and in the settings ("guide_progress", one entry
// per workbook path, the 30 most recent, each read back only for the workbook it was made on), moves between the steps opening each step's screen,
// runs the steps' actions, and shows the current step on the guide strip with the setup area's
// finished sub-tabs marked.
//
// Screen logic: the window, its dialogs and its idle calls come through `GuideHost`, the strip
// through `StripPort`; the views, the marks and the folded look are plain functions.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guide/guide.hpp"
#include "core/project/project.hpp"
#include "ui/controllers/file_actions.hpp"
#include "ui/views/guide/guide_logic.hpp"
#include "ui/views/guide/guide_strip_logic.hpp"

namespace ui::guide_controller {

namespace gs = views::guide_strip;
using core::guide::Record;

// Most workbooks whose progress the settings keep.
inline constexpr std::size_t REMEMBERED = 30;
// The answers of the resume question.
inline constexpr std::string_view CONTINUE = "continue";
inline constexpr std::string_view LATER = "later";
// A window (or, before it is shown, a screen) less high than this, in screen pixels, starts the
// strip folded.
inline constexpr int LOW_SCREEN = 900;
// While a dialog holds the grab, the resume question waits this long before it looks again.
inline constexpr int GRAB_RETRY_MS = 250;
// The resume question waits on a timer, not in the idle queue: a screen that lays itself out while
// an opening is told runs the idle queue, and the question would then stop the telling halfway,
// the window still naming no file behind it.
inline constexpr int RESUME_WAIT_MS = 1;

// The screen of a step: a top-level tab and, on the setup tab, a sub-tab ("" for the whole tab).
struct Place {
  std::string_view tab;
  std::string_view subtab;
  bool operator==(const Place&) const = default;
};
// None for a step with no screen of its own ("save") and for a text that is no step.
std::optional<Place> place(std::string_view step);

// The setup sub-tabs that hold the school's lists: the review step's links, and the sub-tabs
// they open.
inline constexpr std::array<std::string_view, 4> LISTS{"subjects", "classrooms", "teachers", "grades_classes"};

// The mascot's pose on a step: thinking while something is missing, else the step's own.
std::string_view pose(std::string_view step, bool missing);

// What the step actions read of the window besides the project's facts.
struct WindowState {
  bool solving = false;
  std::string blocked_reason{};  // why the solver cannot start, "" when it can
};

// The actions the step offers now, in display order, texts translated.
std::vector<gs::Action> actions(std::string_view step, const core::guide::Check& check,
                                const core::guide::ProjectFacts& project, const WindowState& window);

// The strip's view of the record's current step over the open project (nothing cached).
gs::StripView build_view(const Record& record, const core::guide::ProjectFacts& project, const WindowState& window);

// The setup sub-tabs whose guide steps are all done, in the order their first step reaches them.
std::vector<std::string> marks(const Record& record, const core::guide::ProjectFacts& project);

// Whether a guide starting now shows the folded strip: the stored choice ("open", "folded") wins;
// without one, the root's height when it is mapped and above 1, else the screen's, below LOW_SCREEN.
bool starts_folded(std::string_view stored, std::optional<int> root_height, int screen_height);

// The project document as the step checks read it.
class DocumentFacts final : public core::guide::ProjectFacts {
 public:
  explicit DocumentFacts(const core::project::Project& project) : project_(project) {}
  const core::SchoolData* data() const override { return project_.data(); }
  bool has_timetable() const override { return project_.has_timetable(); }
  int error_count() const override { return project_.error_count(); }
  bool dirty() const override { return project_.dirty(); }
  // The name a new timetable is given, in any language of the program.
  bool default_school_name(std::string_view name) const override;

 private:
  const core::project::Project& project_;
};

// What the guide needs of the main window.
class GuideHost {
 public:
  // Undoes a scheduled call that has not run yet.
  using Cancel = std::function<void()>;

  virtual ~GuideHost() = default;
  virtual core::project::Project& project() = 0;
  virtual file_actions::FileActions& files() = 0;
  virtual void toast(const std::string& text, std::string_view level) = 0;
  // A question over the window: the answer of the pressed button, or none when it was closed.
  virtual std::optional<std::string> ask(const std::string& title, const std::string& message,
                                         const std::vector<file_actions::Button>& buttons,
                                         const std::string& default_answer) = 0;
  // The start dialog: the mode chosen, or none.
  virtual std::optional<std::string> ask_start() = 0;
  // The end dialog, telling what the guide's work came to.
  virtual void show_end(const views::guide::EndNote& note) = 0;
  // Runs `fn` once at the first idle moment after `delay_ms`.
  virtual Cancel after_idle(std::function<void()> fn, int delay_ms = 0) = 0;
  // Whether a dialog (or a posted menu) holds the input.
  virtual bool grab_held() = 0;

  // Tabs: `select_tab` ignores a tab the window lacks or has disabled.
  virtual void select_tab(const std::string& tab) = 0;
  virtual std::optional<std::string> current_tab() = 0;
  // The setup area: whether the window has one, its sub-tabs, its done marks, and the grades and
  // classes screen's teacher proposal.
  virtual bool has_setup() = 0;
  virtual void select_subtab(const std::string& subtab) = 0;
  virtual void set_marks(const std::vector<std::string>& subtabs) = 0;
  virtual void assign_teachers() = 0;
  virtual void show_import_audit() = 0;
  virtual bool run_solver() = 0;
  virtual std::string solver_blocked_reason() = 0;

  // The root window's height while it is mapped, none otherwise; the screen's height.
  virtual std::optional<int> root_height() = 0;
  virtual int screen_height() = 0;
};

// The strip as the guide drives it.
class StripPort {
 public:
  virtual ~StripPort() = default;
  virtual void show(const gs::StripView& view, bool folded) = 0;
  virtual bool mapped() = 0;
  // Packs the strip across the window directly above the screens.
  virtual void pack_before_content() = 0;
  // Takes the strip out of the window when it is in.
  virtual void forget() = 0;
};

class GuideController {
 public:
  // Makes the strip, whose presses call the given callbacks.
  using StripFactory = std::function<std::unique_ptr<StripPort>(gs::Callbacks callbacks)>;

  GuideController(GuideHost& host, const StripFactory& make_strip);
  ~GuideController();
  GuideController(const GuideController&) = delete;
  GuideController& operator=(const GuideController&) = delete;

  // ---- life cycle ----
  // Resumes a held record, or asks for a mode, or first makes a new timetable (whose own offer
  // asks); whether a guide runs afterwards. False while solving, showing nothing.
  bool offer();
  void start(std::string_view mode);
  void resume();
  // Leaves the guide; the record stays for the next offer.
  void exit();
  // Ends the guide: empty progress stored, the strip hidden, the end dialog at the next idle moment.
  void finish();
  // What the end dialog tells: what the open project came to (a timetable or none yet, saved,
  // exported) and what is left.
  views::guide::EndNote end_note() const;

  // ---- navigation and actions ----
  void go(std::string_view step);
  void next();
  void back();
  void jump(std::string_view step);
  void act(std::string_view action);

  // ---- the strip ----
  void render();
  void fold(bool folded);
  void retranslate();

  const std::optional<Record>& record() const { return record_; }
  bool active() const { return active_; }
  bool folded() const { return folded_; }
  StripPort& strip() { return *strip_; }

 private:
  void on_project(const core::project::Changes& changes);
  void on_base(std::string_view flag);
  void offer_resume();
  void show_end();
  views::guide::EndNote end_note_;
  std::optional<std::string> key() const;
  // The digest of the open workbook's file while the workbook holds nothing unsaved, else "".
  std::string workbook() const;
  std::optional<Record> load() const;
  void store();
  void hide();
  bool starts_folded_now();
  WindowState window_state();
  // Schedules `fn` through the host; the call is cancelled when the controller goes first.
  std::uint64_t later(void (GuideController::*fn)(), int delay_ms = 0);
  void cancel(std::uint64_t call);
  // The activity mark of now: an entry with a higher sequence was logged after it.
  std::uint64_t activity_mark() const;

  GuideHost& host_;
  core::project::Project& project_;
  std::unique_ptr<StripPort> strip_;
  std::optional<Record> record_;
  bool active_ = false;
  std::uint64_t reached_ = 0;  // the activity mark when the current step was entered
  bool folded_ = false;
  core::project::Unsubscribe unsubscribe_;
  file_actions::FileActions::BaseToken base_token_;
  std::map<std::uint64_t, GuideHost::Cancel> pending_;
  std::uint64_t next_call_ = 0;
  std::optional<std::uint64_t> resume_call_;  // the resume question, while scheduled
};

}  // namespace ui::guide_controller
