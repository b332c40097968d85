// pelantro-dev class-pane on the grades and classes and the teachers screens, against what openpyxl
// reads and counts.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/i18n/i18n.hpp"
#include "tests/tools/school_plan.hpp"

// A named namespace: the batched build joins test files whose helpers would meet.
namespace class_pane_test {

using school_plan::Json;
using school_plan::dev_json;
using test_support::TempDir;

// Gives the first lesson of the first section 50 more weekly periods (so that section plans more
// than its week holds), saves the copy, and sums the weekly periods of each section's rows and
// the classes of that first section (a split row is two).
const char* const PLAN = R"PY(
import sys, json, openpyxl
source, copy = sys.argv[1:3]
wb = openpyxl.load_workbook(source)
ws = wb["Class plan"]
col = {c.value: i for i, c in enumerate(ws[1])}
first = next(r[0] for r in wb["Sections"].iter_rows(min_row=2, values_only=True) if r[0])
row = next(r for r in range(2, ws.max_row + 1) if ws.cell(r, col["Section ID"] + 1).value == first
           and ws.cell(r, col["Block length"] + 1).value == 1)
cell = ws.cell(row, col["Periods per week"] + 1)
cell.value = cell.value + 50
wb.save(copy)
sums, classes = {}, 0
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[0] is None:
        continue
    sums[r[col["Section ID"]]] = sums.get(r[col["Section ID"]], 0) + r[col["Periods per week"]]
    if r[col["Section ID"]] == first:
        classes += 2 if r[col["Split in two groups"]] == "Yes" else 1
sections = [r[0] for r in wb["Sections"].iter_rows(min_row=2, values_only=True) if r[0]]
print(json.dumps({"sums": sums, "first": first, "classes": classes, "sections": sections}))
)PY";

long long first_number(const std::string& text) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, std::regex("[0-9]+"))) << text;
  return m.empty() ? -1 : std::stoll(m.str());
}

TEST(DevClassPane, GradesRosterChecksAndCentreAgreeWithTheClassPlan) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string(), copy = (dir / "copy.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "intermediate", "--save-copy", demo}).status, 0);
  const auto counted = test_support::run_python(PLAN, {demo, copy});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  const std::string first = expected["first"];

  const Json pane = dev_json({"class-pane", copy, "grades_classes", "--select", first});
  ASSERT_EQ(pane["roster"].size(), expected["sections"].size());
  long long warned = 0;
  bool first_warned = false;
  for (const auto& row : pane["roster"]) {
    const std::string id = row["id"];
    ASSERT_EQ(row["cells"].size(), 7u);
    // The periods cell: used of available; used is the section's sum of weekly periods.
    const long long used = first_number(row["cells"][6].get<std::string>());
    EXPECT_EQ(used, expected["sums"].value(id, 0)) << id;
    if (row["tags"] == Json::array({"warn"})) {
      ++warned;
      first_warned = first_warned || id == first;
    } else {
      EXPECT_EQ(row["tags"], Json::array()) << id;
    }
  }
  EXPECT_TRUE(first_warned);
  ASSERT_EQ(pane["checks"].size(), 3u);
  EXPECT_EQ(first_number(pane["checks"][0]["text"]), static_cast<long long>(expected["sections"].size()));
  EXPECT_EQ(pane["checks"][0]["ok"], true);
  EXPECT_EQ(first_number(pane["checks"][1]["text"]), warned);
  EXPECT_EQ(pane["checks"][1]["ok"], false);

  // One section selected: a ticked row per class of it, the load label, the list enabled.
  const Json& center = pane["center"];
  EXPECT_EQ(center["enabled"], true);
  EXPECT_NE(center["label"], "");
  long long on = 0;
  for (const auto& row : center["rows"]) {
    if (row["state"] == "on") {
      ++on;
      EXPECT_TRUE(row["note"].is_array()) << row;
    } else {
      EXPECT_EQ(row["state"], "off");
      EXPECT_TRUE(row["key"].get<std::string>().starts_with("subject:")) << row;
    }
  }
  EXPECT_EQ(on, expected["classes"].get<long long>());

  // The detail: a message until a row is focused; then the focused class, with its periods as its
  // note shows them and its one teacher, or the message of a row without classes.
  EXPECT_EQ(pane["detail"]["message"], core::i18n::translate("en", "classes.select_row"));
  std::string ticked, unticked;
  for (const auto& row : center["rows"]) (row["state"] == "on" ? ticked : unticked) = row["key"];
  ASSERT_FALSE(ticked.empty());
  const Json focused = dev_json({"class-pane", copy, "grades_classes", "--select", first, "--focus", ticked});
  const Json& detail = focused["detail"];
  EXPECT_EQ(detail["message"], "");
  EXPECT_NE(detail["title"], "");
  for (const auto& row : center["rows"])
    if (row["key"] == ticked) {
      EXPECT_EQ(std::to_string(detail["periods"].get<long long>()), row["note"][0]) << row;
    }
  EXPECT_TRUE(detail["other_value"].is_string());
  EXPECT_TRUE(detail["form"].is_string());
  if (!unticked.empty()) {
    const Json empty = dev_json({"class-pane", copy, "grades_classes", "--select", first, "--focus", unticked});
    EXPECT_EQ(empty["detail"]["message"], core::i18n::translate("en", "classes.mark_to_add"));
  }

  // Two sections: a row per subject; an unknown screen is a usage error.
  const std::string second = expected["sections"][1];
  const Json two = dev_json({"class-pane", copy, "grades_classes", "--select", first + "," + second, "--lang", "es"});
  EXPECT_EQ(two["center"]["label"], "");
  for (const auto& row : two["center"]["rows"]) EXPECT_TRUE(row["key"].get<std::string>().starts_with("subject:"));
  EXPECT_EQ(test_support::run_dev({"class-pane", copy, "nothing"}).status, 2);
}

// Sets the teacher of the first three single classes of distinct sections and subjects to any
// teacher, saves the copy, and counts from it each teacher's planned periods (the teacher of a
// row, and the group 2 teacher of a split row) and the periods of each changed pair.
const char* const PENDING = R"PY(
import sys, json, openpyxl
source, copy = sys.argv[1:3]
wb = openpyxl.load_workbook(source)
ws = wb["Class plan"]
col = {c.value: i + 1 for i, c in enumerate(ws[1])}
pairs, seen = {}, set()
for r in range(2, ws.max_row + 1):
    if ws.cell(r, 1).value is None or ws.cell(r, col["Split in two groups"]).value == "Yes":
        continue
    pair = (ws.cell(r, col["Section ID"]).value, ws.cell(r, col["Subject ID"]).value)
    if len(pairs) < 3 and pair not in seen:
        ws.cell(r, col["Teacher ID"]).value = "*"
        pairs["|".join(pair)] = ws.cell(r, col["Periods per week"]).value
    seen.add(pair)
wb.save(copy)
load = {}
for r in range(2, ws.max_row + 1):
    periods = ws.cell(r, col["Periods per week"]).value
    teachers = [ws.cell(r, col["Teacher ID"]).value]
    if ws.cell(r, col["Split in two groups"]).value == "Yes":
        teachers.append(ws.cell(r, col["Group 2 teacher ID"]).value)
    for t in teachers:
        if t and t != "*":
            load[t] = load.get(t, 0) + periods
print(json.dumps({"pairs": pairs, "load": load}))
)PY";

TEST(DevClassPane, AssignTeachersRowsAreThePendingPairsWithTheLoadsTheyWouldGive) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string(), copy = (dir / "copy.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "intermediate", "--save-copy", demo}).status, 0);
  const auto counted = test_support::run_python(PENDING, {demo, copy});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  ASSERT_EQ(expected["pairs"].size(), 3u);

  const Json dialog = dev_json({"class-pane", copy, "assign_teachers"});
  ASSERT_EQ(dialog["rows"].size(), 3u);
  std::string previous;
  long long assigned = 0;
  for (const Json& row : dialog["rows"]) {
    assigned += row["teacher"] != "" ? 1 : 0;
    const std::string pair = row["section"].get<std::string>() + "|" + row["subject"].get<std::string>();
    ASSERT_TRUE(expected["pairs"].contains(pair)) << pair;
    EXPECT_LT(previous, pair);  // by section, then subject
    previous = pair;
    const long long periods = expected["pairs"][pair];
    bool proposed_offered = row["teacher"] == "";
    for (const Json& option : row["options"]) {
      const std::string id = option[0];
      proposed_offered = proposed_offered || id == row["teacher"];
      // The option's first number is the teacher's load with this row's periods.
      const std::string text = option[1];
      const long long load = first_number(text.substr(text.find('(')));
      EXPECT_EQ(load, expected["load"].value(id, 0LL) + periods) << pair << " " << text;
    }
    EXPECT_TRUE(proposed_offered) << row;
    EXPECT_EQ(row["problem"] == "", row["teacher"] != "") << row;
  }
  EXPECT_EQ(first_number(dialog["summary"]), assigned);
}

// Each teacher's planned periods: its lessons as teacher, plus the split ones where it teaches the
// second group; the teachers in sheet order with their contracts.
const char* const LOADS = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Class plan"]
col = {c.value: i for i, c in enumerate(ws[1])}
load = {}
for r in ws.iter_rows(min_row=2, values_only=True):
    if r[0] is None:
        continue
    periods = r[col["Periods per week"]]
    for key in ("Teacher ID", "Group 2 teacher ID"):
        if key == "Group 2 teacher ID" and r[col["Split in two groups"]] != "Yes":
            continue
        teacher = r[col[key]]
        if teacher and teacher != "*":
            load[teacher] = load.get(teacher, 0) + periods
ts = wb["Teachers"]
tcol = {c.value: i for i, c in enumerate(ts[1])}
teachers = [[r[tcol["Teacher ID"]], r[tcol["Contract periods"]]] for r in ts.iter_rows(min_row=2, values_only=True)
            if r[tcol["Teacher ID"]]]
print(json.dumps({"load": load, "teachers": teachers}))
)PY";

TEST(DevClassPane, TeachersLoadsChecksAndCentreAgreeWithTheClassPlan) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "intermediate", "--save-copy", demo}).status, 0);
  const auto counted = test_support::run_python(LOADS, {demo});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json expected = Json::parse(counted.out);
  const Json& teachers = expected["teachers"];
  ASSERT_GE(teachers.size(), 2u);
  const std::string first = teachers[0][0];

  const Json pane = dev_json({"class-pane", demo, "teachers", "--select", first});
  ASSERT_EQ(pane["roster"].size(), teachers.size());
  long long balanced = 0, idle = 0;
  for (std::size_t i = 0; i < teachers.size(); ++i) {
    const Json& row = pane["roster"][i];
    const std::string id = teachers[i][0];
    ASSERT_EQ(row["id"], id);
    ASSERT_EQ(row["cells"].size(), 3u);
    // The load cell starts with the planned periods.
    const long long assigned = expected["load"].value(id, 0);
    EXPECT_EQ(first_number(row["cells"][2].get<std::string>()), assigned) << id;
    const bool even = teachers[i][1].is_null() || teachers[i][1].get<long long>() == assigned;
    balanced += even ? 1 : 0;
    idle += assigned == 0 ? 1 : 0;
    EXPECT_EQ(row["tags"], even ? Json::array() : Json::array({"warn"})) << id;
  }
  ASSERT_EQ(pane["checks"].size(), 2u);
  EXPECT_EQ(first_number(pane["checks"][0]["text"]), balanced);
  EXPECT_EQ(pane["checks"][0]["ok"], balanced == static_cast<long long>(teachers.size()));
  EXPECT_EQ(pane["checks"][1]["ok"], idle == 0);
  EXPECT_EQ(first_number(pane["checks"][1]["text"]), idle);

  // One teacher: its load in the label, class rows ticked with a note, subject rows for the rest.
  const Json& center = pane["center"];
  EXPECT_EQ(center["enabled"], true);
  EXPECT_EQ(first_number(center["label"]), expected["load"].value(first, 0));
  for (const auto& row : center["rows"]) {
    if (!row["key"].get<std::string>().starts_with("subject:")) {
      EXPECT_EQ(row["state"], "on") << row;
      EXPECT_TRUE(row["note"].is_array()) << row;
    }
  }
  // Two teachers: subject rows only, no load label.
  const std::string second = teachers[1][0];
  const Json two = dev_json({"class-pane", demo, "teachers", "--select", first + "," + second, "--lang", "es"});
  EXPECT_EQ(two["center"]["label"], "");
  for (const auto& row : two["center"]["rows"]) EXPECT_TRUE(row["key"].get<std::string>().starts_with("subject:"));
}

// Every lesson counts its weekly periods for its room (else its subject's required room, else its
// section's homeroom) and, when split, once more for its group-2 room (else that same room).
const char* const ROOM_USE = R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def table(name):
    ws = wb[name]
    col = {c.value: i for i, c in enumerate(ws[1])}
    return col, [r for r in ws.iter_rows(min_row=2, values_only=True) if r[0] not in (None, "")]
def text(v):
    return "" if v is None else str(v).strip()
col, subjects = table("Subjects")
required = {}
for r in subjects:
    required.setdefault(text(r[col["Subject ID"]]), text(r[col["Required room"]]))
col, sections = table("Sections")
homeroom = {}
for r in sections:
    homeroom.setdefault(text(r[col["Section ID"]]), text(r[col["Homeroom"]]))
col, rooms = table("Classrooms")
used = {text(r[col["Room ID"]]): 0 for r in rooms}
col, lessons = table("Class plan")
for r in lessons:
    periods = r[col["Periods per week"]] or 0
    room = text(r[col["Room ID"]]) or required.get(text(r[col["Subject ID"]]), "") or homeroom.get(text(r[col["Section ID"]]), "")
    if room in used:
        used[room] += periods
    if text(r[col["Split in two groups"]]) == "Yes":
        aux = text(r[col["Group 2 room ID"]]) or room
        if aux in used:
            used[aux] += periods
print(json.dumps(used))
)PY";

TEST(DevClassPane, ClassroomsOccupancyAgreesWithTheClassPlan) {
  TempDir dir;
  const std::string demo = (dir / "demo.xlsx").string();
  ASSERT_EQ(test_support::run_dev({"project", "--demo", "advanced", "--save-copy", demo}).status, 0);
  const auto counted = test_support::run_python(ROOM_USE, {demo});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const Json used = Json::parse(counted.out);

  const Json pane = dev_json({"class-pane", demo, "classrooms"});
  ASSERT_EQ(pane["roster"].size(), used.size());
  long long warned = 0, busy = 0;
  for (const auto& row : pane["roster"]) {
    const std::string id = row["id"];
    ASSERT_EQ(row["cells"].size(), 5u);
    EXPECT_EQ(first_number(row["cells"][4].get<std::string>()), used.at(id).get<long long>()) << id;
    busy += used.at(id).get<long long>() > 0 ? 1 : 0;
    if (row["tags"] == Json::array({"warn"})) ++warned;
  }
  EXPECT_GT(busy, 1);
  ASSERT_EQ(pane["checks"].size(), 2u);
  EXPECT_EQ(first_number(pane["checks"][0]["text"]), static_cast<long long>(used.size()));
  EXPECT_EQ(first_number(pane["checks"][1]["text"]), warned);
  EXPECT_EQ(pane["checks"][1]["ok"], warned == 0);

  // The busiest room selected: its classes listed, all ticked, the usage label naming its use.
  std::string busiest;
  for (const auto& [id, n] : used.items())
    if (busiest.empty() || n.get<long long>() > used.at(busiest).get<long long>()) busiest = id;
  const Json held = dev_json({"class-pane", demo, "classrooms", "--select", busiest});
  EXPECT_EQ(held["center"]["enabled"], true);
  EXPECT_EQ(first_number(held["center"]["label"].get<std::string>()), used.at(busiest).get<long long>());
  ASSERT_FALSE(held["center"]["rows"].empty());
  for (const auto& row : held["center"]["rows"]) EXPECT_EQ(row["state"], "on") << row;
  EXPECT_EQ(dev_json({"class-pane", demo, "classrooms", "--select", "no such room"})["center"]["enabled"], false);
}

}  // namespace class_pane_test
