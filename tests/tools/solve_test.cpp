/*
 * Runs the developer tool's solve subcommand as a separate program and judges it by exit status,
 * the JSON on stdout and the text on stderr. solve_school builds a school in memory; the first
 * test writes it to disk, solves it twice with one seed, and hands school and result to the Python
 * script in CHECK, which tests the placements against the school's limits on its own. The solve
 * helper serves runs that must succeed, while cases about failures or trace lines call run_dev
 * directly. The remaining tests use built-in samples or small files in temporary folders, so no
 * test depends on another.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/support.hpp"

namespace solve_test {

using json = nlohmann::ordered_json;

// A school of six classes over five days with a recess, level-only rows, doubles, split lessons
// sharing special rooms, teacher limits and blocked slots of every kind.
json solve_school() {
  json s;
  s["config"] = {{"school_name", "Check"}, {"school_days", {"mon", "tue", "wed", "thu", "fri"}}};
  const char* rows[] = {"P1", "P2", "P3", "REC", "P4", "P5", "P6"};
  // Index 3 is the recess and index 6 is P6, open to lower_secondary only. REC keeps its place in
  // the order, so a double starting at P3 would cover P3 and REC, which CHECK reports; P4 with P5
  // is fine.
  for (int i = 0; i < 7; ++i) {
    json p = {{"id", rows[i]}, {"order", i + 1}, {"label", rows[i]}, {"start_time", ""}, {"end_time", ""}};
    if (i == 3) p["is_break"] = true;
    if (i == 6) p["applies_to"] = {"lower_secondary"};
    s["periods"].push_back(p);
  }
  for (int t = 1; t <= 9; ++t) {
    json tr = {{"id", "T" + std::to_string(t)}, {"name", "Teacher " + std::to_string(t)}, {"abbreviation", "T"}};
    // T3, T6 and T9 get their own daily maximum of 4; the others fall under the global 5 set in
    // meta. T4 and T8 may teach at most 2 rows in a run.
    if (t % 3 == 0) tr["max_periods_day"] = 4;
    if (t % 4 == 0) tr["max_consecutive"] = 2;
    s["teachers"].push_back(tr);
  }
  for (const char* sub : {"MAT", "LAN", "SCI", "ART", "PE"})
    s["subjects"].push_back({{"id", sub}, {"name", sub}, {"abbreviation", sub}});
  s["subjects"][0]["cognitive_load"] = "high";
  // Index 2 is SCI. Its lessons name no room, so they take LAB from the subject; MAT, LAN and ART
  // have neither and fall back to the class's homeroom.
  s["subjects"][2]["required_room_id"] = "LAB";
  s["rooms"] = json::array();
  for (int r = 1; r <= 6; ++r)
    s["rooms"].push_back({{"id", "R" + std::to_string(r)}, {"name", "Room " + std::to_string(r)}, {"abbreviation", "R"}});
  s["rooms"].push_back({{"id", "LAB"}, {"name", "Lab"}, {"abbreviation", "L"}, {"room_type", "lab"}});
  // GYM holds two groups at once. CHECK counts a split lesson as two groups when both halves use
  // the same room, so one split PE fills GYM by itself, while two unsplit ones can share it.
  s["rooms"].push_back({{"id", "GYM"}, {"name", "Gym"}, {"abbreviation", "G"}, {"room_type", "sports"},
                        {"simultaneous_groups", 2}});
  int lesson = 0;
  for (int c = 1; c <= 6; ++c) {
    const std::string id = "C" + std::to_string(c);
    // C1 to C3 are primary and C4 to C6 lower_secondary, so the level rows below and the
    // restriction on P6 each touch half of the classes.
    s["sections"].push_back({{"id", id}, {"level", c <= 3 ? "primary" : "lower_secondary"}, {"grade_name", "G"},
                             {"section", id}, {"homeroom_id", "R" + std::to_string(c)}});
    // Returns the lesson instead of storing it, so that PE can be amended before it is pushed. The
    // counter runs on across classes at five lessons each: C1 has L1 to L5 and C2 starts at L6.
    // Ids would repeat if the counter were reset per class.
    auto add = [&](const char* subject, int teacher, int weekly, int length) {
      json l = {{"id", "L" + std::to_string(++lesson)}, {"section_id", id}, {"subject_id", subject},
                {"teacher_id", "T" + std::to_string(teacher)}, {"weekly_periods", weekly}, {"block_length", length}};
      return l;
    };
    // The remainders make classes share teachers, which is what creates possible clashes: MAT goes
    // to T1, T2, T3, T1, T2, T3 for C1 to C6, LAN to T4 to T6 in the same way, and SCI alternates
    // between T7 and T8. T9 has ART in all six classes.
    s["lessons"].push_back(add("MAT", 1 + (c - 1) % 3, 5, 1));
    s["lessons"].push_back(add("LAN", 4 + (c - 1) % 3, 4, 1));
    s["lessons"].push_back(add("SCI", 7 + (c - 1) % 2, 2, 2));
    s["lessons"].push_back(add("ART", 9, 2, 1));
    json pe = add("PE", 1 + c % 9, 2, 1);
    pe["room_id"] = "GYM";
    // Even classes split PE between two teachers. The formulas keep the two apart: C2 gets T3 and
    // T7, C4 gets T5 and T9, C6 gets T7 and T2.
    if (c % 2 == 0) {
      pe["is_split"] = true;
      pe["aux_teacher_id"] = "T" + std::to_string(1 + (c + 4) % 9);
    }
    s["lessons"].push_back(pe);
  }
  // A star matches every day or every row. The blocks leave room for the demand: T2 has 10 periods
  // of MAT, 2 of PE and 2 as second teacher, 14 in all, against four remaining days of at most 5.
  s["availability"] = json::array({
      {{"entity_type", "teacher"}, {"entity_id", "T2"}, {"day", "mon"}, {"period_id", "*"}},
      {{"entity_type", "teacher"}, {"entity_id", "T5"}, {"day", "*"}, {"period_id", "P1"}},
      {{"entity_type", "room"}, {"entity_id", "LAB"}, {"day", "fri"}, {"period_id", "*"}},
      {{"entity_type", "section"}, {"entity_id", "C4"}, {"day", "wed"}, {"period_id", "P6"}},
      {{"entity_type", "school"}, {"entity_id", "*"}, {"day", "thu"}, {"period_id", "P5"}, {"reason", "Assembly"}},
      {{"entity_type", "level"}, {"entity_id", "primary"}, {"day", "tue"}, {"period_id", "P1"}},
  });
  s["meta"] = {{"global_max_periods_day", 5}};
  return s;
}

// An independent check of a timetable against the school, written without the program's code.
const char* CHECK = R"PY(
import json, sys
school = json.load(open(sys.argv[1]))
result = json.load(open(sys.argv[2]))
periods = sorted(school["periods"], key=lambda p: (p["order"], p["id"]))
rows = [p["id"] for p in periods]
is_break = {p["id"]: p.get("is_break", False) for p in periods}
applies = {p["id"]: p.get("applies_to", []) for p in periods}
teachers = {t["id"]: t for t in school["teachers"]}
rooms = {r["id"]: r for r in school["rooms"]}
sections = {s["id"]: s for s in school["sections"]}
subjects = {s["id"]: s for s in school["subjects"]}
lessons = {l["id"]: l for l in school["lessons"]}
meta = school.get("meta", {})
errors = []

def room_of(l):
    if l.get("room_id"): return l["room_id"]
    req = subjects.get(l["subject_id"], {}).get("required_room_id")
    return req or sections[l["section_id"]]["homeroom_id"]

def closed(kind, ident, day, row):
    for a in school.get("availability", []):
        if a["day"] not in ("*", day) or a["period_id"] not in ("*", row): continue
        if a["entity_type"] == kind and a["entity_id"] == ident: return True
    return False

busy_teacher, busy_section, room_load = {}, {}, {}
for p in result["placements"]:
    lesson = lessons[p["block_id"].rsplit("#", 1)[0]]
    start = rows.index(p["period_id"])
    length = lesson.get("block_length", 1)
    cells = rows[start:start + length]
    if len(cells) != length: errors.append("runs past the day: " + p["block_id"])
    section = sections[lesson["section_id"]]
    group_rooms = [room_of(lesson)]
    staff = [lesson["teacher_id"]]
    if lesson.get("is_split"):
        group_rooms.append(lesson.get("aux_room_id") or room_of(lesson))
        if lesson.get("aux_teacher_id"): staff.append(lesson["aux_teacher_id"])
    for row in cells:
        if is_break[row]: errors.append("in a recess: " + p["block_id"])
        if applies[row] and section["level"] not in applies[row]: errors.append("row closed to level: " + p["block_id"])
        key = (p["day"], row)
        if closed("school", "*", *key) or closed("level", section["level"], *key) or closed("section", section["id"], *key):
            errors.append("section blocked: " + p["block_id"])
        for t in staff:
            if closed("teacher", t, *key): errors.append("teacher away: " + p["block_id"])
            if (t,) + key in busy_teacher: errors.append("teacher clash: " + p["block_id"] + " " + busy_teacher[(t,) + key])
            busy_teacher[(t,) + key] = p["block_id"]
        sk = (section["id"],) + key
        if sk in busy_section: errors.append("section clash: " + p["block_id"] + " " + busy_section[sk])
        busy_section[sk] = p["block_id"]
        for r in group_rooms:
            if closed("room", r, *key): errors.append("room closed: " + p["block_id"])
            room_load[(r,) + key] = room_load.get((r,) + key, 0) + 1
for (r, day, row), load in room_load.items():
    if load > max(1, rooms[r].get("simultaneous_groups", 1)): errors.append("room over capacity: %s %s %s" % (r, day, row))
for t, info in teachers.items():
    limit = info.get("max_periods_day") or meta.get("global_max_periods_day", 6)
    run_limit = info.get("max_consecutive") or 0
    for day in school["config"]["school_days"]:
        day_rows = [row for row in rows if (t, day, row) in busy_teacher]
        if len(day_rows) > limit: errors.append("daily maximum: %s %s" % (t, day))
        if run_limit:
            run = 0
            for row in rows:
                run = run + 1 if (t, day, row) in busy_teacher else 0
                if run > run_limit: errors.append("consecutive limit: %s %s" % (t, day))
print(json.dumps({"placements": len(result["placements"]), "errors": errors}))
)PY";

// For runs that must succeed. A failed run is recorded as a test failure and gives a null value,
// on which the caller's at() throws. The check is EXPECT because ASSERT cannot be used in a
// function that returns a value.
json solve(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json();
}

TEST(DevSolve, SameSchoolAndSeedGiveTheSameResultAndAValidTimetable) {
  test_support::TempDir dir;
  test_support::write_file(dir / "school.json", solve_school().dump());
  const std::vector<std::string> args = {"solve", (dir / "school.json").string(), "--seed", "12", "--mode", "fast",
                                         "--attempts", "2"};
  json first = solve(args);
  json second = solve(args);
  // The timing differs from run to run, so it is removed before comparing. Asserting that it is
  // there keeps the erase from silently doing nothing after a rename.
  ASSERT_TRUE(first.contains("timing"));
  first.erase("timing");
  second.erase("timing");
  // ordered_json keeps keys in the order they were printed, so comparing the dumps also demands
  // the same key order.
  EXPECT_EQ(first.dump(), second.dump());
  EXPECT_EQ(first.at("hard_violations"), 0);
  // Each block has to be either placed or listed as unplaced. The test allows unplaced ones,
  // provided that each states a cause.
  EXPECT_EQ(first.at("placed").get<int>() + static_cast<int>(first.at("unplaced").size()), first.at("total").get<int>());
  EXPECT_GT(first.at("placed").get<int>(), 0);
  for (const auto& u : first.at("unplaced")) EXPECT_FALSE(u.at("causes").empty());
  EXPECT_EQ(first.at("log").back().at("key"), "solver.log.finished");
  EXPECT_GT(first.at("iterations").at("optimize").get<int>(), 0);  // every phase runs by default

  test_support::write_file(dir / "result.json", first.dump());
  // CHECK finds a block's lesson by cutting the block id at its last #, then marks the teachers,
  // class and rooms of each covered row. It exits with 0 even when it finds errors, so the status
  // only shows that it ran; the verdict is in the printed JSON.
  const auto check = test_support::run_python(CHECK, {(dir / "school.json").string(), (dir / "result.json").string()});
  ASSERT_EQ(check.status, 0) << check.err;
  const json verdict = json::parse(check.out);
  // Guards against an empty pass: the error list would also be empty if the script had been given
  // fewer placements than the solver claims.
  EXPECT_EQ(verdict.at("placements"), first.at("placed"));
  EXPECT_EQ(verdict.at("errors"), json::array()) << check.out;
}

TEST(DevSolve, SamplesAndWrongUse) {
  const json s2 = solve({"solve", "--sample", "s1", "--seed", "3", "--phases", "construct"});
  EXPECT_EQ(s2.at("placed"), s2.at("total"));
  // With only construct asked for, the repair count must stay 0, so the full placement above is
  // the work of construction alone.
  EXPECT_EQ(s2.at("iterations").at("repair"), 0);
  // A workbook is read by the loader, whose errors reach the user.
  const auto workbook = test_support::run_dev({"solve", "plan.pelantro.xlsx"});
  EXPECT_EQ(workbook.status, 1);
  EXPECT_NE(workbook.err.find("error.file_not_found"), std::string::npos) << workbook.err;
  // An unknown phase is wrong usage and gives 2, whereas the unreadable input above gives 1.
  EXPECT_EQ(test_support::run_dev({"solve", "--sample", "s1", "--phases", "polish"}).status, 2);
}

TEST(DevSolve, BadArgumentsAreRefusedBeforeSolving) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // nan and inf are words that common number parsers accept, and 1e999 is beyond the range of a
  // double, so a plain conversion is not enough to refuse them. The second field is the text
  // stderr must contain: the option's name, or for --mode the rejected word.
  const Case cases[] = {
      {{"--timeout", "nan"}, "--timeout"},   {{"--timeout", "inf"}, "--timeout"},
      {{"--timeout", "-1"}, "--timeout"},    {{"--timeout", "1e999"}, "--timeout"},
      {{"--timeout", "5s"}, "--timeout"},    {{"--timeout", ""}, "--timeout"},
      {{"--attempts", "0"}, "--attempts"},   {{"--attempts", "-1"}, "--attempts"},
      {{"--attempts", "2.5"}, "--attempts"}, {{"--seed", "x"}, "--seed"},
      {{"--mode", "slow"}, "slow"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"solve", "--sample", "s1"};
    // The bad pair follows a valid sample, so nothing but that pair can cause the refusal.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = test_support::run_dev(args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Good values of the same options go through; a zero time limit stops at once.
  const json ok = solve({"solve", "--sample", "s1", "--timeout", "0", "--attempts", "1", "--phases", "construct"});
  EXPECT_EQ(ok.at("attempts_run"), 1);

  // Any spreadsheet goes to the workbook loader, which names the formats it cannot read.
  test_support::TempDir dir;
  // The upper-case ODS shows that the extension is matched without regard to case. The content is
  // not JSON either, so reading such a file as a school would give another error.
  for (const char* name : {"plan.xls", "plan.ODS", "plan.xlsm", "plan.csv"}) {
    test_support::write_file(dir / name, "not json");
    const auto r = test_support::run_dev({"solve", (dir / name).string()});
    EXPECT_EQ(r.status, 1) << name;
    // The whole of stderr must parse as one JSON value, so any extra text there fails the test.
    // The file parameter holds the bare name, without the folder.
    const json err = json::parse(r.err);
    EXPECT_EQ(err.at("error"), "error.unsupported_format") << name;
    EXPECT_EQ(err.at("params").at("file"), name);
  }
}

// A generated school without slack, solved with the solver's debug lines: one line for the end
// of construction, one per chain depth and one per walk.
TEST(DevSolve, TightSampleWithTheSolversTrace) {
  const auto r = test_support::run_dev({"solve", "--sample", "tight", "--sample-seed", "2", "--blocks", "150", "--mode",
                                        "fast", "--seed", "1", "--attempts", "1", "--phases", "construct,repair", "--trace"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out.at("hard_violations"), 0);
  EXPECT_GT(out.at("total").get<int>(), 100);
  for (const char* line : {"construct: nodes", "repair: chains of depth 1:"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  // A walk line is expected only if repair did any iterations; construction may leave it nothing
  // to do.
  if (out.at("iterations").at("repair").get<int>() > 0) {
    EXPECT_NE(r.err.find("walk: "), std::string::npos) << r.err;
  }
  // The counterpart without --trace: construction runs here too, so the missing line is due to the
  // option.
  const auto quiet = test_support::run_dev({"solve", "--sample", "tight", "--blocks", "100", "--phases", "construct"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("construct: nodes"), std::string::npos) << "no debug lines without --trace";
  EXPECT_EQ(test_support::run_dev({"solve", "--sample", "tight", "--blocks", "0"}).status, 2);
}

}  // namespace solve_test
