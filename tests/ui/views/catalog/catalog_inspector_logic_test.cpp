// The display-free side of a catalog screen's inspector: field placement, hint wraps, the options
// of choice fields and their labels, entry texts, the blocked reason, the state of each widget
// after a load and what a project change asks of the screen.
#include "ui/views/catalog/catalog_inspector_logic.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "tests/support/support.hpp"

namespace catalog_inspector_logic_test {

using namespace ui::views::catalog_inspector;
using core::make_ref;
using ui::views::catalog::Field;
using ui::widgets::ChoiceOptions;

std::vector<Field> spans(const std::vector<int>& list) {
  std::vector<Field> out;
  for (int span : list) out.push_back(Field{.column = "c" + std::to_string(out.size()), .span = span});
  return out;
}

TEST(CatalogInspectorLayout, FieldsFollowOneCursorPerTab) {
  // Spans 2, 2, 1, 4, 1 on four columns: a span that does not fit starts the next row.
  const FormLayout main_only = place_fields(spans({2, 2, 1, 4, 1}), {}, 4);
  EXPECT_EQ(main_only.places, (std::vector<FieldPlace>{{false, 0, 0, 2}, {false, 0, 2, 2}, {false, 1, 0, 1},
                                                       {false, 2, 0, 4}, {false, 3, 0, 1}}));
  EXPECT_EQ(main_only.last_row, 3);
  EXPECT_EQ((std::vector<int>{main_only.extra_row(), main_only.week_header_row(), main_only.grid_row(),
                              main_only.foot_row()}),
            (std::vector<int>{4, 5, 6, 7}));

  // Every field on the "more" tab: the main tab's rows start at 1.
  const FormLayout none_main = place_fields(spans({3, 3}), {"c0", "c1"}, 4);
  EXPECT_EQ(none_main.places, (std::vector<FieldPlace>{{true, 0, 0, 3}, {true, 1, 0, 3}}));
  EXPECT_EQ(none_main.last_row, 0);
  EXPECT_EQ((std::vector<int>{none_main.extra_row(), none_main.week_header_row(), none_main.grid_row(),
                              none_main.foot_row()}),
            (std::vector<int>{1, 2, 3, 4}));

  // A "more" field between two main ones leaves the main cursor where it was.
  const FormLayout mixed = place_fields(spans({2, 4, 2}), {"c1"}, 4);
  EXPECT_EQ(mixed.places, (std::vector<FieldPlace>{{false, 0, 0, 2}, {true, 0, 0, 4}, {false, 0, 2, 2}}));
  EXPECT_EQ(mixed.last_row, 0);
}

TEST(CatalogInspectorLayout, HintWrapDividesFirst) {
  const std::vector<std::tuple<int, int, int>> cases{{4, 1, 135}, {4, 2, 270}, {6, 3, 270}, {12, 4, 180}};
  for (const auto& [columns, span, wrap] : cases) EXPECT_EQ(hint_wraplength(columns, span), wrap) << columns << "/" << span;
}

TEST(CatalogInspectorValues, EntryTextOfEachStoredKind) {
  EXPECT_EQ(value_text(core::FieldValue{}), "");
  EXPECT_EQ(value_text(core::FieldValue{std::int64_t{42}}), "42");
  EXPECT_EQ(value_text(core::FieldValue{std::int64_t{-7}}), "-7");
  EXPECT_EQ(value_text(core::FieldValue{30.0}), "30.0");
  EXPECT_EQ(value_text(core::FieldValue{0.1}), "0.1");
  EXPECT_EQ(value_text(core::FieldValue{std::string("0042")}), "0042");
  EXPECT_EQ(choice_value(core::FieldValue{}), std::nullopt);
  EXPECT_EQ(choice_value(core::FieldValue{std::string("lab")}), "lab");
}

class CatalogInspectorTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(dir.path() / "en.json", R"json({
  "_meta": {"language_name": "English"},
  "app": {"needs_file": "Open a file"},
  "export_view": {"blocked_solving": "Solving"},
  "format": {"empty": "(none)"},
  "room_type": {"standard": "Standard", "lab": "Laboratory", "sports": "Sports", "special": "Special"},
  "cognitive_load": {"high": "High", "normal": "Normal"},
  "catalog": {"reference": "{name} [{id}]", "reference_unknown": "{id} (?)", "blocked_no_sheet": "No sheet",
              "inspector": "Inspector", "id_text": "ID {id}",
              "t": {"none_selected": "Pick a teacher", "add": "Add teacher",
                    "selected_many_one": "{count} teacher", "selected_many_other": "{count} teachers"}}
})json");
    core::i18n::reset_for_tests(dir.path());
    core::i18n::set_language("en");
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {"R1", "Lab"}, {"R2", "Gym"}, {"R3", "Lab"}, {"Gym", ""}, {"R5", "Hall"}})
      data.rooms.push_back(make_ref(core::Room{.id = id, .name = name, .abbreviation = ""}));
  }
  void TearDown() override { core::i18n::reset_for_tests(); }

  static std::vector<std::string> values(const ChoiceOptions& options) {
    std::vector<std::string> out;
    for (const auto& o : options) out.push_back(o.value);
    return out;
  }

  test_support::TempDir dir;
  core::SchoolData data;
};

TEST_F(CatalogInspectorTexts, EnumChoicesFollowRequiredAndDefault) {
  // A required column offers the schema's values only, in the schema's order.
  const Field type{.column = "type", .kind = "enum", .enum_ = "room_type"};
  EXPECT_EQ(choices(type, "rooms", &data),
            (ChoiceOptions{{"standard", "Standard"}, {"lab", "Laboratory"}, {"sports", "Sports"}, {"special", "Special"}}));
  // An optional one puts the empty choice first, unless the field has a default.
  const Field load{.column = "cognitive_load", .kind = "enum", .enum_ = "cognitive_load"};
  EXPECT_EQ(choices(load, "subjects", nullptr), (ChoiceOptions{{"", "(none)"}, {"high", "High"}, {"normal", "Normal"}}));
  Field with_default = load;
  with_default.default_ = "normal";
  EXPECT_EQ(choices(with_default, "subjects", nullptr), (ChoiceOptions{{"high", "High"}, {"normal", "Normal"}}));
  EXPECT_THROW(choices(Field{.column = "nope", .kind = "enum"}, "subjects", nullptr), std::out_of_range);
}

TEST_F(CatalogInspectorTexts, ReferenceChoicesKeepStoredOrderAndTellEqualNamesApart) {
  // Optional column with a default: the empty choice still comes first.
  const Field room{.column = "required_room_id", .kind = "reference", .target = "rooms", .default_ = "R1"};
  const ChoiceOptions options = choices(room, "subjects", &data);
  EXPECT_EQ(values(options), (std::vector<std::string>{"", "R1", "R2", "R3", "Gym", "R5"}));
  // Two rooms named "Lab"; a room whose id is another's name, and that other: all through
  // "catalog.reference"; a room without a name shows its id.
  EXPECT_EQ(options, (ChoiceOptions{{"", "(none)"},
                                    {"R1", "Lab [R1]"},
                                    {"R2", "Gym [R2]"},
                                    {"R3", "Lab [R3]"},
                                    {"Gym", "Gym [Gym]"},
                                    {"R5", "Hall"}}));
  // No project: the empty choice alone, and nothing at all on a required column.
  EXPECT_EQ(choices(room, "subjects", nullptr), (ChoiceOptions{{"", "(none)"}}));
  const Field homeroom{.column = "homeroom_id", .kind = "reference", .target = "rooms"};
  EXPECT_TRUE(choices(homeroom, "sections", nullptr).empty());
  EXPECT_EQ(values(choices(homeroom, "sections", &data)), (std::vector<std::string>{"R1", "R2", "R3", "Gym", "R5"}));
}

// A choice and an entry have one line: a break or tab stored in a name shows as a blank, and a name
// that reads as another's once on one line is told apart from it.
TEST_F(CatalogInspectorTexts, ANameStoredOnSeveralLinesShowsOnOne) {
  data.rooms.push_back(make_ref(core::Room{.id = "R6", .name = "Science\nlab", .abbreviation = ""}));
  data.rooms.push_back(make_ref(core::Room{.id = "R7", .name = "Science lab", .abbreviation = ""}));
  data.rooms.push_back(make_ref(core::Room{.id = "R8", .name = "Art\troom\r\n2", .abbreviation = ""}));
  const Field homeroom{.column = "homeroom_id", .kind = "reference", .target = "rooms"};
  const ChoiceOptions options = choices(homeroom, "sections", &data);
  ASSERT_EQ(options.size(), 8u);
  EXPECT_EQ(options[5], (ui::widgets::ChoiceOption{"R6", "Science lab [R6]"}));
  EXPECT_EQ(options[6], (ui::widgets::ChoiceOption{"R7", "Science lab [R7]"}));
  EXPECT_EQ(options[7], (ui::widgets::ChoiceOption{"R8", "Art room 2"}));
  EXPECT_EQ(entry_text(core::FieldValue{std::string("Ana\nRuiz\tP.")}), "Ana Ruiz P.");
  EXPECT_EQ(entry_text(core::FieldValue{std::int64_t{42}}), "42");
}

TEST_F(CatalogInspectorTexts, AStoredReferenceThatIsGoneGetsAnOptionOfItsOwn) {
  const Field homeroom{.column = "homeroom_id", .kind = "reference", .target = "rooms"};
  const ChoiceOptions options = choices(homeroom, "sections", &data);
  const ChoiceOptions shown = with_stored(options, homeroom, "R9");
  ASSERT_EQ(shown.size(), options.size() + 1);
  EXPECT_EQ(shown.back(), (ui::widgets::ChoiceOption{"R9", "R9 (?)"}));
  // Known values, no value, and other kinds are left alone.
  EXPECT_EQ(with_stored(options, homeroom, "R2"), options);
  EXPECT_EQ(with_stored(options, homeroom, std::nullopt), options);
  const Field type{.column = "type", .kind = "enum", .enum_ = "room_type"};
  EXPECT_EQ(with_stored(options, type, "R9"), options);
}

TEST_F(CatalogInspectorTexts, BlockedReasonPrecedence) {
  // No project beats a missing sheet and a run; a missing sheet beats a run.
  EXPECT_EQ(block_of(false, false, true), Block::NoFile);
  EXPECT_EQ(block_of(false, true, true), Block::NoFile);
  EXPECT_EQ(block_of(true, false, true), Block::NoSheet);
  EXPECT_EQ(block_of(true, true, true), Block::Solving);
  EXPECT_EQ(block_of(true, true, false), Block::None);
  EXPECT_EQ(block_text(Block::NoFile), "Open a file");
  EXPECT_EQ(block_text(Block::NoSheet), "No sheet");
  EXPECT_EQ(block_text(Block::Solving), "Solving");
  EXPECT_EQ(block_text(Block::None), "");
}

TEST_F(CatalogInspectorTexts, EditingFollowsTheCodeNotTheText) {
  // A catalogue with an empty reason text still blocks editing.
  test_support::write_file(dir.path() / "en.json", R"json({"_meta": {"language_name": "English"},
    "app": {"needs_file": ""}, "export_view": {"blocked_solving": ""}})json");
  core::i18n::reset_for_tests(dir.path());
  core::i18n::set_language("en");
  const core::Ref<core::Room> room = data.rooms[0];
  const ui::views::catalog::Entity entity = room;
  for (Block block : {Block::NoFile, Block::Solving}) {
    EXPECT_EQ(block_text(block), "");
    const InspectorLook l = look({.name = "t", .entity = &entity, .block = block});
    EXPECT_FALSE(l.editable);
    EXPECT_EQ(l.entry_state, "disabled");
    EXPECT_FALSE(l.add_enabled);
  }
}

TEST_F(CatalogInspectorTexts, StateTableRowByRow) {
  const ui::views::catalog::Entity named = data.rooms[0];
  const ui::views::catalog::Entity nameless = data.rooms[3];

  // Several selected (MULTI, two ids): undo and redo as the history has them, add by editable.
  const InspectorLook several =
      look({.name = "t", .multi = true, .selected_count = 2, .entity = &named, .block = Block::Solving,
            .can_undo = true, .can_redo = true, .several_title = "2 rooms"});
  EXPECT_EQ(several.shown, Shown::Several);
  EXPECT_FALSE(several.form_shown);
  EXPECT_TRUE(several.blocked_shown);
  EXPECT_EQ(several.blocked_text, "2 teachers");
  EXPECT_FALSE(several.empty_add_shown);
  EXPECT_EQ(several.title, "2 rooms");
  EXPECT_EQ(several.id_text, "");
  EXPECT_FALSE(several.id_link_enabled || several.delete_enabled || several.add_enabled);
  EXPECT_TRUE(several.undo_enabled);
  EXPECT_TRUE(several.redo_enabled);
  const InspectorLook several_redo =
      look({.name = "t", .multi = true, .selected_count = 3, .entity = &named, .can_undo = false, .can_redo = true});
  EXPECT_EQ(several_redo.shown, Shown::Several);
  EXPECT_FALSE(several_redo.undo_enabled);
  EXPECT_TRUE(several_redo.redo_enabled);
  // MULTI with one id, and two ids without MULTI, load the one entity.
  EXPECT_EQ(look({.name = "t", .multi = true, .selected_count = 1, .entity = &named}).shown, Shown::One);
  EXPECT_EQ(look({.name = "t", .multi = false, .selected_count = 2, .entity = &named}).shown, Shown::One);

  // Nothing selected, editing allowed.
  const InspectorLook nothing = look({.name = "t", .can_undo = true, .can_redo = false});
  EXPECT_EQ(nothing.shown, Shown::Nothing);
  EXPECT_FALSE(nothing.form_shown);
  EXPECT_EQ(nothing.blocked_text, "Pick a teacher");
  EXPECT_TRUE(nothing.empty_add_shown);
  EXPECT_EQ(nothing.empty_add_text, "Add teacher");
  EXPECT_EQ(nothing.title, "Inspector");
  EXPECT_EQ(nothing.id_text, "");
  EXPECT_FALSE(nothing.id_link_enabled || nothing.delete_enabled);
  EXPECT_TRUE(nothing.add_enabled);
  EXPECT_TRUE(nothing.undo_enabled);
  EXPECT_FALSE(nothing.redo_enabled);

  // Nothing selected, blocked: the reason, no add button.
  const InspectorLook blocked = look({.name = "t", .block = Block::NoFile});
  EXPECT_EQ(blocked.blocked_text, "Open a file");
  EXPECT_FALSE(blocked.empty_add_shown);
  EXPECT_FALSE(blocked.add_enabled);
  EXPECT_EQ(blocked.title, "Inspector");
  EXPECT_FALSE(blocked.undo_enabled);

  // One entity, editable and blocked.
  const InspectorLook one = look({.name = "t", .entity = &named, .can_redo = true});
  EXPECT_EQ(one.shown, Shown::One);
  EXPECT_TRUE(one.form_shown);
  EXPECT_FALSE(one.blocked_shown || one.empty_add_shown);
  EXPECT_EQ(one.title, "Lab");
  EXPECT_EQ(one.id_text, "ID R1");
  EXPECT_TRUE(one.id_link_enabled && one.delete_enabled && one.add_enabled);
  EXPECT_EQ(one.entry_state, "normal");
  EXPECT_EQ(one.choice_state, "readonly");
  EXPECT_TRUE(one.colors_enabled && one.grid_enabled && one.edit_mode_enabled);
  EXPECT_FALSE(one.force_view);
  EXPECT_TRUE(one.redo_enabled);
  const InspectorLook solving = look({.name = "t", .entity = &nameless, .block = Block::Solving});
  EXPECT_EQ(solving.title, "Gym");  // no name: the id
  EXPECT_FALSE(solving.id_link_enabled || solving.delete_enabled || solving.add_enabled);
  EXPECT_EQ(solving.entry_state, "disabled");
  EXPECT_EQ(solving.choice_state, "disabled");
  EXPECT_FALSE(solving.colors_enabled || solving.grid_enabled || solving.edit_mode_enabled);
  EXPECT_TRUE(solving.force_view);
  // A week-only screen never offers its edit mode.
  EXPECT_FALSE(look({.name = "t", .entity = &named, .week_only = true}).edit_mode_enabled);
}

TEST(CatalogInspectorChanges, ReloadingKindsAndVisibility) {
  namespace pj = core::project;
  for (std::string_view kind : {pj::AUDIT, pj::DIRTY, pj::META, pj::ACTIVITY}) {
    EXPECT_EQ(decide_project_change({std::string(kind)}, true), ChangeDecision{}) << kind;
    EXPECT_EQ(decide_project_change({std::string(kind)}, false), ChangeDecision{}) << kind;
  }
  // A save ends the data's history: the undo and redo buttons follow, shown or hidden, and nothing
  // else reloads.
  const pj::Changes saved{std::string(pj::META), std::string(pj::DIRTY), std::string(pj::ACTIVITY),
                          std::string(pj::SAVED)};
  EXPECT_EQ(decide_project_change(saved, true), (ChangeDecision{.history = true}));
  EXPECT_EQ(decide_project_change(saved, false), (ChangeDecision{.history = true}));
  for (std::string_view kind : {pj::DATA, pj::SOLUTION, pj::SOLVER, pj::PLACEMENTS}) {
    EXPECT_EQ(decide_project_change({std::string(kind), "audit"}, true), (ChangeDecision{false, true, false})) << kind;
    EXPECT_EQ(decide_project_change({std::string(kind)}, false), (ChangeDecision{false, false, true})) << kind;
  }
  EXPECT_EQ(decide_project_change({std::string(pj::FILE)}, false), (ChangeDecision{true, false, true}));
  EXPECT_EQ(decide_project_change({std::string(pj::FILE)}, true), (ChangeDecision{true, true, false}));
  // Saved under another name, the school unchanged: the same entities, nothing to do; a save onto
  // another file that read back another school reloads.
  const pj::Changes saved_as{std::string(pj::FILE), std::string(pj::META), std::string(pj::DIRTY),
                             std::string(pj::ACTIVITY), std::string(pj::SAVED)};
  EXPECT_EQ(decide_project_change(saved_as, true), (ChangeDecision{.history = true}));
  EXPECT_EQ(decide_project_change(saved_as, false), (ChangeDecision{.history = true}));
  pj::Changes read_back = saved_as;
  read_back.insert(std::string(pj::DATA));
  EXPECT_EQ(decide_project_change(read_back, true), (ChangeDecision{true, true, false, true}));

  EXPECT_TRUE(in_view("school_setup", "teachers", "teachers"));
  EXPECT_FALSE(in_view("school_setup", "rooms", "teachers"));
  EXPECT_FALSE(in_view("matrix", "teachers", "teachers"));
  EXPECT_FALSE(in_view("school_setup", std::nullopt, "teachers"));
  EXPECT_FALSE(in_view(std::nullopt, "teachers", "teachers"));
}

}  // namespace catalog_inspector_logic_test
