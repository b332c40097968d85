#include "core/project/recovery.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/base/atomic_file.hpp"
#include "core/base/json_text.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/samples/demos.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/file_kinds.hpp"
#include "platform/process.hpp"

namespace core::recovery {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

auto log() { return logging::get("core.recovery"); }

LocalTime to_local(system_clock::time_point when) {
  const std::time_t t = system_clock::to_time_t(when);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return LocalTime{floor<microseconds>(when.time_since_epoch()) + seconds{tm.tm_gmtoff}};
}

LocalTime local_now() { return to_local(system_clock::now()); }

LocalTime local_of(fs::file_time_type when) {
  return to_local(time_point_cast<system_clock::duration>(file_clock::to_sys(when)));
}

// The time of the file's last change; nullopt when the file has gone in the meantime.
std::optional<LocalTime> modified(const fs::path& path) {
  std::error_code ec;
  const auto when = fs::last_write_time(path, ec);
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  if (ec) throw fs::filesystem_error("cannot read the modification time", path, ec);
  return local_of(when);
}

std::string two(unsigned v) { return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)}; }

std::string make_session() {
  const LocalTime now = local_now();
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{floor<seconds>(now - day)};
  std::string stamp = std::to_string(static_cast<int>(ymd.year()));
  stamp += two(static_cast<unsigned>(ymd.month())) + two(static_cast<unsigned>(ymd.day()));
  stamp += two(static_cast<unsigned>(hms.hours().count())) + two(static_cast<unsigned>(hms.minutes().count())) +
           two(static_cast<unsigned>(hms.seconds().count()));
  return std::to_string(::getpid()) + "_" + stamp;
}

// The run prefix is fixed when the program is loaded, not at the first copy.
[[maybe_unused]] const bool SESSION_FIXED = !session().empty();

std::string iso_seconds(LocalTime when) {
  const auto day = floor<days>(when);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{floor<seconds>(when - day)};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

// The note as Python's json.dumps(note, indent=1, ensure_ascii=False) writes it.
std::string note_text(const nlohmann::ordered_json& note) {
  std::string out = "{";
  bool first = true;
  for (auto it = note.begin(); it != note.end(); ++it) {
    out += first ? "\n " : ",\n ";
    first = false;
    out += json_text::canonical(it.key()) + ": " + json_text::canonical(it.value());
  }
  return out + "\n}";
}

bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// "name" is required; another value than a string stands for its text.
std::string name_of(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_null()) return "None";
  return json_text::canonical(nlohmann::ordered_json(v));
}

// "source": the empty values mean none, a non-empty string is the path, anything else is unreadable.
bool source_of(const nlohmann::json& v, std::optional<fs::path>& out) {
  if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0.0) ||
      ((v.is_string() || v.is_array() || v.is_object()) && v.empty()) ||
      (v.is_string() && v.get_ref<const std::string&>().empty())) {
    out.reset();
    return true;
  }
  if (!v.is_string()) return false;
  out = fs::path(v.get<std::string>());
  return true;
}

// "demo": none, or one of the demo schools.
bool demo_of(const nlohmann::json& v, std::optional<std::string>& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  const auto& id = v.get_ref<const std::string&>();
  if (std::find(demos::ORDER.begin(), demos::ORDER.end(), id) == demos::ORDER.end()) return false;
  out = id;
  return true;
}

// "pid": an integer, a finite number cut toward zero, or a string of an optional sign and ASCII
// digits, within the range of process ids; truth values are refused.
std::optional<std::int64_t> pid_of(const nlohmann::json& v) {
  constexpr auto LOW = static_cast<std::int64_t>(std::numeric_limits<pid_t>::min());
  constexpr auto HIGH = static_cast<std::int64_t>(std::numeric_limits<pid_t>::max());
  std::int64_t value = 0;
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(HIGH)) return std::nullopt;
    value = static_cast<std::int64_t>(v.get<std::uint64_t>());
  } else if (v.is_number_integer()) {
    value = v.get<std::int64_t>();
  } else if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (!std::isfinite(d) || d < static_cast<double>(LOW) || d > static_cast<double>(HIGH)) return std::nullopt;
    value = static_cast<std::int64_t>(d);
  } else if (v.is_string()) {
    std::string_view s = v.get_ref<const std::string&>();
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    if (s.empty() || !std::all_of(s.begin(), s.end(), is_digit)) return std::nullopt;
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    if (s.size() > 12) return std::nullopt;
    for (char c : s) value = value * 10 + (c - '0');
    if (negative) value = -value;
  } else {
    return std::nullopt;
  }
  if (value < LOW || value > HIGH) return std::nullopt;
  return value;
}

// The temporary file of a copy or note being written: ".", its name without the last suffix, ".",
// this process's id (with "_" and a counter for a later attempt), ".tmp" and the last suffix.
std::string temp_name(const fs::path& target, int attempt) {
  std::string out = "." + target.stem().string() + "." + std::to_string(::getpid());
  if (attempt > 0) out += "_" + std::to_string(attempt + 1);
  return out + ".tmp" + target.extension().string();
}

// The process that made a temporary file named by temp_name(), or nullopt for any other name.
std::optional<long> temp_owner(std::string_view name) {
  std::string_view rest = name;
  if (rest.empty() || rest.front() != '.') return std::nullopt;
  if (ends_with(rest, ".tmp.xlsx")) rest.remove_suffix(9);
  else if (ends_with(rest, ".tmp.json")) rest.remove_suffix(9);
  else return std::nullopt;
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot <= 1) return std::nullopt;
  std::string_view number = rest.substr(dot + 1);
  if (const std::size_t mark = number.find('_'); mark != std::string_view::npos) {
    const std::string_view counter = number.substr(mark + 1);
    if (counter.empty() || !std::all_of(counter.begin(), counter.end(), is_digit)) return std::nullopt;
    number = number.substr(0, mark);
  }
  if (number.empty() || number.size() > 9 || number.front() == '0' ||
      !std::all_of(number.begin(), number.end(), is_digit))
    return std::nullopt;
  return static_cast<long>(digits(number));
}

}  // namespace

const std::string& session() {
  static const std::string value = make_session();
  return value;
}

fs::path Copy::note() const { return fs::path(workbook).replace_extension(".json"); }

fs::path folder() { return app_paths::data_dir() / FOLDER; }

fs::path target(std::int64_t number) {
  return folder() / (session() + "_" + std::to_string(number) + std::string(file_kinds::TIMETABLE_SUFFIX));
}

fs::path write(const fs::path& path, const SchoolData& data, std::string_view language, std::string_view name,
               const std::optional<fs::path>& source, const std::optional<std::string>& demo, bool discarded) {
  excel_io::WorkCopy work;
  work.data = data;
  work.language = std::string(language);
  return write(path, work, name, source, demo, discarded);
}

fs::path write(const fs::path& path, excel_io::WorkCopy& work, std::string_view name,
               const std::optional<fs::path>& source, const std::optional<std::string>& demo, bool discarded) {
  const std::string file = path.filename().string();
  const auto resolved = [](const fs::path& p) { return fs::weakly_canonical(fs::absolute(p)); };
  if (resolved(path.parent_path()) != resolved(folder()) || file.empty() || file[0] == '.' || !ends_with(file, ".xlsx"))
    throw std::invalid_argument("a recovery copy belongs in the recovery folder: " + path.string());

  const bool rebuilt = work.rebuilt();
  // The copy is made whole in memory and goes through a temporary file named with this process:
  // the next write in the folder removes what a writer killed on the way left there.
  const std::string bytes = excel_io::copy_bytes(work, path);
  fs::create_directories(path.parent_path());
  remove_stale_temp_files(path.parent_path(), temp_owner);
  AtomicFile copy(path, temp_name);
  copy.write(bytes);
  copy.sync();

  nlohmann::ordered_json note;
  note["name"] = std::string(name);
  note["source"] = source ? nlohmann::ordered_json(source->string()) : nlohmann::ordered_json(nullptr);
  note["demo"] = demo ? nlohmann::ordered_json(*demo) : nlohmann::ordered_json(nullptr);
  note["saved"] = iso_seconds(local_now());
  note["pid"] = static_cast<std::int64_t>(::getpid());
  if (discarded) note["discarded"] = true;
  if (rebuilt) note["rebuilt"] = true;
  // The note goes in before the copy, so that no copy is ever without one, which the scan would
  // never offer: a run that ends between the two leaves a note whose workbook is missing (or the
  // earlier copy), which the scan takes for a broken one. A note is never seen half written.
  const fs::path note_path = fs::path(path).replace_extension(".json");
  std::optional<std::string> earlier;  // the note of the copy this one replaces
  if (std::ifstream in(note_path, std::ios::binary); in)
    earlier.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  {
    AtomicFile out(note_path, temp_name);
    out.write(note_text(note));
    out.commit();
  }
  try {
    copy.commit();
  } catch (...) {
    // The copy that stays keeps its own note; a note with no copy goes again.
    std::error_code ec;
    try {
      if (earlier) write_file_atomic(note_path, *earlier);
      else fs::remove(note_path, ec);
    } catch (const std::exception& e) {
      log()->warn("Could not put back the note of recovery {}: {}", note_path.string(), e.what());
    }
    throw;
  }
  return path;
}

void discard(const fs::path& path) {
  for (const fs::path& file : {path, fs::path(path).replace_extension(".json")}) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      log()->warn("Could not remove the copy of recovery {}", file.string());
  }
}

std::optional<LocalTime> parse_time(std::string_view s) {
  const auto digits_at = [&s](std::size_t at, std::size_t count) {
    return s.size() >= at + count && std::all_of(s.begin() + at, s.begin() + at + count, is_digit);
  };
  if (!digits_at(0, 4) || s.size() < 10 || s[4] != '-' || !digits_at(5, 2) || s[7] != '-' || !digits_at(8, 2))
    return std::nullopt;
  const year_month_day ymd{year{digits(s.substr(0, 4))}, month{static_cast<unsigned>(digits(s.substr(5, 2)))},
                           day{static_cast<unsigned>(digits(s.substr(8, 2)))}};
  if (static_cast<int>(ymd.year()) < 1 || !ymd.ok()) return std::nullopt;
  int h = 0, mi = 0, sec = 0, micro = 0;
  std::size_t at = 10;
  if (at < s.size()) {
    if ((s[at] != 'T' && s[at] != ' ') || !digits_at(at + 1, 2) || s.size() < at + 6 || s[at + 3] != ':' ||
        !digits_at(at + 4, 2))
      return std::nullopt;
    h = digits(s.substr(at + 1, 2));
    mi = digits(s.substr(at + 4, 2));
    at += 6;
    if (at < s.size()) {
      if (s[at] != ':' || !digits_at(at + 1, 2)) return std::nullopt;
      sec = digits(s.substr(at + 1, 2));
      at += 3;
      if (at < s.size()) {
        if (s[at] != '.') return std::nullopt;
        std::size_t count = 0;
        while (at + 1 + count < s.size() && is_digit(s[at + 1 + count])) ++count;
        if (count < 1 || count > 6) return std::nullopt;
        micro = digits(s.substr(at + 1, count));
        for (std::size_t i = count; i < 6; ++i) micro *= 10;
        at += 1 + count;
      }
    }
  }
  if (at != s.size() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  return LocalTime{local_days{ymd}.time_since_epoch() + hours{h} + minutes{mi} + seconds{sec} + microseconds{micro}};
}

std::optional<Copy> read(const fs::path& note) {
  std::ifstream in(note, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !text::is_valid_utf8(bytes) || bytes.rfind("\xEF\xBB\xBF", 0) == 0) return std::nullopt;
  const auto json = nlohmann::json::parse(bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;

  const fs::path workbook = fs::path(note).replace_extension(".xlsx");
  std::error_code ec;
  if (!fs::is_regular_file(workbook, ec)) return std::nullopt;

  if (!json.contains("name") || !json.contains("saved") || !json.contains("pid")) return std::nullopt;
  Copy copy{workbook, name_of(json["name"]), std::nullopt, std::nullopt, {}, 0, false};
  if (json.contains("source") && !source_of(json["source"], copy.source)) return std::nullopt;
  if (json.contains("demo") && !demo_of(json["demo"], copy.demo)) return std::nullopt;
  if (!json["saved"].is_string()) return std::nullopt;
  const auto saved = parse_time(json["saved"].get_ref<const std::string&>());
  const auto pid = pid_of(json["pid"]);
  if (!saved || !pid) return std::nullopt;
  copy.saved = *saved;
  copy.pid = *pid;
  copy.offered = json.contains("offered") && json["offered"].is_boolean() && json["offered"].get<bool>();
  copy.discarded = json.contains("discarded") && json["discarded"].is_boolean() && json["discarded"].get<bool>();
  copy.rebuilt = json.contains("rebuilt") && json["rebuilt"].is_boolean() && json["rebuilt"].get<bool>();
  return copy;
}

bool source_changed(const Copy& copy) {
  if (!copy.source) return false;
  std::error_code ec;
  if (!fs::is_regular_file(*copy.source, ec)) return false;
  try {
    const auto changed = modified(*copy.source);
    return changed && floor<seconds>(*changed) > floor<seconds>(copy.saved);
  } catch (const fs::filesystem_error& e) {
    log()->warn("Could not read when {} was changed: {}", copy.source->string(), e.what());
    return false;
  }
}

void mark_offered(const Copy& copy) {
  const fs::path note = copy.note();
  try {
    std::ifstream in(note, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto json = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (in.bad() || json.is_discarded() || !json.is_object()) {
      log()->warn("Could not mark {} as offered: the note cannot be read", note.string());
      return;
    }
    json["offered"] = true;
    AtomicFile out(note, temp_name);
    out.write(note_text(json));
    out.commit();
  } catch (const std::exception& e) {
    log()->warn("Could not mark {} as offered: {}", note.string(), e.what());
  }
}

std::vector<Copy> leftovers(std::optional<LocalTime> now) {
  const LocalTime current = now ? *now : local_now();
  const fs::path dir = folder();
  std::vector<Copy> listed;
  if (!fs::is_directory(dir)) return listed;

  // Those of writers that no longer run go at once, whatever their age.
  remove_stale_temp_files(dir, temp_owner);
  std::vector<fs::path> notes, workbooks, temporaries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (name[0] == '.') {
      if (ends_with(name, ".tmp.xlsx") || ends_with(name, ".tmp.json")) temporaries.push_back(entry.path());
    } else if (ends_with(name, ".json")) {
      notes.push_back(entry.path());
    } else if (ends_with(name, ".xlsx")) {
      workbooks.push_back(entry.path());
    }
  }
  std::sort(notes.begin(), notes.end());

  const std::string own_prefix = session() + "_";
  for (const fs::path& note : notes) {
    const auto copy = read(note);
    if (!copy) {
      const auto changed = modified(note);
      if (changed && current - *changed > days{1}) discard(fs::path(note).replace_extension(".xlsx"));
      continue;
    }
    // Unsaved work the user never heard of stays, however old.
    if (copy->offered && current - copy->saved > days{MAX_AGE_DAYS}) {
      discard(copy->workbook);
      continue;
    }
    if (copy->workbook.filename().string().rfind(own_prefix, 0) == 0) continue;
    if (copy->pid == ::getpid() || !process_running(copy->pid)) listed.push_back(*copy);
  }

  // A copy whose note was never written (a crash between the two) would otherwise stay for ever.
  for (const fs::path& workbook : workbooks) {
    std::error_code ec;
    if (fs::exists(fs::path(workbook).replace_extension(".json"), ec) || ec) continue;
    const auto changed = modified(workbook);
    if (changed && current - *changed > days{MAX_AGE_DAYS}) discard(workbook);
  }

  // Temporary files of another writer are its own until they are clearly abandoned; only the file
  // itself goes, never a note that another writer may be finishing beside it.
  for (const fs::path& temp : temporaries) {
    const auto changed = modified(temp);
    if (!changed || current - *changed <= hours{1}) continue;
    std::error_code ec;
    fs::remove(temp, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      log()->warn("Could not remove the copy of recovery {}", temp.string());
  }

  std::stable_sort(listed.begin(), listed.end(), [](const Copy& a, const Copy& b) { return a.saved > b.saved; });
  return listed;
}

bool process_running(std::int64_t pid) { return platform::process_running(pid); }

}  // namespace core::recovery
