#pragma once
// Which subjects each teacher can teach, and how the subject entries typed into a teacher's
// "subjects taught" (identifiers or abbreviations, any letter case, stray blanks) resolve to subject
// identifiers. Plain functions of the data they are given; nothing is kept between calls.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"

namespace core::capabilities {

inline constexpr std::string_view UNKNOWN = "unknown";      // no identifier and no abbreviation matched
inline constexpr std::string_view AMBIGUOUS = "ambiguous";  // no identifier, several abbreviations matched

// How one written entry resolved.
struct Item {
  std::string written;                      // the entry exactly as passed in
  std::optional<std::string> subject_id{};  // absent when it did not resolve
  std::optional<std::string> problem{};     // absent when resolved; else UNKNOWN or AMBIGUOUS
  std::vector<std::string> candidates{};    // AMBIGUOUS: every matching subject, in subject order

  bool operator==(const Item&) const = default;
};

// Teacher id -> the subject ids the teacher can teach; teachers in order of first addition.
using CapabilityMap = OrderedMap<std::string, std::set<std::string>>;

// Resolves an entry: trimmed and case-folded, it names the first subject whose case-folded id
// equals it; else the one subject whose trimmed, case-folded abbreviation equals it (several make
// it ambiguous, none unknown). Names are never compared.
Item resolve(std::string_view written, const std::vector<Ref<Subject>>& subjects);

// Replaces every teacher whose subjects_taught changes when each entry is resolved (an entry that
// does not resolve stays as written; repeats after resolving are dropped, the first kept) by a new
// record in the same place of data.teachers; teachers whose list stays the same keep their record.
// Returns whether any teacher was replaced.
bool resolve_lists(SchoolData& data);

// The unresolved entries of `written`, in their order.
std::vector<Item> problems(const SchoolData& data, const std::vector<std::string>& written);

// The subjects each teacher gives in lessons: the main teacher (not ANY_TEACHER) its subject, the
// aux teacher of a split lesson its aux subject (else the subject).
CapabilityMap taught_in_lessons(const SchoolData& data);

// The teacher's subjects_taught entries that are ids of existing subjects (exact), in order; empty
// for an unknown teacher.
std::vector<std::string> declared(const SchoolData& data, std::string_view teacher_id);

// One entry per teacher of the list (the first of a repeated id decides): declared plus taught.
CapabilityMap effective(const SchoolData& data);

// The sections in which the teacher teaches the subject (as main teacher, or as the aux teacher of a
// split lesson whose second group has it), each once, in section-list order (a repeated section id
// takes its last position); ids missing from the list come last, by code point.
std::vector<std::string> sections_teaching(const SchoolData& data, std::string_view teacher_id,
                                           std::string_view subject_id);

// The ids of `ids` that name subjects of the school, in the order of the subject list, each once:
// the form subjects_taught holds.
std::vector<std::string> written_ids(const SchoolData& data, const std::set<std::string>& ids);

}  // namespace core::capabilities
