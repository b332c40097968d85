#pragma once
// The step-by-step guide's model: its two modes and the steps of each, the flags that record what
// the user did outside the steps, the progress record with its stored form (four texts in the
// project meta and in the settings), and the step checks that tell from the open project what a
// step still lacks. Plain values and functions: nothing here is cached or kept between calls.
#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/params.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/models.hpp"

namespace core::project {
class Project;
}

namespace core::guide {

// ---- modes, steps, flags: stored texts -------------------------------------------------------------

inline constexpr std::string_view HERE = "here";    // the school's data entered in the program's screens
inline constexpr std::string_view EXCEL = "excel";  // the base lists workbook filled in and imported
inline constexpr std::array<std::string_view, 2> MODES{HERE, EXCEL};

inline constexpr std::string_view SCHOOL = "school";
inline constexpr std::string_view SCHOOL_DAY = "school_day";
inline constexpr std::string_view SUBJECTS = "subjects";
inline constexpr std::string_view ROOMS = "rooms";
inline constexpr std::string_view TEACHERS = "teachers";
inline constexpr std::string_view GRADES = "grades";
inline constexpr std::string_view DOWNLOAD = "download";
inline constexpr std::string_view IMPORT = "import";
inline constexpr std::string_view REVIEW = "review";
inline constexpr std::string_view AVAILABILITY = "availability";
inline constexpr std::string_view PLAN = "plan";
inline constexpr std::string_view GENERATE = "generate";
inline constexpr std::string_view MATRIX = "matrix";
inline constexpr std::string_view SAVE = "save";
inline constexpr std::string_view EXPORT = "export";

using StepList = std::span<const std::string_view>;

inline constexpr std::array<std::string_view, 10> HERE_STEPS{SCHOOL,   SCHOOL_DAY, SUBJECTS, ROOMS, TEACHERS,
                                                             GRADES,   GENERATE,   MATRIX,   SAVE,  EXPORT};
inline constexpr std::array<std::string_view, 11> EXCEL_STEPS{SCHOOL,       SCHOOL_DAY, DOWNLOAD, IMPORT,
                                                              REVIEW,       AVAILABILITY, PLAN,   GENERATE,
                                                              MATRIX,       SAVE,       EXPORT};

struct ModeSteps {
  std::string_view mode;
  StepList steps;
};
// Each mode with its ordered steps, in the order of MODES.
inline constexpr std::array<ModeSteps, 2> STEPS{ModeSteps{HERE, HERE_STEPS}, ModeSteps{EXCEL, EXCEL_STEPS}};
// The steps of a mode; none for a text that is no mode (compared exactly).
std::optional<StepList> steps_of(std::string_view mode);

// Steps that count as done only once the user has passed them, whatever the project holds.
inline constexpr std::array<std::string_view, 4> PASSED_ONLY{REVIEW, AVAILABILITY, MATRIX, EXPORT};

inline constexpr std::string_view DOWNLOADED = "downloaded";  // a base lists workbook was written
inline constexpr std::string_view HAS_FILLED = "has_filled";  // the user has a filled-in one at hand
inline constexpr std::string_view IMPORTED = "imported";      // a base lists workbook was imported
inline constexpr std::array<std::string_view, 3> FLAGS{DOWNLOADED, HAS_FILLED, IMPORTED};

// The four keys of the stored progress, declared once by the workbook schema.
inline constexpr std::string_view META_MODE = excel_schema::GUIDE_META_KEYS[0];
inline constexpr std::string_view META_STEP = excel_schema::GUIDE_META_KEYS[1];
inline constexpr std::string_view META_FLAGS = excel_schema::GUIDE_META_KEYS[2];
inline constexpr std::string_view META_PASSED = excel_schema::GUIDE_META_KEYS[3];

// ---- records ---------------------------------------------------------------------------------------------

// One text a check produces: a translation key with its named parameters (each message its own).
struct Message {
  std::string key;
  Params params{};
  bool operator==(const Message&) const = default;
};

// The guide's progress. A value: every move derives a new record. Neither the fields nor `at`,
// `with_flag` and `past` are validated; `steps`, `index` and `to_meta` need a mode of MODES (and
// `index` a step of its list) and throw std::logic_error otherwise.
struct Record {
  std::string mode;
  std::string step;
  std::set<std::string> flags{};   // ordered by code point
  std::set<std::string> passed{};

  bool operator==(const Record&) const = default;

  StepList steps() const;
  std::size_t index() const;
  Record at(std::string_view new_step) const;
  Record with_flag(std::string_view flag) const;
  Record past(std::string_view passed_step) const;

  // The four meta keys in order: mode and step unchanged, every flag sorted and joined by ",", the
  // passed steps in the mode's order joined by "," (values outside the mode's list left out).
  GuideState to_meta() const;
  // The record stored under the four keys, or none when the trimmed mode is not exactly one of
  // MODES. A missing key or a value that is not a text reads as "". Never throws.
  static std::optional<Record> from_meta(const GuideState& values);
  // The same over a JSON object (a settings entry); anything but an object reads as empty.
  static std::optional<Record> from_meta(const nlohmann::ordered_json& values);
};

// A new guide of `mode` at its first step. Throws std::logic_error for a text that is no mode.
Record start(std::string_view mode);

// The settings keep a record per workbook path with the workbook it was made on: beside the four
// meta keys, SETTINGS_WORKBOOK holds the digest of the workbook file's bytes when the open workbook
// held nothing unsaved, else "" (work no file holds: a recovery copy keeps that in its own meta).
inline constexpr std::string_view SETTINGS_WORKBOOK = "workbook";
// The settings entry of the stored form `meta` made on the workbook file of digest `workbook`.
nlohmann::ordered_json settings_entry(const GuideState& meta, std::string_view workbook);
// Whether a settings entry describes the workbook file of digest `workbook`: made on it, and
// neither on unsaved work nor on no file ("" on either side describes nothing).
bool describes(const nlohmann::ordered_json& entry, std::string_view workbook);

// What one step still lacks (`missing`) and hints that never hold it back (`notes`).
struct Check {
  std::vector<Message> missing{};
  std::vector<Message> notes{};
  bool ready() const { return missing.empty(); }
};

// ---- the step checks -----------------------------------------------------------------------------------

// What the checks read of the open project. The program's project document is read through
// `check(step, project, record)`; tests and tools may give their own.
class ProjectFacts {
 public:
  virtual ~ProjectFacts() = default;
  virtual const SchoolData* data() const = 0;  // none: no workbook open
  virtual bool has_timetable() const = 0;
  virtual int error_count() const = 0;
  virtual bool dirty() const = 0;
  // Whether the school's name is only the one a new timetable is given (the default file name),
  // which names no school; none is, unless the facts know that name.
  virtual bool default_school_name(std::string_view /*name*/) const { return false; }
};

// What `step` still lacks in the project and what is worth saying about it. Of the record only the
// flags are read. With no workbook open every step is ready.
Check check(std::string_view step, const ProjectFacts& project, const Record& record);
Check check(std::string_view step, const project::Project& project, const Record& record);

// Whether the step counts as done: a PASSED_ONLY step once passed; "save" once passed and ready;
// any other step when its check is ready.
bool done(std::string_view step, const ProjectFacts& project, const Record& record);
bool done(std::string_view step, const project::Project& project, const Record& record);

// The sizes of the school's lists for the steps' texts: "subjects", "rooms", "teachers",
// "sections" and "lessons", in this order.
Params counts(const SchoolData& data);

}  // namespace core::guide
