#pragma once
// Crash-recovery copies of unsaved work: a project workbook per copy in the "recovery" folder of the
// data folder with a JSON note beside it saying what it is, where it came from, when and by which
// process it was written; the scan for the copies of ended runs, which prunes old and broken ones.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/models.hpp"
#include "core/workbook/excel_io.hpp"

namespace core::recovery {

inline constexpr std::string_view FOLDER = "recovery";
// Copies whose note time lies more than this many days before now are deleted by the scan, once
// they have been offered to the user.
inline constexpr int MAX_AGE_DAYS = 14;
// Seconds between two copies (for the keeper).
inline constexpr int INTERVAL_S = 120;

// A local date and time without time zone.
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

// The run prefix of every copy this process writes: the process id, "_" and the local time at which
// the program was loaded as "%Y%m%d%H%M%S". Fixed for the life of the process.
const std::string& session();

// One copy as the scan reports it.
struct Copy {
  std::filesystem::path workbook;
  std::string name;
  std::optional<std::filesystem::path> source;
  std::optional<std::string> demo;
  LocalTime saved{};
  std::int64_t pid = 0;
  bool offered = false;  // the user has been asked about it at least once
  // The user discarded this work on purpose; the copy was kept all the same.
  bool discarded = false;
  // The copy was made from the school's data alone: the workbook's own content is not in it.
  bool rebuilt = false;

  // The note beside the workbook: its last suffix ".xlsx" replaced by ".json".
  std::filesystem::path note() const;
  bool operator==(const Copy&) const = default;
};

// The recovery folder (the data folder is created when missing, this one not).
std::filesystem::path folder();

// The copy with this running number in this run: "<session>_<number>.pelantro.xlsx" in folder().
std::filesystem::path target(std::int64_t number);

// Writes the copy workbook at `path`, made whole in memory (excel_io::copy_bytes: the workbook the
// project holds with its work written in as a save writes it, the user's own content kept), through
// a temporary file ".<name without .xlsx>.<process id>.tmp.xlsx" and a rename (so a copy never
// exists half written), with its note (through ".<name without .json>.<process id>.tmp.json" and a
// rename). The note goes in first and the copy's rename last, so a copy is never without its note
// (a run killed between the two leaves a note without a workbook, or beside the earlier copy).
// Temporary files so named by processes that no longer run go from the folder first.
// A path whose folder is not the recovery folder is refused with std::invalid_argument: recovery
// copies never go to the user's folders. Errors of the workbook leave an earlier copy as it was.
// `discarded` notes that the user let this work go on purpose; a copy of work without a workbook
// is noted as rebuilt from the data. The work's workbook is used up.
std::filesystem::path write(const std::filesystem::path& path, excel_io::WorkCopy& work, std::string_view name,
                            const std::optional<std::filesystem::path>& source,
                            const std::optional<std::string>& demo, bool discarded = false);
// The same for a school alone: the copy is rebuilt from the data.
std::filesystem::path write(const std::filesystem::path& path, const SchoolData& data, std::string_view language,
                            std::string_view name, const std::optional<std::filesystem::path>& source,
                            const std::optional<std::string>& demo, bool discarded = false);

// Deletes the workbook and its note; missing files are skipped, other failures logged.
void discard(const std::filesystem::path& path);

// The copy a note describes, or nullopt when the note is unreadable or its workbook is missing.
std::optional<Copy> read(const std::filesystem::path& note);

// A note time: "YYYY-MM-DD" (its midnight) or "YYYY-MM-DD(T| )HH:MM[:SS[.f…]]" with 1 to 6 fraction
// digits, a real date and time; a time-zone offset is refused.
std::optional<LocalTime> parse_time(std::string_view text);

// The copies of ended runs, newest first (equal times in ascending order of their notes). On the
// way deletes, by `now` (default: the current local time): offered copies noted more than MAX_AGE_DAYS ago,
// unreadable notes more than a day old with their workbooks, copies without a note more than
// MAX_AGE_DAYS old, temporary files of writers that no longer run, and other temporary files more
// than an hour old. A missing folder gives nothing.
std::vector<Copy> leftovers(std::optional<LocalTime> now = std::nullopt);

// Whether the copy's source workbook was changed after the copy was written (to the second): a
// sync client, another program or a later save touched it, so the two may hold different work.
bool source_changed(const Copy& copy);

// Records in the copy's note that the user has been asked about it, so the scan may delete it once
// it is old. Failures are logged; the note stays as it was.
void mark_offered(const Copy& copy);

// Whether the process with this id still runs.
bool process_running(std::int64_t pid);

}  // namespace core::recovery
