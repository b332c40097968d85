#pragma once
// The input hash: the fingerprint of what a timetable depends on, stored with the timetable so that
// a timetable made for other data is recognised as stale.
#include <string>
#include <string_view>

#include "core/school/models.hpp"

namespace core::input_hash {

inline constexpr std::string_view HASH_PREFIX = "sha256:";

// The fingerprint of what a timetable depends on: the school days and the HASH_COLUMNS of every
// table, rows in any order. "sha256:" and 64 lower-case hexadecimal digits.
std::string compute_input_hash(const SchoolData& data);
// The earlier fingerprint, over a few identity texts, the school days and nearly every column.
std::string legacy_input_hash(const SchoolData& data);

// The texts the two fingerprints digest (their UTF-8 bytes).
std::string input_hash_text(const SchoolData& data);
std::string legacy_input_hash_text(const SchoolData& data);

}  // namespace core::input_hash
