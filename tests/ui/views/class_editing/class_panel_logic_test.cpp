/*
 * Checks the display logic of the class detail with plain records and no widgets. A Detail says
 * what is chosen, a Context says which handlers exist and which fallback texts apply, and
 * cp::present turns the two into a DetailView, whose fields are compared here one by one. The tips
 * are built separately from the same Detail, by joining the pieces that are not empty. Text typed
 * as a number of periods goes through cp::typed_periods_outcome, which reports what to call and
 * what to notify instead of doing either.
 */
#include "ui/views/class_editing/class_panel_logic.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/i18n/i18n.hpp"

namespace class_panel_logic_test {

namespace cp = ui::views::class_panel;
using cp::Detail;
using cp::DetailView;
using cp::PickState;
using core::i18n::t;

// The several text is a bare "S", so an expected "S" below can only mean that the classes differ,
// and not that some translated text leaked in.
const cp::Context CONTEXT{.has_periods_to = true, .has_split = true, .has_info_row = true, .several_text = "S",
                          .default_label_key = "classes.label_teacher", .default_icon = "user"};
// The empty value of "No teacher" is a real choice. It must stay distinct from std::nullopt, which
// means that nothing is chosen.
const ui::views::pick_list::Options TEACHERS{{"", "No teacher"}, {"t1", "Ann"}};

TEST(ClassDetailRecords, DefaultsAndSeparateMaps) {
  Detail a, b;
  // Writing to one record must not show up in another: the map of tips belongs to each Detail and
  // is not shared through a default.
  a.several["periods"] = "4, 5";
  EXPECT_TRUE(b.several.empty());
  // Left unset, both lists start at the marker for differing classes, not at std::nullopt. The
  // "several values" case relies on this to read "S" without naming a value.
  EXPECT_EQ(a.other_value, std::string(cp::SEVERAL));
  EXPECT_EQ(a.room_value, std::string(cp::SEVERAL));
  EXPECT_EQ(a.forms, cp::FORMS);
  const cp::Callbacks none;
  // These three test as false when unset, so a caller can ask whether the feature exists. The
  // plain callbacks below can instead be called unset.
  EXPECT_FALSE(none.periods_to);
  EXPECT_FALSE(none.split);
  EXPECT_FALSE(none.info);
  none.periods(1);  // does nothing, and does not throw
  none.other("t1");
}

TEST(ClassDetailPresent, EdgeCases) {
  struct Case {
    const char* what;
    Detail detail;
    cp::Context context;
    std::function<void(const DetailView&)> check;
  };
  Detail message_only;
  message_only.message = "Select a row.";
  // With other_only the subject has no classes yet, so only the other list is usable. An explicit
  // std::nullopt brings up the prompt, where the default marker would read "S".
  Detail other_only{.title = "Art 5A", .other = TEACHERS, .other_value = std::nullopt, .other_only = true,
                    .other_prompt = "Choose a grade"};
  Detail other_only_value = other_only;
  other_only_value.other_value = "t1";
  Detail several{.title = "Art", .periods = std::nullopt, .form = std::nullopt, .other = TEACHERS,
                 .rooms = {{"r1", "Lab"}}};
  Detail mixed{.title = "Art", .periods = 5, .form = "mixed", .doubles = std::nullopt, .summary = "2 doubles, 1 single"};
  // The selected form is missing from the allowed ones. Such a record must still show its form
  // rather than lose it.
  Detail lacking{.title = "Art", .periods = 4, .form = "mixed", .forms = {"singles", "doubles"}, .doubles = 2};
  Detail no_rooms{.title = "Art", .periods = 4, .form = "singles", .rooms = {}, .room_value = std::nullopt};
  // Presented twice with different contexts, so any difference in the split link comes from the
  // context alone.
  Detail split_text{.title = "Art", .split_text = "Edit groups", .split_enabled = true};

  const Case cases[] = {
      {"a message only", message_only, CONTEXT,
       [](const DetailView& v) {
         EXPECT_EQ(v.title, "Select a row.");
         EXPECT_EQ(v.title_colour, "text_muted");
         EXPECT_EQ(v.periods, "");
         EXPECT_EQ(v.summary, "");
         EXPECT_EQ(v.info, "");
         EXPECT_FALSE(v.steppers_enabled);
         EXPECT_FALSE(v.typeable);
         EXPECT_FALSE(v.forms_enabled);
         EXPECT_EQ(v.form, std::nullopt);
         EXPECT_FALSE(v.mixed_shown);
         // No class chosen: nothing differs, so no list reads "several".
         EXPECT_EQ(v.other, (PickState{{}, std::nullopt, "", false}));
         EXPECT_EQ(v.room, (PickState{{}, std::nullopt, "", false}));
         EXPECT_EQ(v.info_colour, "text_muted");
         EXPECT_FALSE(v.split_enabled);
         EXPECT_FALSE(v.enabled);
       }},
      {"other_only without a value", other_only, CONTEXT,
       [](const DetailView& v) {
         EXPECT_EQ(v.title, "Art 5A");
         EXPECT_EQ(v.title_colour, "text");
         EXPECT_EQ(v.periods, "");
         EXPECT_FALSE(v.steppers_enabled);
         EXPECT_FALSE(v.typeable);
         EXPECT_FALSE(v.forms_enabled);
         EXPECT_EQ(v.other, (PickState{TEACHERS, std::nullopt, "Choose a grade", true}));
         // A subject without classes has no room to differ: the room list reads nothing, not "several".
         EXPECT_EQ(v.room, (PickState{{}, std::nullopt, "", false}));
         EXPECT_EQ(v.doubles, "");
         EXPECT_TRUE(v.enabled);
       }},
      {"other_only with a value", other_only_value, CONTEXT,
       [](const DetailView& v) { EXPECT_EQ(v.other, (PickState{TEACHERS, "t1", "", true})); }},
      {"several values", several, CONTEXT,
       [](const DetailView& v) {
         EXPECT_EQ(v.periods, "S");
         EXPECT_EQ(v.summary, "S");
         EXPECT_TRUE(v.steppers_enabled);
         EXPECT_TRUE(v.typeable);
         EXPECT_EQ(v.form, std::nullopt);
         EXPECT_TRUE(v.forms_enabled);
         EXPECT_TRUE(v.forms_disabled.empty());
         EXPECT_FALSE(v.mixed_shown);
         // The text is "S" here because other_value was left at its default marker; the options
         // stay in place, so a common value can still be chosen.
         EXPECT_EQ(v.other, (PickState{TEACHERS, std::nullopt, "S", true}));
         EXPECT_EQ(v.room.text, "S");
         EXPECT_TRUE(v.room.enabled);
       }},
      {"mixed with doubles none", mixed, CONTEXT,
       [](const DetailView& v) {
         EXPECT_TRUE(v.mixed_shown);
         // The form is common to the classes but the number of doubles is not, so the stepper
         // shows and only its number reads "S".
         EXPECT_EQ(v.doubles, "S");
         EXPECT_EQ(v.form, "mixed");
         EXPECT_EQ(v.summary, "2 doubles, 1 single");
       }},
      {"forms lacking the selected form", lacking, CONTEXT,
       [](const DetailView& v) {
         EXPECT_EQ(v.form, "mixed");
         EXPECT_TRUE(v.forms_enabled);
         // A form that cannot be picked is disabled on its own. The buttons as a whole stay
         // enabled, and "mixed" stays the selected one.
         EXPECT_EQ(v.forms_disabled, (std::set<std::string>{"mixed"}));
         EXPECT_EQ(v.doubles, "2");
       }},
      {"no rooms", no_rooms, CONTEXT,
       [](const DetailView& v) {
         EXPECT_TRUE(v.room.options.empty());
         EXPECT_FALSE(v.room.enabled);
       }},
      {"a split text without a split callback", split_text,
       {.several_text = "S", .default_label_key = "", .default_icon = ""},
       [](const DetailView& v) {
         EXPECT_EQ(v.split_text, "Edit groups");
         // The record asks for an enabled link, but without a split handler there is nothing to
         // run, so the context overrules it while the text stays.
         EXPECT_FALSE(v.split_enabled);
         EXPECT_FALSE(v.typeable);
         EXPECT_EQ(v.info_colour, "");  // no info row
       }},
      {"the same with a split callback", split_text, CONTEXT,
       [](const DetailView& v) { EXPECT_TRUE(v.split_enabled); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(cp::present(c.detail, c.context));
  }
  EXPECT_EQ(cp::split_tip(split_text, false), t("classes.split_later"));
  // A tip of the record's own replaces the general one. The flag is false in the check above,
  // where the text says that splitting comes later.
  EXPECT_EQ(cp::split_tip(Detail{.split_tip = "Split Art"}, true), "Split Art");
}

TEST(ClassDetailTips, JoinWhatIsThere) {
  EXPECT_EQ(cp::joined_tip({"", "", ""}), "");
  // An empty piece takes its line break with it, so no blank line appears between "a" and "b".
  EXPECT_EQ(cp::joined_tip({"a", "", "b"}), "a\nb");
  Detail d{.room_tip = "The usual room.", .note = "One class is split.",
           .several = {{"periods", "4 or 5"}, {"form", "singles, mixed"}, {"room", "Lab, Hall"}}};
  d.several["other"] = "Ann, Bob";
  EXPECT_EQ(cp::periods_label_tip(d), t("classes.periods_tip") + "\nOne class is split.");
  EXPECT_EQ(cp::periods_value_tip(d, true), t("classes.periods_type_tip") + "\n4 or 5");
  // Without typing, the hint about typing goes and only the differing values remain.
  EXPECT_EQ(cp::periods_value_tip(d, false), "4 or 5");
  EXPECT_EQ(cp::form_button_tip(d, "doubles"), t("classes.form_doubles_tip") + "\nsingles, mixed");
  EXPECT_EQ(cp::form_button_tip(Detail{}, "mixed"), t("classes.form_mixed_tip"));
  EXPECT_EQ(cp::other_tooltip(d, "Teacher of the class"), "Teacher of the class\nAnn, Bob");
  // The order is fixed: what the control is for, then the record's own tip, then the values that
  // differ.
  EXPECT_EQ(cp::room_tooltip(d), t("classes.room_tip") + "\nThe usual room.\nLab, Hall");
  EXPECT_EQ(cp::summary_tip(Detail{}), "");
  // A message wins over the title, since it is the message that stands in the title's place.
  EXPECT_EQ(cp::title_tip(Detail{.title = "Art", .message = "Pick a row"}, true), "Pick a row");
  EXPECT_EQ(cp::title_tip(Detail{.title = "Art"}, false), "");
}

TEST(TypedPeriods, Outcomes) {
  struct Case {
    std::string text;
    // The number on display before typing, or std::nullopt when the classes differ and any valid
    // number is therefore a change.
    std::optional<std::int64_t> shown;
    cp::PeriodsOutcome outcome;
  };
  // The number is first brought into 1 to 99, with limit naming the bound that was hit, and is
  // then compared with the one shown. So "150" over 5 gives limit 99 and call 99, while over 99 it
  // gives the limit alone, as nothing changes. Thirty nines must end at 99 as well, without
  // overflowing. Empty text is not an error and leads to nothing.
  const Case cases[] = {
      {"\u0663", 5, {.call = 3}},  // Arabic-Indic three
      {"\uFF15", 3, {.call = 5}},  // full-width five
      {" 7 ", 5, {.call = 7}},
      {"\u00B2", 5, {.not_number = true}},  // superscript two is not a decimal digit
      {"-3", 5, {.not_number = true}},
      {"1.5", 5, {.not_number = true}},
      {"1 2", 5, {.not_number = true}},
      {std::string(30, '9'), 5, {.limit = 99, .call = 99}},
      {"0", 5, {.limit = 1, .call = 1}},
      {"150", 99, {.limit = 99}},
      {"150", 5, {.limit = 99, .call = 99}},
      {"007", 7, {}},
      {"5", 5, {}},
      {"", 5, {}},
      {"4", std::nullopt, {.call = 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp::typed_periods_outcome(c.text, c.shown), c.outcome) << c.text;
}

}  // namespace class_panel_logic_test
