/*
 * Works out what the export tab shows and what an export will write, without touching a widget.
 * The free functions cover preview geometry and zoom, notices, log lines and which project changes
 * matter. The model turns the user's choices into export options, and from one cached build of the
 * sheets it derives file counts, button states and the summary. That build may be prepared on a
 * background thread: build_ahead starts it, built takes it over or builds in place, and
 * project_changed discards it and raises the change number that tells old builds from current
 * ones.
 */
#include "ui/views/export/export_logic.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/exporter/colors.hpp"
#include "core/exporter/preview.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "ui/look/palette.hpp"
#include "ui/widgets/header_logic.hpp"

namespace ui::views::export_logic {

namespace {

namespace fs = std::filesystem;
namespace pj = core::project;
using core::i18n::t;
using core::i18n::tn;
using palette::px;

auto log() { return core::logging::get("ui.views.export"); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends. An empty search text would match at each position, hence
// the early return.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// A setting of another type reads as empty text instead of throwing from the conversion.
std::string setting_text(std::string_view key) {
  const auto value = core::app_config::get(key);
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool setting_bool(std::string_view key) {
  const auto value = core::app_config::get(key);
  return value.is_boolean() && value.get<bool>();
}

// entities() returns a reference, so its answer for an unknown kind needs an object that outlives
// the call.
const std::vector<std::pair<std::string, std::string>> NO_ENTITIES;

}  // namespace

// ---- the preview -----------------------------------------------------------------------------

double preview_scale(std::string_view zoom, int canvas_width, int canvas_height, const pdf::PdfOptions& options) {
  // The lower bounds keep the scale positive while the canvas is still tiny, for example before
  // its first layout.
  const int available_width = std::max(canvas_width - px(16), px(200));
  const int available_height = std::max(canvas_height - px(16), px(150));
  if (zoom == "fit") return core::exporter::preview::scale_to_fit(options, available_width);
  // The smaller of the two ratios wins, so the page fits in both directions; "fit" above looks at
  // the width alone and may leave the page taller than the canvas.
  if (zoom == "page") {
    const auto [w, h] = core::exporter::preview::page_size(options);
    return std::min(available_width / w, available_height / h);
  }
  // Only text found in ZOOMS reaches the number conversion; an unknown zoom stays at 100 percent.
  double percent = 100.0;
  for (const auto z : ZOOMS) {
    if (z == zoom && z != "page" && z != "fit") percent = std::stod(std::string(z));
  }
  // Page sizes count in points, 72 to the inch. Where px(100) is 100, a zoom of 100 percent gives
  // 100 / 72, about 1.39 pixels per point.
  return percent / 100.0 * px(100) / 72.0;
}

// Centres the page, but never closer to the left than the padding. With a padding of 8, a 600 wide
// image on a 1000 wide canvas lands at x = 200 with its edge from 199 to 800. On a 500 wide canvas
// the centre would be -50, so x becomes 8 and the scroll region widens to 616.
PagePlacement place_page(int canvas_width, int image_width, int image_height) {
  const int pad = px(8);
  const int x = std::max(pad, static_cast<int>(core::numbers::floor_div(canvas_width - image_width, std::int64_t{2})));
  return {.x = x,
          .y = pad,
          .edge = {x - 1, pad - 1, x + image_width, pad + image_height},
          .region = {0, 0, std::max(canvas_width, image_width + 2 * pad), image_height + 2 * pad}};
}

// Turns the wheel's sign round for scrolling: 120 gives -1 and -240 gives 2. The division drops
// fractions, so a delta smaller than 120 either way gives 0.
int wheel_units(int delta) { return delta / -120; }

// Only the two zooms that depend on the canvas size need a new picture after a resize; comparing
// the sizes avoids rendering again when nothing changed.
bool resize_renders(std::string_view zoom, std::pair<int, int> size, std::pair<int, int> preview_size) {
  return (zoom == "page" || zoom == "fit") && size != preview_size;
}

std::vector<std::string> notice_lines(const std::vector<std::string>& omitted, bool small_type) {
  std::vector<std::string> lines;
  if (!omitted.empty()) {
    std::string items;
    for (std::size_t i = 0; i < omitted.size(); ++i)
      items += (i ? t("report.contact_separator") : std::string()) + t("export_view.preview.omitted_" + omitted[i]);
    lines.push_back(t("export_view.preview.omitted", {{"items", items}}));
  }
  if (small_type) lines.push_back(t("export_view.preview.small_type"));
  return lines;
}

// Width and height swap. For a picture 3 wide and 2 high the result is 2 wide and 3 high; its top
// left pixel comes from (0, 1), the bottom left, when turning clockwise, and from (2, 0), the top
// right, otherwise.
core::image::Rgba turn_quarter(const core::image::Rgba& picture, bool clockwise) {
  core::image::Rgba out(picture.height, picture.width);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x)
      out.set(x, y, clockwise ? picture.at(y, picture.height - 1 - x) : picture.at(picture.width - 1 - y, x));
  }
  return out;
}

// ---- log, unfolding, project changes -----------------------------------------------------------

std::vector<LogLine> log_lines(const pk::ExportEvent& event) {
  const auto written = static_cast<std::int64_t>(event.written.size());
  if (event.kind == pk::FILE_DONE) {
    const std::string file = event.path ? event.path->filename().string() : std::string();
    return {{"export_view.log.file", "OK", {{"index", event.index}, {"total", event.total}, {"file", file}}}};
  }
  if (event.kind == pk::FILE_ERROR) return {{event.key, "ERROR", event.params}};
  if (event.kind == pk::CANCELLED)
    return {{"export_view.log.cancelled", "WARN", {{"count", written}, {"total", event.total}}}};
  // A finished run may carry an error key of its own, which then comes as a separate line before
  // the count. Writing 10 of 12 files gives the WARN form, 12 of 12 the OK form.
  if (event.kind == pk::FINISHED) {
    std::vector<LogLine> lines;
    if (!event.key.empty()) lines.push_back({event.key, "ERROR", event.params});
    // Every file written: the count alone, in its own form.
    const bool all = written == event.total;
    lines.push_back({all ? "export_view.log.finished_all" : "export_view.log.finished", all ? "OK" : "WARN",
                     {{"count", written}, {"total", event.total}}});
    return lines;
  }
  return {};
}

bool should_unfold(bool collapsed, int spare_height, int body_height) { return collapsed && spare_height >= body_height; }

// Decides whether cached sheets and entity lists are out of date. FILE alone counts, while FILE
// together with SAVED does not unless DATA or SOLUTION came too.
bool relevant_change(const pj::Changes& changes) {
  // A save under another name keeps the school: the entities and the preview stay as they are.
  if (changes.count(pj::SAVED) && !changes.count(pj::DATA) && !changes.count(pj::SOLUTION)) return false;
  for (const auto kind : {pj::FILE, pj::DATA, pj::SOLUTION, pj::PLACEMENTS, pj::SOLVER}) {
    if (changes.count(kind)) return true;
  }
  return false;
}

// ---- the model -----------------------------------------------------------------------------------

ExportViewModel::ExportViewModel(pj::Project& project, ExportRun& controller)
    : project_(project), controller_(controller) {
  for (const auto id : PACKAGE_ORDER)
    packages[std::string(id)] = std::find(pk::DEFAULT_PACKAGES.begin(), pk::DEFAULT_PACKAGES.end(), id) !=
                                pk::DEFAULT_PACKAGES.end();
  formats[std::string(pk::PDF)] = true;
  formats[std::string(pk::XLSX)] = false;
  color = setting_bool("export_color");
  grayscale = setting_bool("export_grayscale");
  paper = pdf::paper_of(setting_text("export_paper"));
  // Starts as the interface language and follows it through interface_language_changed until
  // language_picked is set.
  language = core::i18n::current_language();
  pattern = setting_text("export_pattern");
  // Each kind gets its empty list at once, so a lookup before the first reload finds no entities
  // rather than no kind.
  for (const auto kind : sh::KINDS) entities_[std::string(sh::to_text(kind))] = {};
}

// A failed write is not passed on to the caller. The flag is cleared by the next success, so a
// later failure is logged again.
void ExportViewModel::store(const core::app_config::Value& values) {
  try {
    core::app_config::update(values);
    store_failed_ = false;
  } catch (const std::exception& e) {
    // The value stays in force for this session; one line per run of failures.
    if (!store_failed_) log()->warn("Could not store the export settings: {}", e.what());
    store_failed_ = true;
  }
}

// Also serves as part of the cache key: sheets are built for this folder, and both take_ahead and
// sheets_for_export compare it. It is empty while the project has no path.
std::optional<fs::path> ExportViewModel::base_dir() const {
  const auto path = project_.path();
  if (!path) return std::nullopt;
  // "./plan.xlsx" is in the folder itself, not in "<folder>/.".
  return fs::absolute(*path).lexically_normal().parent_path();
}

// Must hold before built() is called, since that dereferences the project's data unchecked.
bool ExportViewModel::can_plan() const { return project_.is_open() && project_.state() != nullptr; }

bool ExportViewModel::interface_language_changed() {
  if (language_picked) return false;
  const std::string now = core::i18n::current_language();
  if (now == language) return false;
  language = now;
  return true;
}

// Turns the raw choices into what the exporter takes. A blank folder falls back to the
// controller's and a blank pattern to the default one, so the fields themselves may stay empty.
pk::ExportOptions ExportViewModel::options() const {
  pk::ExportOptions o;
  const std::string folder = trimmed(folder_text);
  o.folder = folder.empty() ? controller_.folder() : fs::path(folder);
  o.packages.clear();
  // Walking PACKAGE_ORDER rather than the map keeps the packages in their defined order instead of
  // the map's alphabetical one.
  for (const auto id : PACKAGE_ORDER) {
    const auto it = packages.find(id);
    if (it != packages.end() && it->second) o.packages.emplace_back(id);
  }
  o.formats.clear();
  for (const auto id : FORMATS) {
    const auto it = formats.find(id);
    if (it != formats.end() && it->second) o.formats.emplace_back(id);
  }
  o.paper = paper;
  o.color = color;
  o.content = print_content();
  o.language = language;
  const std::string p = trimmed(pattern);
  o.pattern = p.empty() ? std::string(pk::DEFAULT_PATTERN) : p;
  o.grays = gray_tones();
  return o;
}

// Goes through options() so that the preview follows the same paper, colours, language and content
// as the exported files.
pdf::PdfOptions ExportViewModel::pdf_options() const {
  const auto o = options();
  return {.paper = o.paper, .color = o.color, .contact = false, .language = o.language, .generated = std::nullopt,
          .content = o.content, .grays = o.grays};
}

// Needs both colour and grayscale switched on; otherwise the list is empty. summary() relies on
// this and takes a filled list to mean grayscale.
std::vector<std::pair<std::string, std::string>> ExportViewModel::gray_tones() const {
  const auto* data = project_.data();
  if (!grayscale || !color || data == nullptr) return {};
  std::vector<core::exporter::colors::SubjectColor> subjects;
  for (const auto& s : data->subjects) subjects.push_back({s->id, s->name, s->color_hex});
  return core::exporter::colors::gray_tones(subjects);
}

// The language is not among the stored values, so a picked one lasts as long as this model.
void ExportViewModel::store_options() {
  store({{"export_paper", paper}, {"export_color", color}, {"export_grayscale", grayscale}});
}

void ExportViewModel::choose_folder(const std::string& folder) {
  folder_text = folder;
  store({{"export_folder", folder}});
}

std::string ExportViewModel::folder_for_file_change() const {
  return project_.is_open() ? controller_.folder().string() : std::string();
}

// FILE without SAVED means another document is in force, so the last export folder no longer
// belongs to it. During a run the folder is left alone, but the answer is still true.
bool ExportViewModel::starts_afresh(const pj::Changes& changes) {
  if (!changes.count(pj::FILE) || changes.count(pj::SAVED)) return false;
  if (!controller_.running()) controller_.last_folder.reset();
  return true;
}

// ---- file-name pattern -------------------------------------------------------------------------

std::string ExportViewModel::shown_pattern(std::string_view stored) {
  // Replaces only the word inside the braces with its translation; stored_pattern is the way back.
  // The stored form thereby stays the same whatever the interface language.
  std::string out(stored);
  for (const auto token : pk::PATTERN_TOKENS)
    out = replace_all(std::move(out), "{" + std::string(token) + "}",
                      "{" + t("export_view.token." + std::string(token)) + "}");
  return out;
}

std::string ExportViewModel::stored_pattern(std::string_view shown) {
  // Braced words that match no translated token pass through unchanged.
  std::string out(shown);
  for (const auto token : pk::PATTERN_TOKENS)
    out = replace_all(std::move(out), "{" + t("export_view.token." + std::string(token)) + "}",
                      "{" + std::string(token) + "}");
  return out;
}

// Takes the text as shown, with translated tokens, and stores it with the fixed ones. Clearing the
// entry stores the default pattern.
PatternChoice ExportViewModel::pattern_typed(std::string_view text, bool custom_selected, bool entry_focused) {
  const std::string stored = stored_pattern(trimmed(text));
  pattern = stored.empty() ? std::string(pk::DEFAULT_PATTERN) : stored;
  store({{"export_pattern", pattern}});
  const bool offered = std::find(pk::PATTERNS.begin(), pk::PATTERNS.end(), pattern) != pk::PATTERNS.end();
  // While the user is typing in the custom entry, text that happens to equal an offered pattern
  // must not switch the choice away from custom in the middle of the edit.
  const bool custom = !offered || (custom_selected && entry_focused);
  return {custom ? std::string(CUSTOM) : pattern, custom};
}

std::string ExportViewModel::start_choice() const {
  const bool offered = std::find(pk::PATTERNS.begin(), pk::PATTERNS.end(), pattern) != pk::PATTERNS.end();
  return offered ? pattern : std::string(CUSTOM);
}

std::string ExportViewModel::example_name(std::string_view stored) const {
  // An example name is available even without a project; the year then comes from a constant.
  const auto* data = project_.data();
  const std::string year = data ? data->config.school_year : std::string(YEAR_WITHOUT_PROJECT);
  // The entity the preview shows, under its kind; else the school's first section.
  if (data && entity && !entity->empty())
    for (const auto& [key, name] : entities(kind))
      if (key == *entity) return pk::file_name(stored, kind, name, year, pk::PDF, language);
  if (data)
    if (const auto sections = sh::entity_keys(*data, sh::SheetKind::GRADE); !sections.empty())
      return pk::file_name(stored, pk::GRADE, sections.front().second, year, pk::PDF, language);
  // No section yet: the name with a stand-in where the section's name will go, never a made-up one.
  const std::string named = pk::file_name(stored, pk::GRADE, EXAMPLE_ENTITY, year, pk::PDF, language);
  const std::size_t at = named.find(EXAMPLE_ENTITY);
  if (at == std::string::npos) return named;
  return named.substr(0, at) + core::i18n::translate(language, "export_view.options.example_section") +
         named.substr(at + EXAMPLE_ENTITY.size());
}

std::string ExportViewModel::example_text() const {
  return t("export_view.options.example", {{"name", example_name(pattern)}});
}

// Each offered pattern is labelled with the name it would produce now, so the labels depend on the
// project, the previewed entity and the language.
widgets::ChoiceOptions ExportViewModel::pattern_options() const {
  widgets::ChoiceOptions out;
  for (const auto p : pk::PATTERNS) out.push_back({std::string(p), example_name(p)});
  out.push_back({std::string(CUSTOM), t("export_view.options.pattern_custom")});
  return out;
}

// ---- plan ----------------------------------------------------------------------------------------

// One build of every sheet on a thread of its own. The thread writes `sheets` or `failed`, then
// `done`; the rest is set before it starts.
struct ExportViewModel::Ahead {
  // The model's change number when the build began; a different number now means the sheets
  // describe an older school.
  std::uint64_t changes = 0;
  std::optional<fs::path> dir;
  std::optional<pk::KindSheets> sheets;
  std::exception_ptr failed;
  // Lets build_ahead see that a retired job has ended without waiting for it.
  std::atomic<bool> done{false};
  std::thread thread;
  // Destroying a joinable std::thread ends the program, so the job joins first. Dropping the last
  // reference to a running job therefore blocks until its build is over.
  ~Ahead() {
    if (thread.joinable()) thread.join();
  }
};

// Defined here because Ahead is complete only in this place. Releasing the jobs joins their
// threads, so closing the model can wait for a running build.
ExportViewModel::~ExportViewModel() = default;

void ExportViewModel::build_ahead() {
  // Only jobs that have set done are dropped, so their join has next to nothing to wait for and
  // does not hold up the caller.
  std::erase_if(retired_, [](const auto& job) { return job->done.load(std::memory_order_acquire); });
  if (built_ || !can_plan() || project_.solving()) return;
  if (ahead_ && ahead_->changes == changes_) return;
  // An outdated job is set aside rather than destroyed, since destroying it would wait for a build
  // nobody needs.
  if (ahead_) retired_.push_back(std::move(ahead_));
  auto job = std::make_shared<Ahead>();
  job->changes = changes_;
  job->dir = base_dir();
  // The copies share the school's records, which are never changed in place.
  core::SchoolData data = *project_.data();
  std::vector<core::Ref<core::Placement>> placements = project_.placements();
  try {
    // The thread gets a plain pointer on purpose: a shared one could make the thread the last
    // owner, and the job would then try to join itself. The pointer stays valid because the
    // destructor joins before the job goes away. The school and the placements are moved in, so
    // the thread does not read the project.
    job->thread = std::thread([job = job.get(), data = std::move(data), placements = std::move(placements)] {
      try {
        job->sheets = pk::build_all(data, placements, job->dir);
      } catch (...) {
        // An exception that left the thread's function would end the program, so it is kept for
        // take_ahead to notice.
        job->failed = std::current_exception();
      }
      // Comes last and pairs with the acquire load in build_ahead: whoever sees true also sees the
      // finished results.
      job->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    // Nothing is lost when no thread can start: ahead_ stays empty and built() does the work when
    // the sheets are asked for.
    log()->warn("Could not build the export sheets ahead: {}", e.what());
    return;
  }
  ahead_ = std::move(job);
}

// Hands the prepared sheets over at most once, as ahead_ is emptied in any case. Sheets for an
// older school or another folder are refused and their job is retired without waiting.
std::optional<pk::KindSheets> ExportViewModel::take_ahead() {
  if (!ahead_) return std::nullopt;
  std::shared_ptr<Ahead> job = std::move(ahead_);
  if (job->changes != changes_ || job->dir != base_dir()) {
    retired_.push_back(std::move(job));
    return std::nullopt;
  }
  // Blocks until the build ends. After the join the results can be read without looking at done.
  job->thread.join();
  // A build that failed there is done again here, where its error is seen.
  if (job->failed || !job->sheets) return std::nullopt;
  ++taken_ahead_;
  return std::move(job->sheets);
}

// Builds at most once per school; the result stays until project_changed drops it. If the build
// throws, nothing is cached and the next call tries again.
const pk::KindSheets& ExportViewModel::built() {
  if (!built_) {
    built_dir_ = base_dir();
    if (auto ahead = take_ahead()) {
      built_ = std::move(*ahead);
    } else {
      built_ = pk::build_all(*project_.data(), project_.placements(), built_dir_);
      ++builds_;
    }
  }
  return *built_;
}

// Returns null rather than building. The folder is compared because a save under another name
// keeps the sheets but may move the base folder. The pointer is borrowed and ends with the next
// relevant project change.
const pk::KindSheets* ExportViewModel::sheets_for_export() const {
  return built_ && built_dir_ == base_dir() ? &*built_ : nullptr;
}

ExportViewModel::Counts ExportViewModel::package_counts() {
  if (!can_plan()) return {};
  auto o = options();
  // Plans all packages, ticked or not, so that unticked ones can show their counts too. The
  // formats stay as ticked, and an unticked format keeps the zero set below.
  o.packages.assign(PACKAGE_ORDER.begin(), PACKAGE_ORDER.end());
  Counts counts;
  for (const auto id : PACKAGE_ORDER) {
    for (const auto format : FORMATS) counts[std::string(id)][std::string(format)] = 0;
  }
  for (const auto& file : pk::plan(built(), project_.data()->config.school_year, o)) ++counts[file.package][file.format];
  return counts;
}

// Unlike package_counts, this counts the ticked packages only, so it is the number of files an
// export would write.
std::int64_t ExportViewModel::planned_files() {
  if (!can_plan()) return 0;
  return static_cast<std::int64_t>(pk::plan(built(), project_.data()->config.school_year, options()).size());
}

TabState ExportViewModel::state(bool entity_shown) {
  TabState s;
  const bool running = controller_.running();
  s.blocked = controller_.blocked_reason();
  const bool blocked = !s.blocked.empty();
  // Planning may have to build the sheets, so a blocked export skips it.
  const std::int64_t files = blocked ? 0 : planned_files();
  s.generate_text = t(running ? "export_view.stop" : "export_view.export_all");
  s.generate_style = running ? "danger" : "primary";
  // During a run the same button stops it and must stay usable whatever the plan says.
  s.generate_enabled = running || (!blocked && files > 0);
  s.count_text = blocked ? std::string() : tn("export_view.packages.count", files);
  const Counts counts = blocked ? Counts{} : package_counts();
  for (std::size_t i = 0; i < PACKAGE_ORDER.size(); ++i) {
    const std::string id(PACKAGE_ORDER[i]);
    const std::string name = t("export_view.packages." + id);
    std::string parts;
    if (const auto per = counts.find(id); per != counts.end()) {
      for (const auto format : FORMATS) {
        const auto n = per->second.find(std::string(format));
        // Formats without files are left out, and a package with none at all shows its bare name.
        if (n == per->second.end() || n->second == 0) continue;
        if (!parts.empty()) parts += t("export_view.packages.files_join");
        parts += t("export_view.packages.files_" + std::string(format), {{"count", n->second}});
      }
    }
    s.package_labels[i] = parts.empty() ? name : t("export_view.packages.with_count", {{"name", name}, {"files", parts}});
  }
  s.open_enabled = controller_.last_folder.has_value() && !running;
  s.this_enabled = !running && !blocked && entity_shown;
  // Printing is possible with either planned files or a shown entity, while exporting the single
  // timetable needs the entity.
  s.print_enabled = !running && !blocked && (files > 0 || entity_shown);
  return s;
}

Summary ExportViewModel::summary() {
  const auto o = options();
  const Counts counts = package_counts();
  Summary s;
  const std::string join = t("export_view.packages.files_join");
  for (const auto& id : o.packages) {
    const auto per = counts.find(id);
    std::string texts;
    for (const auto& format : o.formats) {
      // The counts are empty when no plan can be made; the package then adds no line.
      if (per == counts.end()) break;
      const auto n = per->second.find(format);
      if (n == per->second.end() || n->second == 0) continue;
      if (!texts.empty()) texts += join;
      texts += t("export_view.packages.files_" + format, {{"count", n->second}});
    }
    if (!texts.empty()) s.packages.emplace_back(t("export_view.packages." + id), texts);
  }
  const std::int64_t pending = project_.is_open() ? project_.total_blocks() - project_.placed_blocks() : 0;
  if (pending != 0) s.warnings.push_back(tn("export_view.warn_pending", pending));
  const auto conflicts = static_cast<std::int64_t>(project_.state() ? project_.state()->conflicts().size() : 0);
  if (conflicts != 0) s.warnings.push_back(tn("export_view.warn_conflicts", conflicts));
  if (project_.timetable_status() == pj::TIMETABLE_STALE) s.warnings.push_back(t("export_view.summary.stale"));
  s.total = planned_files();
  for (const auto& format : o.formats) {
    if (!s.formats.empty()) s.formats += join;
    s.formats += t("export_view.options.format_" + format);
  }
  s.paper = t("export_view.options.paper_" + o.paper);
  // The gray tones are asked first, because grayscale also has colour switched on and would
  // otherwise read as colour.
  s.color = t(!o.grays.empty() ? "export_view.options.grayscale"
              : o.color        ? "export_view.options.color_on"
                               : "export_view.options.color_off");
  s.folder = o.folder.string();
  return s;
}

// ---- entities ------------------------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& ExportViewModel::entities(std::string_view of) const {
  const auto it = entities_.find(of);
  return it == entities_.end() ? NO_ENTITIES : it->second;
}

void ExportViewModel::reload_entities() {
  // The lists are emptied even when no plan can be made, so entities of a closed project do not
  // linger. The current entity is then offered again as the one to keep.
  for (auto& [k, list] : entities_) list.clear();
  if (can_plan()) {
    for (const auto k : sh::KINDS) entities_[std::string(sh::to_text(k))] = sh::entity_keys(*project_.data(), k);
  }
  kind_changed(true);
}

widgets::ChoiceOptions ExportViewModel::entity_options() const {
  widgets::ChoiceOptions out;
  for (const auto& [key, name] : entities(kind)) out.push_back({key, name});
  // One empty entry stands in for an empty list, so the entity can be an empty text; example_name
  // checks for that.
  if (out.empty()) out.push_back({"", ""});
  return out;
}

void ExportViewModel::kind_changed(bool keep) {
  const std::optional<std::string> kept = keep ? entity : std::nullopt;
  entity = widgets::ChoiceModel(entity_options(), kept).value();
}

// Moves round in a circle: with three entities, a step of -1 from the first gives floor_mod(-1, 3)
// = 2, the last. An entity that is not listed counts as the first.
bool ExportViewModel::step_entity(int step) {
  const auto& list = entities(kind);
  if (list.empty()) return false;
  const auto n = static_cast<std::int64_t>(list.size());
  std::int64_t current = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    if (entity && list[static_cast<std::size_t>(i)].first == *entity) current = i;
  }
  entity = list[static_cast<std::size_t>(core::numbers::floor_mod(current + step, n))].first;
  return true;
}

bool ExportViewModel::show_entity(std::string_view of, std::string_view key) {
  // The key has to be looked up in the current school, so outdated lists are reloaded before the
  // check.
  if (stale) reload_entities();
  const auto& list = entities(of);
  const bool listed =
      std::any_of(list.begin(), list.end(), [&key](const auto& entry) { return entry.first == key; });
  if (!listed) return false;
  kind = std::string(of);
  // Must come before the entity is set, since it chooses an entity for the new kind and would
  // overwrite the requested one.
  kind_changed();
  entity = std::string(key);
  return true;
}

sh::SheetRef ExportViewModel::preview_sheet() {
  const auto sheet_kind = sh::kind_from_text(kind);
  if (!sheet_kind || !entity || !project_.is_open() || !project_.state()) return nullptr;
  // Sheets being built ahead for the school in force are waited for rather than built twice.
  if (!built_ && ahead_ && ahead_->changes == changes_ && ahead_->dir == base_dir()) built();
  // The outer index is the numeric value of the sheet kind, so the order of the built lists and of
  // the enum must agree.
  if (built_) {
    for (const auto& sheet : (*built_)[static_cast<std::size_t>(*sheet_kind)]) {
      if (sheet->key == *entity) return sheet;
    }
  }
  // Without a matching built sheet only this one is made, which spares the preview a build of all
  // kinds. It is not cached.
  return sh::build_sheet(*project_.data(), project_.placements(), *sheet_kind, *entity, base_dir());
}

// ---- project changes -----------------------------------------------------------------------------

bool ExportViewModel::project_changed(const pj::Changes& changes) {
  if (!relevant_change(changes)) return false;
  stale = true;
  built_.reset();
  // Marks builds still running as outdated; without it, take_ahead would accept sheets made from
  // the school before the change.
  ++changes_;
  if (ahead_) retired_.push_back(std::move(ahead_));
  return true;
}

// ---- print-content ticks -------------------------------------------------------------------------

sh::PrintContent ExportViewModel::print_content() const {
  if (const auto* meta = project_.meta(); meta && project_.is_open()) return sh::PrintContent::from_options(meta->print_options);
  return sh::PrintContent::from_options(core::default_print_options());
}

std::vector<std::pair<std::string, bool>> ExportViewModel::stored_content() const {
  const auto* meta = project_.is_open() ? project_.meta() : nullptr;
  std::vector<std::pair<std::string, bool>> out;
  // The list follows PRINT_DEFAULTS, and an option the project has not stored takes its default,
  // so each known key appears once per entry there.
  for (const auto& [key, fallback] : core::excel_schema::PRINT_DEFAULTS) {
    const bool* stored = meta ? meta->print_options.find(std::string(key)) : nullptr;
    out.emplace_back(std::string(key), stored ? *stored : fallback);
  }
  return out;
}

void ExportViewModel::content_changed(const std::string& key, bool value) {
  if (project_.is_open()) project_.set_print_option(key, value);
}

std::vector<std::pair<std::string, bool>> ExportViewModel::toggle_all(
    const std::vector<std::pair<std::string, bool>>& ticks) {
  // Mixed ticks all become ticked; only a fully ticked list is unticked. From on, off, on the
  // value is true and just the second option is written to the project.
  const bool value = !std::all_of(ticks.begin(), ticks.end(), [](const auto& tick) { return tick.second; });
  // The gate is asked once for all the ticks: when it stops them, every tick stays as it was.
  if (project_.is_open() && !project_.pass_gate()) return ticks;
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& [key, ticked] : ticks) {
    if (ticked != value) content_changed(key, value);
    out.emplace_back(key, value);
  }
  return out;
}

// Uses the same test as toggle_all, so the link's words match what a click does. An empty list
// counts as fully ticked.
std::string ExportViewModel::all_link_key(const std::vector<std::pair<std::string, bool>>& ticks) {
  const bool all = std::all_of(ticks.begin(), ticks.end(), [](const auto& tick) { return tick.second; });
  return all ? "export_view.content.untick_all" : "export_view.content.tick_all";
}

}  // namespace ui::views::export_logic
