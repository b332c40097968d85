#pragma once
// What an export writes and how: the packages, formats and file-name patterns, the options of one
// export, the planned files and the progress events; the naming of files and the default export
// folder; the plan of an export; and the run that writes the planned files one after another.
//
// File names are cleaned for every desktop system (Windows' invalid characters and device names
// included) and, beyond the 120-character limit, cut to at most MAX_NAME_BYTES bytes of UTF-8, so
// that a name, its "_n" clash suffix, its extension and its temporary form stay under Linux's
// 255-byte limit for one name.
//
// Each file is written under a temporary name beside its target, created exclusively (never
// through a planted link), forced to disk and moved over the target in one step; the temporary
// file is removed on every failure. An export never replaces a protected file (the open project
// workbook): the plan names its files around it, and the writer refuses it.
//
// Threads: planning runs on the GUI thread; the run runs on the export thread and reads only the
// immutable files and options handed to it (and the translation catalogues).
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/atomic_file.hpp"
#include "core/base/params.hpp"
#include "core/exporter/sheets.hpp"
#include "core/i18n/date_format.hpp"
#include "core/school/models.hpp"

namespace core::exporter::packages {

// ---- packages, formats, patterns -----------------------------------------------------------------

inline constexpr std::string_view MASTER = "master";
inline constexpr std::string_view GRADE = "grade";
inline constexpr std::string_view TEACHER = "teacher";
inline constexpr std::string_view ROOM = "room";
inline constexpr std::string_view COMBINED = "combined";
inline constexpr std::array<std::string_view, 5> PACKAGES{MASTER, GRADE, TEACHER, ROOM, COMBINED};
inline constexpr std::array<std::string_view, 4> DEFAULT_PACKAGES{MASTER, GRADE, TEACHER, ROOM};

inline constexpr std::string_view PDF = "pdf";
inline constexpr std::string_view XLSX = "xlsx";

inline constexpr std::string_view DEFAULT_PATTERN = "{type}_{entity}_{year}";
inline constexpr std::array<std::string_view, 3> PATTERNS{DEFAULT_PATTERN, "{entity}_{year}",
                                                          "{year}_{type}_{entity}"};
// The token names of a pattern, in the order they are filled in; written in braces.
inline constexpr std::array<std::string_view, 3> PATTERN_TOKENS{"type", "entity", "year"};

inline constexpr std::string_view FOLDER_NAME = "Pelantro";
inline constexpr std::size_t MAX_NAME = 120;        // code points, extension not counted
inline constexpr std::size_t MAX_NAME_BYTES = 200;  // UTF-8 bytes, extension not counted

// ---- events --------------------------------------------------------------------------------------

inline constexpr std::string_view FILE_START = "file_start";
inline constexpr std::string_view FILE_DONE = "file_done";
inline constexpr std::string_view FILE_ERROR = "file_error";
inline constexpr std::string_view FINISHED = "finished";
inline constexpr std::string_view CANCELLED = "cancelled";

inline constexpr std::string_view ERROR_LOCKED = "export.error.locked";  // {file}
inline constexpr std::string_view ERROR_FAILED = "export.error.failed";  // {file, detail}

// Whether a code point may not stay in a file name: < > : " / \ | ? * and U+0000..U+001F.
bool is_invalid(char32_t c);
// Whether an upper-case text is a reserved device name: CON, PRN, AUX, NUL, COM1..9, LPT1..9.
bool is_reserved(std::string_view upper);

// ---- records -------------------------------------------------------------------------------------

// The options of one export.
struct ExportOptions {
  std::filesystem::path folder;
  std::vector<std::string> packages{DEFAULT_PACKAGES.begin(), DEFAULT_PACKAGES.end()};
  std::vector<std::string> formats{std::string(PDF)};
  std::string paper = "letter";
  bool color = true;
  bool contact = false;
  std::string language = "en";
  std::string pattern = std::string(DEFAULT_PATTERN);
  std::optional<date_format::DateTime> generated{};
  sheets::PrintContent content{};
  std::optional<std::pair<std::string, std::string>> only{};  // (sheet kind, entity key)
  std::vector<std::pair<std::string, std::string>> grays{};   // (subject colour, grey)

  bool has_package(std::string_view id) const;
  bool has_format(std::string_view id) const;
};

// One planned output file. A PDF fills `pages`, a workbook some of the three kind lists.
struct ExportFile {
  std::filesystem::path path;
  std::string format;
  std::string package;
  std::vector<sheets::SheetRef> pages{};
  std::vector<sheets::SheetRef> grades{};
  std::vector<sheets::SheetRef> teachers{};
  std::vector<sheets::SheetRef> rooms{};
  bool single = false;
};

// One progress event of a run.
struct ExportEvent {
  std::string kind;
  std::int64_t index = 0;
  std::int64_t total = 0;
  std::optional<std::filesystem::path> path{};
  std::string key{};
  Params params{};
  std::vector<std::filesystem::path> written{};
};

// ---- names and folder ----------------------------------------------------------------------------

// The text made into a file name any desktop system accepts; never empty, never fails, never
// beginning with ".", "-" or "_".
std::string sanitize(std::string_view name);

// Whether a code point is one of the embedding, override and isolate controls of bidirectional
// text (U+202A to U+202E, U+2066 to U+2069), which no file name keeps: a file manager would show
// the name in another order than it is stored.
bool is_bidi_control(char32_t c);

// The name without a first word that repeats `word` (case ignored, a blank after it): "Aula 4.A"
// under "aula" gives "4.A"; any other name, or one that is the word alone, as it is.
std::string without_word(std::string_view name, std::string_view word);

// The pattern filled with the type text of `kind` in `language`, the entity and the year, cleaned,
// then "." and the extension. Where the pattern writes the type, an entity that begins with the
// type's word does not repeat it ("aula_4.A", not "aula_Aula_4.A").
std::string file_name(std::string_view pattern, std::string_view kind, std::string_view entity,
                      std::string_view year, std::string_view extension, std::string_view language);

// The documents folder's "Pelantro" folder, and in it the cleaned workbook name less its kind
// endings (".pelantro.xlsx", ".pelantro-base.xlsx", ".xlsx") when a workbook is given. Creates nothing.
std::filesystem::path default_folder(const std::optional<std::filesystem::path>& workbook = std::nullopt);

// ---- the plan ------------------------------------------------------------------------------------

// The files an export writes, in order: master PDF, grade, teacher and room PDFs, combined PDF,
// then the one workbook; or the one timetable of `only`. Names that clash (case-folded) within
// the plan, or with a protected file of the same folder, get "_2", "_3", ... before the extension.
std::vector<ExportFile> plan(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                             const ExportOptions& options,
                             const std::optional<std::filesystem::path>& base_dir = std::nullopt,
                             const std::vector<std::filesystem::path>& protected_paths = {});

// The sheets of every kind (in KINDS order) as a plan builds them.
using KindSheets = std::array<std::vector<sheets::SheetRef>, 3>;
KindSheets build_all(const SchoolData& data, const std::vector<Ref<Placement>>& placements,
                     const std::optional<std::filesystem::path>& base_dir = std::nullopt);

// The plan made from sheets built already: the same files as `plan` for the school year `year`.
// Naming and counting then cost no sheet building (a screen keeps the sheets between changes).
std::vector<ExportFile> plan(const KindSheets& built, std::string_view year, const ExportOptions& options,
                             const std::vector<std::filesystem::path>& protected_paths = {});

// The planned paths at which something exists already, in plan order.
std::vector<std::filesystem::path> existing(const std::vector<ExportFile>& files);

// ---- the run -------------------------------------------------------------------------------------

// Writes the content of one file into its open temporary file (bytes through `temp.write`, or a
// library writing to `temp.temp_path()`). The default renders the PDF or builds the workbook.
using FileWriter = std::function<void(const ExportFile& item, const ExportOptions& options, AtomicFile& temp)>;
void write_content(const ExportFile& item, const ExportOptions& options, AtomicFile& temp);

// What a run needs besides its files and options: the writer (tests replace it) and the files it
// must never replace.
struct RunHooks {
  FileWriter writer{};
  std::vector<std::filesystem::path> protected_paths{};
};

// The temporary file's name beside a target: "." + stem + "." + pid + ".tmp" + suffix (a later
// attempt, when that name is taken, adds "-" + attempt after the pid).
std::string temp_name(const std::filesystem::path& target, int attempt = 0);
// The process id in a name temp_name() gives (for any target), or nullopt for any other name.
std::optional<long> temp_owner(std::string_view name);

// Writes one file: creates its folder, writes the temporary file, moves it over the target.
// Throws the failure of the step that failed; the temporary file is gone by then. A protected
// target is refused with std::runtime_error before anything is written.
void write_file(const ExportFile& item, const ExportOptions& options, const RunHooks& hooks = {});

using Emit = std::function<void(ExportEvent)>;

// Writes the files in order, emitting FILE_START and then FILE_DONE or FILE_ERROR for each, and
// one closing event: FINISHED, or CANCELLED when `cancel` is set before a file. A failure of one
// file never ends the run: a write error becomes the key of write_errors naming the file or its
// folder (a refusal to write in the folder error.write.denied, as a save says it), a refusal by an
// existing file the folder would let be replaced ERROR_LOCKED, anything else ERROR_FAILED with a
// detail that names no temporary file. First, the temporary files and folders that killed exports
// left in the files' folders go (remove_stale_temp_files with temp_owner). Returns the targets
// written.
std::vector<std::filesystem::path> run(const std::vector<ExportFile>& files, const ExportOptions& options,
                                       const Emit& emit, const std::atomic<bool>* cancel = nullptr,
                                       const RunHooks& hooks = {});

// Whether a failure is the system refusing access (EACCES, EPERM): "locked", not "failed".
bool is_permission_error(const std::error_code& code);

}  // namespace core::exporter::packages
