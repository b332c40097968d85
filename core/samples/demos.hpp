#pragma once
// The six demo schools as project workbooks: each is built once per language from its sample
// school into the data folder (or shipped beside the program), and every opening gets a fresh
// working copy in a folder of the running process, so a demo is never changed in place.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/school/models.hpp"

namespace core::demos {

inline constexpr std::string_view BASIC = "basic";
inline constexpr std::string_view INTERMEDIATE = "intermediate";
inline constexpr std::string_view ADVANCED = "advanced";
inline constexpr std::string_view COMPLEX = "complex";
inline constexpr std::string_view LARGE = "large";
inline constexpr std::string_view ERRORS = "errors";
// The order in which the demos are offered.
inline constexpr std::array<std::string_view, 6> ORDER{BASIC, INTERMEDIATE, ADVANCED, COMPLEX, LARGE, ERRORS};

// Resource folder of shipped demo workbooks, one sub-folder per language.
inline constexpr std::string_view FOLDER = "assets/demos";
// School year of every demo workbook.
inline constexpr std::int64_t YEAR = 2026;
// Working copies older than this, of program instances that have ended, are swept away.
inline constexpr double MAX_AGE_S = 3600;
// Resource folder of the name lists, one "<language>.json" per language.
inline constexpr std::string_view NAMES_FOLDER = "assets/demos/names";
// Teacher id of the assistant the advanced demo adds to its computer lab.
inline constexpr std::string_view ASSISTANT = "DOC_DAUX";

// "demo_" + number + "_" + id + ".xlsx"; throws std::out_of_range for an unknown id.
std::string file_name(std::string_view demo_id);

// The demo school translated into `language`: its sample school (built in its base language, with
// the changes of the advanced and errors demos), the demo's school-wide gap limits, every teacher's
// subjects, the texts and teacher names of `language`, and short names derived afterwards. A new
// school on every call; throws std::out_of_range for an unknown id before building anything.
SchoolData build(std::string_view demo_id, std::string_view language);

// The builders' steps, exposed for tests.
// The advanced demo in English: families "B" and "D" of the three-family sample, its lab "COMP_D"
// holding two groups, every lab lesson split with the assistant "DOC_DAUX".
SchoolData advanced();
// The basic sample in English with faults: a lesson in an unknown room, the last teacher's id given
// twice, the last subject without a colour.
SchoolData with_errors();
// Writes the demo's school-wide gap limits (complex, large) into the meta; an absent limit clears
// its field. Other demos are left as they are.
SchoolData& apply_demo_limits(SchoolData& data, std::string_view demo_id);
// Sets every teacher's subjects_taught to the subjects it is declared for or teaches, in subject order.
SchoolData& with_capabilities(SchoolData& data);

// Translates the school's texts through the catalogue keys under "demo_content." (left as built
// where there is no text) and renames its teachers from the language's name list, if there is one.
SchoolData& localize(SchoolData& data, std::string_view demo_id, std::string_view language);
// The parsed name list of the language; null when there is none. Throws for a file that cannot be
// read or is not JSON.
nlohmann::ordered_json names(std::string_view language);
// Renames the teachers from a parsed name list ("given", "family", optional "subjects", "country",
// "school"); an empty object or null changes nothing. Throws std::runtime_error when a list is
// missing or runs out of names, or no abbreviation is free.
void rename_people(SchoolData& data, const nlohmann::ordered_json& names);
// The two upper-cased initials, with 2 to 99 appended when taken; throws when all are taken.
std::string initials(std::string_view given, std::string_view family, const std::set<std::string>& taken);

// Where a shipped workbook of the demo in that language would lie (not tested for existence).
std::filesystem::path packaged(std::string_view demo_id, std::string_view language);
// Builds the demo school and writes it as a new project workbook in `language` at `path` (for the
// errors demo with a word in the second teacher's daily limit); the workbook is made complete in a
// temporary file beside `path` and renamed into place. Throws std::invalid_argument for a language
// that is not a plain code, and the errors of building and writing.
std::filesystem::path write(std::string_view demo_id, std::string_view language, const std::filesystem::path& path);
// Where the program builds the demo workbook of a language: the data folder's "demos", "built",
// the program version (a newer program builds its own), the language, the file name.
std::filesystem::path built_path(std::string_view demo_id, std::string_view language);
// The shipped workbook when there is one, else the one built in the data folder (built first when
// missing).
std::filesystem::path pristine(std::string_view demo_id, std::string_view language);
// A fresh copy of the pristine workbook, named like a project workbook, in this process's own
// folder under the data folder's demos work folder (stale folders of ended instances swept first).
// Throws the errors of building, writing and copying.
std::filesystem::path working_copy(std::string_view demo_id, std::string_view language);
// Removes the entries of `work` older than `max_age_s` seconds, except `keep` and the folders of
// running processes; errors on single entries are ignored.
void clean_work(const std::filesystem::path& work, const std::filesystem::path& keep, double max_age_s = MAX_AGE_S);

// ---- figures ------------------------------------------------------------------------------------

// The counts of one demo school as the demos panel shows them.
struct Figures {
  std::int64_t teachers = 0;      // teacher rows, a repeated id counted again
  std::int64_t subjects = 0;
  std::int64_t sections = 0;
  std::int64_t rooms = 0;
  std::int64_t classes = 0;       // weekly lesson blocks (shown as lessons)
  std::int64_t periods = 0;       // weekly periods of all lessons
  std::int64_t doubles = 0;       // weekly double blocks
  std::int64_t splits = 0;        // lessons split into two groups
  std::int64_t hourly = 0;        // teachers with a whole named day blocked
  std::int64_t shared_rooms = 0;  // rooms of a type other than standard
  std::int64_t closed = 0;        // availability rows of the whole school or of a level
  std::int64_t errors = 0;        // audit errors
  std::int64_t warnings = 0;      // audit warnings

  // The time a run of the default solver mode takes, in seconds: 1.1e-5 × classes^1.5.
  double estimate() const;
  // The time figure: max(1, the estimate rounded half to even).
  std::int64_t seconds() const;
  bool operator==(const Figures&) const = default;
};

// The figures of a school in memory, with the given audit counts.
Figures figures_of(const SchoolData& data, std::int64_t errors = 0, std::int64_t warnings = 0);

// The figures of the demo's pristine workbook in `language` (built first when missing), read and
// audited once per workbook path and modification time for the life of the process; a caller that
// asks while another thread reads the same workbook waits for that reading. Failures are not
// remembered.
Figures figures(std::string_view demo_id, std::string_view language);

// The figures `figures` read before for the demo's pristine workbook as it is now; none when it
// has not read them yet, or the workbook is missing or changed since. Reads and builds nothing.
std::optional<Figures> known_figures(std::string_view demo_id, std::string_view language);

// Reads demos' figures on a thread of its own, in the order asked, so that the first look at a
// demo does not wait for its workbook to be built, read and audited. The thread starts with the
// first request and is joined when the reader goes (after the reading under way, if any).
class FiguresReader {
 public:
  struct Result {
    std::string demo;
    std::string language;
    std::optional<Figures> figures;  // none when they could not be read
    std::string error;               // why, then
  };

  FiguresReader() = default;
  ~FiguresReader();
  FiguresReader(const FiguresReader&) = delete;
  FiguresReader& operator=(const FiguresReader&) = delete;

  // Asks for the figures of a demo; a request already waiting moves to the front.
  void request(std::string_view demo_id, std::string_view language);
  // Asks for every demo's figures, to be read in the order the demos are offered.
  void request_all(std::string_view language);
  // The figures read since the last call, oldest first.
  std::vector<Result> take();
  // Whether a request of the demo in `language` waits or is being read.
  bool pending(std::string_view demo_id, std::string_view language) const;

 private:
  void run();
  // Puts a request in front of those waiting; the caller holds mutex_ and starts the thread.
  void queue_front(std::string_view demo_id, std::string_view language);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, std::string>> requests_;
  std::optional<std::pair<std::string, std::string>> reading_;
  std::vector<Result> done_;
  bool stop_ = false;
  std::thread thread_;
};

namespace testing {
// Called by write() once the workbook is made and before it is finished; a hook that throws fails
// the write there. An empty function removes it. Not for use outside tests.
void set_write_fault(std::function<void()> hook);
}  // namespace testing

}  // namespace core::demos
