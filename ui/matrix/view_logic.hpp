#pragma once
// The timetable grid's vocabulary: its three views, the entities that give each view its rows, the
// records of a grid model (rows and their lanes, lesson chips by start cell, unavailable, closed
// and recess cells, teacher-gap markers) and the builder that makes a model from the school data
// and the placements. Display-free.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"
#include "core/school/models.hpp"
#include "core/solver/timetable_view.hpp"

namespace ui::matrix::view_logic {

inline constexpr std::string_view BY_GRADE = "by_grade";
inline constexpr std::string_view BY_TEACHER = "by_teacher";
inline constexpr std::string_view BY_CLASSROOM = "by_classroom";
inline constexpr std::array<std::string_view, 3> VIEWS{BY_GRADE, BY_TEACHER, BY_CLASSROOM};

// The entity type of the availability rows that close cells of the view's rows.
core::EntityType entity_of(std::string_view view);

// How many characters of a subject's and of a teacher's abbreviation a chip shows: the longest
// abbreviation the workbook's subjects and teachers sheets take.
std::size_t subject_chars();
std::size_t teacher_chars();

// One cell of the grid: (row index in the model's rows, day key, period id), ordered as texts.
struct Cell {
  int row = 0;
  std::string day;
  std::string period_id;
  bool operator==(const Cell&) const = default;
  auto operator<=>(const Cell&) const = default;
};

struct CellHash {
  std::size_t operator()(const Cell& cell) const noexcept;
};

// The second group's half of a split chip (grade view).
struct SplitHalf {
  std::string text;
  std::optional<std::string> color;
  bool operator==(const SplitHalf&) const = default;
};

// One lesson chip.
struct BadgeSpec {
  std::string block_id;
  std::string text;
  std::string secondary;
  std::optional<std::string> color;
  std::int64_t span = 1;
  bool pinned = false;
  std::optional<SplitHalf> split{};
  std::string section{};
  std::vector<std::string> subjects{};
  std::vector<std::string> teachers{};
  std::vector<std::string> rooms{};
  std::string origin = "solver";
  std::string secondary_short{};
  // A split class's groups: both on a section's chip, the chip's own on a teacher's or a room's.
  std::vector<std::string> groups{};
  // The second lines of the other chips of the entity's row (their short forms where they have
  // one), which this chip's second line, cut, still reads apart from.
  std::vector<std::string> beside{};
  // Of those, the ones of the entity's chips on the same day, drawn right beside this one, which
  // its second line reads apart from where no cut tells it from all of `beside`.
  std::vector<std::string> near{};
  bool operator==(const BadgeSpec&) const = default;
};

// One tooltip line: a catalogue key and its named parameters. A parameter whose name ends in
// "_key" holds a catalogue key that is translated in turn.
using TipLine = std::pair<std::string, core::Params>;

// One grid row: one lane of an entity.
struct RowSpec {
  std::string key;
  std::string title;
  std::vector<TipLine> info{};
  int lane = 0;
  bool operator==(const RowSpec&) const = default;
};

// A closed cell: the scope ("school" or "level") and the blocked slot's reason.
using ClosedCell = std::pair<std::string, std::string>;

// A recess cell of a section's row: the level's value text and the recess period's times.
struct RecessCell {
  std::string level;
  std::string start;
  std::string end;
  bool operator==(const RecessCell&) const = default;
};

using Badges = core::OrderedMap<Cell, BadgeSpec, CellHash>;

// One built grid.
struct GridModel {
  std::string view = std::string(BY_GRADE);
  std::vector<RowSpec> rows{};
  Badges badges{};  // chips by start cell, in the order they were stored
  std::set<Cell> unavailable{};
  std::map<Cell, ClosedCell> closed{};
  std::map<Cell, RecessCell> recess{};
  std::map<Cell, bool> markers{};  // teacher gaps: over the teacher's limit or not

  // The index of the first row of the entity (its lane-0 row), none when it has none.
  std::optional<int> first_row(std::string_view key) const;
  // Equal when every field is; chips are compared as a map, whatever their order.
  bool operator==(const GridModel& other) const;
};

// The entities that are the view's rows, in row order, as (id, label): teachers by (name, id),
// rooms and sections in data order. Any other view text lists the sections.
std::vector<std::pair<std::string, std::string>> row_keys(const core::SchoolData& data, std::string_view view);

// A chip label tagged with its group: "ING(G)" for "ING" and "Grupo 1"; the abbreviation alone
// for an empty label.
std::string group_tag(std::string_view abbreviation, std::string_view group_label);

using Visible = std::optional<std::set<std::string>>;  // none: every entity; empty: none
using Slot = std::pair<std::string, std::string>;      // (day key, period id)

// The working state of one build and its small operations.
class ModelBuilder {
 public:
  ModelBuilder(std::string_view view, Visible visible, std::vector<core::Ref<core::Period>> periods);

  // Whether the entity gets rows.
  bool shown(const std::string& key) const;
  // Appends `lanes` rows of one entity (none for lanes below 1).
  void add_row(const std::string& key, const std::string& title, const std::vector<TipLine>& info, int lanes = 1);
  // The cells a placement of `duration` periods covers on its row, in period order; an unknown
  // start period counts from the first period, steps past the last period are dropped.
  std::vector<Slot> cells(const core::Placement& placement, std::int64_t duration) const;
  // The row of the entity's first lane whose chips do not touch `covered` (recording them), its
  // first row when every lane is taken (recording nothing), none when the entity has no rows.
  std::optional<int> lane_for(const std::string& key, const std::vector<Slot>& covered);

  // Every row of the entity, in lane order (empty when it has none).
  const std::vector<int>& rows_of(const std::string& key) const;
  // The entities with rows, in the order they were added.
  const core::OrderedMap<std::string, std::vector<int>>& entities() const { return rows_of_; }
  const std::vector<core::Ref<core::Period>>& periods() const { return periods_; }
  // Index of a period in day order.
  std::optional<std::size_t> position(const std::string& period_id) const;

  GridModel model;

 private:
  Visible visible_;
  std::vector<core::Ref<core::Period>> periods_;
  std::unordered_map<std::string, std::size_t> position_;
  core::OrderedMap<std::string, std::vector<int>> rows_of_;
  std::unordered_map<int, std::set<Slot>> busy_;
};

// The grid model of a view: rows, unavailable, closed and recess cells, chips and, in the teacher
// view, the gap markers. References that do not resolve are skipped silently. Chips are given their
// lanes in the order of their start on each day (ties by block id), so that a room never shows two
// chips on one lane while it has a free lane.
GridModel build_model(const core::SchoolData& data, const std::vector<core::Ref<core::Placement>>& placements,
                      std::string_view view = BY_GRADE, const Visible& visible = std::nullopt,
                      const std::vector<core::timetable_view::TeacherGap>& gaps = {});

}  // namespace ui::matrix::view_logic
