#include "core/project/project.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/audit/audit_source.hpp"
#include "core/audit/excel_auditor.hpp"
#include "core/base/atomic_file.hpp"
#include "core/base/errors.hpp"
#include "core/base/digest.hpp"
#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/base/runtime.hpp"
#include "core/base/rng.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/recent_files.hpp"
#include "core/samples/demos.hpp"
#include "core/solver/problem.hpp"
#include "core/workbook/template.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::project {

namespace fs = std::filesystem;

namespace {

auto log() { return logging::get("core.project"); }

LocalTime local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  using namespace std::chrono;
  return local_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}} +
         hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// The file's modification time as a local date and time; none when it cannot be read.
std::optional<LocalTime> local_mtime(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  const std::time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &tm);
  using namespace std::chrono;
  return local_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}} +
         hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// "YYYY-MM-DDTHH:MM:SS" of a local time.
std::string iso_seconds(LocalTime when) {
  using namespace std::chrono;
  const auto days = floor<std::chrono::days>(when);
  const year_month_day ymd{days};
  const hh_mm_ss hms{when - days};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

std::string file_name(const fs::path& path) { return path.filename().string(); }

bool same_record(const Ref<Placement>& a, const Ref<Placement>& b) { return a.get() == b.get(); }

bool contains_record(const std::vector<Ref<Placement>>& list, const Ref<Placement>& record) {
  for (const auto& r : list)
    if (same_record(r, record)) return true;
  return false;
}

// The record itself when it already bears the mark, else a copy of it that does.
Ref<Placement> marked(const Ref<Placement>& record, bool displaced) {
  if (record->displaced == displaced) return record;
  Placement copy = *record;
  copy.displaced = displaced;
  return make_ref(std::move(copy));
}

// Two records of one block on one slot, whether saved as set aside or not.
bool same_place(const Placement& a, const Placement& b) {
  Placement unmarked = a;
  unmarked.displaced = b.displaced;
  return unmarked == b;
}

// Of the placements a reading of the saved file displaced, those that were not displaced before
// the save in the same place (each one displaced before answering for one read back).
std::vector<std::pair<Ref<Placement>, std::optional<Violation>>> displaced_by_save(
    std::vector<std::pair<Ref<Placement>, std::optional<Violation>>> read_back, const std::vector<Ref<Placement>>& before) {
  std::vector<bool> matched(before.size(), false);
  std::erase_if(read_back, [&](const auto& entry) {
    for (std::size_t i = 0; i < before.size(); ++i)
      if (!matched[i] && same_place(*entry.first, *before[i])) {
        matched[i] = true;
        return true;
      }
    return false;
  });
  return read_back;
}

// Reads only what it is given: safe on any thread for data, provenance and vocabulary it owns or
// that nobody changes meanwhile.
Refreshed compute_refresh(const SchoolData& data, const excel_auditor::Provenance& source, const ExcelAliases& aliases,
                          const std::vector<Ref<Placement>>& displaced_before, const std::set<std::string>& late) {
  Refreshed out;
  const excel_auditor::AliasVocabulary vocabulary(aliases);
  // The audit may have loaded the state already, from the same data with the same late blocks.
  std::optional<constraints::LoadedState> audited;
  out.report = excel_auditor::audit(&data, source, &vocabulary,
                                    std::vector<std::string>(late.begin(), late.end()), &audited);
  bool structural = false;
  for (const auto& issue : out.report.issues) structural = structural || excel_auditor::is_structural(issue.code);
  if (!structural) {
    try {
      auto loaded = audited ? std::move(*audited) : constraints::load_state(data, std::nullopt, late);
      out.state = std::make_unique<ScheduleState>(std::move(loaded.state));
      out.displaced = std::move(loaded.displaced);
    } catch (const problem::ProblemTooLargeError& e) {
      // The audit reports a school beyond the limits; it simply gets no timetable.
      log()->warn("No schedule state for this school: {}", e.what());
    }
  }
  for (const auto& p : out.displaced) {
    if (contains_record(displaced_before, p)) continue;
    // Saved as set aside, of a block the school no longer has: it was off the timetable already,
    // and nothing of it is left to take off.
    if (p->displaced && out.state && !out.state->problem().index_of.contains(p->block_id)) continue;
    std::optional<Violation> reason;
    if (out.state) {
      const auto it = out.state->displaced_reasons.find(p);
      if (it != out.state->displaced_reasons.end()) reason = it->second;
    }
    out.last_displaced.emplace_back(p, std::move(reason));
  }
  return out;
}

Refreshed compute_refresh(const LoadResult& result, const ExcelAliases& aliases,
                          const std::vector<Ref<Placement>>& displaced_before, const std::set<std::string>& late) {
  return compute_refresh(result.data, excel_auditor::provenance(result), aliases, displaced_before, late);
}

// Whether the audit looks for the logo's file on disk: a path given without the picture stored.
// Its finding then depends on the folder and the disk, not only on the school.
bool logo_path_without_logo(const SchoolData& data) {
  return data.config.logo_path && !data.config.logo_path->empty() && !data.logo;
}

// Whether two readings found the same sheets, headers, rows and settings cells, wherever the file
// is and whatever its hidden meta rows hold (the audit reads those through the school's meta).
bool same_provenance(const excel_io::WorkbookSource& a, const excel_io::WorkbookSource& b) {
  return a.language == b.language && a.sheets == b.sheets && a.missing_sheets == b.missing_sheets &&
         a.config == b.config && a.mixed_languages == b.mixed_languages && a.has_meta == b.has_meta &&
         a.has_grid == b.has_grid && a.current_hash == b.current_hash && a.logo_damaged == b.logo_damaged &&
         a.meta_cut == b.meta_cut && a.text_replaced == b.text_replaced && a.grid == b.grid;
}

}  // namespace

// ---- file fingerprint and errors ---------------------------------------------------------------------

std::optional<Fingerprint> file_fingerprint(const fs::path& path) { return current_fingerprint(path); }

// ---- listeners -------------------------------------------------------------------------------------

struct Project::ListenerList {
  std::uint64_t next = 0;
  std::vector<std::pair<std::uint64_t, Listener>> items;
  // The place new listeners go before (0: at the end).
  std::uint64_t place = 0;
};

Project::Project(const ExcelAliases* aliases)
    : aliases_(aliases ? aliases : &excel_aliases::load_aliases()), listeners_(std::make_shared<ListenerList>()) {}

struct Project::PendingSave {
  std::optional<fs::path> onto;
  // The school as written: the document's own, with the timetable and quality a save writes
  // (the records shared). The document itself is not changed until the save ends well.
  SchoolData written;
  bool audit_current = false;
  bool copy = false;
  // The placements written are other records than those held (some left out or marked): the
  // document takes the school read back.
  bool placements_rewritten = false;
};

Project::~Project() = default;

void Project::require_no_save() const {
  if (pending_save_) throw std::logic_error("a save is under way");
}

Unsubscribe Project::subscribe(Listener listener) {
  const std::uint64_t id = ++listeners_->next;
  auto& items = listeners_->items;
  auto at = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == listeners_->place; });
  items.emplace(at, id, std::move(listener));
  std::weak_ptr<ListenerList> weak = listeners_;
  return [weak, id] {
    const auto list = weak.lock();
    if (!list) return;
    auto& items = list->items;
    for (auto it = items.begin(); it != items.end(); ++it)
      if (it->first == id) {
        items.erase(it);
        return;
      }
  };
}

Project::ListenerPlace Project::make_listener_place() {
  const std::uint64_t id = ++listeners_->next;
  auto& items = listeners_->items;
  auto at = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == listeners_->place; });
  items.emplace(at, id, [](const Changes&) {});
  return {id};
}

Project::ListenAt::ListenAt(Project& project, ListenerPlace place)
    : project_(project), before_(project.listeners_->place), first_(project.listeners_->next + 1) {
  project_.listeners_->place = place.id;
}

Project::ListenAt::~ListenAt() { project_.listeners_->place = before_; }

namespace {

// A listener that fails is logged; the others still hear the change.
void tell_listener(const Listener& listener, const Changes& changes) {
  try {
    listener(changes);
  } catch (const std::exception& e) {
    log()->error("A project listener failed: {}", e.what());
  } catch (...) {
    log()->error("A project listener failed");
  }
}

}  // namespace

void Project::ListenAt::tell(const Changes& changes) const {
  std::vector<std::pair<std::uint64_t, Listener>> told;
  for (const auto& item : project_.listeners_->items)
    if (item.first >= first_) told.push_back(item);
  for (const auto& [id, listener] : told) tell_listener(listener, changes);
}

void Project::notify(std::initializer_list<std::string_view> kinds) { notify(Changes(kinds.begin(), kinds.end())); }

void Project::notify(const Changes& changes) {
  const auto copy = listeners_->items;  // listeners added or removed meanwhile wait for the next one
  for (const auto& [id, listener] : copy) tell_listener(listener, changes);
}

// ---- statuses and figures -----------------------------------------------------------------------------

std::optional<fs::path> Project::path() const {
  if (!result_) return std::nullopt;
  return result_->source.path;
}

int Project::error_count() const { return report_ ? report_->errors() : 0; }

bool Project::can_solve() const {
  return is_open() && !solving_ && error_count() == 0 && state_ && !result_->data.lessons.empty();
}

std::int64_t Project::total_blocks() const {
  if (!state_) return 0;
  const auto& problem = state_->problem();
  return static_cast<std::int64_t>(problem.blocks.size() + problem.skipped.size());
}

std::int64_t Project::placed_blocks() const {
  if (!state_) return 0;
  return static_cast<std::int64_t>(state_->problem().blocks.size()) - state_->unplaced();
}

std::int64_t Project::total_periods() const {
  if (!state_) return 0;
  // What the lessons' blocks add up to, worked out without making the blocks.
  std::int64_t total = 0;
  for (const auto& lesson : result_->data.lessons)
    if (const std::int64_t n = lesson->block_count(); n > 0) total += n * lesson->block_length;
  return total;
}

std::int64_t Project::placed_periods() const {
  if (!state_) return 0;
  // A block "<lesson id>#<index>" lasts its lesson's block length; of several lessons with one id,
  // the first that has that many blocks. A placement of no known block counts one period.
  std::unordered_map<std::string_view, std::vector<const Lesson*>> lessons;
  for (const auto& lesson : result_->data.lessons) lessons[lesson->id].push_back(lesson.get());
  const auto length = [&](std::string_view block_id) -> std::int64_t {
    const auto parts = block_id_parts(block_id);
    if (!parts) return 1;
    const auto found = lessons.find(parts->first);
    if (found == lessons.end()) return 1;
    for (const Lesson* lesson : found->second)
      if (parts->second <= lesson->block_count()) return lesson->block_length;
    return 1;
  };
  std::int64_t total = 0;
  for (const auto& p : result_->data.placements)
    if (!contains_record(displaced_, p)) total += length(p->block_id);
  return total;
}

double Project::coverage() const {
  const auto total = total_blocks();
  return total == 0 ? 0.0 : static_cast<double>(placed_blocks()) / static_cast<double>(total);
}

std::optional<double> Project::quality() const {
  if (!state_ || !has_timetable()) return std::nullopt;
  return state_->score().quality();
}

std::string_view Project::embedded_status() const {
  if (!result_ || result_->data.placements.empty()) return EMBEDDED_NONE;
  if (report_ && !report_->with_code(STALE_TIMETABLE_CODE).empty()) return EMBEDDED_STALE;
  return EMBEDDED_FRESH;
}

std::string_view Project::timetable_status() const {
  if (!result_ || result_->data.placements.empty()) return TIMETABLE_NONE;
  if (embedded_status() == EMBEDDED_STALE || !state_) return TIMETABLE_STALE;
  if (placed_blocks() < total_blocks()) return TIMETABLE_INCOMPLETE;
  return TIMETABLE_CURRENT;
}

std::vector<Ref<Placement>> Project::placements() const {
  std::vector<Ref<Placement>> out;
  if (!state_) return out;
  for (const auto& p : result_->data.placements)
    if (!contains_record(displaced_, p)) out.push_back(p);
  return out;
}

std::int64_t Project::manual_unpinned() const {
  std::int64_t n = 0;
  for (const auto& p : placements())
    if (p->origin == Origin::MANUAL && !p->pinned) ++n;
  return n;
}

bool Project::changed_on_disk() const {
  if (!result_) return false;
  return !fingerprint_ || !file_holds(result_->source.path, *fingerprint_);
}

AuditMarker Project::marker() const {
  AuditMarker m;
  if (!result_) return m;
  const auto& data = result_->data;
  m.loaded = true;
  m.result_generation = generation_;
  m.data_generation = generation_;
  m.edits = edits_.size();
  m.batches = batches_.size();
  m.undone = undone_.size();
  m.meta = data.meta;
  m.meta.guide = {};
  m.counts = {data.periods.size(),  data.teachers.size(),     data.subjects.size(),
              data.rooms.size(),    data.sections.size(),     data.lessons.size(),
              data.availability.size(), data.placements.size()};
  if (state_) m.assign = state_->assign();
  return m;
}

// ---- internal steps --------------------------------------------------------------------------------------

void Project::install(std::unique_ptr<LoadResult> result) {
  result_ = std::move(result);
  ++generation_;
  check_rows();
}

void Project::check_rows() const {
  if (runtime::is_packaged() || !result_) return;
  if (const auto fault = excel_io::misplaced_row(result_->source, result_->data)) {
    log()->critical("The rows held no longer name the school's records: {}", *fault);
    std::abort();
  }
}

void Project::sync_institution() {
  const SchoolConfig* config = result_ ? &result_->data.config : nullptr;
  const auto institution =
      countries::institution_of(config ? std::optional<std::string_view>(config->institution_type) : std::nullopt);
  i18n::set_institution(institution.kind, institution.custom);
  OrderedMap<std::string, std::string> names;
  const auto add = [&](Level level, const std::string SchoolConfig::*name, const std::string SchoolConfig::*shortname) {
    const std::string key(to_text(level));
    names.insert_or_assign("level." + key, config ? config->*name : std::string());
    names.insert_or_assign("level_short." + key, config ? config->*shortname : std::string());
  };
  add(Level::PREPRIMARY, &SchoolConfig::level_name_preprimary, &SchoolConfig::level_short_preprimary);
  add(Level::PRIMARY, &SchoolConfig::level_name_primary, &SchoolConfig::level_short_primary);
  add(Level::LOWER_SECONDARY, &SchoolConfig::level_name_lower_secondary, &SchoolConfig::level_short_lower_secondary);
  add(Level::UPPER_SECONDARY, &SchoolConfig::level_name_upper_secondary, &SchoolConfig::level_short_upper_secondary);
  i18n::set_level_names(names);
}

void Project::refresh(const std::set<std::string>& late) {
  take_refresh(compute_refresh(*result_, *aliases_, displaced_, late));
}

void Project::take_refresh(Refreshed r) {
  sync_institution();
  report_ = std::move(r.report);
  state_ = std::move(r.state);
  displaced_ = std::move(r.displaced);
  last_displaced_ = std::move(r.last_displaced);
  settle_marks();
  audited_ = marker();
}

void Project::settle_marks() {
  // A reading with no schedule state (a structural error) tells nothing of what is in force.
  if (!result_ || !state_) return;
  std::unordered_set<const Placement*> aside;
  for (const auto& d : displaced_) aside.insert(d.get());
  std::unordered_map<const Placement*, Ref<Placement>> changed;
  for (auto& p : result_->data.placements) {
    const bool set_aside = aside.contains(p.get());
    if (p->displaced == set_aside) continue;
    Ref<Placement> copy = marked(p, set_aside);
    changed.emplace(p.get(), copy);
    p = std::move(copy);
  }
  if (changed.empty()) return;
  const auto follow = [&](Ref<Placement>& record) {
    if (const auto found = changed.find(record.get()); found != changed.end()) record = found->second;
  };
  for (auto& d : displaced_) follow(d);
  for (auto& [d, reason] : last_displaced_) follow(d);
  if (state_) {
    auto& reasons = state_->displaced_reasons;
    for (const auto& [before, after] : changed) {
      for (auto it = reasons.begin(); it != reasons.end(); ++it)
        if (it->first.get() == before) {
          auto reason = std::move(it->second);
          reasons.erase(it);
          reasons.emplace(after, std::move(reason));
          break;
        }
    }
  }
}

void Project::follow_marks() {
  const auto& stored = result_->data.placements;
  std::unordered_set<const Placement*> aside;
  for (const auto& p : stored)
    if (p->displaced) aside.insert(p.get());
  // The order of re-application is kept for those that stay; those given back come after them.
  std::vector<Ref<Placement>> displaced;
  std::unordered_set<const Placement*> seen;
  for (const auto& d : displaced_)
    if (aside.contains(d.get()) && seen.insert(d.get()).second) displaced.push_back(d);
  for (const auto& p : stored)
    if (p->displaced && seen.insert(p.get()).second) displaced.push_back(p);
  displaced_ = std::move(displaced);
  std::erase_if(last_displaced_, [&](const auto& entry) { return !seen.contains(entry.first.get()); });
  if (!state_) return;
  auto& reasons = state_->displaced_reasons;
  std::erase_if(reasons, [&](const auto& entry) { return !seen.contains(entry.first.get()); });
  const auto& problem = state_->problem();
  for (const auto& d : displaced_) {
    if (reasons.contains(d)) continue;
    std::optional<Violation> reason;
    const auto block = problem.index_of.find(d->block_id);
    const std::optional<int> slot = problem.slot(d->day, d->period_id);
    if (block != problem.index_of.end() && slot && state_->assign(block->second) < 0) {
      auto found = state_->violations(block->second, *slot);
      if (!found.empty()) reason = std::move(found.front());
    }
    reasons.emplace(d, std::move(reason));
  }
}

bool Project::holds_saved() const {
  if (!result_ || !saved_) return false;
  const SchoolData& now = result_->data;
  // The guide's place is kept with the work but is no change of it.
  if (now.meta.guide == saved_->meta.guide) return now == *saved_;
  SchoolData saved = *saved_;
  saved.meta.guide = now.meta.guide;
  return now == saved;
}

std::set<std::string> Project::known_blocks() const {
  std::set<std::string> out;
  if (state_)
    for (const auto& [id, index] : state_->problem().index_of) out.insert(id);
  return out;
}

void Project::forget_edits() {
  history_.clear();
  done_held_.clear();
  undone_held_.clear();
  last_edit_.reset();
  last_edit_undone_ = false;
}

void Project::log_activity(std::string key, Params params, std::string_view level, std::string detail_key,
                           std::string icon) {
  static std::atomic<std::uint64_t> last_sequence{0};
  activity_.push_back({local_now(), std::move(key), std::move(params), std::string(level), std::move(detail_key),
                       std::move(icon), ++last_sequence});
  if (activity_.size() > MAX_ACTIVITY)
    activity_.erase(activity_.begin(), activity_.begin() + static_cast<std::ptrdiff_t>(activity_.size() - MAX_ACTIVITY));
}

Params Project::counts() const {
  return {{"file", file_name(result_->source.path)},
          {"teachers", static_cast<std::int64_t>(result_->data.teachers.size())},
          {"sections", static_cast<std::int64_t>(result_->data.sections.size())}};
}

void Project::require_open() const {
  if (!result_) throw std::logic_error("no project is open");
}

void Project::require_unchanged() const {
  if (changed_on_disk()) throw WorkbookChangedError(result_->source.path);
}

// ---- opening and closing -----------------------------------------------------------------------------------

OpenRead Project::read_for_open(const fs::path& path, std::optional<std::string> demo) const {
  // Everything that can fail comes first; the document changes only once all of it succeeded.
  auto loaded = std::make_unique<LoadResult>(excel_io::load_workbook(path, aliases_));
  if (!excel_io::is_timetable(*loaded))
    throw excel_io::WorkbookError("error.not_timetable", {{"file", file_name(path)}});
  const fs::path& source = loaded->source.path;
  const auto fingerprint = loaded->file;
  const auto mtime = local_mtime(source);
  if (!fingerprint || !mtime) throw excel_io::WorkbookError("error.file_not_found", {{"file", file_name(path)}});
  Refreshed r = compute_refresh(*loaded, *aliases_, {}, {});
  return OpenRead{std::move(loaded), *fingerprint, *mtime, std::move(r), std::move(demo)};
}

OpenRead Project::read_demo_for_open(std::string_view demo_id, std::string_view language) const {
  return read_for_open(demos::working_copy(demo_id, language), std::string(demo_id));
}

void Project::open(const fs::path& path, std::optional<std::string> demo) {
  require_no_save();
  open(read_for_open(path, std::move(demo)));
}

void Project::open(OpenRead read) {
  require_no_save();
  const std::string activity_key = read.activity_key;
  Refreshed& r = read.refreshed;
  install(std::move(read.loaded));
  edits_.clear();
  batches_.clear();
  undone_.clear();
  solution_.reset();
  demo_ = std::move(read.demo);
  refused_ = nullptr;
  activity_.clear();
  fingerprint_ = read.fingerprint;
  forget_edits();
  dirty_ = false;
  exported_.reset();
  solving_ = false;
  // A demo school is a ready-made copy, never saved by the user: it has no time of saving.
  if (demo_)
    last_saved_.reset();
  else
    last_saved_ = read.mtime;
  sync_institution();
  report_ = std::move(r.report);
  state_ = std::move(r.state);
  displaced_ = std::move(r.displaced);
  last_displaced_ = std::move(r.last_displaced);
  settle_marks();
  at_saved_state();
  audited_ = marker();

  if (!demo_) {
    recent_files::add(result_->source.path);
    log_activity(activity_key, counts(), LEVEL_OK, "activity.file_loaded_detail", "file-spreadsheet");
  } else {
    Params params{{"name_key", "demos." + *demo_ + ".name"}};
    for (const auto& [name, value] : counts()) params.set(name, value);
    log_activity("activity.demo_opened", std::move(params), LEVEL_OK, "activity.file_loaded_detail",
                 "file-spreadsheet");
  }
  notify(Changes(OPENED.begin(), OPENED.end()));
}

void Project::reload() {
  require_open();
  const fs::path path = result_->source.path;
  const auto demo = demo_;
  open(path, demo);
}

void Project::close() {
  require_no_save();
  result_.reset();
  report_.reset();
  state_.reset();
  solution_.reset();
  i18n::set_institution(countries::DEFAULT_INSTITUTION);
  i18n::set_level_names({});
  demo_.reset();
  refused_ = nullptr;
  last_displaced_.clear();
  activity_.clear();
  edits_.clear();
  displaced_.clear();
  batches_.clear();
  undone_.clear();
  dirty_ = false;
  exported_.reset();
  at_saved_state();
  solving_ = false;
  last_saved_.reset();
  fingerprint_.reset();
  forget_edits();
  notify({FILE, DATA, AUDIT, SOLUTION, META, DIRTY});
}

void Project::rerun_audit() {
  require_open();
  refresh();
  notify({AUDIT, SOLUTION});
}

void Project::audit_before_solve() {
  require_open();
  if (report_ && audited_ && *audited_ == marker()) {
    // What the last refresh newly displaced was reported then; nothing a screen shows depends on it.
    last_displaced_.clear();
    notify({AUDIT_KEPT});
    return;
  }
  rerun_audit();
}

void Project::new_timetable(const fs::path& path, std::string_view language, std::string_view school_name) {
  // The whole new workbook is made in memory and put at the path in one step.
  workbook_template::BuildOptions build;
  build.examples = false;
  build.aliases = aliases_;
  build.school_name = std::string(school_name);
  LoadResult blank;
  blank.source.path = path;
  blank.book = xlsx::Workbook::open_bytes(workbook_template::build_workbook(language, build)->save_to_bytes(),
                                          path.filename().string());
  SchoolData data = excel_io::reinterpret(blank, *aliases_).data;
  data.meta.seed = new_seed();
  data.meta.seed_locked = true;
  excel_io::CreateWorkbookOptions create;
  create.aliases = aliases_;
  create.school_name = std::string(school_name);
  create.make_backup = true;
  excel_io::create_workbook(data, path, language, create);
  OpenRead read = read_for_open(path);
  read.activity_key = "activity.file_created";
  open(std::move(read));
}

void Project::open_demo(std::string_view demo_id, std::string_view language) {
  open(read_demo_for_open(demo_id, language));
}

// ---- saving ---------------------------------------------------------------------------------------

void Project::save() { save_impl(); }

void Project::save_impl(const std::optional<fs::path>& onto, bool copy) {
  const SaveWriter write = begin(onto, copy);
  std::optional<LoadResult> saved;
  try {
    saved.emplace(write());
  } catch (...) {
    abandon_save();
    throw;
  }
  finish_save(std::move(*saved));
}

Project::SaveWriter Project::begin_save(const std::optional<fs::path>& onto) { return begin(onto, false); }

void Project::as_saved(SchoolData& data) const {
  // The stored list is written as it is held, each placement with its mark: what is in force and
  // what is set aside is worked out again from the school and the list alone, so that the workbook
  // opened again, or its recovery copy, holds the very timetable the document holds.
  if (const auto q = quality()) data.meta.quality_score = numbers::round_one(*q);
}

Project::SaveWriter Project::begin(const std::optional<fs::path>& target, bool copy) {
  require_open();
  require_no_save();
  // An edit refused before belongs to the question it raised, not to this save's.
  refused_ = nullptr;
  if (copy && !target) throw std::logic_error("a copy needs a target");
  std::optional<fs::path> onto = target;
  if (onto) {
    if (!copy) require_unchanged();
    // The open workbook chosen again (under its name, another spelling of it or a link to it) is
    // saved in place; a copy never replaces it.
    std::error_code ec;
    if (fs::equivalent(result_->source.path, *onto, ec)) {
      if (copy) throw core::UserError("file.copy_over_open", {{"file", result_->source.path.filename().string()}});
      onto.reset();
    }
  }
  if (demo_ && !onto) throw DemoSaveError(*demo_);
  if (!copy) require_unchanged();
  // A copy is written from the workbook held; without one, from the file read while it is still
  // as read, else from the school alone.
  const bool rebuilt = copy && !copy_keeps_workbook();
  const SchoolData& data = result_->data;
  auto pending = std::make_unique<PendingSave>();
  pending->onto = onto;
  pending->copy = copy;
  pending->written = data;
  SchoolData& written = pending->written;
  as_saved(written);
  pending->placements_rewritten = !std::equal(written.placements.begin(), written.placements.end(),
                                              data.placements.begin(), data.placements.end(), same_record);

  // The findings in force were made for exactly the school about to be written (the timetable
  // taken over above changed nothing they depend on): a read-back equal to it needs no new audit.
  AuditMarker written_marker = marker();
  written_marker.meta = written.meta;
  written_marker.meta.guide = {};
  if (!written_marker.counts.empty()) written_marker.counts.back() = written.placements.size();
  pending->audit_current = report_ && audited_ && *audited_ == written_marker && last_displaced_.empty() &&
                           !logo_path_without_logo(data);
  excel_io::SaveWorkbookOptions options;
  options.aliases = aliases_;
  options.edits = edits_;
  // In place, what is replaced must still be the file as last opened or saved, up to the last
  // moment; onto another file, the file found there when the save begins (see save_workbook).
  if (!onto) options.expected = fingerprint_;
  options.held_only = copy && result_->book != nullptr;
  std::shared_ptr<excel_io::PreparedSave> prepared;
  if (rebuilt) {
    excel_io::CreateWorkbookOptions create;
    create.aliases = aliases_;
    create.make_backup = true;
    prepared = std::make_shared<excel_io::PreparedSave>(
        excel_io::prepare_new(written, *onto, result_->source.language, create));
  } else {
    // The workbook is made from the school as written, put in the document's place only while it
    // is made (on this thread, nothing reads the document meanwhile) and taken out again at once.
    std::swap(result_->data, written);
    try {
      prepared = std::make_shared<excel_io::PreparedSave>(excel_io::prepare_save(*result_, onto, options));
    } catch (...) {
      std::swap(result_->data, written);
      throw;
    }
    std::swap(result_->data, written);
  }
  pending_save_ = std::move(pending);
  return [prepared] { return excel_io::write_prepared(std::move(*prepared)); };
}

void Project::abandon_save() { pending_save_.reset(); }

void Project::finish_save(LoadResult written) {
  if (!pending_save_) throw std::logic_error("no save is under way");
  const std::unique_ptr<PendingSave> pending = std::move(pending_save_);
  const std::optional<fs::path>& onto = pending->onto;
  SchoolData& data = result_->data;
  auto saved = std::make_unique<LoadResult>(std::move(written));
  Refreshed refreshed;
  std::optional<Fingerprint> fingerprint;
  bool same_school = false;
  // Whatever throws here leaves the document as it was before the save began.
  {
    fingerprint = saved->file;
    // The file read back is normally the school in force: its records, findings and displaced
    // lessons are then kept as they are, so the screens holding them need no rebuild. Only the
    // versions stamped on writing may differ; the meta is taken from the file and told.
    const bool same_data = [&] {
      SchoolData& written = pending->written;
      ProjectMeta stamped = written.meta;
      stamped.app_version = saved->data.meta.app_version;
      stamped.schema_version = saved->data.meta.schema_version;
      std::swap(stamped, written.meta);
      const bool same = saved->data == written;
      std::swap(stamped, written.meta);
      return same;
    }();
    // Read back as the school in force, from sheets found as before: the audit would find what it
    // found, so it is not run again.
    same_school = pending->audit_current && same_data && same_provenance(saved->source, result_->source) &&
                  !pending->placements_rewritten;
    if (!same_school) {
      refreshed = compute_refresh(*saved, *aliases_, displaced_, {});
      // A save sets nothing aside: what the file read back displaces was displaced before, in
      // the same place, though in other records. Only a placement displaced otherwise is new.
      refreshed.last_displaced = displaced_by_save(std::move(refreshed.last_displaced), displaced_);
      same_school = same_data && !pending->placements_rewritten && report_ && refreshed.report.issues == report_->issues &&
                    refreshed.displaced.size() == displaced_.size() &&
                    refreshed.last_displaced.size() == last_displaced_.size();
    }
    // The rows read back name the records read back, equal to the ones kept but other objects:
    // they are pointed at the records kept, so that a row is still found by its record.
    if (same_school) excel_io::point_rows_at(saved->source, data);
  }

  if (same_school) {
    result_->data.meta = saved->data.meta;
    result_->source = std::move(saved->source);
    result_->book = std::move(saved->book);
    result_->file = saved->file;
    check_rows();
  } else {
    install(std::move(saved));
  }
  if (onto) demo_.reset();
  edits_.clear();
  batches_.clear();
  undone_.clear();
  fingerprint_ = fingerprint;
  dirty_ = false;
  last_saved_ = local_now();
  sync_institution();
  if (!same_school) {
    report_ = std::move(refreshed.report);
    state_ = std::move(refreshed.state);
    displaced_ = std::move(refreshed.displaced);
    last_displaced_ = std::move(refreshed.last_displaced);
    settle_marks();
  }
  at_saved_state();
  audited_ = marker();
  // Under another name the entry says so; a copy of the work says it is one.
  const char* saved_key = !onto ? "activity.file_saved" : pending->copy ? "activity.copy_saved" : "activity.file_saved_as";
  log_activity(saved_key, {{"file", file_name(result_->source.path)}}, LEVEL_OK, {}, "save");
  if (!same_school && onto)
    notify({FILE, DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY, SAVED});
  else if (!same_school)
    notify({DATA, AUDIT, SOLUTION, META, DIRTY, ACTIVITY, SAVED});
  else if (onto)
    notify({FILE, META, DIRTY, ACTIVITY, SAVED});
  else
    notify({META, DIRTY, ACTIVITY, SAVED});
  // The file (and for a demo its badge) changed too, so the title followed above.
  if (onto) recent_files::add(*onto);
}

void Project::save_as(const fs::path& target) { save_impl(target); }

void Project::save_copy_as(const fs::path& target) { save_impl(target, true); }

bool Project::copy_keeps_workbook() const { return result_ && (result_->book || !changed_on_disk()); }

// ---- copies -----------------------------------------------------------------------------------------

excel_io::WorkCopy Project::work_copy() const {
  require_open();
  excel_io::WorkCopy copy;
  copy.source = result_->source;
  copy.language = result_->source.language;
  copy.data = result_->data;  // shares the records, which nobody changes
  as_saved(copy.data);
  if (result_->book) {
    copy.book = result_->book->copy();
  } else if (!changed_on_disk()) {
    try {
      copy.book = excel_io::open_workbook(result_->source.path);
      workbook_fixes::apply_edits(*copy.book, edits_, copy.language, *aliases_);
      // The file may have changed while it was read.
      if (changed_on_disk()) copy.book.reset();
    } catch (const std::exception& e) {
      log()->warn("The copy of the work is made from the school alone: {}", e.what());
      copy.book.reset();
    }
  }
  return copy;
}

LoadResult Project::draft() const {
  require_open();
  return excel_io::load_workbook(result_->source.path, aliases_, edits_);
}

// ---- solver hand-over and options ----------------------------------------------------------------------

void Project::begin_solve() {
  require_no_save();
  solving_ = true;
  notify({SOLVER});
}

void Project::end_solve() {
  solving_ = false;
  notify({SOLVER});
}

std::int64_t Project::next_seed() const {
  require_open();
  const auto& meta = result_->data.meta;
  if (meta.seed_locked && meta.seed) return *meta.seed;
  return new_seed();
}

std::string Project::run_fingerprint() const {
  require_open();
  const auto& data = result_->data;
  const auto& meta = data.meta;
  const auto opt = [](const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string("None"); };
  // The weights sorted by rule key (then weight), each pair once per entry.
  std::vector<std::pair<std::string, std::int64_t>> weights(meta.soft_weights.begin(), meta.soft_weights.end());
  std::sort(weights.begin(), weights.end());
  std::string text = "('" + excel_io::compute_input_hash(data) + "', [";
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (i) text += ", ";
    text += "('" + weights[i].first + "', " + std::to_string(weights[i].second) + ")";
  }
  text += "], " + std::to_string(meta.global_max_periods_day) + ", " + std::to_string(meta.global_max_gaps_day) + ", " +
          std::to_string(solver::attempts_of(data)) + ", " + opt(meta.global_max_consecutive_gaps) + ", " +
          opt(meta.global_max_section_gaps) + ")";
  return digest::sha256_hex(text).substr(0, 8);
}

ResultPreparer Project::result_preparer() const {
  require_open();
  // Copies only: the records are immutable and shared, the lists and settings are the copy's own.
  return [data = result_->data, source = excel_auditor::provenance(*result_), aliases = aliases_,
          displaced = displaced_,
          at = marker(), language = i18n::current_language()](
             const Solution& solution) mutable -> std::shared_ptr<PreparedResult> {
    // A result the project will refuse is left to it: refusing it here too would say so twice.
    if (solution.hard_violations > 0 || solution.input_hash != excel_io::compute_input_hash(data)) return nullptr;
    auto prepared = std::make_shared<PreparedResult>();
    prepared->marker = at;
    prepared->language = language;
    prepared->placements.reserve(solution.placements.size());
    for (const Placement& p : solution.placements) prepared->placements.push_back(make_ref(p));
    // The time of solving is given when the project takes the result over; the audit does not read it.
    solver::apply_solution(data, solution, {}, &prepared->placements);
    prepared->refreshed = compute_refresh(data, source, *aliases, displaced, {});
    return prepared;
  };
}

void Project::apply_solution(const Solution& solution, std::shared_ptr<PreparedResult> prepared, bool ends_solve) {
  require_open();
  // Worked out for this school as it still is, or not at all.
  if (prepared && (!(prepared->marker == marker()) || prepared->language != i18n::current_language()))
    prepared.reset();
  solver::apply_solution(result_->data, solution, iso_seconds(local_now()), prepared ? &prepared->placements : nullptr);
  solution_ = solution;
  changed();
  forget_edits();
  if (prepared)
    take_refresh(std::move(prepared->refreshed));
  else
    refresh();
  if (ends_solve) solving_ = false;
  const bool complete = solution.unplaced.empty();
  log_activity("activity.solver_finished",
               {{"seconds", numbers::round_one(solution.elapsed)},
                {"placed", solution.placed()},
                {"total", solution.total_blocks},
                {"conflicts", static_cast<std::int64_t>(solution.conflicts.size())}},
               complete ? LEVEL_OK : LEVEL_WARN, "activity.solver_finished_detail", "settings");
  if (ends_solve)
    notify({SOLUTION, AUDIT, META, DIRTY, ACTIVITY, SOLVER});
  else
    notify({SOLUTION, AUDIT, META, DIRTY, ACTIVITY});
}

void Project::note_solver_discarded(const Solution& solution) {
  require_open();
  log_activity("activity.solver_discarded", {{"placed", solution.placed()}, {"total", solution.total_blocks}},
               LEVEL_WARN, {}, "settings");
  notify({ACTIVITY});
}

void Project::note_export(std::int64_t written, std::int64_t total, const std::string& folder,
                          const std::vector<fs::path>& files, const std::vector<fs::path>& counted) {
  require_open();
  ExportMark mark = exported_.value_or(ExportMark{});
  mark.files.insert(files.begin(), files.end());
  if (counted.empty()) {
    mark.written = written;
    mark.total = total;
  } else {
    mark.total = static_cast<std::int64_t>(counted.size());
    mark.written = std::count_if(counted.begin(), counted.end(), [&](const fs::path& p) { return mark.files.count(p) != 0; });
  }
  exported_ = std::move(mark);
  // The count chooses the sentence's form: all of them written, some, or none.
  const std::string_view key = written == 0       ? "activity.exported_none"
                               : written == total ? "activity.exported"
                                                  : "activity.exported_part";
  log_activity(std::string(key),
               {{"count", written == 0 ? total : written}, {"written", written}, {"total", total}, {"folder", folder}},
               written == total ? LEVEL_OK : LEVEL_WARN, "activity.exported_detail", "file-output");
  notify({ACTIVITY});
}

void Project::set_seed_locked(bool locked) {
  require_no_save();
  require_open();
  if (result_->data.meta.seed_locked != locked && !gated()) return;
  // Taken after the gate, whose commits may have put a new reading of the workbook in place.
  auto& meta = result_->data.meta;
  if (locked && !meta.seed) meta.seed = new_seed();
  if (meta.seed_locked == locked) return;
  meta.seed_locked = locked;
  changed();
  notify({META, DIRTY});
}

bool Project::set_print_option(std::string_view key, bool value) {
  require_no_save();
  require_open();
  auto& options = result_->data.meta.print_options;
  bool* stored = options.find(std::string(key));
  if (!stored || *stored == value || !gated()) return false;
  // Found again after the gate, whose commits may have put a new reading of the workbook in place.
  stored = result_->data.meta.print_options.find(std::string(key));
  if (!stored || *stored == value) return false;
  *stored = value;
  changed();
  notify({META, DIRTY});
  return true;
}

void Project::set_guide(const GuideState& values) {
  if (!result_ || result_->data.meta.guide == values) return;
  result_->data.meta.guide = values;
  // Told as a change of the metadata: the copy that recovers unsaved work keeps the guide's place.
  notify({META});
}

}  // namespace core::project
