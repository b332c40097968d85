#include "core/school/short_names.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "core/base/text.hpp"

namespace core::short_names {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Ordinal words (Spanish and English) that may open a grade name, by case-folded form.
// "º" is U+00BA MASCULINE ORDINAL INDICATOR.
constexpr std::array<Entry, 26> ORDINALS{{
    {"primero", "1.º"},  {"primer", "1.º"},   {"segundo", "2.º"}, {"tercero", "3.º"},  {"tercer", "3.º"},
    {"cuarto", "4.º"},   {"quinto", "5.º"},   {"sexto", "6.º"},   {"séptimo", "7.º"},  {"septimo", "7.º"},
    {"octavo", "8.º"},   {"noveno", "9.º"},   {"décimo", "10.º"}, {"decimo", "10.º"},  {"first", "1st"},
    {"second", "2nd"},   {"third", "3rd"},    {"fourth", "4th"},  {"fifth", "5th"},    {"sixth", "6th"},
    {"seventh", "7th"},  {"eighth", "8th"},   {"ninth", "9th"},   {"tenth", "10th"},   {"eleventh", "11th"},
    {"twelfth", "12th"},
}};

// School words (levels, tracks, programmes) with a fixed abbreviation, by case-folded form.
constexpr std::array<Entry, 23> WORDS{{
    {"primaria", "Prim."},      {"básico", "Bás."},         {"basico", "Bás."},       {"básica", "Bás."},
    {"basica", "Bás."},         {"bachillerato", "Bach."},  {"magisterio", "Mag."},   {"perito", "Per."},
    {"preprimaria", "Preprim."}, {"preparatoria", "Prep."}, {"diversificado", "Div."}, {"secundaria", "Sec."},
    {"kinder", "Kinder"},       {"primary", "Prim."},       {"secondary", "Sec."},    {"kindergarten", "K"},
    {"accounting", "Acc."},     {"sciences", "Sci."},       {"teacher", "Teach."},    {"training", "Tr."},
    {"magistério", "Mag."},     {"técnico", "Téc."},        {"tecnico", "Téc."},
}};

// Words for grade, year or course: chosen only when nothing more telling is left.
constexpr std::array<std::string_view, 6> GENERIC{"grade", "ano", "serie", "série", "grado", "curso"};

// Joining words that never make it into a short name.
constexpr std::array<std::string_view, 14> SMALL{"y",  "in", "em", "da",  "del", "of", "de",
                                                 "el", "the", "en", "la", "and", "e",  "do"};

template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<Entry, N>& table, std::string_view folded) {
  for (const auto& [word, value] : table)
    if (word == folded) return value;
  return std::nullopt;
}

template <std::size_t N>
bool member(const std::array<std::string_view, N>& set, std::string_view folded) {
  return std::find(set.begin(), set.end(), folded) != set.end();
}

bool is_word_table_key(const std::string& word) { return lookup(WORDS, text::casefold(word)).has_value(); }

// The pieces of the grade name between runs of white space and commas that hold at least one
// letter or digit, as typed.
std::vector<std::string> words_of(std::string_view grade_name) {
  const std::u32string cps = text::decode(text::strip(grade_name));
  std::vector<std::string> out;
  std::u32string piece;
  const auto flush = [&] {
    if (std::any_of(piece.begin(), piece.end(), text::is_alnum)) out.push_back(text::encode(piece));
    piece.clear();
  };
  for (char32_t c : cps) {
    if (text::is_space(c) || c == U',')
      flush();
    else
      piece += c;
  }
  flush();
  return out;
}

// A number typed as the whole word: decimal digits of any script, then at most one of the
// suffixes ".º", "º", "ª", "st", "nd", "rd", "th" (lower case only).
bool is_numeric_lead(std::string_view word) {
  const std::u32string cps = text::decode(word);
  std::size_t digits = 0;
  while (digits < cps.size() && text::is_decimal_digit(cps[digits])) ++digits;
  if (digits == 0) return false;
  const std::u32string_view rest = std::u32string_view(cps).substr(digits);
  static constexpr std::array<std::u32string_view, 8> SUFFIXES{U"", U".\u00BA", U"\u00BA", U"\u00AA",
                                                                U"st", U"nd", U"rd", U"th"};
  return std::find(SUFFIXES.begin(), SUFFIXES.end(), rest) != SUFFIXES.end();
}

// A word of at most 5 code points stays whole; a longer one keeps its first 4 and gains ".".
std::string abbreviate(const std::string& word) {
  if (text::length(word) <= 5) return word;
  return text::left(word, 4) + ".";
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string label(const Section& section) { return section.short_name.empty() ? section.id : section.short_name; }

OrderedMap<std::string, std::string> labels(const SchoolData& data) {
  OrderedMap<std::string, std::string> out;
  for (const auto& s : data.sections) out.insert_or_assign(s->id, label(*s));
  return out;
}

std::string suggest(std::string_view grade_name, std::string_view section) {
  std::vector<std::string> words = words_of(grade_name);

  // The grade name and section unchanged, when short enough and free of school words.
  std::vector<std::string> plain_parts = words;
  plain_parts.emplace_back(section);
  std::string plain = text::strip(join(plain_parts));
  if (text::length(plain) <= MAX_LENGTH && std::none_of(words.begin(), words.end(), is_word_table_key))
    return plain;

  std::optional<std::string> lead;
  if (!words.empty()) {
    if (auto ordinal = lookup(ORDINALS, text::casefold(words.front()))) {
      lead = std::string(*ordinal);
      words.erase(words.begin());
    } else if (is_numeric_lead(words.front())) {
      lead = words.front();
      words.erase(words.begin());
    }
  }

  std::erase_if(words, [](const std::string& w) { return member(SMALL, text::casefold(w)); });

  const std::string* chosen = nullptr;
  for (const auto& w : words) {
    if (!member(GENERIC, text::casefold(w))) {
      chosen = &w;
      break;
    }
  }
  if (!chosen && !words.empty()) chosen = &words.front();

  std::vector<std::string> parts;
  if (lead) parts.push_back(*lead);
  if (chosen) {
    if (auto abbreviation = lookup(WORDS, text::casefold(*chosen)))
      parts.emplace_back(*abbreviation);
    else
      parts.push_back(abbreviate(*chosen));
  }
  parts.emplace_back(section);
  std::string result = text::strip(join(parts));
  if (text::length(result) <= MAX_LENGTH + 2) return result;
  return text::rstrip(text::left(result, MAX_LENGTH + 2));
}

SchoolData& fill(SchoolData& data) {
  OrderedMap<std::string, std::string> proposals;
  for (const auto& s : data.sections)
    if (s->short_name.empty()) proposals.insert_or_assign(s->id, suggest(s->grade_name, s->section));

  std::vector<std::string> in_use;
  for (const auto& [id, proposal] : proposals) in_use.push_back(text::casefold(proposal));
  for (const auto& s : data.sections)
    if (!s->short_name.empty()) in_use.push_back(text::casefold(s->short_name));

  for (auto& s : data.sections) {
    if (!s->short_name.empty()) continue;
    const std::string* proposal = proposals.find(s->id);
    if (!proposal) continue;
    const auto uses = std::count(in_use.begin(), in_use.end(), text::casefold(*proposal));
    std::string name = uses == 1 ? *proposal : s->id;
    s = modified(s, [&](Section& changed) { changed.short_name = std::move(name); });
  }
  return data;
}

OrderedMap<std::string, std::vector<std::string>> repeated(const SchoolData& data) {
  OrderedMap<std::string, std::vector<std::string>> groups;
  for (const auto& s : data.sections)
    if (!s->short_name.empty()) groups[text::casefold(s->short_name)].push_back(s->id);
  OrderedMap<std::string, std::vector<std::string>> out;
  for (const auto& [name, ids] : groups)
    if (ids.size() > 1) out.insert_or_assign(name, ids);
  return out;
}

}  // namespace core::short_names
