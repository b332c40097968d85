#pragma once
// Short display names of sections: the label a section is shown under, proposals built from the
// grade name and the section text, and the short names that several sections share.
// Lengths count code points; short names are compared by their case-folded forms.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"

namespace core::short_names {

// A proposal that keeps the grade name and section as typed is used only up to this length; an
// abbreviated proposal is cut at MAX_LENGTH + 2 (the short-name column's own limit).
inline constexpr std::size_t MAX_LENGTH = 12;

// The section's short name when it is not empty (taken as it stands), else its id.
std::string label(const Section& section);

// Section id -> label, in section order.
OrderedMap<std::string, std::string> labels(const SchoolData& data);

// Proposes a short name from a grade name and a section text ("Primero Básico", "A" -> "1.º Bás. A").
// Accepts any texts and never fails; the result is at most MAX_LENGTH + 2 code points long.
std::string suggest(std::string_view grade_name, std::string_view section);

// Gives every section without a short name its proposal, or its id when the proposal (ignoring
// case) would be shared with another proposal or an existing short name. Sections that have a
// short name are left alone. Changes `data` in place and returns it.
SchoolData& fill(SchoolData& data);

// Case-folded short name -> ids of the sections carrying it, for names carried by more than one
// section; groups in the order first met, ids in section order.
OrderedMap<std::string, std::vector<std::string>> repeated(const SchoolData& data);

}  // namespace core::short_names
