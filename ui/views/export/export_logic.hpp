#pragma once
// The export screen without the display: the option state of the tab and everything worked out
// from it — the export and page options, the grey tones, the stored and shown file-name pattern,
// the package counts and planned files, the entity lists and the previewed entity, the preview's
// scale and placement, the notice, the state of the buttons and counts, the export summary, the
// log lines of export events, and the print-content ticks.
//
// Every sheet of every kind is built once and kept until a project change that can alter them
// (the stale rule), so a keystroke in the pattern only names and counts files.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/image.hpp"
#include "core/exporter/packages.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/project/app_config.hpp"
#include "core/project/project.hpp"
#include "ui/views/host/export_run_logic.hpp"
#include "ui/widgets/choice_logic.hpp"
#include "ui/widgets/elide.hpp"

namespace ui::views::export_logic {

namespace pk = core::exporter::packages;
namespace pdf = core::exporter::pdf_export;
namespace sh = core::exporter::sheets;

inline constexpr std::array<std::string_view, 5> PACKAGE_ORDER{pk::MASTER, pk::GRADE, pk::TEACHER, pk::ROOM,
                                                               pk::COMBINED};
inline constexpr std::array<std::string_view, 2> FORMATS{pk::PDF, pk::XLSX};
inline constexpr std::array<std::string_view, 5> ZOOMS{"page", "fit", "75", "100", "150"};
inline constexpr std::array<std::string_view, 4> PAPERS{"letter", "oficio", "legal", "a4"};
inline constexpr int DEBOUNCE_MS = 250;
inline constexpr int LOG_LINES = 3;
inline constexpr int SIDE_WIDTH = 286;
inline constexpr int PACKAGES_WIDTH = 296;
inline constexpr std::string_view CUSTOM = "custom";
// Where the example file name and the pattern list put the stand-in of the section's name while the
// school has no section (a word that file_name keeps as it is).
inline constexpr std::string_view EXAMPLE_ENTITY = "SECTIONNAME";
inline constexpr std::string_view YEAR_WITHOUT_PROJECT = "2026";

// ---- the preview -----------------------------------------------------------------------------

// Pixels per PDF point for a zoom on a canvas of w × h screen pixels.
double preview_scale(std::string_view zoom, int canvas_width, int canvas_height, const pdf::PdfOptions& options);

// Where a page image of iw × ih goes on a canvas of width w: the image's top-left corner, the paper
// edge one pixel outside it (x1, y1, x2, y2) and the canvas's scroll region.
struct PagePlacement {
  int x = 0;
  int y = 0;
  std::array<int, 4> edge{};
  std::array<int, 4> region{};
  bool operator==(const PagePlacement&) const = default;
};
PagePlacement place_page(int canvas_width, int image_width, int image_height);

// Units to scroll for a wheel delta: delta / -120, truncated toward zero.
int wheel_units(int delta);

// Whether a canvas resize asks for a new render: only for "page" and "fit", and only when the size
// differs from that of the last page render.
bool resize_renders(std::string_view zoom, std::pair<int, int> size, std::pair<int, int> preview_size);

// The notice under the toolbar: the omitted letterhead parts, then the small-type line.
std::vector<std::string> notice_lines(const std::vector<std::string>& omitted, bool small_type);

// The picture turned a quarter turn, clockwise or counter-clockwise (the arrows of the entity
// choice are the downward chevron turned: clockwise it points left).
core::image::Rgba turn_quarter(const core::image::Rgba& picture, bool clockwise);

// ---- log, unfolding, project changes -----------------------------------------------------------

struct LogLine {
  std::string key;
  std::string level;
  core::Params params;
};
// The log lines of one export event (none for a file start). A run that failed as a whole (a
// closing event carrying an error key) gives its error line before the closing line.
std::vector<LogLine> log_lines(const pk::ExportEvent& event);

// Whether the folded log unfolds: when the left column has at least the log's body height spare.
bool should_unfold(bool collapsed, int spare_height, int body_height);

// Whether a project change can alter what the tab shows (file, data, solution, placements, solver).
bool relevant_change(const core::project::Changes& changes);

// ---- the state of the tab ------------------------------------------------------------------------

struct TabState {
  std::string generate_text;
  std::string generate_style;
  bool generate_enabled = false;
  std::string blocked;
  std::string count_text;
  std::array<std::string, 5> package_labels{};  // in PACKAGE_ORDER
  bool open_enabled = false;
  bool this_enabled = false;
  bool print_enabled = false;
};

// What the summary dialog shows, worded.
struct Summary {
  std::vector<std::pair<std::string, std::string>> packages{};
  std::int64_t total = 0;
  std::string formats{};
  std::string paper{};
  std::string color{};
  std::string folder{};
  std::vector<std::string> warnings{};
};

// What `pattern_typed` decided: the value of the pattern choice and whether the custom box shows.
struct PatternChoice {
  std::string choice;
  bool custom = false;
  bool operator==(const PatternChoice&) const = default;
};

class ExportViewModel {
 public:
  using Counts = std::map<std::string, std::map<std::string, std::int64_t>>;

  // Reads the stored export settings; the export language starts on the interface language and
  // follows it until the user picks one on the tab.
  ExportViewModel(core::project::Project& project, ExportRun& controller);

  // ---- option state (the view writes what the user changes) ----
  std::map<std::string, bool, std::less<>> packages;  // package id -> ticked
  std::map<std::string, bool, std::less<>> formats;   // format id -> ticked
  bool color = true;
  bool grayscale = false;
  std::string paper;
  std::string language;
  // Whether the user picked the export language on the tab (it then no longer follows the
  // interface's).
  bool language_picked = false;
  std::string folder_text;
  // The pattern in force, in stored form.
  std::string pattern;

  // ---- options ----
  // The interface language changed: the export language follows it unless the user picked one;
  // true when the export language changed.
  bool interface_language_changed();
  pk::ExportOptions options() const;
  pdf::PdfOptions pdf_options() const;
  std::vector<std::pair<std::string, std::string>> gray_tones() const;
  // Stores paper, colour and grey tones in one settings update.
  void store_options();
  // Chosen in the folder dialog: shown and stored.
  void choose_folder(const std::string& folder);
  // The folder line after a file change: the controller's folder while a project is open, else "".
  std::string folder_for_file_change() const;
  // A file opened, made, reloaded or closed starts the tab afresh (true then): its log and the
  // folder of the last export were the other file's, and that folder is forgotten unless an export
  // still runs. A save under another name goes on with the same work.
  bool starts_afresh(const core::project::Changes& changes);

  // ---- file-name pattern ----
  static std::string shown_pattern(std::string_view stored);
  static std::string stored_pattern(std::string_view shown);
  // A write of the pattern text: sets and stores the pattern; `custom_selected` and `entry_focused`
  // describe the choice and the keyboard focus at that moment.
  PatternChoice pattern_typed(std::string_view text, bool custom_selected, bool entry_focused);
  // The pattern choice's value at the start: the stored pattern when offered, else CUSTOM.
  std::string start_choice() const;
  // The name a PDF of the pattern gets: for the entity the preview shows, else the school's first
  // section, else (no section yet) with "<section>" where a section's name will go.
  std::string example_name(std::string_view stored) const;
  std::string example_text() const;
  widgets::ChoiceOptions pattern_options() const;

  // ---- plan ----
  Counts package_counts();
  std::int64_t planned_files();
  TabState state(bool entity_shown);
  Summary summary();

  // ---- entities ----
  const std::vector<std::pair<std::string, std::string>>& entities(std::string_view kind) const;
  void reload_entities();
  // The entity options of the current kind (one blank option when it has none).
  widgets::ChoiceOptions entity_options() const;
  // Lists the entities of `kind` and selects: the current entity when `keep` and still listed, else
  // the first.
  void kind_changed(bool keep = false);
  // False when the kind has no entities (nothing changes).
  bool step_entity(int step);
  bool show_entity(std::string_view kind, std::string_view key);
  std::string kind = std::string(pk::GRADE);
  std::optional<std::string> entity;
  // The sheet of the previewed entity (from the kept sheets when they are built).
  sh::SheetRef preview_sheet();

  // ---- project changes ----
  // Sets the stale mark and drops the kept sheets on a relevant change; true when relevant.
  bool project_changed(const core::project::Changes& changes);
  bool stale = true;
  bool sheets_kept() const { return built_.has_value(); }
  // The kept sheets when they were built for the workbook's folder as it is now (a save under
  // another name keeps them, though a relative logo path then points elsewhere); else none.
  const pk::KindSheets* sheets_for_export() const;
  // How many times every sheet was built here, on the caller's thread (for tests and the bench).
  int sheet_builds() const { return builds_; }
  // Starts building every sheet on a thread of its own, from copies of the school and timetable in
  // force, so that the next plan or preview finds them made; nothing while they are kept or being
  // built already, while the solver runs, or when nothing can be planned. A relevant change since
  // drops what that thread makes: the sheets are then built again when needed.
  void build_ahead();
  // How many times the sheets built ahead were taken.
  int sheets_taken_ahead() const { return taken_ahead_; }

  // ---- print-content ticks ----
  sh::PrintContent print_content() const;
  // The stored choice (or the defaults without a project), in PRINT_KEYS order.
  std::vector<std::pair<std::string, bool>> stored_content() const;
  void content_changed(const std::string& key, bool value);
  // The ticks after a click on the tick-all link, given the ticks now; stores the changed ones.
  std::vector<std::pair<std::string, bool>> toggle_all(const std::vector<std::pair<std::string, bool>>& ticks);
  static std::string all_link_key(const std::vector<std::pair<std::string, bool>>& ticks);

  core::project::Project& project() { return project_; }
  ExportRun& controller() { return controller_; }

 private:
  void store(const core::app_config::Value& values);
  std::optional<std::filesystem::path> base_dir() const;
  bool can_plan() const;
  const pk::KindSheets& built();
  // The sheets built ahead when they were made for the school in force and the folder now; none
  // otherwise (waits for a build still running for them).
  std::optional<pk::KindSheets> take_ahead();
  struct Ahead;

  core::project::Project& project_;
  ExportRun& controller_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>, std::less<>> entities_;
  std::optional<pk::KindSheets> built_;
  std::optional<std::filesystem::path> built_dir_;  // the folder the kept sheets resolve paths in
  int builds_ = 0;
  bool store_failed_ = false;
  // Counts the relevant changes: sheets built ahead are taken only for the count they began at.
  std::uint64_t changes_ = 0;
  std::shared_ptr<Ahead> ahead_;
  // Builds overtaken by a change, joined once they end or when the model goes.
  std::vector<std::shared_ptr<Ahead>> retired_;
  int taken_ahead_ = 0;

 public:
  ~ExportViewModel();
  ExportViewModel(const ExportViewModel&) = delete;
  ExportViewModel& operator=(const ExportViewModel&) = delete;
};

}  // namespace ui::views::export_logic
