#pragma once
// The capacity figures of a school (weekly periods asked of each section, teacher and classroom
// against the periods in which it can be timetabled at all) and the feasibility check built on
// them: demand above supply, and double lessons without a free pair of consecutive periods.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/workbook/audit_types.hpp"

namespace core::audit_feasibility {

// Kinds of figure, also the keys of `capacity`'s result.
inline constexpr std::string_view SECTIONS = "sections";
inline constexpr std::string_view TEACHERS = "teachers";
inline constexpr std::string_view ROOMS = "rooms";

// States of a figure.
inline constexpr std::string_view OVER = "over";                // demand above supply, or above the contract
inline constexpr std::string_view TIGHT = "tight";              // a teacher using the whole supply, off contract
inline constexpr std::string_view SHORT = "short";              // a teacher below the contract
inline constexpr std::string_view NO_CONTRACT = "no_contract";  // a teacher without contract hours
inline constexpr std::string_view COMPLETE = "complete";        // demand equal to the contract or the supply
inline constexpr std::string_view FREE = "free";                // a section or room with supply left over

// The states in display and sort order.
inline constexpr std::array<std::string_view, 6> STATES{OVER, TIGHT, SHORT, NO_CONTRACT, COMPLETE, FREE};
// The states that need a look, beside OVER.
inline constexpr std::array<std::string_view, 2> ATTENTION{TIGHT, SHORT};

// The weekly demand and supply of one section, teacher or classroom; compared by value.
struct Capacity {
  std::string kind;
  std::string entity_id;
  std::string name;  // the teacher's or room's name; a section's id
  std::int64_t demand;
  std::int64_t supply;
  std::optional<std::int64_t> contract{};  // a teacher's contract hours
  bool special = false;                    // a room of a type other than standard

  // The contract when there is one, else the supply.
  std::int64_t limit() const;
  // |limit - demand|.
  std::int64_t margin() const;
  // demand / limit; with limit 0, infinity for a demand and 0.0 without.
  double pressure() const;
  // The first rule that applies: OVER; for teachers TIGHT, NO_CONTRACT, COMPLETE or SHORT; for
  // sections and rooms COMPLETE or FREE.
  std::string_view state() const;

  bool operator==(const Capacity&) const = default;
};

// The figures by kind, exactly the keys "sections", "teachers", "rooms" in this order; one figure
// per catalog entry, in catalog order, also for entries that no lesson names.
OrderedMap<std::string, std::vector<Capacity>> capacity(const SchoolData& data);

// The workbook row a record (the very object the school data holds) was read from, by sheet key.
using RowOf = std::function<std::optional<std::int64_t>(std::string_view sheet, const void* record)>;

// Errors for every teacher (AUD-E10), section (AUD-E11) and room (AUD-E12) whose demand exceeds its
// supply, then every double lesson (AUD-E13) for which no day offers two consecutive periods free
// for its section, teachers and rooms; each group in catalog order.
std::vector<audit_types::AuditIssue> check_feasibility(const SchoolData& data, const RowOf& row_of);

}  // namespace core::audit_feasibility
