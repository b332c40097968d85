#pragma once
// The translation engine: renders dotted catalogue keys ("matrix.toolbar.run") in the interface
// language or in any language asked for, with named parameters, two plural forms, the school's
// wording for its kind of institution and the school's own level names. Catalogues are the JSON
// files of the "i18n" resource folder, one per language; "en" is the fallback of every key and a
// key found nowhere renders as "[key]".
//
// Thread safety: the state is changed on the GUI thread (set_language, set_institution,
// set_level_names) while other threads may render through translate(); every catalogue is replaced
// whole and never changed once in use, and the state is read under a lock.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/ordered_map.hpp"
#include "core/base/params.hpp"

namespace core::i18n {

inline constexpr std::string_view FALLBACK_LANGUAGE = "en";
// The forms of the institution word offered to texts as "{inst_" + form + "}".
inline constexpr std::string_view INSTITUTION_FORMS[] = {"name", "lower", "of", "the", "all", "all_cap", "named"};

using Catalog = nlohmann::ordered_json;

struct Institution {
  std::string kind = "school";
  std::string custom;  // the school's own name for its institution, used by the kind "other"
  bool operator==(const Institution&) const = default;
};

// The catalogue folder.
std::filesystem::path i18n_dir();
// Whether a language code may name a catalogue file: letters, digits, "-" and "_" only, not empty.
// Anything else (a separator, "..", a NUL, a drive colon) names no catalogue and never reaches the disk.
bool is_plain_code(std::string_view code);
// Language code to display name (_meta.language_name, else the code), for every catalogue file
// whose name does not begin with "_", in file-name order. Reads every file on every call.
OrderedMap<std::string, std::string> available_languages();
// The display name of one language (its catalogue's _meta.language_name, else the code), from the
// catalogue as translations read it: once per language until reset_for_tests.
std::string language_name(std::string_view code);

// Switches the interface language; a code without a usable catalogue gives "en". Re-reads the
// file on every call.
void set_language(std::string_view code);
std::string current_language();
// A number that grows whenever the language, the institution, the level names or the catalogues
// change (every setter here, even one that sets what was set): texts rendered and kept under one
// revision hold until it moves.
std::uint64_t texts_revision();

// Whether the interface or the fallback catalogue has a text (even an empty one) at the key.
bool has(std::string_view key);

// The school's institution kind ("school" when empty) and, for the kind "other", its own name.
void set_institution(std::string_view kind, std::string_view custom = {});
Institution institution();
// Texts that replace the catalogue's for their keys in every language ("level.primary" and the
// like); empty texts are left out. Replaces the previous names whole.
void set_level_names(const OrderedMap<std::string, std::string>& names);

// The raw text in the interface language (an empty text gives way to the fallback's), or "[key]".
std::string catalog_text(std::string_view key);
// The raw text in `language`, as catalog_text does it.
std::string catalog_translate(std::string_view language, std::string_view key);

// The rendered text in the interface language. A key that has only plural forms takes the form of
// an integer "count" parameter, as `tn` does. A missing key gives "[key]" and is logged once per
// process; parameters that do not fit the text give the unformatted text and a warning.
std::string t(std::string_view key, const Params& params = {});
// The key `t` renders for these parameters: the plural form of a key that has only plural forms
// and an integer "count", otherwise the key itself.
std::string key_for(std::string_view key, const Params& params);
// The plural text: key + "_one" when count is 1, key + "_other" otherwise, with `count` added.
std::string tn(std::string_view key, std::int64_t count, const Params& params = {});
// A number written with a decimal point ("77.7", "-0.02") as the interface language writes it on
// screen: its point becomes the language's decimal mark ("format.decimal_mark", a point when it
// has none). Stored values and files keep the point.
std::string decimal(std::string_view number);
// The rendered text in `language` (falling back to "en"); logs nothing for missing keys or
// parameters that do not fit.
std::string translate(std::string_view language, std::string_view key, const Params& params = {});

// Every leaf of a catalogue tree under its full dotted key, in tree order.
OrderedMap<std::string, Catalog> flatten(const Catalog& tree, std::string_view prefix = {});

// Forgets every catalogue, language, institution and level name and the missing-key record, as at
// program start, and reads catalogues from `dir` from now on (an empty path: the folder beside the
// program). For tests.
void reset_for_tests(const std::filesystem::path& dir = {});

}  // namespace core::i18n
