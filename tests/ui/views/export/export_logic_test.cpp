// The export screen's logic without a display: preview geometry, the state of the tab, the summary,
// the log lines, the pattern in both languages, the entity choice, the kept sheets and the
// print-content ticks, on the small solved school of the project tests.
#include "ui/views/export/export_logic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <thread>

#include "core/base/logging.hpp"
#include "core/exporter/preview.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"
#include "ui/controllers/export_controller.hpp"

namespace export_logic_test {

namespace fs = std::filesystem;
namespace em = ui::views::export_logic;
namespace pk = core::exporter::packages;
namespace ec = ui::export_controller;
using core::i18n::t;
using core::i18n::tn;
using project_fixture::GridRow;
using test_support::TempDir;

// Block, day, period and room. L1 has two blocks and L2 one, so these three rows leave nothing
// pending, and tests that open a shorter grid get pending blocks.
const std::vector<GridRow> FULL{{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R1"}};

// Runs the real controller and view model over a real project file, with the host's timers and
// dialogs replaced. Nothing runs by itself: a test that needs the controller's polling must call
// the collected timers.
class ExportModel : public ::testing::Test {
 protected:
  void SetUp() override {
    core::i18n::reset_for_tests();
    controller = std::make_unique<ec::ExportController>(project, host());
    model = std::make_unique<em::ExportViewModel>(project, *controller);
  }
  void TearDown() override {
    // The model holds a reference to the controller, so it goes first.
    model.reset();
    controller.reset();
    core::i18n::reset_for_tests();
  }

  ec::Seams host() {
    // The delay is dropped and the callback kept, which lets a test decide when time passes. The
    // question answers with no choice, as if nothing had been picked, and the two messages are
    // swallowed.
    return {.after = [this](int, std::function<void()> fn) { timers.push_back(std::move(fn)); },
            .ask = [](const std::string&, const std::string&, const std::vector<ec::Button>&,
                      const std::optional<std::string>&) { return std::optional<std::string>(); },
            .inform = [](const std::string&, const std::string&, const std::string&) {},
            .toast = [](const std::string&, const std::string&) {},
            .workbook_path = {},
            .now = {}};
  }

  void open(const std::vector<GridRow>& grid, const project_fixture::Variant& extra = {}) {
    // The grid always comes from the first argument; one set in the variant is overwritten. Each
    // call writes the same path again, so a second open replaces the school of the first.
    auto v = extra;
    v.grid = grid;
    project.open(project_fixture::write_school(dir / "school.pelantro.xlsx", v));
    // The project doesn't tell the model by itself here. Without this call the model would go on
    // with the sheets and lists of the school before.
    model->project_changed({std::string(core::project::FILE)});
  }

  // Has to stay the first member: the two environment settings take their paths from it while they
  // are initialised, and being destroyed last it outlives them and the project.
  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  test_support::ScopedEnv home{"HOME", dir.path().string()};
  core::project::Project project;
  std::deque<std::function<void()>> timers;
  std::unique_ptr<ec::ExportController> controller;
  std::unique_ptr<em::ExportViewModel> model;
};

TEST_F(ExportModel, PreviewPagesAreScaledAndPlacedOnTheCanvas) {
  open(FULL);
  model->kind = "grade";
  model->entity = "A";
  const auto sheet = model->preview_sheet();
  ASSERT_NE(sheet, nullptr);
  struct Case {
    const char* zoom;
    const char* paper;
    int width, height;
    int image_width, image_height;
    em::PagePlacement placement;
  };
  // Each row gives zoom, paper and canvas, then the image size and its placement: left, top, frame
  // and scroll region. In the first, 700 less two margins of 8 leaves a page 684 high and 968
  // wide, centred at (1000 - 968) / 2 = 16. The frame lies 1 px outside the image's top left
  // corner, and the region is at least as wide as the canvas. In the third the page is wider than
  // the canvas, so the left margin stays at 8 and the region grows to 8 + 1100 + 8 = 1116.
  const Case cases[] = {
      {"page", "a4", 1000, 700, 968, 684, {16, 8, {15, 7, 984, 692}, {0, 0, 1000, 700}}},
      {"fit", "a4", 1000, 700, 984, 696, {8, 8, {7, 7, 992, 704}, {0, 0, 1000, 712}}},
      {"100", "letter", 1000, 700, 1100, 850, {8, 8, {7, 7, 1108, 858}, {0, 0, 1116, 866}}},
      // Before the first layout the floors hold: a 1 × 1 canvas renders as 200 × 150 of room.
      {"page", "letter", 1, 1, 195, 150, {8, 8, {7, 7, 203, 158}, {0, 0, 211, 166}}},
  };
  for (const auto& c : cases) {
    // Only the options change from case to case. The sheet itself doesn't depend on the paper, so
    // one serves both sizes.
    model->paper = c.paper;
    const auto options = model->pdf_options();
    const double scale = em::preview_scale(c.zoom, c.width, c.height, options);
    const auto image = core::exporter::preview::render_page(*sheet, options, scale);
    EXPECT_EQ(image.width, c.image_width) << c.zoom << " " << c.paper;
    EXPECT_EQ(image.height, c.image_height) << c.zoom << " " << c.paper;
    EXPECT_EQ(em::place_page(c.width, image.width, image.height), c.placement) << c.zoom << " " << c.paper;
  }
  // The scale is pixels per point, with 100 px to the inch at 100 %: 75 / 72 = 1.0417 and 150 / 72
  // = 2.0833. The canvas size plays no part in a percentage.
  EXPECT_NEAR(em::preview_scale("75", 1000, 700, model->pdf_options()), 1.0417, 1e-4);
  EXPECT_NEAR(em::preview_scale("150", 1000, 700, model->pdf_options()), 2.0833, 1e-4);
  // The floor of 200 px applies to a canvas of 10, over the 792 points of a letter page's long
  // side.
  EXPECT_DOUBLE_EQ(em::preview_scale("fit", 10, 10, model->pdf_options()), 200.0 / 792.0);
}

TEST_F(ExportModel, WheelResizeAndNotice) {
  // A notch is 120 and the sign turns round, since a positive delta means scrolling up, which Tk
  // counts as negative units. Half a notch gives 0 in both directions: the division cuts towards
  // zero, so -60 doesn't become 1.
  EXPECT_EQ(em::wheel_units(120), -1);
  EXPECT_EQ(em::wheel_units(-240), 2);
  EXPECT_EQ(em::wheel_units(60), 0);
  EXPECT_EQ(em::wheel_units(-60), 0);

  // The two zooms that fit the page to the canvas need a new picture when the size changes, but
  // not when the same size is reported again. A percentage gives the same picture at any canvas
  // size.
  EXPECT_TRUE(em::resize_renders("page", {800, 600}, {1000, 700}));
  EXPECT_FALSE(em::resize_renders("page", {1000, 700}, {1000, 700}));
  EXPECT_TRUE(em::resize_renders("fit", {1000, 700}, {0, 0}));
  EXPECT_FALSE(em::resize_renders("75", {800, 600}, {1000, 700}));

  EXPECT_TRUE(em::notice_lines({}, false).empty());
  // Omitted items share one line, joined by the report's contact separator. The flag for small
  // type adds a line of its own after it.
  const auto lines = em::notice_lines({"motto", "address"}, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], t("export_view.preview.omitted",
                        {{"items", t("export_view.preview.omitted_motto") + t("report.contact_separator") +
                                       t("export_view.preview.omitted_address")}}));
  EXPECT_EQ(lines[1], t("export_view.preview.small_type"));
}

TEST(ExportArrows, ChevronDownTurnedClockwisePointsLeft) {
  // A downward chevron: its tip is the lowest pixel, in the middle.
  core::image::Rgba down(5, 3);
  const core::image::Pixel ink{0, 0, 0, 255};
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}}) down.set(x, y, ink);
  // Clockwise, a pixel (x, y) of an image h high goes to (h - 1 - y, x). With h = 3 the tip (2, 2)
  // lands on (0, 2), and the arms' ends (0, 0) and (4, 0) on (2, 0) and (2, 4). Width and height
  // change places.
  const auto left = em::turn_quarter(down, true);
  ASSERT_EQ(left.width, 3);
  ASSERT_EQ(left.height, 5);
  EXPECT_EQ(left.at(0, 2), ink);  // the tip at the left
  EXPECT_EQ(left.at(2, 0), ink);
  EXPECT_EQ(left.at(2, 4), ink);
  // The other way round (x, y) goes to (y, w - 1 - x). With w = 5 the tip (2, 2) stays at (2, 2),
  // now the right edge, and the end (0, 0) goes to (0, 4).
  const auto right = em::turn_quarter(down, false);
  EXPECT_EQ(right.at(2, 2), ink);  // the tip at the right
  EXPECT_EQ(right.at(0, 0), ink);
  EXPECT_EQ(right.at(0, 4), ink);
  EXPECT_EQ(em::turn_quarter(em::turn_quarter(down, true), false), down);
}

TEST_F(ExportModel, StateWithoutProjectAndWhileRunning) {
  // The argument says whether an entity is being shown. It bears on the buttons for a single
  // sheet, not on the counts.
  auto s = model->state(false);
  EXPECT_EQ(s.blocked, t("app.needs_file"));
  EXPECT_EQ(s.count_text, "");
  EXPECT_EQ(s.generate_text, t("export_view.export_all"));
  EXPECT_EQ(s.generate_style, "primary");
  EXPECT_FALSE(s.generate_enabled || s.open_enabled || s.this_enabled || s.print_enabled);
  for (std::size_t i = 0; i < em::PACKAGE_ORDER.size(); ++i)
    EXPECT_EQ(s.package_labels[i], t("export_view.packages." + std::string(em::PACKAGE_ORDER[i])));

  open(FULL);
  s = model->state(true);
  EXPECT_EQ(s.blocked, "");
  EXPECT_TRUE(s.generate_enabled && s.this_enabled && s.print_enabled);
  EXPECT_FALSE(s.open_enabled);  // no export since the program started

  // A run that waits for its cancel: the export button stops it, the others wait.
  controller->runner = [](const std::vector<pk::ExportFile>&, const pk::ExportOptions&, const pk::Emit& emit,
                          const std::atomic<bool>* cancel) {
    while (!cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The closing event has to come from the runner itself, as this one replaces the whole export.
    // The controller counts as running until its poll has read that event.
    emit({.kind = std::string(pk::CANCELLED)});
    return std::vector<fs::path>{};
  };
  ASSERT_TRUE(controller->start(model->options(), true));
  s = model->state(true);
  EXPECT_EQ(s.generate_text, t("export_view.stop"));
  EXPECT_EQ(s.generate_style, "danger");
  EXPECT_TRUE(s.generate_enabled);
  EXPECT_FALSE(s.open_enabled || s.this_enabled || s.print_enabled);
  // Stopping is what sets the flag the runner above waits on; without it the thread would loop for
  // ever. True means that it ended within the five seconds.
  EXPECT_TRUE(controller->shutdown(5.0));
  for (int i = 0; i < 5 && controller->running(); ++i) {  // the poll reads the closing event
    // The callbacks are taken out before they run because a poll may ask for another timer, and
    // adding to the deque while walking over it would invalidate the iterators. Five rounds at
    // most, so a poll that kept renewing itself would fail the check below and not hang the test.
    auto due = std::move(timers);
    timers.clear();
    for (auto& fn : due) fn();
  }
  EXPECT_FALSE(controller->running());
  // The run was cancelled and wrote no file, yet its folder can be opened: having run is enough.
  EXPECT_TRUE(model->state(true).open_enabled);

  // Saved under another name the work goes on, with its export; another file starts afresh.
  EXPECT_FALSE(model->starts_afresh({std::string(core::project::FILE), std::string(core::project::SAVED)}));
  EXPECT_TRUE(model->state(true).open_enabled);
  project.new_timetable(dir / "other.pelantro.xlsx", "en", "Other School");
  // FILE alone means another school. In the save above SAVED came with it, and that is what kept
  // the export.
  EXPECT_TRUE(model->starts_afresh({std::string(core::project::FILE)}));
  EXPECT_FALSE(model->state(false).open_enabled) << "the other school's export folder";
}

TEST_F(ExportModel, CountsFollowTheTicks) {
  open(FULL);
  const auto label = [](const char* id, const std::string& files) {
    return t("export_view.packages.with_count", {{"name", t(std::string("export_view.packages.") + id)}, {"files", files}});
  };
  const auto pdfs = [](std::int64_t n) { return t("export_view.packages.files_pdf", {{"count", n}}); };
  const auto books = [](std::int64_t n) { return t("export_view.packages.files_xlsx", {{"count", n}}); };

  // PDF only: every package its PDF count, combined too although unticked.
  auto s = model->state(false);
  EXPECT_EQ(s.count_text, t("export_view.packages.count", {{"count", 5}}));  // master, A, T1, T2, R1
  // The counts in the labels don't depend on the ticks: a package shows what it would give if it
  // were chosen, while count_text adds up the ticked ones only.
  EXPECT_EQ(s.package_labels[0], label("master", pdfs(1)));
  EXPECT_EQ(s.package_labels[2], label("teacher", pdfs(2)));
  EXPECT_EQ(s.package_labels[4], label("combined", pdfs(1)));
  auto counts = model->package_counts();
  EXPECT_EQ(counts["combined"]["xlsx"], 0);

  model->formats["xlsx"] = true;
  s = model->state(false);
  EXPECT_EQ(s.package_labels[0], label("master", pdfs(1) + t("export_view.packages.files_join") + books(1)));
  // The workbook format adds nothing to the sections' package, which keeps its PDF count alone,
  // while the master timetable now shows both.
  EXPECT_EQ(s.package_labels[1], label("grade", pdfs(1)));

  // Formats but no package: nothing planned, the counts still shown.
  for (auto& [id, ticked] : model->packages) ticked = false;
  s = model->state(true);
  EXPECT_EQ(s.count_text, t("export_view.packages.count", {{"count", 0}}));
  EXPECT_FALSE(s.generate_enabled);
  EXPECT_EQ(s.package_labels[3], label("room", pdfs(1)));

  // No format: bare names, count 0; printing stays possible while an entity is shown.
  model->packages["grade"] = true;
  // With both formats off there is nothing to count, so the labels lose their file part altogether
  // and don't show a zero.
  model->formats = {{"pdf", false}, {"xlsx", false}};
  s = model->state(true);
  EXPECT_EQ(s.count_text, t("export_view.packages.count", {{"count", 0}}));
  EXPECT_EQ(s.package_labels[1], t("export_view.packages.grade"));
  EXPECT_FALSE(s.generate_enabled);
  EXPECT_TRUE(s.print_enabled);
  // Printing needs a shown entity, whatever the formats and packages say.
  EXPECT_FALSE(model->state(false).print_enabled);
  counts = model->package_counts();
  // The packages stay in the result with zeros, so a caller can look one up without asking first
  // whether it is there.
  EXPECT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts["master"]["pdf"], 0);
}

TEST_F(ExportModel, SheetsAreKeptUntilARelevantChange) {
  open(FULL);
  EXPECT_EQ(model->planned_files(), 5);
  // The first count builds the sheets, and everything up to the next change of the school must
  // reuse them. sheet_builds is how the test tells a kept set from one silently built anew.
  EXPECT_EQ(model->sheet_builds(), 1);
  for (const char* typed : {"{entity}", "{entity}_x", "{year}_{entity}"}) {
    model->pattern_typed(typed, true, true);
    model->state(true);
  }
  // These kinds of change leave the timetable's content alone, so the kept sheets must survive
  // them.
  model->project_changed({"meta", "dirty", "audit", "activity"});
  EXPECT_EQ(model->planned_files(), 5);
  EXPECT_EQ(model->sheet_builds(), 1);  // naming and counting only

  // A placement moved: the sheets are built again and show it.
  for (const char* kind : {"placements", "solution", "data", "solver", "file"}) {
    EXPECT_TRUE(model->project_changed({kind})) << kind;
    EXPECT_TRUE(model->stale);
    EXPECT_FALSE(model->sheets_kept());
    // Set back by hand, as no preview is drawn here to do it. Otherwise the flag left by one kind
    // would hide a missing effect of the next.
    model->stale = false;
  }
  open({{"L1#1", "mon", "P1", "R1"}});
  model->planned_files();
  model->kind = "teacher";
  model->entity = "T2";
  EXPECT_TRUE(model->preview_sheet()->cells.empty());  // L2 is no longer placed
  // The sheets were dropped for five kinds of change and again by the second open, but building
  // waits until they are needed: one build at the start and one here.
  EXPECT_EQ(model->sheet_builds(), 2);
}

TEST_F(ExportModel, SheetsBuiltAheadAreTakenOnlyForTheSchoolInForce) {
  open(FULL);
  model->build_ahead();
  // Had this started a second build, its result could turn up later as another set taken ahead;
  // the count of 1 below rules that out.
  model->build_ahead();  // one build at a time for one school
  // Counting needs the sheets and takes those the thread made, which is why the model's own builds
  // stay at 0.
  EXPECT_EQ(model->planned_files(), 5);
  EXPECT_EQ(model->sheets_taken_ahead(), 1);
  EXPECT_EQ(model->sheet_builds(), 0);
  model->build_ahead();  // kept: nothing to build
  model->planned_files();
  EXPECT_EQ(model->sheets_taken_ahead(), 1);
  EXPECT_EQ(model->sheet_builds(), 0);

  // A change while the thread may still be building: what it makes describes the school before.
  model->project_changed({"placements"});
  model->build_ahead();
  open({{"L1#1", "mon", "P1", "R1"}});
  // Still five files: T2 gets a sheet although nothing of theirs is placed any more. The number
  // follows the school's sections, teachers and rooms, not the placements.
  EXPECT_EQ(model->planned_files(), 5);
  model->kind = "teacher";
  model->entity = "T2";
  EXPECT_TRUE(model->preview_sheet()->cells.empty());  // L2 is no longer placed
  // The set begun before the second open was discarded, so the count of sets taken stays at 1 and
  // the model made this one itself. Taking the old set would have shown L2 in T2's sheet.
  EXPECT_EQ(model->sheets_taken_ahead(), 1);
  EXPECT_EQ(model->sheet_builds(), 1);

  // The preview waits for sheets being built for the school in force instead of building its own.
  model->project_changed({"solution"});
  model->build_ahead();
  model->kind = "grade";
  model->entity = "A";
  ASSERT_NE(model->preview_sheet(), nullptr);
  EXPECT_EQ(model->sheets_taken_ahead(), 2);
  EXPECT_EQ(model->sheet_builds(), 1);
  EXPECT_TRUE(model->sheets_kept());
}

TEST_F(ExportModel, SummaryRowsWarningsAndColour) {
  open({{"L1#1", "mon", "P1", "R1"}});  // two blocks pending
  model->formats["xlsx"] = true;
  auto s = model->summary();
  const std::string join = t("export_view.packages.files_join");
  // Four rows and not five, because the combined package isn't ticked to begin with.
  ASSERT_EQ(s.packages.size(), 4u);
  EXPECT_EQ(s.packages[0], std::make_pair(t("export_view.packages.master"),
                                          t("export_view.packages.files_pdf", {{"count", 1}}) + join +
                                              t("export_view.packages.files_xlsx", {{"count", 1}})));
  EXPECT_EQ(s.packages[2].first, t("export_view.packages.teacher"));
  // The summary and the count on the tab must agree, or the user would confirm another number than
  // the one shown beside the button.
  EXPECT_EQ(s.total, model->planned_files());
  EXPECT_EQ(s.formats, t("export_view.options.format_pdf") + join + t("export_view.options.format_xlsx"));
  EXPECT_EQ(s.paper, t("export_view.options.paper_letter"));
  EXPECT_EQ(s.folder, controller->folder().string());
  ASSERT_FALSE(s.warnings.empty());
  EXPECT_EQ(s.warnings[0], tn("export_view.warn_pending", 2));

  const struct {
    bool color, grayscale;
    const char* key;
  } colours[] = {{true, true, "export_view.options.grayscale"},
                 {true, false, "export_view.options.color_on"},
                 {false, true, "export_view.options.color_off"}};
  // Grayscale matters only while colour is on. With colour off the summary says so whatever the
  // other tick is, and gray tones are handed to the export for the first row alone.
  for (const auto& c : colours) {
    model->color = c.color;
    model->grayscale = c.grayscale;
    EXPECT_EQ(model->summary().color, t(c.key)) << c.key;
    EXPECT_EQ(model->gray_tones().empty(), !(c.color && c.grayscale));
  }

  // Only packages with files in a chosen format get a row.
  model->formats = {{"pdf", true}, {"xlsx", false}};
  model->packages = {{"master", false}, {"grade", false}, {"teacher", false}, {"room", true}, {"combined", false}};
  s = model->summary();
  ASSERT_EQ(s.packages.size(), 1u);
  EXPECT_EQ(s.packages[0].first, t("export_view.packages.room"));
}

TEST_F(ExportModel, LogLinesOfARun) {
  // Puts each line into one word, key and level, so that a case can compare the number, order and
  // severity of the lines at once.
  const auto lines = [](const pk::ExportEvent& e) {
    std::vector<std::string> out;
    for (const auto& l : em::log_lines(e)) out.push_back(l.key + "/" + l.level);
    return out;
  };
  using V = std::vector<std::string>;
  const std::vector<fs::path> four{"a", "b", "c", "d"};
  // The start of a file is progress only and writes nothing to the log.
  EXPECT_EQ(lines({.kind = "file_start", .index = 1, .total = 5}), V{});
  EXPECT_EQ(lines({.kind = "file_done", .index = 2, .total = 5, .path = fs::path("/out/x/a.pdf")}),
            V{"export_view.log.file/OK"});
  // The line carries the file's name without its folder.
  EXPECT_EQ(em::log_lines({.kind = "file_done", .index = 2, .total = 5, .path = fs::path("/out/x/a.pdf")})[0]
                .params.find("file")
                ->as_text(),
            "a.pdf");
  EXPECT_EQ(lines({.kind = "file_error", .key = "export.error.locked", .params = {{"file", "a.pdf"}}}),
            V{"export.error.locked/ERROR"});
  EXPECT_EQ(lines({.kind = "cancelled", .total = 5, .written = four}), V{"export_view.log.cancelled/WARN"});
  // The key depends on written against total: 4 of 4 is the complete run with level OK, 4 of 5
  // below gives the other key and a warning.
  EXPECT_EQ(lines({.kind = "finished", .total = 4, .written = four}), V{"export_view.log.finished_all/OK"});
  EXPECT_EQ(lines({.kind = "finished", .total = 5, .written = four}), V{"export_view.log.finished/WARN"});
  // A run that failed as a whole says why.
  EXPECT_EQ(lines({.kind = "finished", .total = 5, .key = "export.error.failed", .params = {{"detail", "disk"}}}),
            (V{"export.error.failed/ERROR", "export_view.log.finished/WARN"}));

  // The room has to reach the height needed, and equality is enough: 57 for 57 unfolds, 50
  // doesn't. With the flag off, even 500 doesn't.
  EXPECT_FALSE(em::should_unfold(true, 50, 57));
  EXPECT_TRUE(em::should_unfold(true, 57, 57));
  EXPECT_FALSE(em::should_unfold(false, 500, 57));
}

TEST_F(ExportModel, PatternRoundTripInEnglishAndSpanish) {
  for (const char* language : {"en", "es"}) {
    core::i18n::set_language(language);
    const std::string type = t("export_view.token.type"), entity = t("export_view.token.entity"),
                      year = t("export_view.token.year");
    // What is stored must survive being shown and read back, in both languages. Otherwise opening
    // the tab and leaving it could change the setting.
    for (const auto stored : pk::PATTERNS) EXPECT_EQ(em::ExportViewModel::stored_pattern(em::ExportViewModel::shown_pattern(stored)), stored);
    EXPECT_EQ(em::ExportViewModel::shown_pattern("{type}_{entity}_{year}"), "{" + type + "}_{" + entity + "}_{" + year + "}");
    // Translated names with other separators, and stored names, both give tokens.
    EXPECT_EQ(em::ExportViewModel::stored_pattern("{" + year + "} - {" + entity + "}"), "{year} - {entity}");
    // Stored names are accepted beside the translated ones, and a name that is neither, such as
    // {other}, stays as typed.
    EXPECT_EQ(em::ExportViewModel::stored_pattern("{year}-{other}"), "{year}-{other}");
  }
}

TEST_F(ExportModel, TokenWordsAreDistinctAndNeverAStoredName) {
  for (const char* language : {"en", "es"}) {
    std::set<std::string> words;
    // The set is new for each language: two tokens may not share a word within one, while the same
    // word may occur in both.
    for (const auto token : pk::PATTERN_TOKENS) {
      const std::string word = core::i18n::translate(language, "export_view.token." + std::string(token));
      EXPECT_TRUE(words.insert(word).second) << language << ": " << word;
      // Both kinds of name are accepted when a pattern is read, so a word equal to a stored name
      // could stand for two tokens.
      for (const auto stored : pk::PATTERN_TOKENS) EXPECT_NE(word, stored) << language;
      // A brace inside a word would end the token early when the pattern is read back.
      EXPECT_EQ(word.find_first_of("{}"), std::string::npos) << language;
    }
  }
}

TEST_F(ExportModel, TypedPatternsAreStoredAndChooseTheList) {
  struct Case {
    const char* typed;
    bool custom_selected, focused;
    const char* stored;
    em::PatternChoice choice;
  };
  const std::string entity_year = "{entity}_{year}";
  // Blank text falls back on the default pattern. A pattern that is also in the list selects its
  // entry, except while custom is chosen and the field has the focus: then custom stays, so that
  // the field doesn't vanish under someone typing. The last row matches no entry and so turns to
  // custom, though it wasn't selected. The flag of the choice is true in just those rows that end
  // on custom.
  const Case cases[] = {
      {"   ", true, true, "{type}_{entity}_{year}", {"custom", true}},
      {"   ", true, false, "{type}_{entity}_{year}", {"{type}_{entity}_{year}", false}},
      {"{name}_{school_year}", true, true, "{entity}_{year}", {"custom", true}},
      {"{name}_{school_year}", true, false, "{entity}_{year}", {"{entity}_{year}", false}},
      {"{name}_{school_year}", false, true, "{entity}_{year}", {"{entity}_{year}", false}},
      {"{room}-{name}", false, false, "{room}-{entity}", {"custom", true}},
  };
  // The cases share one model, so each has to replace the pattern of the one before, and the last
  // one's pattern is what the checks after the loop see.
  for (const auto& c : cases) {
    EXPECT_EQ(model->pattern_typed(c.typed, c.custom_selected, c.focused), c.choice) << c.typed;
    EXPECT_EQ(model->pattern, c.stored);
    EXPECT_EQ(core::app_config::get("export_pattern"), c.stored);
  }
  EXPECT_EQ(model->start_choice(), "custom");
  EXPECT_EQ(model->options().pattern, "{room}-{entity}");
  // No project, so no section: the example makes none up but marks where its name goes; the year is
  // 2026 and the words follow the export language.
  EXPECT_EQ(model->example_name("{type}_{entity}_{year}"), "section_<section>_2026.pdf");
  // This is the language of the export, not of the interface: the examples turn Spanish while the
  // custom entry keeps its interface label.
  model->language = "es";
  const auto list = model->pattern_options();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].label, "sección_<sección>_2026.pdf");
  EXPECT_EQ(list[1].label, "<sección>_2026.pdf");
  EXPECT_EQ(list[2].label, "2026_sección_<sección>.pdf");
  EXPECT_EQ(list[3], (ui::widgets::ChoiceOption{"custom", t("export_view.options.pattern_custom")}));
}

TEST_F(ExportModel, StepAndShowEntities) {
  project_fixture::Variant lab;
  // This variant brings the second room, R2, which show_entity needs further down.
  lab.lab = true;
  open(FULL, lab);
  model->reload_entities();
  EXPECT_EQ(model->entity, "A");
  // The file-name example names the section the preview shows, with the open project's year.
  const std::string year = project.data()->config.school_year;
  EXPECT_EQ(model->example_name(pk::DEFAULT_PATTERN), pk::file_name(pk::DEFAULT_PATTERN, "grade", "A", year, "pdf", "en"));
  // With nothing previewed, the school's first section stands as the example.
  const auto shown = model->entity;
  model->entity.reset();
  EXPECT_EQ(model->example_name("{entity}_{year}"), pk::file_name("{entity}_{year}", "grade", "A", year, "pdf", "en"));
  model->entity = shown;
  model->kind = "teacher";
  // A new kind makes the old choice meaningless, so the first entity of the kind takes its place.
  model->kind_changed();
  EXPECT_EQ(model->entity, "T1");
  const auto& teachers = model->entities("teacher");
  ASSERT_FALSE(teachers.empty());
  // The file name is built from the second half of the entity's pair, not from the id that
  // model->entity holds.
  EXPECT_EQ(model->example_name(pk::DEFAULT_PATTERN),
            pk::file_name(pk::DEFAULT_PATTERN, "teacher", teachers.front().second, year, "pdf", "en"));
  const struct {
    int step;
    // With two teachers each step reaches an end, and stepping goes round in both directions: 1
    // from T2 gives T1, and -1 from T1 gives T2.
    const char* expected;
  } steps[] = {{1, "T2"}, {1, "T1"}, {-1, "T2"}, {-1, "T1"}};
  for (const auto& s : steps) {
    EXPECT_TRUE(model->step_entity(s.step));
    EXPECT_EQ(model->entity, s.expected);
  }
  model->entity = "nobody";  // not listed: counts as the first
  // Counted as the first, an unknown id goes one back from T1 and comes round to T2.
  EXPECT_TRUE(model->step_entity(-1));
  EXPECT_EQ(model->entity, "T2");
  // With true the choice is kept, unlike the call above that went back to the first teacher.
  model->kind_changed(true);
  EXPECT_EQ(model->entity, "T2");

  // A refused request must leave kind and entity as they were. The second one fails on its kind:
  // sections go by "grade" here.
  EXPECT_FALSE(model->show_entity("teacher", "R1"));  // a room id under the teacher kind
  EXPECT_FALSE(model->show_entity("section", "A"));
  EXPECT_EQ(model->kind, "teacher");
  EXPECT_TRUE(model->show_entity("room", "R2"));
  EXPECT_EQ(model->kind, "room");
  EXPECT_EQ(model->entity, "R2");

  // Without a project: every list empty, one blank option, stepping does nothing.
  project.close();
  // Closing the project alone doesn't reach the model; it keeps its lists until it is told of the
  // change.
  model->project_changed({"file"});
  model->reload_entities();
  EXPECT_EQ(model->entity_options(), (ui::widgets::ChoiceOptions{{"", ""}}));
  EXPECT_EQ(model->entity, "");
  EXPECT_FALSE(model->step_entity(1));
  EXPECT_FALSE(model->show_entity("room", "R2"));
}

TEST_F(ExportModel, SettingsAreStoredAndAFailedWriteKeepsTheValue) {
  EXPECT_EQ(model->paper, "letter");
  EXPECT_TRUE(model->color);
  model->color = false;
  model->paper = "a4";
  model->store_options();
  EXPECT_EQ(core::app_config::get("export_color"), false);
  EXPECT_EQ(core::app_config::get("export_paper"), "a4");
  EXPECT_EQ(core::app_config::get("export_grayscale"), false);
  model->choose_folder((dir / "chosen").string());
  EXPECT_EQ(controller->folder(), dir / "chosen");

  // A data folder that cannot be made: the writes fail, once in the log, and the values stay.
  test_support::write_file(dir / "blocker", "x");
  // The parent of this path is a plain file, so the directory can't be made, not even by a user
  // with full rights. It overrides the fixture's setting until the end of the test.
  test_support::ScopedEnv broken("PELANTRO_DATA_DIR", (dir / "blocker" / "data").string());
  core::logging::Capture capture;
  model->color = true;
  model->store_options();
  model->pattern_typed("{entity}", false, false);
  model->store_options();
  // Three writes fail, two from store_options and one from the typed pattern, but only the first
  // is logged. The model goes on with its values, so an export still uses what the user chose.
  EXPECT_EQ(capture.count("Could not store the export settings"), 1);
  EXPECT_TRUE(model->color);
  EXPECT_EQ(model->pattern, "{entity}");
  EXPECT_EQ(model->options().pattern, "{entity}");
}

TEST_F(ExportModel, PrintContentTicksFollowTheProject) {
  auto ticks = model->stored_content();
  // Without a project these are the defaults: ten ticks with the teacher's contact off, which is
  // why the link offers to tick the rest.
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_EQ(em::ExportViewModel::all_link_key(ticks), "export_view.content.tick_all");
  EXPECT_FALSE(model->print_content().teacher_contact);

  open(FULL);
  ticks = model->stored_content();
  // One tick that is off is enough for the link to turn them all on. Only when none is off does
  // the next call turn them all off.
  ticks = model->toggle_all(ticks);  // only the teacher's contact was off
  // The ticks belong to the project and not to the program's settings, so changing them makes the
  // project dirty.
  EXPECT_TRUE(project.meta()->print_options.at("print_teacher_contact"));
  EXPECT_TRUE(project.dirty());
  EXPECT_EQ(em::ExportViewModel::all_link_key(ticks), "export_view.content.untick_all");
  ticks = model->toggle_all(ticks);
  for (const auto& [key, value] : model->stored_content()) EXPECT_FALSE(value) << key;
  EXPECT_FALSE(model->print_content().logo);
  EXPECT_FALSE(model->options().content.footer);
  // After everything was turned off, one tick changes alone and reaches the PDF options without
  // another call.
  model->content_changed("print_logo", true);
  EXPECT_TRUE(model->pdf_options().content.logo);
}

}  // namespace export_logic_test
