#pragma once
// Where the school is and what it is: the countries the program knows, with the names of their
// administrative division levels and of their official school code, a user-defined country, and
// the kinds of educational institution, recognised in every language and written in any.
// Holds no state: everything comes from constant tables, the record passed in and the catalogues.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/i18n/i18n.hpp"

namespace core::countries {

// ---- institution kinds ---------------------------------------------------------------------------

// The recognised kinds, in the order of matching and of the school form's choice list.
inline constexpr std::array<std::string_view, 7> INSTITUTIONS{"school", "colegio", "institute", "lyceum",
                                                              "center", "academy", "complex"};
// The kind of an institution known only by its own name (not one of INSTITUTIONS).
inline constexpr std::string_view OTHER = "other";
inline constexpr std::string_view DEFAULT_INSTITUTION = "school";

// The institution a stored or typed text names: the kind whose stored or choice wording, in any
// available language, equals the trimmed text ignoring case; else (OTHER, the trimmed text). An
// absent or blank text gives the default kind.
i18n::Institution institution_of(std::optional<std::string_view> text);

// What to store for an institution in `language`: the kind's stored wording, or for OTHER the
// custom name trimmed.
std::string institution_text(std::string_view kind, std::string_view custom, std::string_view language);

// ---- countries -----------------------------------------------------------------------------------

struct Country {
  // Names of the division levels, outermost first (2 or 3): suffixes of "country.division.".
  std::vector<std::string> divisions;
  // Name of the official school code: suffix of "country.code.".
  std::string code = "official";
};

// Country code (ISO 3166-1 alpha-2, lower case) -> country, in the order offered.
inline const OrderedMap<std::string, Country> COUNTRIES{
    {"gt", {{"department", "municipality"}, "mineduc"}},
    {"sv", {{"department", "municipality"}, "official"}},
    {"hn", {{"department", "municipality"}, "official"}},
    {"ni", {{"department", "municipality"}, "official"}},
    {"mx", {{"state", "municipality"}, "cct"}},
    {"cr", {{"province", "canton", "district"}, "official"}},
    {"pa", {{"province", "district", "corregimiento"}, "official"}},
    {"co", {{"department", "municipality"}, "dane"}},
    {"ec", {{"province", "canton", "parish"}, "amie"}},
    {"pe", {{"department", "province", "district"}, "modular"}},
    {"bo", {{"department", "province", "municipality"}, "sie"}},
    {"cl", {{"region", "province", "commune"}, "rbd"}},
    {"ar", {{"province", "department", "locality"}, "cue"}},
    {"do", {{"province", "municipality"}, "official"}},
    {"es", {{"community", "province", "municipality"}, "centre"}},
    {"us", {{"state", "county", "city"}, "nces"}},
    {"br", {{"state", "municipality"}, "inep"}},
};

// The user-defined country, whose level and code names the school types in itself.
inline constexpr std::string_view CUSTOM = "custom";
// The country of an absent or unlisted code.
inline constexpr std::string_view DEFAULT_COUNTRY = "gt";
// The codes of COUNTRIES in order, then CUSTOM.
inline constexpr std::array<std::string_view, 18> COUNTRY_CODES{"gt", "sv", "hn", "ni", "mx", "cr", "pa", "co", "ec",
                                                                "pe", "bo", "cl", "ar", "do", "es", "us", "br", "custom"};
// The configuration fields holding the values of division levels 1, 2 and 3, whatever the country
// calls its levels (for "us": state, county, city).
inline constexpr std::array<std::string_view, 3> DIVISION_KEYS{"department", "city", "division_3"};
// The configuration fields holding the custom country's level names; "code_label" holds its code name.
inline constexpr std::array<std::string_view, 3> LABEL_KEYS{"division_1_label", "division_2_label",
                                                            "division_3_label"};

// The fields the functions below read from a configuration record. Any record carrying some of
// them converts (the school configuration, an export's letterhead); a field it lacks counts as
// absent (country) or empty (the labels).
struct CountryConfig {
  std::optional<std::string> country;
  std::array<std::string, 3> labels{};  // division_1_label .. division_3_label
  std::string code_label;

  CountryConfig() = default;

  template <class R>
    requires(!std::is_same_v<R, CountryConfig> && requires(const R& r) { r.country; })
  CountryConfig(const R& record) {
    country = record.country;
    if constexpr (requires { record.division_1_label; }) labels[0] = record.division_1_label;
    if constexpr (requires { record.division_2_label; }) labels[1] = record.division_2_label;
    if constexpr (requires { record.division_3_label; }) labels[2] = record.division_3_label;
    if constexpr (requires { record.code_label; }) code_label = record.code_label;
  }
};

// The code itself when it is one of COUNTRY_CODES (exactly: case and blanks count), else DEFAULT_COUNTRY.
std::string country_of(std::optional<std::string_view> code);

// Number of division levels of the configured country (1..3). For CUSTOM: the filled labels,
// wherever they stand, or 1 when none is.
int division_count(const CountryConfig& config);

// Captions of the division levels in `language`, outermost first, one per level. For CUSTOM each
// level's own label or its default caption, levels kept from the first up to division_count.
std::vector<std::string> division_labels(const CountryConfig& config, std::string_view language);

// Caption of the official school code in `language`. For CUSTOM the record's own code name, or the
// official-code caption when it is blank.
std::string code_label(const CountryConfig& config, std::string_view language);

}  // namespace core::countries
