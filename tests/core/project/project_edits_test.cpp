#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/logging.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/exporter/sheets.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/demos.hpp"
#include "core/school/excel_schema.hpp"
#include "core/solver/manual_edit.hpp"
#include "core/solver/solver.hpp"
#include "core/xlsx/workbook.hpp"
#include "tests/core/project_fixture.hpp"
#include "tests/support/support.hpp"

namespace core::project {
namespace project_edits_test {

// Another program's change of the workbook: a cell written (a new text each time) and the file
// saved again.
void change_on_disk(const std::filesystem::path& path) {
  static int changes = 0;
  auto book = core::xlsx::Workbook::open(path);
  book->sheet_at(0).set_value(200, 20, core::xlsx::Value{"changed elsewhere " + std::to_string(++changes)});
  book->save(path);
}

namespace fs = std::filesystem;
using history::Change;
using history::Snapshot;
using test_support::TempDir;
using workbook_fixes::RawEdit;

struct Recorder {
  std::vector<Changes> calls;
  Listener listener() {
    return [this](const Changes& c) { calls.push_back(c); };
  }
};

Changes kinds(std::initializer_list<std::string_view> list) { return Changes(list.begin(), list.end()); }

class ProjectEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::set_stderr_enabled(false);
    path = project_fixture::write_lab_school(dir.path() / "school.pelantro.xlsx");
    p.open(path);
    unsubscribe = p.subscribe(recorder.listener());
  }
  void TearDown() override {
    logging::set_stderr_enabled(true);
    i18n::set_institution("school");
    i18n::set_level_names({});
  }

  // A cell edit of a table sheet, addressed as the open workbook has it.
  RawEdit cell(std::string_view sheet, std::int64_t row, std::string_view column, std::string value) const {
    const auto& source = p.result()->source.sheets.at(std::string(sheet));
    return RawEdit{std::string(workbook_fixes::SET_CELL), source.title, row, source.columns.at(std::string(column)),
                   xlsx::Value{std::move(value)}};
  }
  const Teacher& teacher(std::size_t i) const { return *p.data()->teachers.at(i); }
  std::vector<std::string> rooms_of_placements() const {
    std::vector<std::string> out;
    for (const auto& pl : p.data()->placements) out.push_back(pl->block_id + "@" + pl->room_id);
    return out;
  }
  excel_io::LoadResult fresh() const { return excel_io::load_workbook(path, &p.aliases()); }

  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
  fs::path path;
  Project p;
  Recorder recorder;
  Unsubscribe unsubscribe;
};

// ---- data edits ----------------------------------------------------------------------------------------

TEST_F(ProjectEdits, ADataEditIsOneUndoableBatch) {
  ASSERT_TRUE(p.state());
  const auto placements_before = p.data()->placements;
  EXPECT_FALSE(p.apply_data_edit({}));
  EXPECT_TRUE(recorder.calls.empty());

  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 2, "name", "Ana María")}));
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_TRUE(p.dirty());
  EXPECT_TRUE(p.can_undo_data());
  EXPECT_FALSE(p.can_redo_data());
  EXPECT_EQ(p.pending_edits().size(), 1u);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], kinds({DATA, AUDIT, SOLUTION, DIRTY}));
  // The placements are carried over as the very records.
  ASSERT_EQ(p.data()->placements.size(), placements_before.size());
  for (std::size_t i = 0; i < placements_before.size(); ++i)
    EXPECT_EQ(p.data()->placements[i].get(), placements_before[i].get());

  // Undo reads the file again: the data equal a fresh load of it.
  ASSERT_TRUE(p.undo_data());
  EXPECT_TRUE(p.data()->operator==(fresh().data));
  EXPECT_TRUE(p.pending_edits().empty());
  EXPECT_FALSE(p.can_undo_data());
  EXPECT_TRUE(p.can_redo_data());
  ASSERT_TRUE(p.redo_data());
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_EQ(p.pending_edits().size(), 1u);
  EXPECT_EQ(recorder.calls.size(), 3u);

  // A second edit on top of the redone one; a new batch after an undo drops the redo side.
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 3, "name", "Luisa")}));
  ASSERT_TRUE(p.undo_data());
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 3, "name", "Lucho")}));
  EXPECT_FALSE(p.can_redo_data());
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_EQ(teacher(1).name, "Lucho");
  EXPECT_EQ(p.pending_edits().size(), 2u);
  EXPECT_TRUE(p.data()->operator==(excel_io::load_workbook(path, &p.aliases(), p.pending_edits()).data));
}

TEST_F(ProjectEdits, ARenamedTeacherIsSavedIntoTheWorkbook) {
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 2, "name", "Ana María")}));
  ASSERT_TRUE(p.undo_data());
  EXPECT_TRUE(*p.data() == fresh().data);
  ASSERT_TRUE(p.redo_data());
  p.save();
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.pending_edits().empty());
  EXPECT_FALSE(p.can_undo_data());  // no data undo across a save
  const auto checked = test_support::run_python(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Teachers"]
header = [c.value for c in ws[1]]
names = [r[header.index("Name")] for r in ws.iter_rows(min_row=2, values_only=True) if r[0]]
print(names)
)PY",
                                                {path.string()});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out, "['Ana María', 'Luis']\n");
  EXPECT_EQ(fresh().data.teachers.at(0)->name, "Ana María");
}

TEST_F(ProjectEdits, EditsAreRefusedWhileSolvingAndWhenTheFileChanged) {
  p.begin_solve();
  recorder.calls.clear();
  EXPECT_FALSE(p.can_edit_data());
  EXPECT_FALSE(p.apply_data_edit({cell("teachers", 2, "name", "X")}));
  EXPECT_FALSE(p.apply_rule_settings({{"weight_soft_01", 1}}));
  EXPECT_FALSE(p.apply_chained_edit({cell("teachers", 2, "name", "X")}, [](const excel_io::LoadResult&) {
    return std::vector<RawEdit>{};
  }));
  EXPECT_TRUE(recorder.calls.empty());
  p.end_solve();

  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 2, "name", "Ana María")}));
  // Someone else writes the file: every edit, undo and redo is refused before anything changes.
  change_on_disk(path);
  recorder.calls.clear();
  EXPECT_FALSE(p.apply_data_edit({}));  // no edit: the file is not even looked at
  EXPECT_THROW(p.apply_data_edit({cell("teachers", 3, "name", "X")}), WorkbookChangedError);
  EXPECT_THROW(p.undo_data(), WorkbookChangedError);
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_EQ(teacher(1).name, "Luis");
  EXPECT_EQ(p.batches().size(), 1u);
  EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(ProjectEdits, AFailedReReadLeavesTheDocumentAsItWas) {
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 2, "name", "Ana María")}));
  const auto data_before = p.data();
  const SchoolData copy = *p.data();
  recorder.calls.clear();
  // A cell far outside what a sheet may hold: applying the edit fails.
  RawEdit bad = cell("teachers", 3, "name", "X");
  bad.row = 10'000'000;
  EXPECT_ANY_THROW(p.apply_data_edit({bad}));
  EXPECT_EQ(p.data(), data_before);
  EXPECT_TRUE(*p.data() == copy);
  EXPECT_EQ(p.batches().size(), 1u);
  EXPECT_EQ(p.pending_edits().size(), 1u);
  EXPECT_TRUE(recorder.calls.empty());
  // The workbook the failed step took over is read again from the file with the pending edits.
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 3, "name", "Luisa")}));
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_EQ(teacher(1).name, "Luisa");
}

TEST_F(ProjectEdits, AChainedEditIsOneBatchAndAFailedFollowUpChangesNothing) {
  std::string seen;
  ASSERT_TRUE(p.apply_chained_edit({cell("teachers", 2, "name", "Ana María")}, [&](const excel_io::LoadResult& r) {
    seen = r.data.teachers.at(0)->name;  // computed on the workbook as re-read after the first list
    return std::vector<RawEdit>{cell("teachers", 3, "name", "Luisa")};
  }));
  EXPECT_EQ(seen, "Ana María");
  EXPECT_EQ(teacher(1).name, "Luisa");
  EXPECT_EQ(p.batches().size(), 1u);
  EXPECT_EQ(p.pending_edits().size(), 2u);
  ASSERT_TRUE(p.undo_data());  // both steps at once
  EXPECT_EQ(teacher(0).name, "Ana");
  EXPECT_EQ(teacher(1).name, "Luis");
  ASSERT_TRUE(p.redo_data());
  EXPECT_EQ(teacher(1).name, "Luisa");

  EXPECT_FALSE(p.apply_chained_edit({}, [](const excel_io::LoadResult&) { return std::vector<RawEdit>{}; }));
  EXPECT_EQ(p.batches().size(), 1u);

  // The follow-up fails after the first list was read: no batch, no pending edit, the data as
  // before; the next edit works on a workbook in step with the pending edits.
  const SchoolData before = *p.data();
  recorder.calls.clear();
  EXPECT_THROW(p.apply_chained_edit({cell("subjects", 2, "name", "Algebra")},
                                    [](const excel_io::LoadResult&) -> std::vector<RawEdit> {
                                      throw std::runtime_error("follow-up failed");
                                    }),
               std::runtime_error);
  EXPECT_TRUE(*p.data() == before);
  EXPECT_EQ(p.batches().size(), 1u);
  EXPECT_EQ(p.pending_edits().size(), 2u);
  EXPECT_TRUE(recorder.calls.empty());
  ASSERT_TRUE(p.apply_data_edit({cell("subjects", 3, "name", "Physics")}));
  EXPECT_EQ(p.data()->subjects.at(0)->name, "Maths");
  EXPECT_EQ(p.data()->subjects.at(1)->name, "Physics");
  EXPECT_TRUE(p.data()->operator==(excel_io::load_workbook(path, &p.aliases(), p.pending_edits()).data));
}

TEST_F(ProjectEdits, ARoomRenameMovesEveryPlacementsRoomAndUndoMovesItBack) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@R2"}));
  // The rename edits of the catalogue: the room's own id and the lesson that names it.
  ASSERT_TRUE(p.apply_data_edit({cell("rooms", 3, "room_id", "LAB1"), cell("lessons", 3, "room_id", "LAB1")},
                                std::vector<std::pair<std::string, std::string>>{{"R2", "LAB1"}}));
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@LAB1"}));
  EXPECT_EQ(p.error_count(), 0);
  EXPECT_TRUE(p.displaced().empty());
  EXPECT_TRUE(p.last_displaced().empty());
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@R2"}));
  ASSERT_TRUE(p.redo_data());
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@LAB1"}));
  // Renames one after the other in one batch, the second of the room the first named: undone in
  // the reverse order.
  ASSERT_TRUE(p.apply_data_edit({cell("rooms", 3, "room_id", "LAB3"), cell("lessons", 3, "room_id", "LAB3")},
                                std::vector<std::pair<std::string, std::string>>{{"LAB1", "LAB2"}, {"LAB2", "LAB3"}}));
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@LAB3"}));
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(rooms_of_placements(), (Rows{"L1#1@R1", "L1#2@R1", "L2#1@LAB1"}));
}

// The bound of what a save writes is kept edit by edit: an edit that would bring the texts over it
// is refused up front, the document as it was and the workbook still held; a workbook read over it
// takes every edit that shortens its texts, none that lengthens them, and saves once they fit.
TEST_F(ProjectEdits, NoEditBringsTheTextsOverWhatASaveWrites) {
  const int below = project_fixture::wordy_rows_below_bound(dir.path());
  const std::string longer(32'000, 'y');
  const auto notes = [&](std::int64_t row, std::string text) { return cell("teachers", row, "notes", std::move(text)); };
  constexpr double MEGABYTE = 1 << 20;
  // Refused with figures that say what is so: the size never more than the texts would take (to
  // the tenth below), and the bytes over the bound exactly.
  const auto refused = [&](const std::vector<RawEdit>& edits, std::optional<std::int64_t> over = std::nullopt) {
    const SchoolData before = *p.data();
    const std::size_t batches = p.batches().size();
    recorder.calls.clear();
    try {
      p.apply_data_edit(edits);
      ADD_FAILURE() << "the edit was made";
    } catch (const UserError& e) {
      EXPECT_EQ(e.message_key, "error.edit_too_large");
      ASSERT_TRUE(e.params.contains("size") && e.params.contains("limit") && e.params.contains("count"));
      const double size = e.params.find("size")->as_double();
      const std::int64_t count = e.params.find("count")->as_int();
      EXPECT_EQ(e.params.find("limit")->as_int(), 48);
      EXPECT_GT(count, 0);
      if (over) {
        EXPECT_EQ(count, *over);
      }
      const double bytes = 48 * MEGABYTE + static_cast<double>(count);
      EXPECT_LE(size * MEGABYTE, bytes);
      EXPECT_GT((size + 0.1) * MEGABYTE, bytes);
      EXPECT_EQ(core::i18n::translate("en", e.message_key, e.params).find("[error"), std::string::npos);
    }
    EXPECT_TRUE(*p.data() == before);
    EXPECT_EQ(p.batches().size(), batches);
    EXPECT_TRUE(recorder.calls.empty());
  };

  // Just under the bound: a lengthening edit that crosses it is refused, alone or chained, and the
  // work goes on in memory (the workbook held: a save writes it from there).
  path = project_fixture::write_wordy_school(dir.path() / "under.pelantro.xlsx", below);
  p.open(path);
  ASSERT_FALSE(p.text_over_save_limit());
  ASSERT_TRUE(p.copy_keeps_workbook());
  ASSERT_TRUE(p.apply_data_edit({cell("subjects", 2, "name", "Maths 1")}));  // an edit first: nothing changes
  refused({notes(2, longer)});
  // One byte over the bound: 48.0 MB, one byte more than a save writes, never "49 MB".
  {
    const std::size_t held = excel_io::held_text_bytes(p.result()->source);
    const std::size_t note = p.data()->teachers.at(0)->notes.size();
    ASSERT_LT(held, excel_io::MAX_SAVED_TEXT_BYTES);
    const std::string one_over(note + (excel_io::MAX_SAVED_TEXT_BYTES - held) + 1, 'y');
    refused({notes(2, one_over)}, 1);
    try {
      p.apply_data_edit({notes(2, one_over)});
    } catch (const UserError& e) {
      const std::string en = core::i18n::translate("en", e.message_key, e.params);
      EXPECT_NE(en.find("to 48.0 MB, 1 byte more than the 48 MB a save can write"), std::string::npos) << en;
      const std::string es = core::i18n::translate("es", e.message_key, e.params);
      EXPECT_NE(es.find("a 48,0 MB, 1 byte más de los 48 MB"), std::string::npos) << es;
    }
  }
  EXPECT_THROW(p.apply_chained_edit({cell("teachers", 2, "name", "Ana María")},
                                    [&](const excel_io::LoadResult&) { return std::vector<RawEdit>{notes(3, longer)}; }),
               UserError);
  EXPECT_TRUE(p.copy_keeps_workbook());
  ASSERT_TRUE(p.apply_data_edit({notes(2, "short")}));
  ASSERT_TRUE(p.apply_data_edit({notes(4, "w")}));
  ASSERT_TRUE(p.apply_data_edit({notes(2, longer)}));  // the room the shortening made
  EXPECT_FALSE(p.text_over_save_limit());
  p.save();
  EXPECT_EQ(excel_io::load_workbook(path, &p.aliases()).data.teachers.at(0)->notes, longer);

  // Over the bound as read, by three teachers' notes: lengthening is refused, each shortening is
  // made, and once the texts fit the workbook saves.
  path = project_fixture::write_wordy_school(dir.path() / "over.pelantro.xlsx", below + 3);
  p.open(path);
  ASSERT_TRUE(p.text_over_save_limit());
  EXPECT_EQ(p.text_megabytes().second, 48);
  refused({cell("teachers", 2, "name", "Ana María")});
  // An edit away from the long texts, then the shortenings and a save, each reading the sheets
  // again as every edit does.
  ASSERT_TRUE(p.apply_data_edit({cell("subjects", 2, "name", "Math")}));
  ASSERT_TRUE(p.apply_data_edit({cell("subjects", 3, "name", "Lang")}));
  for (std::int64_t row : {4, 5}) {
    ASSERT_TRUE(p.apply_data_edit({notes(row, "")}));
    EXPECT_TRUE(p.text_over_save_limit()) << row;
  }
  EXPECT_THROW(p.save(), UserError);
  ASSERT_TRUE(p.apply_data_edit({notes(6, "")}));
  EXPECT_FALSE(p.text_over_save_limit());
  p.save();
  EXPECT_FALSE(p.dirty());
  const auto saved = excel_io::load_workbook(path, &p.aliases());
  EXPECT_EQ(saved.data.subjects.at(0)->name, "Math");
  EXPECT_EQ(saved.data.subjects.at(1)->name, "Lang");
}

// The reading's allowance bounds one reading of the file, never a sitting: edit after edit on a
// workbook of half the texts a save writes, each edit reading the workbook held again, none is
// refused, and the work saves.
TEST_F(ProjectEdits, EditAfterEditInOneSittingIsNeverRefusedForTheReadingsSize) {
  path = project_fixture::write_wordy_school(dir.path() / "wordy.pelantro.xlsx",
                                             project_fixture::wordy_rows_below_bound(dir.path()) / 2);
  p.open(path);
  ASSERT_TRUE(p.copy_keeps_workbook());
  constexpr int EDITS = 12;
  for (int i = 1; i <= EDITS; ++i) {
    const std::string mark = std::to_string(i);
    const RawEdit edit = i % 3 == 0   ? cell("teachers", 2 + i % 2, "email", "t" + mark + "@school.org")
                         : i % 3 == 1 ? cell("subjects", 2 + i % 2, "notes", "note " + mark)
                                      : cell("teachers", 4 + i, "notes", "short " + mark);
    try {
      ASSERT_TRUE(p.apply_data_edit({edit})) << i;
    } catch (const UserError& e) {
      FAIL() << "edit " << i << " refused: " << e.message_key;
    }
  }
  p.save();
  const auto saved = excel_io::load_workbook(path, &p.aliases());
  EXPECT_TRUE(p.data()->operator==(saved.data));
  EXPECT_EQ(saved.data.subjects.at(0)->notes, "note 10");
}

TEST_F(ProjectEdits, MovedPlacementsFollowTheirPeriodAndPlacementsSurviveDataEdits) {
  // A hand move first: it survives a data edit and its undo, since placements are carried over.
  const auto move = manual_edit::drop_action("L2#1", "tue", "P3",
                                             manual_edit::Target{.kind = std::string(manual_edit::VALID)},
                                             [&](const std::string& id) { return p.snapshot(id); },
                                             manual_edit::SlotKey{"mon", "P2"});
  ASSERT_TRUE(move);
  ASSERT_TRUE(p.apply_edit(*move).applied());
  // The school day's editor moved period P1 to P2 for L1's blocks that start at P1.
  ASSERT_TRUE(p.apply_data_edit({cell("periods", 2, "label", "First")}, {}, {},
                                {{"L1#1", "P1", "P2"}, {"L1#2", "P3", "P2"}}));
  EXPECT_EQ(p.snapshot("L1#1")->period_id, "P2");
  EXPECT_EQ(p.snapshot("L1#2")->period_id, "P1");  // it started elsewhere: left alone
  EXPECT_EQ(p.snapshot("L2#1")->day, "tue");
  EXPECT_TRUE(p.history().can_undo());  // a data change keeps the hand edits
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(p.snapshot("L1#1")->period_id, "P1");
  EXPECT_EQ(p.snapshot("L2#1")->day, "tue");
  EXPECT_EQ(p.snapshot("L2#1")->period_id, "P3");
}

// ---- rule settings and fixes --------------------------------------------------------------------------------

TEST_F(ProjectEdits, RuleSettingsAreOneBatchWithTheDataEdits) {
  EXPECT_EQ(p.rule_setting("weight_soft_01"), 85);
  EXPECT_EQ(p.rule_setting("global_max_periods_day"), 6);
  const auto section_gaps = p.rule_setting("global_max_section_gaps");
  ASSERT_NE(section_gaps, std::nullopt);  // the template writes a number
  EXPECT_THROW(p.rule_setting("soft_01"), std::out_of_range);

  // Nothing different, or nothing known: no batch, still saved.
  EXPECT_FALSE(p.apply_rule_settings({{"weight_soft_01", 85}, {"global_max_gaps_day", 1}}));
  EXPECT_FALSE(p.apply_rule_settings({{"colour", 3}, {"soft_01", std::nullopt}}));
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.batches().empty());

  // An absent value for a setting that needs one fails before anything changes.
  EXPECT_THROW(p.apply_rule_settings({{"weight_soft_02", 40}, {"weight_soft_03", std::nullopt}}),
               std::invalid_argument);
  EXPECT_THROW(p.apply_rule_settings({{"global_max_periods_day", std::nullopt}}), std::invalid_argument);
  EXPECT_EQ(p.rule_setting("weight_soft_02"), 90);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.batches().empty());
  EXPECT_TRUE(recorder.calls.empty());

  // An optional limit may be set to none, and a change from none back to a number is undone to none.
  ASSERT_TRUE(p.apply_rule_settings({{"global_max_section_gaps", std::nullopt}}));
  EXPECT_EQ(p.rule_setting("global_max_section_gaps"), std::nullopt);
  ASSERT_TRUE(p.apply_rule_settings(
      {{"weight_soft_01", 50}, {"global_max_section_gaps", 2}, {"global_max_gaps_day", 1}, {"other", 7}}));
  ASSERT_EQ(p.batches().size(), 2u);
  EXPECT_EQ(p.batches()[1].settings,
            (std::vector<SettingChange>{{"weight_soft_01", 85, 50}, {"global_max_section_gaps", std::nullopt, 2}}));
  EXPECT_TRUE(p.batches()[1].edits.empty());
  EXPECT_EQ(p.meta()->soft_weights.at("soft_01"), 50);
  EXPECT_EQ(p.meta()->global_max_section_gaps, 2);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(recorder.calls.back(), kinds({DATA, AUDIT, SOLUTION, DIRTY}));

  // A data edit above it and its undo keep the settings: the meta is carried over.
  ASSERT_TRUE(p.apply_data_edit({cell("teachers", 2, "name", "Ana María")}));
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(p.rule_setting("weight_soft_01"), 50);
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(p.rule_setting("weight_soft_01"), 85);
  EXPECT_EQ(p.rule_setting("global_max_section_gaps"), std::nullopt);
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(p.rule_setting("global_max_section_gaps"), section_gaps);
  ASSERT_TRUE(p.redo_data());
  ASSERT_TRUE(p.redo_data());
  EXPECT_EQ(p.rule_setting("weight_soft_01"), 50);
  EXPECT_EQ(p.rule_setting("global_max_section_gaps"), 2);

  // The undo of a settings batch looks at the file too.
  change_on_disk(path);
  EXPECT_THROW(p.undo_data(), WorkbookChangedError);
  EXPECT_EQ(p.rule_setting("weight_soft_01"), 50);
}

TEST_F(ProjectEdits, AnAuditFixIsAnUndoableDataEdit) {
  // A finding on T2's contract hours whose fix accepts the hours it teaches, and one that asks
  // the user for a value.
  audit_types::AuditIssue hours{"AUD-W01", "warning", "audit.W01.message", "teachers", 3, "contract_hours"};
  hours.fix = audit_types::Fix{std::string(audit_types::FIX_ACCEPT), {}, 4};
  ASSERT_TRUE(p.apply_fix(hours));
  EXPECT_EQ(teacher(1).contract_hours, 4);
  EXPECT_EQ(p.batches().size(), 1u);
  audit_types::AuditIssue name{"AUD-E05", "error", "audit.E05.required", "teachers", 2, "name"};
  name.fix = audit_types::Fix{std::string(audit_types::FIX_EDIT)};
  ASSERT_TRUE(p.apply_fix(name, "Ana María"));
  EXPECT_EQ(teacher(0).name, "Ana María");
  ASSERT_TRUE(p.undo_data());
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(teacher(1).contract_hours, 1);
  EXPECT_EQ(teacher(0).name, "Ana");

  // A finding without a fix, or one while a solver run reads the data, changes nothing.
  audit_types::AuditIssue info{"AUD-I04", "info", "audit.I04.message"};
  EXPECT_FALSE(p.apply_fix(info));
  p.begin_solve();
  EXPECT_FALSE(p.apply_fix(hours));
  p.end_solve();
  EXPECT_TRUE(p.batches().empty());
  EXPECT_EQ(teacher(1).contract_hours, 1);
}

// ---- manual edits -----------------------------------------------------------------------------------------------

TEST_F(ProjectEdits, AManualMoveRewritesTheStoredPlacementsAndCanBeUndone) {
  const auto snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
  EXPECT_EQ(p.snapshot("L1#1"), (Snapshot{"mon", "P1", false, Origin::SOLVER}));
  EXPECT_EQ(p.snapshot("NOPE#1"), std::nullopt);
  const auto* l1_2 = p.data()->placements[1].get();
  const auto* l2_1 = p.data()->placements[2].get();

  auto targets = manual_edit::targets(*p.state(), "L1#1", problem::SECTION);
  const auto* target = manual_edit::find_target(targets, "tue", "P2");
  ASSERT_TRUE(target);
  const auto move = manual_edit::drop_action("L1#1", "tue", "P2", *target, snapshot_of, manual_edit::SlotKey{"mon", "P1"});
  ASSERT_TRUE(move);
  EXPECT_EQ(move->kind, "move");
  ASSERT_TRUE(p.apply_edit(*move).applied());
  EXPECT_EQ(recorder.calls.back(), kinds({PLACEMENTS, DIRTY}));
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.last_edit(), move);
  EXPECT_FALSE(p.last_edit_undone());
  // The other entries keep their records and order; the moved block's new entry takes its place.
  const auto& stored = p.data()->placements;
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_TRUE(*stored[0] == (Placement{"L1#1", "tue", "P2", "R1", std::nullopt, false, Origin::MANUAL}));
  EXPECT_EQ(stored[1].get(), l1_2);
  EXPECT_EQ(stored[2].get(), l2_1);

  const auto undone = p.undo();
  EXPECT_EQ(undone, move);
  EXPECT_TRUE(p.last_edit_undone());
  EXPECT_EQ(p.snapshot("L1#1"), (Snapshot{"mon", "P1", false, Origin::SOLVER}));
  EXPECT_FALSE(p.dirty()) << "undone back to the state of the file";
  EXPECT_EQ(recorder.calls.back(), kinds({PLACEMENTS, DIRTY}));
  EXPECT_EQ(p.redo(), move);
  EXPECT_TRUE(p.dirty());
  EXPECT_EQ(p.snapshot("L1#1"), (Snapshot{"tue", "P2", false, Origin::MANUAL}));
  EXPECT_FALSE(p.redo());

  // While a solver run reads the data every manual edit is refused.
  p.begin_solve();
  recorder.calls.clear();
  EXPECT_FALSE(p.can_edit());
  const auto refused = p.apply_edit(*manual_edit::pin_action("L2#1", snapshot_of)).refused;
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rule_id, "HARD_09");
  EXPECT_EQ(refused[0].message_key, "rule.read_only");
  EXPECT_EQ(refused[0].resource, "");
  EXPECT_EQ(refused[0].slot, (std::pair<std::string, std::string>{"", ""}));
  EXPECT_FALSE(p.undo());
  EXPECT_EQ(p.history().size(), 1u);
  EXPECT_TRUE(recorder.calls.empty());
  p.end_solve();
}

TEST_F(ProjectEdits, AManualMoveIsSavedIntoTheSolvedGrid) {
  const auto snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
  const auto targets = manual_edit::targets(*p.state(), "L2#1", problem::SECTION);
  const auto move = manual_edit::drop_action("L2#1", "tue", "P3", *manual_edit::find_target(targets, "tue", "P3"),
                                             snapshot_of, manual_edit::SlotKey{"mon", "P2"});
  ASSERT_TRUE(move);
  ASSERT_TRUE(p.apply_edit(*move).applied());
  ASSERT_TRUE(p.undo());
  ASSERT_TRUE(p.redo());
  // Pin it there too, so the grid shows the flag and the origin.
  ASSERT_TRUE(p.apply_edit(*manual_edit::pin_action("L2#1", snapshot_of)).applied());
  p.save();
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.history().can_undo());  // saving keeps the hand edits undoable
  // Undoing past the save leaves the saved state; redoing comes back to it.
  ASSERT_TRUE(p.undo());
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(p.redo());
  EXPECT_FALSE(p.dirty());
  const auto checked = test_support::run_python(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["_PELANTRO_SOLVED_GRID"]
header = [c.value for c in ws[1]]
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[0]:
        row = dict(zip(header, r))
        print(row["block_id"], row["day"], row["start_period_id"], row["room_id"], row["pinned"], row["origin"])
)PY",
                                                {path.string()});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.out,
            "L1#1 mon P1 R1 false solver\n"
            "L1#2 tue P1 R1 false solver\n"
            "L2#1 tue P3 R2 true manual\n");
}

TEST_F(ProjectEdits, RefusedManualEditsChangeNothing) {
  const auto snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
  // L1#2 cannot go to mon P2: the class has L2 there.
  const history::Action clash{"move", {Change{"L1#2", p.snapshot("L1#2"), Snapshot{"mon", "P2"}}}};
  const auto before = p.data()->placements;
  const auto refused = p.apply_edit(clash).refused;
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0].rule_id, "HARD_03");
  EXPECT_EQ(p.data()->placements, before);
  EXPECT_FALSE(p.history().can_undo());
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(recorder.calls.empty());

  // An unassignment drops the block's entry and appends nothing.
  ASSERT_TRUE(p.apply_edit(*manual_edit::unassign_action("L2#1", snapshot_of)).applied());
  EXPECT_EQ(p.data()->placements.size(), 2u);
  EXPECT_EQ(p.snapshot("L2#1"), std::nullopt);
  // Its undo puts it back as a new entry at the end, with its former pin and origin.
  ASSERT_TRUE(p.undo());
  EXPECT_EQ(p.data()->placements.size(), 3u);
  EXPECT_TRUE(*p.data()->placements.back() == (Placement{"L2#1", "mon", "P2", "R2", std::nullopt, false, Origin::SOLVER}));
}

// The gate every change of the document passes first (the window commits there what is being
// typed): a hand edit, a tick of the print content or the seed's lock that it stops changes
// nothing and tells nothing, and the edit says it was held rather than refused; one it lets
// through after its commit changed the school is made on the school as that commit left it.
TEST_F(ProjectEdits, TheGateStopsHandEditsAndSettingsOrLetsThemFollowItsCommit) {
  const auto snapshot_of = [&](const std::string& id) { return p.snapshot(id); };
  const std::string key(excel_schema::PRINT_KEYS.front());
  const bool printed = *p.meta()->print_options.find(key);
  const bool locked = p.meta()->seed_locked;
  const auto before = p.data()->placements;
  int asked = 0;
  p.set_gate([&] {
    ++asked;
    return false;
  });
  for (const auto& action : {manual_edit::pin_action("L2#1", snapshot_of), manual_edit::unassign_action("L1#1", snapshot_of)}) {
    ASSERT_TRUE(action);
    const EditOutcome held = p.apply_edit(*action);
    EXPECT_TRUE(held.held);
    EXPECT_TRUE(held.refused.empty()) << "a held edit is told as a refusal";
    EXPECT_FALSE(held.applied());
  }
  EXPECT_FALSE(p.set_print_option(key, !printed));
  p.set_seed_locked(!locked);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(p.data()->placements, before);
  EXPECT_EQ(*p.meta()->print_options.find(key), printed);
  EXPECT_EQ(p.meta()->seed_locked, locked);
  EXPECT_FALSE(p.history().can_undo());
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(recorder.calls.empty());

  // A commit under way passes the gate itself, as the window's does.
  bool committing = false;
  p.set_gate([&] {
    if (committing) return true;
    committing = true;
    const bool done = p.apply_data_edit({cell("teachers", 2, "name", "Ana María")});
    committing = false;
    return done;
  });
  ASSERT_TRUE(p.apply_edit(*manual_edit::pin_action("L2#1", snapshot_of)).applied());
  EXPECT_EQ(teacher(0).name, "Ana María");
  EXPECT_TRUE(p.snapshot("L2#1")->pinned);
  EXPECT_EQ(p.batches().size(), 1u);
  EXPECT_EQ(p.history().size(), 1u);
  p.set_gate(nullptr);
}

}  // namespace project_edits_test
}  // namespace core::project

// Deleting a room, a teacher, a subject or a section of a solved school in every mode the school
// allows: afterwards nothing of the school or of its timetable names what is gone (a placement
// stays in the rooms its class now meets in), the placed blocks the question says leave the
// timetable are exactly those that do, and a save and a reopen keep it so.
namespace core::project {
namespace deleted_records_test {

namespace fs = std::filesystem;
namespace ce = catalog_edits;
using test_support::TempDir;

// Every reference of the school and of its timetable to a record it does not hold, as
// "what: id"; and every placement in force whose rooms are not those its class meets in.
std::vector<std::string> dangling(const SchoolData& data, const std::vector<Ref<Placement>>& in_force) {
  std::set<std::string> teachers, subjects, rooms, sections;
  for (const auto& x : data.teachers) teachers.insert(x->id);
  for (const auto& x : data.subjects) subjects.insert(x->id);
  for (const auto& x : data.rooms) rooms.insert(x->id);
  for (const auto& x : data.sections) sections.insert(x->id);
  std::vector<std::string> out;
  const auto need = [&](const std::set<std::string>& known, const std::optional<std::string>& id, const std::string& what) {
    if (id && !id->empty() && *id != ANY_TEACHER && !known.count(*id)) out.push_back(what + ": " + *id);
  };
  for (const auto& l : data.lessons) {
    const std::string at = "lesson " + l->id;
    need(sections, l->section_id, at + " section");
    need(subjects, l->subject_id, at + " subject");
    need(teachers, l->teacher_id, at + " teacher");
    need(subjects, l->aux_subject_id, at + " second subject");
    need(teachers, l->aux_teacher_id, at + " second teacher");
    need(rooms, l->room_id, at + " room");
    need(rooms, l->aux_room_id, at + " second room");
  }
  for (const auto& s : data.sections) {
    need(rooms, s->homeroom_id, "section " + s->id + " homeroom");
    need(teachers, s->homeroom_teacher_id, "section " + s->id + " homeroom teacher");
  }
  for (const auto& s : data.subjects) need(rooms, s->required_room_id, "subject " + s->id + " room");
  for (const auto& p : data.placements) {
    need(rooms, p->room_id, "placement " + p->block_id + " room");
    need(rooms, p->aux_room_id, "placement " + p->block_id + " second room");
  }
  std::set<std::string> blocks;
  for (const auto& b : data.blocks()) blocks.insert(b.id);
  for (const auto& p : in_force) {
    if (!blocks.count(p->block_id)) {
      out.push_back("placement in force of no block: " + p->block_id);
      continue;
    }
    const auto parts = block_id_parts(p->block_id);
    for (const auto& l : data.lessons) {
      if (!parts || l->id != parts->first) continue;
      if (p->room_id != data.effective_room_id(*l).value_or("") ||
          (l->is_split && p->aux_room_id != data.effective_aux_room_id(*l)))
        out.push_back("placement " + p->block_id + " in " + p->room_id + " while its class meets in " +
                      data.effective_room_id(*l).value_or("no room"));
      break;
    }
  }
  return out;
}

std::set<std::string> placed_blocks(const Project& p) {
  std::set<std::string> out;
  for (const auto& placement : p.placements()) out.insert(placement->block_id);
  return out;
}

class DeletedRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    logging::set_stderr_enabled(false);
    school_dir_ = new TempDir;
    const test_support::ScopedEnv data("PELANTRO_DATA_DIR", (school_dir_->path() / "data").string());
    const fs::path path = school_dir_->path() / "school.pelantro.xlsx";
    demos::write(demos::ADVANCED, "en", path);
    Project p;
    p.open(path);
    p.audit_before_solve();
    p.apply_solution(solver::solve(*p.data(), solver::SolverConfig::for_mode("fast", 5)));
    p.save();
    school_ = path;
  }
  static void TearDownTestSuite() {
    delete school_dir_;
    school_dir_ = nullptr;
    logging::set_stderr_enabled(true);
    i18n::set_institution("school");
    i18n::set_level_names({});
  }
  void TearDown() override {
    i18n::set_institution("school");
    i18n::set_level_names({});
  }

  static inline TempDir* school_dir_ = nullptr;
  static inline fs::path school_;
  TempDir dir;
  test_support::ScopedEnv data_dir{"PELANTRO_DATA_DIR", (dir.path() / "data").string()};
};

TEST_F(DeletedRecords, NoDeleteLeavesAClassOrAPlacementNamingWhatIsGone) {
  struct Case {
    std::string sheet, id, mode;
    std::optional<std::string> replacement;
  };
  std::vector<Case> cases;
  {
    Project p;
    p.open(school_);
    ASSERT_TRUE(dangling(*p.data(), p.placements()).empty());
    ASSERT_FALSE(p.placements().empty());
    std::mt19937 random(168);
    for (const std::string sheet : {"rooms", "teachers", "subjects", "sections"}) {
      // The records of the sheet that classes use and the school lets go, three of them at random.
      std::vector<std::string> ids = ce::ids(*p.result(), sheet), deletable;
      for (const auto& id : ids) {
        const ce::Dependents found = ce::dependents(*p.result(), sheet, id);
        if (!ce::modes(sheet, found).empty() && (!found.lessons.empty() || !found.changed.empty())) deletable.push_back(id);
      }
      std::shuffle(deletable.begin(), deletable.end(), random);
      deletable.resize(std::min<std::size_t>(deletable.size(), 3));
      ASSERT_FALSE(deletable.empty()) << sheet;
      for (const auto& id : deletable)
        for (const std::string_view mode : ce::modes(sheet, ce::dependents(*p.result(), sheet, id))) {
          std::optional<std::string> replacement;
          if (mode == ce::REASSIGN) {
            std::vector<std::string> others;
            for (const auto& other : ids)
              if (other != id) others.push_back(other);
            replacement = others.at(std::uniform_int_distribution<std::size_t>(0, others.size() - 1)(random));
          }
          cases.push_back({sheet, id, std::string(mode), replacement});
        }
    }
  }
  std::set<std::string> modes_met;
  for (const Case& c : cases) {
    const std::string name = c.sheet + " " + c.id + " " + c.mode + (c.replacement ? " to " + *c.replacement : "");
    const fs::path path = dir.path() / "case.pelantro.xlsx";
    fs::remove(path);
    fs::copy_file(school_, path);
    Project p;
    p.open(path);
    std::vector<workbook_fixes::RawEdit> edits;
    try {
      edits = ce::delete_entity(*p.result(), c.sheet, c.id, p.aliases(), c.mode, c.replacement);
    } catch (const class_plan::GroupsError&) {
      continue;  // refused as every edit that would break a split class is
    }
    ASSERT_FALSE(edits.empty()) << name;
    modes_met.insert(c.sheet + " " + c.mode);
    std::set<std::string> displaced;
    for (const auto& placement : p.displaced()) displaced.insert(placement->block_id);
    const std::set<std::string> said =
        ce::placements_lost(*p.result(), c.sheet, c.id, c.mode, c.replacement, displaced);
    const std::set<std::string> before = placed_blocks(p);
    ASSERT_TRUE(p.apply_data_edit(edits, {}, ce::moved_blocks(*p.result(), c.sheet, c.id, c.mode, c.replacement))) << name;

    EXPECT_EQ(dangling(*p.data(), p.placements()), std::vector<std::string>{}) << name;
    std::set<std::string> left;
    const std::set<std::string> after = placed_blocks(p);
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::inserter(left, left.end()));
    EXPECT_EQ(left, said) << name << ": the question names what leaves the timetable";

    p.save();
    Project reopened;
    reopened.open(path);
    EXPECT_EQ(dangling(*reopened.data(), reopened.placements()), std::vector<std::string>{}) << name << ", reopened";
    EXPECT_EQ(placed_blocks(reopened), after) << name << ", reopened";
    ASSERT_TRUE(reopened.report());
    EXPECT_TRUE(reopened.report()->with_code("AUD-W23").empty()) << name << ", reopened";
  }
  // Every mode of every kind met at least once.
  EXPECT_EQ(modes_met, (std::set<std::string>{"rooms reassign", "rooms clear", "teachers reassign", "teachers cascade",
                                              "subjects cascade", "sections cascade"}));
}

// A room delete undone puts the placements back in the room, and done again moves them once more.
TEST_F(DeletedRecords, UndoAndRedoOfARoomDeleteMoveThePlacementsWithTheClasses) {
  const fs::path path = dir.path() / "case.pelantro.xlsx";
  fs::copy_file(school_, path);
  Project p;
  p.open(path);
  // A room with classes that the school lets go (no split class then left without a room for both groups).
  std::string room;
  std::vector<workbook_fixes::RawEdit> edits;
  for (const auto& id : ce::ids(*p.result(), "rooms")) {
    const auto found = ce::dependents(*p.result(), "rooms", id);
    if (found.lessons.empty() || !found.safe()) continue;
    try {
      edits = ce::delete_entity(*p.result(), "rooms", id, p.aliases(), ce::CLEAR);
    } catch (const class_plan::GroupsError&) {
      continue;
    }
    room = id;
    break;
  }
  ASSERT_FALSE(room.empty());
  const auto rooms_of = [&] {
    std::vector<std::string> out;
    for (const auto& placement : p.data()->placements) out.push_back(placement->room_id + "/" + placement->aux_room_id.value_or(""));
    return out;
  };
  const std::vector<std::string> at_first = rooms_of();
  ASSERT_NE(std::find_if(at_first.begin(), at_first.end(), [&](const std::string& r) { return r.find(room) != std::string::npos; }),
            at_first.end());
  ASSERT_TRUE(p.apply_data_edit(edits));
  const std::vector<std::string> deleted = rooms_of();
  EXPECT_EQ(dangling(*p.data(), p.placements()), std::vector<std::string>{});
  ASSERT_TRUE(p.undo_data());
  EXPECT_EQ(rooms_of(), at_first);
  EXPECT_EQ(dangling(*p.data(), p.placements()), std::vector<std::string>{});
  ASSERT_TRUE(p.redo_data());
  EXPECT_EQ(rooms_of(), deleted);
}

// A stored placement naming a room the school does not hold is reported by the import check, and
// the exports print the room its class meets in, never the one that is gone.
TEST(StoredPlacementRooms, APlacementInARoomThatDoesNotExistIsAFindingAndNeverPrinted) {
  logging::set_stderr_enabled(false);
  TempDir dir;
  const test_support::ScopedEnv data_dir("PELANTRO_DATA_DIR", (dir.path() / "data").string());
  const fs::path path = project_fixture::write_school(
      dir.path() / "school.pelantro.xlsx",
      project_fixture::Variant{.grid = {{"L1#1", "mon", "P1", "GONE"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R2"}},
                               .lab = true});
  Project p;
  p.open(path);
  ASSERT_TRUE(p.report());
  const auto found = p.report()->with_code("AUD-W23");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().severity, audit_types::WARNING);
  EXPECT_EQ(found.front().params["count"], 1);
  EXPECT_EQ(found.front().params["placed"], 3);
  EXPECT_EQ(found.front().params["rooms"], "GONE");
  EXPECT_EQ(p.placed_blocks(), 3);

  const auto printed_rooms = [&](exporter::sheets::SheetKind kind) {
    std::set<std::string> out;
    for (const auto& sheet : exporter::sheets::build_sheets(*p.data(), p.placements(), kind)) {
      if (kind == exporter::sheets::SheetKind::ROOM && !sheet->cells.empty()) out.insert(sheet->key);
      for (const auto& [slot, cell] : sheet->cells)
        for (const auto& part : cell.parts) out.insert(part.line2 + "|" + part.line3);
    }
    return out;
  };
  for (const auto kind : {exporter::sheets::SheetKind::GRADE, exporter::sheets::SheetKind::TEACHER, exporter::sheets::SheetKind::ROOM})
    for (const auto& text : printed_rooms(kind)) EXPECT_EQ(text.find("GONE"), std::string::npos) << text;
  // L1#1 is printed in R1, the room its class meets in.
  const auto r1 = exporter::sheets::build_sheet(*p.data(), p.placements(), exporter::sheets::SheetKind::ROOM, "R1");
  EXPECT_EQ(r1->cells.size(), 2u);
  logging::set_stderr_enabled(true);
}

}  // namespace deleted_records_test
}  // namespace core::project
