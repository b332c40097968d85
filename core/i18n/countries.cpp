/*
 * Maps stored or typed texts to known institution kinds and countries, and maps those back to
 * catalogue wording. The division and code functions first reduce the configured code with
 * country_of, then branch: the custom country reads the record's own labels, while a listed one
 * takes its key suffixes from COUNTRIES and has them translated.
 */
#include "core/i18n/countries.hpp"

#include <algorithm>

#include "core/base/text.hpp"

namespace core::countries {

i18n::Institution institution_of(std::optional<std::string_view> text) {
  const std::string clean = text::strip(text.value_or(std::string_view{}));
  if (clean.empty()) return {std::string(DEFAULT_INSTITUTION), ""};
  const std::string folded = text::casefold(clean);
  // Every language is asked, so a text stored in one language is recognised in any other.
  for (const auto& [language, name] : i18n::available_languages()) {
    // Within one language the first match wins, so a wording shared by two kinds goes to the one
    // earlier in INSTITUTIONS.
    for (const auto kind : INSTITUTIONS) {
      const std::string prefix = "institution." + std::string(kind);
      for (const char* form : {".stored", ".choice"})
        if (text::casefold(i18n::translate(language, prefix + form)) == folded) return {std::string(kind), ""};
    }
  }
  // The trimmed text is returned, not the folded one, so a custom name keeps its capitals.
  return {std::string(OTHER), clean};
}

std::string institution_text(std::string_view kind, std::string_view custom, std::string_view language) {
  if (kind == OTHER) return text::strip(custom);
  return i18n::translate(language, "institution." + std::string(kind) + ".stored");
}

std::string country_of(std::optional<std::string_view> code) {
  if (code && std::find(COUNTRY_CODES.begin(), COUNTRY_CODES.end(), *code) != COUNTRY_CODES.end())
    return std::string(*code);
  return std::string(DEFAULT_COUNTRY);
}

namespace {

// The view points into the record's own string and must not outlive config.
std::optional<std::string_view> country_field(const CountryConfig& config) {
  if (!config.country) return std::nullopt;
  return std::string_view(*config.country);
}

}  // namespace

int division_count(const CountryConfig& config) {
  const std::string c = country_of(country_field(config));
  if (c == CUSTOM) {
    const auto filled = std::count_if(config.labels.begin(), config.labels.end(),
                                      [](const std::string& label) { return !text::is_blank(label); });
    return filled == 0 ? 1 : static_cast<int>(filled);
  }
  // The lookup finds an entry as long as COUNTRY_CODES and COUNTRIES name the same countries: a
  // new one goes into both.
  return static_cast<int>(COUNTRIES.at(c).divisions.size());
}

std::vector<std::string> division_labels(const CountryConfig& config, std::string_view language) {
  const std::string c = country_of(country_field(config));
  std::vector<std::string> out;
  if (c == CUSTOM) {
    // The count counts filled labels wherever they stand; the cut keeps positions from level 1.
    const int count = division_count(config);
    // Labels {"Region", "", "Zone"} give a count of 2: "Region", then the default caption of level
    // 2; "Zone" is left out. The count is at most 3, so the index stays inside labels.
    for (int n = 0; n < count; ++n) {
      std::string own = text::strip(config.labels[static_cast<std::size_t>(n)]);
      out.push_back(own.empty() ? i18n::translate(language, "country.custom_level_" + std::to_string(n + 1))
                                : std::move(own));
    }
    return out;
  }
  for (const auto& division : COUNTRIES.at(c).divisions)
    out.push_back(i18n::translate(language, "country.division." + division));
  return out;
}

std::string code_label(const CountryConfig& config, std::string_view language) {
  const std::string c = country_of(country_field(config));
  if (c == CUSTOM) {
    std::string own = text::strip(config.code_label);
    return own.empty() ? i18n::translate(language, "country.code.official") : own;
  }
  return i18n::translate(language, "country.code." + COUNTRIES.at(c).code);
}

}  // namespace core::countries
