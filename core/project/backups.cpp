/*
 * Recognises backup files by name, lists them and copies one back. A name is cut into workbook and
 * stamp, the stamp is checked against the calendar, and only then is the file's size asked for.
 * Listing applies this to every regular .xlsx file of a folder, leaves out what does not fit and
 * sorts the rest. Restoring does not parse the name; it compares resolved paths so that the
 * backups folder is never written to.
 */
#include "core/project/backups.hpp"

#include <algorithm>
#include <system_error>

#include "core/base/atomic_file.hpp"
#include "core/base/text.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/file_kinds.hpp"

namespace core::backups {

namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// Expects digits only, which is_tail has already checked; the longest run passed here is four
// digits.
int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// Whether `rest` is "_YYYYmmdd_HHMMSS" with an optional "_<digits>".
bool is_tail(std::string_view rest) {
  if (rest.size() < 16 || rest[0] != '_' || !all_digits(rest.substr(1, 8)) || rest[9] != '_' ||
      !all_digits(rest.substr(10, 6)))
    return false;
  const std::string_view counter = rest.substr(16);
  return counter.empty() || (counter[0] == '_' && all_digits(counter.substr(1)));
}

// The stamp is a view into the stem given to match, so that text must outlive it.
struct Match {
  std::string workbook;
  std::string_view stamp;
};

// The stem split into workbook and stamp; the workbook takes the longest part that leaves a valid
// tail, as a greedy pattern would.
std::optional<Match> match(std::string_view stem) {
  // Cuts are tried from the end, and stopping at 1 keeps the workbook part from being empty. For
  // "A_20240131_080000_2" the tails "_2" and "_080000_2" are too short, then "_20240131_080000_2"
  // fits, giving workbook "A" and stamp "20240131_080000".
  for (std::size_t cut = stem.size(); cut-- > 1;) {
    const std::string_view rest = stem.substr(cut);
    if (is_tail(rest)) return Match{std::string(stem.substr(0, cut)), rest.substr(1, 15)};
  }
  return std::nullopt;
}

// "YYYYmmdd_HHMMSS" as a local time when it is a real calendar date and time.
std::optional<std::chrono::local_seconds> parse_stamp(std::string_view stamp) {
  using namespace std::chrono;
  const int y = number(stamp.substr(0, 4)), mo = number(stamp.substr(4, 2)), d = number(stamp.substr(6, 2));
  const int h = number(stamp.substr(9, 2)), mi = number(stamp.substr(11, 2)), s = number(stamp.substr(13, 2));
  const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
  // Digits alone do not make a date: 20240230 fails day.ok(), and hour 24 or second 60 is refused
  // as well.
  if (y < 1 || !day.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return local_days{day} + hours{h} + minutes{mi} + seconds{s};
}

bool ends_with_xlsx(const std::string& name) {
  const std::string folded = text::casefold(name);
  return folded.size() >= 5 && folded.compare(folded.size() - 5, 5, ".xlsx") == 0;
}

// Made absolute first, so a relative path is anchored at the current folder even when none of it
// exists. The weak form accepts a path whose last parts are not there yet, as a new target's are.
fs::path resolved(const fs::path& path) { return fs::weakly_canonical(fs::absolute(path)); }

// Whether `path` is `folder` or lies below it, comparing whole path elements.
bool within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the empty element a trailing separator leaves
    // With folder "/a/backups", "/a/backups/x.xlsx" matches every element, while
    // "/a/backups2/x.xlsx" differs at the third.
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

std::optional<Backup> read(const fs::path& path) {
  const std::string stem = file_kinds::stem(path.filename().string());
  const auto found = match(stem);
  if (!found || !ends_with_xlsx(path.extension().string())) return std::nullopt;
  const auto when = parse_stamp(found->stamp);
  // An impossible date ends the attempt; no shorter workbook part is tried.
  if (!when) return std::nullopt;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // A file that vanished after it was listed is treated as no backup, not as an error.
  if (ec) return std::nullopt;
  return Backup{path, found->workbook, *when, size};
}

std::vector<Backup> listing(const std::optional<fs::path>& folder, const std::optional<std::string>& workbook) {
  const fs::path dir = folder ? *folder : excel_safe_write::default_backups_dir();
  std::vector<Backup> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  const std::optional<std::string> wanted = workbook ? std::optional(text::casefold(*workbook)) : std::nullopt;
  // A failure to open the folder or to step to the next entry ends the loop with ec set, and the
  // throw below keeps a partial list from passing as complete.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec so that one entry whose type cannot be read is skipped without ending the
    // listing.
    std::error_code kind;
    if (!it->is_regular_file(kind) || !ends_with_xlsx(it->path().filename().string())) continue;
    auto backup = read(it->path());
    if (!backup) continue;
    if (wanted && text::casefold(backup->workbook) != *wanted) continue;
    out.push_back(std::move(*backup));
  }
  if (ec) throw fs::filesystem_error("cannot list the backups", dir, ec);
  // UTF-8 texts compare byte by byte in the order of their code points.
  std::sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) {
    if (a.when != b.when) return a.when > b.when;
    return a.path.filename().string() > b.path.filename().string();
  });
  return out;
}

fs::path restore(const fs::path& backup, const fs::path& target, const std::optional<fs::path>& folder) {
  const fs::path dir = resolved(folder ? *folder : excel_safe_write::default_backups_dir());
  const fs::path source = resolved(backup);
  const fs::path destination = resolved(target);
  // Both sides are resolved, so a target that reaches the folder through a link or ".." is still
  // refused.
  if (destination == source || within(destination, dir)) throw RestoreError("backups.inside_folder");
  std::error_code ec;
  if (!fs::is_regular_file(source, ec))
    throw RestoreError("backups.missing", Params{{"file", backup.filename().string()}});
  // Comes after both refusals, so a refused restore leaves no new folders behind.
  fs::create_directories(destination.parent_path());
  copy_file_atomic(source, destination, true);
  return destination;
}

}  // namespace core::backups
