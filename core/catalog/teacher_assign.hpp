#pragma once
// Classes of the plan that still have no teacher, a teacher proposed for each section and subject
// among them (or the reason none fits), and the raw edits that write the teachers the user confirms.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalog/catalog_edits.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/school/models.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/workbook_fixes.hpp"

namespace core::teacher_assign {

// Why a proposal names no teacher (shown through "assign_teachers.reason.<value>").
inline constexpr std::string_view NOBODY = "nobody";              // no teacher can teach the subject
inline constexpr std::string_view CONTRACT = "contract";          // every able teacher would exceed the contract
inline constexpr std::string_view AVAILABILITY = "availability";  // every able teacher within it lacks free periods

// One section and subject whose classes have no teacher.
struct Proposal {
  std::string section_id;
  std::string subject_id;
  std::int64_t periods;                   // the weekly periods of all those classes together
  std::string teacher_id{};               // empty: none proposed
  std::string reason{};                   // empty when a teacher is proposed
  std::vector<std::string> candidates{};  // every teacher able to teach the subject, by folded name, then id

  bool operator==(const Proposal&) const = default;
};

// (section id, subject id).
using Pair = std::pair<std::string, std::string>;

// The classes whose teacher is ANY_TEACHER, in class order (a class without a teacher is not one).
std::vector<class_plan::SchoolClass> pending(const SchoolData& data);

// One proposal per section and subject of the pending classes, sorted by section, then subject.
// Greedy: pairs whose subject the fewest teachers can teach go first, and each choice raises the
// chosen teacher's load for the pairs after it.
std::vector<Proposal> propose(const SchoolData& data);

// The choices the assign dialog can give, kept: for each pair a proposal names, a teacher among its
// candidates, or "" for none; pairs of no proposal and any other teacher are left out.
std::map<Pair, std::string> accepted(const std::vector<Proposal>& proposals, const std::map<Pair, std::string>& chosen);
// Why a choice is refused, as the window and the developer tool's window checks refuse it: a pair
// whose classes wait for no teacher, a teacher the pair does not offer, or no teacher at all.
std::optional<catalog_edits::Refusal> refusal(const std::vector<Proposal>& proposals,
                                              const std::map<Pair, std::string>& chosen);

// Writes the chosen teacher of each pair into every pending class of it (granting the subject when
// the teacher cannot teach it yet); pairs left out or mapped to "" stay as they are, and so does a
// group of a split lesson whose other group the teacher takes, before or by these edits. `plan` is the
// column plan of the batch the edits join, so columns other edits add are not taken twice.
std::vector<workbook_fixes::RawEdit> edits(const excel_io::LoadResult& result,
                                           const excel_aliases::ExcelAliases& aliases,
                                           const std::map<Pair, std::string>& chosen,
                                           catalog_edits::ColumnPlan* plan = nullptr);

}  // namespace core::teacher_assign
