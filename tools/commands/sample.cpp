// pelantro-dev sample NAME [--lang L] [--prefixes B,D] [--seed N] [--blocks B] [--dump summary|cells]:
// builds a sample school and prints its figures, or its known timetable as lesson id ->
// ["day.period", ...]. NAME "tight" is a generated school without slack of that seed and size.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/samples/sample_data.hpp"
#include "core/samples/sample_s6.hpp"
#include "core/samples/sample_s7.hpp"
#include "core/samples/sample_tight.hpp"
#include "core/school/models.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace sd = core::sample_data;
using nlohmann::ordered_json;

// Builds one sample school chosen by name and prints JSON about it. run reads the options and has
// make turn the name into a Sample, the one value that the two outputs share. The summary output
// counts over the school's lists and adds generator figures for s6, s7 and tight, while the cells
// output prints the known timetable. An empty cells member means that the school has no known
// timetable, as for s1 and s4, and the tight member is filled for the tight sample alone. Bad
// option combinations end in a UsageError.
struct Sample {
  core::SchoolData school;
  std::optional<sd::ReferenceCells> cells;
  std::optional<core::sample_tight::Figures> tight{};
};

// Splits at commas and drops empty items, so "B,,D" gives B and D. An empty text gives an empty
// list, which make takes as no prefixes asked for.
std::vector<std::string> split_prefixes(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

Sample make(const std::string& name, const std::string& language, const std::vector<std::string>& prefixes,
            const dev::Options& opts) {
  // Checked before a sample is chosen, so prefixes given with another name are refused rather than
  // silently ignored.
  if (!prefixes.empty() && name != "s3") throw dev::UsageError("--prefixes applies to s3 only");
  if (name == "tight") {
    const long long seed = opts.get_int("seed", 1), blocks = opts.get_int("blocks", core::sample_tight::DEFAULT_BLOCKS);
    // The range check has to come before the casts below: a negative seed would wrap to a huge
    // unsigned number, and blocks is narrowed from long long to int.
    if (seed < 0 || blocks < 1 || blocks > 100000) throw dev::UsageError("--seed must be 0 or more and --blocks 1 to 100000");
    auto built = core::sample_tight::generate(static_cast<std::uint64_t>(seed), static_cast<int>(blocks));
    return {std::move(built.school), std::move(built.cells), built.figures};
  }
  // The tight branch has returned by now, so either option being present here means that it was
  // given for a sample that does not use it.
  if (opts.get("seed") || opts.get("blocks")) throw dev::UsageError("--seed and --blocks apply to tight only");
  if (name == "s1") return {sd::s1(language), std::nullopt};
  if (name == "s4") return {sd::s4(language), std::nullopt};
  if (name == "s2") return {sd::s2(language), sd::build_s2(language).cells};
  if (name == "s3") {
    if (prefixes.empty()) return {sd::s3(language), sd::build_s3(language).cells};
    // built is const, so its school can't be moved out as in the tight branch; deep_copy gives the
    // Sample a school of its own. The cells come from the same build, so they match the chosen
    // prefixes.
    const auto& built = sd::build_s3(language, prefixes);
    return {built.school.deep_copy(), built.cells};
  }
  // The school's texts follow the language, but build() takes none: the cells of s6 and s7 are the
  // same whatever --lang says.
  if (name == "s6") return {sd::s6(language), core::sample_s6::build().cells};
  if (name == "s7") return {sd::s7(language), core::sample_s7::build().cells};
  throw dev::UsageError("unknown sample " + name + " (s1, s2, s3, s4, s6, s7, tight)");
}

// An unset value becomes JSON null instead of being left out, so the key stays in the output and
// "not set" can be told from 0.
ordered_json optional_int(const std::optional<std::int64_t>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

std::string cell_text(const sd::Cell& cell) { return cell.first + "." + cell.second; }

// ordered_json keeps keys in the order they are first assigned, so the order of the statements
// here is the order of the printed summary; moving one changes the output.
ordered_json summary(const std::string& name, const std::string& language, const Sample& sample) {
  const core::SchoolData& s = sample.school;
  ordered_json out;
  out["sample"] = name;
  out["language"] = language;
  out["school_name"] = s.config.school_name;
  int breaks = 0;
  for (const auto& p : s.periods) breaks += p->is_break ? 1 : 0;
  out["period_rows"] = s.periods.size();
  // The size is cast to int before the subtraction to keep it signed. With 8 period rows of which
  // 2 are breaks, this gives 6.
  out["teaching_periods"] = static_cast<int>(s.periods.size()) - breaks;
  out["breaks"] = breaks;
  out["teachers"] = s.teachers.size();
  out["subjects"] = s.subjects.size();
  out["rooms"] = s.rooms.size();
  out["sections"] = s.sections.size();
  out["lessons"] = s.lessons.size();
  std::int64_t blocks = 0, doubles = 0, weekly = 0, splits = 0;
  for (const auto& lesson : s.lessons) {
    blocks += lesson->block_count();
    // Counts double blocks, not lessons with doubles: a lesson of block length 2 with 3 blocks
    // adds 3 here and 3 to blocks.
    if (lesson->block_length == 2) doubles += lesson->block_count();
    weekly += lesson->weekly_periods;
    splits += lesson->is_split ? 1 : 0;
  }
  out["blocks"] = blocks;
  out["doubles"] = doubles;
  out["weekly_periods"] = weekly;
  out["split_lessons"] = splits;
  int teacher_rows = 0;
  for (const auto& a : s.availability) teacher_rows += a->entity_type == core::EntityType::TEACHER ? 1 : 0;
  out["availability"] = s.availability.size();
  out["teacher_availability"] = teacher_rows;
  ordered_json meta;
  meta["seed"] = optional_int(s.meta.seed);
  meta["seed_locked"] = s.meta.seed_locked;
  meta["global_max_periods_day"] = s.meta.global_max_periods_day;
  meta["global_max_gaps_day"] = s.meta.global_max_gaps_day;
  meta["global_max_consecutive_gaps"] = optional_int(s.meta.global_max_consecutive_gaps);
  meta["global_max_section_gaps"] = optional_int(s.meta.global_max_section_gaps);
  out["meta"] = meta;
  // The key is left out when there is no known timetable. The figure is the sum of the list
  // lengths: two lessons with 3 and 2 cells give 5.
  if (sample.cells) {
    std::size_t cells = 0;
    for (const auto& [id, list] : *sample.cells) cells += list.size();
    out["reference_cells"] = cells;
  }
  // The s6, tight and s7 sections all write the key "generation". They can't overwrite each other,
  // because each depends on a different sample name.
  if (name == "s6") {
    const auto& built = core::sample_s6::build();
    ordered_json generation;
    generation["seed"] = core::sample_s6::SEED;
    generation["initial_cost"] = built.figures.initial_cost;
    generation["phase1_repetitions"] = built.figures.phase1_repetitions;
    generation["gaps_after_phase1"] = built.figures.gaps_after_phase1;
    generation["gaps_after_tidy"] = built.figures.gaps_after_tidy;
    out["generation"] = generation;
    // Made an object explicitly, since a default ordered_json would print as null if there were no
    // groups.
    ordered_json groups = ordered_json::object();
    for (const auto& [group, lessons] : sd::s6_simultaneous_groups()) {
      ordered_json members = ordered_json::array();
      for (const auto& lesson : lessons) {
        ordered_json cells = ordered_json::array();
        // at() needs an entry for the lesson, so a lesson named in a group must also have cells in
        // the build. The cells are listed per lesson so that a reader can compare the members of a
        // group.
        for (const auto& cell : built.cells.at(lesson)) cells.push_back(cell_text(cell));
        members.push_back({{"lesson", lesson}, {"cells", cells}});
      }
      groups[group] = members;
    }
    out["simultaneous_groups"] = groups;
  }
  if (sample.tight) {
    const auto& f = *sample.tight;
    ordered_json generation;
    generation["full_sections"] = f.full_sections;
    generation["free_periods"] = f.free_periods;
    generation["exact_teachers"] = f.exact_teachers;
    generation["limited_teachers"] = f.limited_teachers;
    generation["split_blocks"] = f.split_blocks;
    out["generation"] = generation;
  }
  if (name == "s7") {
    const auto& built = core::sample_s7::build();
    int hourly = 0;
    // Counts the entries of plan.days that are set; the unset ones add 0.
    for (const auto& days : built.plan.days) hourly += days ? 1 : 0;
    out["hourly_teachers"] = hourly;
    ordered_json generation;
    generation["seed"] = core::sample_s7::SEED;
    generation["initial_cost"] = built.initial_cost;
    // The phase1 keys are filled from the repair figures of s7, so its output uses the same
    // "phase1" and "gaps_after" wording as that of s6.
    generation["phase1_steps"] = built.figures.repair_steps;
    generation["phase1_coolings"] = built.figures.repair_coolings;
    generation["gaps_after_phase1"] = built.figures.gaps_after_repair;
    generation["gaps_after_tidy"] = built.figures.gaps_after_tidy;
    out["generation"] = generation;
  }
  return out;
}

int run(const dev::Args& args) {
  dev::Options opts(args);
  const std::string name = opts.arg(0, "NAME");
  const std::string language = opts.get("lang").value_or("es");
  const std::string dump = opts.get("dump").value_or("summary");
  const Sample sample = make(name, language, split_prefixes(opts.get("prefixes").value_or("")), opts);
  if (dump == "summary") {
    dev::print_json(summary(name, language, sample));
  } else if (dump == "cells") {
    // For s1 and s4 this is an error rather than an empty object, so a missing timetable can't be
    // mistaken for one without lessons.
    if (!sample.cells) throw dev::UsageError(name + " has no known timetable");
    ordered_json out = ordered_json::object();
    for (const auto& [lesson, cells] : *sample.cells) {
      ordered_json list = ordered_json::array();
      for (const auto& cell : cells) list.push_back(cell_text(cell));
      out[lesson] = list;
    }
    dev::print_json(out);
  } else {
    throw dev::UsageError("--dump takes summary or cells");
  }
  return 0;
}

dev::Registrar reg{"sample", "sample NAME [--lang L] [--prefixes B,D] [--seed N] [--blocks B] [--dump summary|cells]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
