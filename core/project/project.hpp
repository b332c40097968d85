#pragma once
// The open project: the one document through which every screen reads and changes the school. It
// owns the loaded workbook and its school data, the report of the last audit, the schedule state
// rebuilt from the stored placements, the stored placements that state could not keep, the
// undoable data batches, the manual-edit history, the last solver result taken over, the unsaved
// and solving flags and a short activity log. It opens, refreshes, saves and closes projects,
// hands the school to the solver and takes the result back, and tells its listeners once per
// operation which kinds of state changed.
//
// Everything here runs on the GUI thread; nothing is locked. While `solving()` is true the
// solver's thread reads the school data, and every edit of the data or the timetable is refused.
//
// Statuses and figures are computed from the fields at every read and never cached.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"
#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"
#include "core/school/models.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/history.hpp"
#include "core/solver/solver.hpp"
#include "core/workbook/audit_types.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::project {

using audit_types::AuditReport;
using constraints::ScheduleState;
using constraints::Violation;
using excel_aliases::ExcelAliases;
using excel_io::LoadResult;
using history::Action;
using history::History;
using solver::Solution;
using workbook_fixes::RawEdit;

// ---- change kinds ------------------------------------------------------------------------------

inline constexpr std::string_view FILE = "file";              // a workbook was opened or closed
inline constexpr std::string_view DATA = "data";              // the school data was replaced or re-read
inline constexpr std::string_view AUDIT = "audit";            // the audit report (and the state) may be new
inline constexpr std::string_view SOLUTION = "solution";      // the timetable may differ
inline constexpr std::string_view META = "meta";              // the project meta may have changed
inline constexpr std::string_view DIRTY = "dirty";            // the unsaved flag may have changed
inline constexpr std::string_view SOLVER = "solver";          // a solver run began or ended
inline constexpr std::string_view ACTIVITY = "activity";      // the activity log changed
inline constexpr std::string_view PLACEMENTS = "placements";  // a manual edit, undo or redo moved blocks
inline constexpr std::string_view SAVED = "saved";            // the document was written to its file (save, save as)
// The audit before a solver run found the document as last audited: the findings, the state and
// the timetable in force stand as they are. Told alone; nothing changed.
inline constexpr std::string_view AUDIT_KEPT = "audit_kept";
// Every kind that opening a workbook tells.
inline constexpr std::array<std::string_view, 7> OPENED{FILE, DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY};

// The kinds of one notification, each once.
using Changes = std::set<std::string, std::less<>>;
// Whether a notification is the audit before a run that found nothing changed, alone.
inline bool only_audit_kept(const Changes& changes) { return changes.size() == 1 && changes.contains(AUDIT_KEPT); }
// Whether a notification is the school in force saved under another name: the file changed, while
// the school and its timetable are the very ones read back.
inline bool saved_as_same_school(const Changes& changes) {
  return changes.contains(FILE) && changes.contains(SAVED) && !changes.contains(DATA) && !changes.contains(SOLUTION);
}
using Listener = std::function<void(const Changes&)>;
// Removes the registration it was returned for; any number of calls, never fails, harmless after
// the project is gone.
using Unsubscribe = std::function<void()>;

// ---- statuses ------------------------------------------------------------------------------------
// Both families hold "none" and "stale": compare a status only with its own family.

inline constexpr std::string_view EMBEDDED_NONE = "none";
inline constexpr std::string_view EMBEDDED_FRESH = "fresh";
inline constexpr std::string_view EMBEDDED_STALE = "stale";
inline constexpr std::string_view TIMETABLE_NONE = "none";
inline constexpr std::string_view TIMETABLE_CURRENT = "current";
inline constexpr std::string_view TIMETABLE_STALE = "stale";
inline constexpr std::string_view TIMETABLE_INCOMPLETE = "incomplete";

// The audit finding of stored placements that no longer fit the data.
inline constexpr std::string_view STALE_TIMETABLE_CODE = "AUD-W10";

// ---- activity log --------------------------------------------------------------------------------

inline constexpr std::size_t MAX_ACTIVITY = 10;
inline constexpr std::string_view LEVEL_OK = "OK";
inline constexpr std::string_view LEVEL_WARN = "WARN";

using LocalTime = excel_safe_write::LocalTime;

struct ActivityEntry {
  LocalTime when;
  std::string key;         // translation key of the entry's line
  Params params{};         // for key and detail_key; a name ending in "_key" holds a key
  std::string level = std::string(LEVEL_OK);
  std::string detail_key{};  // second line, "" for none
  std::string icon{};        // icon name, "" for none
  // Strictly increasing over every entry the process records: marks a point in the log that
  // survives older entries being dropped.
  std::uint64_t sequence = 0;
  bool operator==(const ActivityEntry&) const = default;
};

// What the exports since the last change wrote: `written` of the `total` files counted for the
// timetable as it stands (the files of the export's whole plan when it named them, else the run's
// own), and every file written since that change.
struct ExportMark {
  std::int64_t written = 0;
  std::int64_t total = 0;
  std::set<std::filesystem::path> files{};
  bool operator==(const ExportMark&) const = default;
};

// ---- the workbook file on disk ---------------------------------------------------------------------

// What a file held when it was read: size, times, inode and the digest of its bytes.
using Fingerprint = FileFingerprint;

// The file's fingerprint as it is now, or none when the file cannot be read (missing, moved, not
// accessible, not a regular file). Never throws.
std::optional<Fingerprint> file_fingerprint(const std::filesystem::path& path);

// The open workbook was changed, moved or deleted by someone else since it was opened or saved.
// Key "error.workbook_changed" with the parameter "file" (the file's name).
using excel_safe_write::WorkbookChangedError;

// A demo school's working copy may not be saved in place (the caller offers Save as).
class DemoSaveError : public std::runtime_error {
 public:
  explicit DemoSaveError(std::string demo_id) : std::runtime_error(demo_id), demo_id(std::move(demo_id)) {}
  std::string demo_id;
};

// ---- data batches ------------------------------------------------------------------------------------

// A rule setting changed by a batch: (setting key, value before, value after).
using SettingChange = std::tuple<std::string, std::optional<std::int64_t>, std::optional<std::int64_t>>;
// A block moved to another start period by a batch: (block id, period before, period after).
using PeriodMove = std::tuple<std::string, std::string, std::string>;

// Stored placements taken out of the list, each with its index in the list as it was just before.
using HeldPlacements = std::vector<std::pair<std::size_t, Ref<Placement>>>;

// What a hand edit of the timetable came to: done, refused by the timetable's rules (why not;
// while editing is not allowed, the one refusal "rule.read_only"), or held at the gate, where
// what is typed elsewhere could not go in first (the gate told the user why): nothing changed.
struct EditOutcome {
  std::vector<Violation> refused;
  bool held = false;
  bool applied() const { return !held && refused.empty(); }
};

// One undoable change to the school data.
struct DataBatch {
  std::vector<RawEdit> edits;                                          // in application order
  std::vector<std::pair<std::string, std::string>> rooms{};            // (room id before, after), in order
  std::vector<SettingChange> settings{};
  std::set<std::string> late{};                                        // blocks placed last in its own refresh
  std::vector<PeriodMove> moved{};
  // What its last application did to the stored placements: the list it started from and the one
  // it left, the records it replaced by changed copies (moved, renamed, marked), in list order, and
  // the placements of blocks it removed from the school, taken out of the list.
  std::vector<Ref<Placement>> from{};
  std::vector<Ref<Placement>> to{};
  std::vector<std::pair<Ref<Placement>, Ref<Placement>>> replaced{};
  HeldPlacements removed{};
  // Undone, it gave back exactly `from`: a redo right after gives back exactly `to`.
  bool went_straight_back = false;
};

// ---- audit marker ----------------------------------------------------------------------------------

// What the last refresh audited, compared component by component before a solver run. The loaded
// result and its school data are named by generation counters that change whenever a new one is
// installed.
struct AuditMarker {
  bool loaded = false;  // false: nothing was loaded (every other component at its default)
  std::uint64_t result_generation = 0;
  std::uint64_t data_generation = 0;
  std::size_t edits = 0;
  std::size_t batches = 0;
  std::size_t undone = 0;
  ProjectMeta meta{};                 // its guide left out (emptied)
  std::vector<std::size_t> counts{};  // periods, teachers, subjects, rooms, sections, lessons, availability, placements
  std::optional<std::vector<int>> assign{};
  bool operator==(const AuditMarker&) const = default;
};

// What one refresh of the audit works out before anything of the document changes.
struct Refreshed {
  AuditReport report;
  std::unique_ptr<ScheduleState> state;
  std::vector<Ref<Placement>> displaced;
  std::vector<std::pair<Ref<Placement>, std::optional<Violation>>> last_displaced;
};

// A solver result made ready off the GUI thread (see Project::result_preparer): its records and
// the refresh of the school holding them.
struct PreparedResult {
  AuditMarker marker;  // the project's when the copies were taken: good only while it is the same
  std::string language;  // the language its texts were named in, likewise
  std::vector<Ref<Placement>> placements;
  Refreshed refreshed;
};
using ResultPreparer = std::function<std::shared_ptr<PreparedResult>(const Solution& solution)>;

// A workbook read and audited for an opening, not yet in the document (see Project::read_for_open).
struct OpenRead {
  std::unique_ptr<LoadResult> loaded;
  Fingerprint fingerprint;
  LocalTime mtime;
  Refreshed refreshed;
  std::optional<std::string> demo;
  // The activity entry of a workbook's opening (a demo's has its own): what brought it.
  std::string activity_key = "activity.file_loaded";
};

// ---- the project -----------------------------------------------------------------------------------

class Project {
 public:
  // With no vocabulary, the one load_aliases() builds once per process. The vocabulary is never
  // replaced afterwards and must outlive the project.
  explicit Project(const ExcelAliases* aliases = nullptr);
  ~Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  // ---- listeners ----
  // Appends a listener (the same one may be registered twice and is then called twice), or puts it
  // at the place a ListenAt guard names.
  Unsubscribe subscribe(Listener listener);
  // A place in the listeners' order, made at the end of it now, or, made under a ListenAt guard,
  // where that guard puts listeners; it lasts as long as the project.
  struct ListenerPlace {
    std::uint64_t id = 0;
  };
  ListenerPlace make_listener_place();
  // While it lives, subscribe() puts each new listener at `place`, after those put there before:
  // a part made late hears every change where it would have heard it had it been made at once.
  class ListenAt {
   public:
    ListenAt(Project& project, ListenerPlace place);
    ~ListenAt();
    ListenAt(const ListenAt&) = delete;
    ListenAt& operator=(const ListenAt&) = delete;
    // Tells `changes` to the listeners put at the place under this guard that are still there.
    void tell(const Changes& changes) const;

   private:
    Project& project_;
    std::uint64_t before_;
    std::uint64_t first_;
  };

  // ---- fields the screens read ----
  const LoadResult* result() const { return result_.get(); }
  const AuditReport* report() const { return report_ ? &*report_ : nullptr; }
  // The schedule state; none while closed and while the last audit found a structural error.
  const ScheduleState* state() const { return state_.get(); }
  ScheduleState* state() { return state_.get(); }
  // The stored placements (the very records of the data) that the state could not keep.
  const std::vector<Ref<Placement>>& displaced() const { return displaced_; }
  // The placements the last refresh newly displaced, each with its first violation (none for an
  // unknown block or slot or a repeated block).
  const std::vector<std::pair<Ref<Placement>, std::optional<Violation>>>& last_displaced() const {
    return last_displaced_;
  }
  const Solution* solution() const { return solution_ ? &*solution_ : nullptr; }
  // Changed since the last save or open: the school or its stored placements (marks included)
  // differ from what the file held then; false again once undo or redo has brought them back.
  bool dirty() const { return dirty_ && !holds_saved(); }
  bool solving() const { return solving_; }
  const std::optional<LocalTime>& last_saved() const { return last_saved_; }
  const std::vector<ActivityEntry>& activity() const { return activity_; }
  // The files the last export wrote of the school and timetable as they stand: none when nothing
  // was exported since the file was opened or since the last change.
  const std::optional<ExportMark>& exported_as_is() const { return exported_; }
  const History& history() const { return history_; }
  // What each action of the history's undo list took out of the stored list when it was applied
  // (and would give back on its undo), and what each of the redo list took when it was undone.
  const std::vector<HeldPlacements>& done_held() const { return done_held_; }
  const std::vector<HeldPlacements>& undone_held() const { return undone_held_; }
  const std::optional<std::string>& demo() const { return demo_; }
  const std::optional<Action>& last_edit() const { return last_edit_; }
  bool last_edit_undone() const { return last_edit_undone_; }

  // The pending raw edits (applied in memory, not yet in the file), the data undo and redo lists,
  // the fingerprint of the file as last opened or saved (of the bytes read or written), and the
  // marker of the last refresh.
  const std::vector<RawEdit>& pending_edits() const { return edits_; }
  const std::vector<DataBatch>& batches() const { return batches_; }
  const std::vector<DataBatch>& undone_batches() const { return undone_; }
  const std::optional<Fingerprint>& fingerprint() const { return fingerprint_; }

  // ---- statuses and figures ----
  bool is_open() const { return result_ != nullptr; }
  std::optional<std::filesystem::path> path() const;
  const SchoolData* data() const { return result_ ? &result_->data : nullptr; }
  const ProjectMeta* meta() const { return result_ ? &result_->data.meta : nullptr; }
  const ExcelAliases& aliases() const { return *aliases_; }
  int error_count() const;
  // Open, not solving, no audit error, a schedule state, at least one lesson.
  bool can_solve() const;
  // Blocks of the problem plus the skipped blocks of lessons that cannot be compiled.
  std::int64_t total_blocks() const;
  std::int64_t placed_blocks() const;
  std::int64_t total_periods() const;
  std::int64_t placed_periods() const;
  double coverage() const;
  bool has_timetable() const { return placed_blocks() > 0; }
  std::optional<double> quality() const;
  std::string_view embedded_status() const;
  std::string_view timetable_status() const;
  // The stored placements in force: the stored ones minus the displaced records (by identity).
  std::vector<Ref<Placement>> placements() const;
  // Placements in force put there by hand and not pinned.
  std::int64_t manual_unpinned() const;
  // The file on disk differs from the one last opened or saved (false when nothing is open).
  bool changed_on_disk() const;

  // ---- opening and closing ----
  // Reads the workbook and only then replaces the document; a failure leaves it as it was.
  // Throws excel_io::WorkbookError (also "error.not_timetable").
  void open(const std::filesystem::path& path, std::optional<std::string> demo = std::nullopt);
  // The two halves of an opening. `read_for_open` reads and audits the workbook (for a demo, a
  // fresh working copy) and changes nothing of the document, so it may run on another thread while
  // the document stays as it is; `open(read)` then puts what was read in place of the document and
  // tells the listeners. Together they do what open(path) and open_demo do, with the same errors,
  // all thrown by the reading.
  [[nodiscard]] OpenRead read_for_open(const std::filesystem::path& path,
                                       std::optional<std::string> demo = std::nullopt) const;
  [[nodiscard]] OpenRead read_demo_for_open(std::string_view demo_id, std::string_view language) const;
  void open(OpenRead read);
  // Writes a new project workbook with a locked random seed in one replacement and opens it; an
  // existing file goes to the backups first, and is replaced only as it was found (a change by
  // another program meanwhile refuses with excel_safe_write::TargetChangedError). A failure
  // leaves the path as it was: the earlier file byte for byte, or nothing.
  void new_timetable(const std::filesystem::path& path, std::string_view language, std::string_view school_name = {});
  // Opens the open file again from disk, dropping every unsaved change; a demo stays a demo.
  void reload();
  // Opens a fresh working copy of a demo school.
  void open_demo(std::string_view demo_id, std::string_view language);
  void close();
  void rerun_audit();
  // Audits again unless nothing changed since the last refresh, and notifies AUDIT and SOLUTION;
  // when nothing changed, the last audit stands and only AUDIT_KEPT is told.
  void audit_before_solve();

  // ---- saving ----
  // Throws DemoSaveError, WorkbookChangedError, excel_safe_write::WorkbookLockedError or the
  // writer's other errors; on failure the document is as before (its new quality score aside).
  void save();
  // The document goes on at `target`: the open file with the unsaved work is written there in one
  // replacement (an existing file at the target is backed up and replaced only as it was found,
  // else excel_safe_write::TargetChangedError; the open file itself, by any path that leads to it,
  // is saved in place as save() saves it). On failure the
  // document still refers to the open file and the target holds what it held.
  void save_as(const std::filesystem::path& target);
  // Save as when the open file may have been changed, moved or deleted by another program: the
  // workbook the document holds (the file as it was read, with the user's own content, and the
  // unsaved work) is written at `target` exactly as save_as writes it, and the document goes on
  // there; the open file is neither read nor written. When the document holds no workbook and its
  // file is no longer as read, the copy is a new workbook made from the school alone
  // (copy_keeps_workbook() says so beforehand). Throws what save_as throws, changed files aside.
  void save_copy_as(const std::filesystem::path& target);
  // Whether a copy of the work (save_copy_as, work_copy) carries the workbook's own content: the
  // document holds its workbook, or its file is still as read. False when nothing is open.
  bool copy_keeps_workbook() const;
  // A save in two steps, its writing on another thread: `begin_save` does on this thread what save
  // (`onto` none) or save_as(`onto`) does before the workbook is written, and gives the writing,
  // which touches nothing of the project and may run on any thread. Until the save is ended with
  // `finish_save` (given what the writing gave; ends as save or save_as would, and throws what
  // they throw) or `abandon_save` (the writing failed: the document as before), the project is
  // saving(): no edit is taken (can_edit and can_edit_data say no) and nothing else opens, closes,
  // saves or solves. Throws what save or save_as throws before writing.
  using SaveWriter = std::function<LoadResult()>;
  SaveWriter begin_save(const std::optional<std::filesystem::path>& onto = std::nullopt);
  void finish_save(LoadResult saved);
  void abandon_save();
  bool saving() const { return pending_save_ != nullptr; }
  // The work as a copy of it is written (excel_io::copy_bytes makes its file, on any thread): a
  // copy of the workbook the document holds, or, when it holds none, of its file read again with
  // the pending edits while the file is still as read; the school as a save would write it. Without
  // either, the copy is rebuilt from the school alone.
  excel_io::WorkCopy work_copy() const;
  // The workbook file read again with the pending edits; the document is not changed.
  LoadResult draft() const;

  // ---- solver hand-over and options ----
  void begin_solve();
  void end_solve();
  // The locked seed, or a new random one.
  std::int64_t next_seed() const;
  // 8 hexadecimal digits naming the solver's inputs (data and rule settings).
  std::string run_fingerprint() const;
  // What taking a solver result over will need, worked out ahead: a step that may run on any
  // thread (it reads only the copies taken here) and makes the result's records and the audit of
  // the school holding them. Throws solver::SolutionRejected as apply_solution does.
  ResultPreparer result_preparer() const;
  // Takes a solver result over into the data (refused with solver::SolutionRejected when it does
  // not fit the data; nothing changes then). A prepared result is used when the school is still
  // as it was when its preparer was made, and worked out again here otherwise. `ends_solve` leaves
  // the solving state in the same notification.
  void apply_solution(const Solution& solution, std::shared_ptr<PreparedResult> prepared = nullptr,
                      bool ends_solve = false);
  void note_solver_discarded(const Solution& solution);
  // One export run wrote `written` of its `total` files into `folder`. `files` are the files it
  // wrote and `counted` every file of the whole export it was part of (a one-timetable export is
  // part of the export of every file): the mark then counts the counted files written by any export
  // since the last change.
  void note_export(std::int64_t written, std::int64_t total, const std::string& folder,
                   const std::vector<std::filesystem::path>& files = {},
                   const std::vector<std::filesystem::path>& counted = {});
  // Both pass the gate before they change the document.
  void set_seed_locked(bool locked);
  // False when the key is unknown, already holds the value, or the gate stopped the change.
  bool set_print_option(std::string_view key, bool value);
  // Replaces the guide state, notified as META when it changes (the recovery copy of unsaved work
  // keeps it) but not unsaved. Ignored while closed.
  void set_guide(const GuideState& values);

  // ---- data edits: undoable batches of raw edits ----
  // What every change the user asks of the school passes first (a data edit, a fix, the rules, the
  // undo and redo of both histories): false leaves the document as it is and the change is not made.
  // The window commits there what is being typed; with none set, every change goes through.
  void set_gate(std::function<bool()> gate) { gate_ = std::move(gate); }
  // Asks the gate alone, before a command works out the change it will ask for from the document
  // as the commits leave it: false when what is typed stands in the way (the gate told why).
  bool pass_gate() { return gated(); }
  // Open and no solver run in progress.
  bool can_edit_data() const;
  // Whether the texts of the open workbook are more than a save writes (excel_io::
  // MAX_SAVED_TEXT_BYTES): it cannot be saved and no recovery copy is written until they are
  // shortened. A data edit whose texts would be over the bound and longer than before is refused
  // with "error.edit_too_large" (parameters file, size the edit would leave, count of bytes over
  // and limit, see excel_io::over_limit_params), the document as before; an edit that shortens
  // them is made, also over the bound.
  bool text_over_save_limit() const;
  // The megabytes of text the workbook holds and the most a save writes (rounded up).
  std::pair<std::int64_t, std::int64_t> text_megabytes() const;
  // The figures of the text the workbook holds against that bound, as a refusal over it tells
  // them (excel_io::over_limit_params): never more than it holds.
  Params text_limit_params() const;
  bool can_undo_data() const;
  bool can_redo_data() const;
  // Applies the edits as one batch: re-reads the workbook with them (in memory while the result
  // holds its workbook), carries the placements and meta over, renames rooms in the placements
  // ((id before, id after), one after the other in the order given) and moves placements to another
  // start period where asked. False when there is no edit or editing is not allowed. Throws
  // WorkbookChangedError, or the reader's error; the document is then as before.
  bool apply_data_edit(std::vector<RawEdit> edits, std::vector<std::pair<std::string, std::string>> renamed_rooms = {},
                       std::set<std::string> late = {}, std::vector<PeriodMove> moved = {});
  // One batch of two steps: `first`, then what `follow` computes on the workbook as re-read after
  // it. False when not allowed or when both steps give no edit. When `follow` or a re-read fails,
  // the workbook is read again with the pending edits only, and the error passes on. Placements
  // move to another start period where asked, as with apply_data_edit.
  bool apply_chained_edit(std::vector<RawEdit> first, const std::function<std::vector<RawEdit>(const LoadResult&)>& follow,
                          std::vector<PeriodMove> moved = {});
  // The data edit (apply_data_edit or apply_chained_edit) refused last because the workbook changed
  // on disk, kept for the question about the file that follows. `apply_refused_edit` carries it out
  // on the workbook held in memory, the changed file left unread, so that a copy written next holds
  // it: false when there is none or it gives nothing; throws what the edit throws, and
  // WorkbookChangedError when carrying it out would need the file read again. `drop_refused_edit`
  // forgets it; so do every edit taken, an undo or redo, a save, an opening and closing.
  bool has_refused_edit() const { return static_cast<bool>(refused_); }
  bool apply_refused_edit();
  void drop_refused_edit() { refused_ = nullptr; }
  // Takes the newest batch back (re-reading the file with the remaining edits) / applies the batch
  // undone last again. False when there is none or editing is not allowed.
  bool undo_data();
  bool redo_data();

  // ---- rule settings and audit fixes ----
  // The settings the rules screen changes: "weight_" and a soft rule's id, then the meta's global
  // limits. The last two may be absent (no limit).
  static constexpr std::array<std::string_view, 8> RULE_SETTINGS{
      "weight_soft_01",         "weight_soft_02",      "weight_soft_03",
      "weight_soft_04",         "global_max_periods_day", "global_max_gaps_day",
      "global_max_consecutive_gaps", "global_max_section_gaps"};
  static constexpr std::array<std::string_view, 2> OPTIONAL_SETTINGS{"global_max_consecutive_gaps",
                                                                     "global_max_section_gaps"};
  // The setting's current value (a weight the meta lacks counts 0, as in scoring). Throws
  // std::out_of_range for a key outside RULE_SETTINGS, std::logic_error while no project is open.
  std::optional<std::int64_t> rule_setting(std::string_view key) const;
  // Sets the settings that differ from their current values as one undoable batch, in the order
  // given; keys outside RULE_SETTINGS are ignored. False when nothing changes or editing is not
  // allowed. An absent value for a setting that must have one throws std::invalid_argument before
  // anything changes.
  bool apply_rule_settings(const OrderedMap<std::string, std::optional<std::int64_t>>& values);
  // Carries out the finding's fix as one data batch; `value` is the user's value for a fix that
  // asks for one. False when the fix gives no edit or editing is not allowed.
  bool apply_fix(const audit_types::AuditIssue& issue, const audit_types::Value& value = {});

  // ---- manual timetable edits ----
  // Open, with a schedule state, and no solver run in progress.
  bool can_edit() const;
  // Where the block stands as stored; none when it is not on the timetable.
  std::optional<history::Snapshot> snapshot(const std::string& block_id) const;
  // Applies and records the action once the gate let it through (see EditOutcome).
  EditOutcome apply_edit(const Action& action);
  // Takes back / applies again the newest action; returns it (not its inverse), none when nothing
  // happened.
  std::optional<Action> undo();
  std::optional<Action> redo();

  // The marker of the document as it is now.
  AuditMarker marker() const;

 private:
  void notify(std::initializer_list<std::string_view> kinds);
  void notify(const Changes& changes);
  // Audits again and rebuilds the state from the school and the stored list, the blocks of `late`
  // placed last (those of the batch being applied or redone; none otherwise, as a reading of the
  // file places none).
  void refresh(const std::set<std::string>& late = {});
  void take_refresh(Refreshed refreshed);
  // A placement in force carries no mark of having been set aside, and one set aside carries it:
  // the stored placements are applied again in the order a save writes them and reads them back,
  // so a save, a reopening or a recovery between two edits changes nothing of the second one's
  // timetable. Records whose mark changes are replaced by marked copies everywhere they are held.
  // Without a schedule state nothing is known of what is in force: the marks stay as they are.
  void settle_marks();
  // The displaced records and their reasons follow the marks of the stored list, after a
  // timetable edit changed the list and the state together.
  void follow_marks();
  void sync_institution();
  void forget_edits();
  // Whether the school and its stored list are those of the file as last opened or saved.
  bool holds_saved() const;
  void log_activity(std::string key, Params params, std::string_view level = LEVEL_OK, std::string detail_key = {},
                    std::string icon = {});
  Params counts() const;
  // Operations that need an open project throw std::logic_error without one (callers check is_open).
  void require_open() const;
  // Throws "error.edit_too_large" when the reading an edit leaves holds more text than a save
  // writes and more than `before` (the bytes held before the edit).
  void refuse_over_save_limit(std::size_t before, const LoadResult& fresh) const;
  void require_unchanged() const;
  // Replaces the loaded result (new generations).
  void install(std::unique_ptr<LoadResult> result);
  // Every row of the provenance held names the very record of the school held in its place
  // (excel_io::misplaced_row), as every lookup of a row by its record needs: checked wherever
  // either is installed or replaced. In every development build (the test builds among them) a
  // breach stops the program at once; the delivered program leaves the check out.
  void check_rows() const;
  // Saves in place, or into `onto` where the document then goes on, and notifies; a `copy` is
  // written from the workbook held, whatever became of the open file.
  void save_impl(const std::optional<std::filesystem::path>& onto = std::nullopt, bool copy = false);
  SaveWriter begin(const std::optional<std::filesystem::path>& onto, bool copy);
  // The school as a save writes it: the stored list as held, marks included, and the quality of
  // the state.
  void as_saved(SchoolData& data) const;
  // A save under way: what it writes.
  struct PendingSave;
  // Operations that would change the document throw std::logic_error while a save is under way.
  void require_no_save() const;

  // Data edits.
  // `keep` leaves `from` its workbook: `added` is applied to a copy of it.
  std::unique_ptr<LoadResult> reread(LoadResult& from, const std::vector<RawEdit>& all,
                                     const std::vector<RawEdit>* added, bool keep = false) const;
  void install_reread(std::unique_ptr<LoadResult> fresh, std::vector<RawEdit> all);
  void replace_placement(Ref<Placement>& record, Ref<Placement> changed);
  void rename_rooms(const DataBatch& batch, bool forward);
  void follow_lesson_rooms(const SchoolData& before);
  void move_placements(const DataBatch& batch, bool forward);
  void set_rule_settings(const std::vector<SettingChange>& changes, bool forward);
  // Refreshes after the school changed; `batch` (none for a solver result) learns what its
  // application did to the stored list, which was `from` before it and held placements of the
  // blocks in `known` (those of the state before it).
  void data_changed(DataBatch& batch, std::vector<Ref<Placement>> from, const std::set<std::string>& known);
  // The blocks the schedule state knows.
  std::set<std::string> known_blocks() const;
  // The data batch's way back over the stored list: exactly the list it started from when the list
  // is still the one it left, else its replaced records given back and its removed ones put back.
  void unstock(const DataBatch& batch);
  // Manual edits.
  Ref<Placement> placement(const std::string& block_id) const;
  // Applies the action to the state and the stored list: the records of the blocks it names and
  // the set-aside ones whose slot it frees leave the list into `taken`; the records of `back`
  // (what the step it takes back took) come back where they fit.
  std::vector<Violation> apply_action(const Action& action, const HeldPlacements& back, HeldPlacements& taken);
  HeldPlacements restock(const Action& action, const HeldPlacements& back);
  void edited(const Action& action, bool undone);

  struct ListenerList;

  const ExcelAliases* aliases_;
  std::shared_ptr<ListenerList> listeners_;
  std::vector<RawEdit> edits_;
  std::vector<DataBatch> batches_;
  std::vector<DataBatch> undone_;
  std::vector<std::pair<Ref<Placement>, std::optional<Violation>>> last_displaced_;
  std::optional<Fingerprint> fingerprint_;
  std::unique_ptr<LoadResult> result_;
  std::optional<AuditReport> report_;
  std::unique_ptr<ScheduleState> state_;
  std::vector<Ref<Placement>> displaced_;
  std::optional<Solution> solution_;
  bool dirty_ = false;
  // The last export, while nothing changed after it (a change forgets it; a save does not).
  std::optional<ExportMark> exported_;
  // Marks the document changed: unsaved, and its last export no longer of it as it stands.
  void changed() {
    dirty_ = true;
    exported_.reset();
  }
  // The school as the file held it when last opened or saved (its records shared).
  std::optional<SchoolData> saved_;
  void at_saved_state() { saved_ = result_ ? std::optional<SchoolData>(result_->data) : std::nullopt; }
  bool solving_ = false;
  std::optional<LocalTime> last_saved_;
  std::vector<ActivityEntry> activity_;
  History history_;
  std::vector<HeldPlacements> done_held_, undone_held_;  // beside the history's two lists
  std::optional<std::string> demo_;
  std::optional<Action> last_edit_;
  bool last_edit_undone_ = false;
  std::optional<AuditMarker> audited_;
  std::uint64_t generation_ = 0;  // of the installed result
  std::unique_ptr<PendingSave> pending_save_;
  std::function<bool()> refused_;  // the data edit refused while the file changed on disk
  bool applying_refused_ = false;  // the refused edit is being carried out: the file is not read
  std::function<bool()> gate_;
  bool gated() const { return !gate_ || gate_(); }
};

}  // namespace core::project
