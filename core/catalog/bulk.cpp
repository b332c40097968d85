#include "core/catalog/bulk.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

#include "core/base/text.hpp"
#include "core/catalog/catalog_rules.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/short_names.hpp"
#include "core/xlsx/workbook.hpp"

namespace core::bulk {

namespace {

// The length of a text in UTF-16 code units, as cell limits count it.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a character begins
    if (byte >= 0xF0) ++units;           // beyond the basic plane: two units
  }
  return units;
}

// The longest abbreviation the sheet's column takes without a warning.
std::size_t longest_abbreviation(std::string_view sheet) {
  const auto& column = excel_schema::sheet(sheet).column("abbreviation");
  return column.max_length ? static_cast<std::size_t>(*column.max_length) : 0;
}

}  // namespace

namespace {

constexpr std::array<std::string_view, 6> SUBJECT_COLUMNS{"name",           "abbreviation", "cognitive_load",
                                                          "required_room_id", "color_hex",  "notes"};
constexpr std::array<std::string_view, 5> ROOM_COLUMNS{"name", "abbreviation", "type", "capacity",
                                                       "simultaneous_groups"};
constexpr std::array<std::string_view, 7> TEACHER_COLUMNS{"name",  "abbreviation", "contract_hours", "subjects_taught",
                                                          "email", "phone",        "notes"};
constexpr std::array<std::string_view, 7> SECTION_COLUMNS{"level",        "grade_name",          "section",   "student_count",
                                                          "homeroom_id", "homeroom_teacher_id", "short_name"};
constexpr std::array<std::string_view, 6> PLAN_COLUMNS{"plan_grade",  "plan_subject", "plan_periods",
                                                       "plan_form",   "plan_teacher", "plan_room"};

constexpr std::array<std::string_view, 1> NAME_REQUIRED{"name"};
constexpr std::array<std::string_view, 4> SECTION_REQUIRED{"level", "grade_name", "section", "homeroom_id"};
constexpr std::array<std::string_view, 3> PLAN_REQUIRED{"plan_grade", "plan_subject", "plan_periods"};

std::string_view primary_key(std::string_view sheet) {
  if (sheet == SUBJECTS) return "subject_id";
  if (sheet == ROOMS) return "room_id";
  if (sheet == TEACHERS) return "teacher_id";
  if (sheet == SECTIONS) return "section_id";
  throw std::out_of_range("no catalog sheet " + std::string(sheet));
}

std::string_view default_prefix(std::string_view sheet) {
  if (sheet == SUBJECTS) return "MAT_";
  if (sheet == ROOMS) return "AULA_";
  if (sheet == TEACHERS) return "DOC_";
  return "";
}

// The ASCII characters the comparison form leaves out: white space, "_", "-" and ".".
bool fold_drops(unsigned char c) {
  return c == '_' || c == '-' || c == '.' || c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// The text of a stored value ("" for absent or a non-text value).
std::string text_of(const FieldValue* value) {
  if (value == nullptr) return {};
  if (const auto* s = std::get_if<std::string>(value)) return *s;
  return {};
}

bool empty_value(const FieldValue* value) {
  return value == nullptr || std::holds_alternative<std::monostate>(*value) ||
         (std::holds_alternative<std::string>(*value) && std::get<std::string>(*value).empty());
}

// The shortest leading part of an id that ends with "_", "-" or "." (none when a line feed comes
// first, as a pattern's "." never crosses one).
std::optional<std::string> id_prefix(const std::string& id) {
  const std::size_t at = id.find_first_of("_-.\n");
  if (at == std::string::npos || id[at] == '\n') return std::nullopt;
  return id.substr(0, at + 1);
}

// Sections are keyed by grade and section, the others by name; the folded forms never hold a tab.
std::string row_key(std::string_view sheet, const OrderedMap<std::string, std::string>& values) {
  const auto value = [&](const char* key) {
    const std::string* v = values.find(key);
    return v ? fold(*v) : std::string();
  };
  if (sheet == SECTIONS) return value("grade_name") + "\t" + value("section");
  return value("name");
}

void add_missing(std::vector<std::string>& missing, const std::string& text) {
  const std::string folded = fold(text);
  for (const auto& listed : missing)
    if (fold(listed) == folded) return;
  missing.push_back(text);
}

// The names, ids and abbreviations of one catalog list of the school data.
struct Entity {
  std::string id;
  std::string name;
  std::string abbreviation;
};

template <class T>
std::vector<Entity> entities_of(const std::vector<Ref<T>>& list) {
  std::vector<Entity> out;
  out.reserve(list.size());
  for (const auto& e : list) out.push_back({e->id, e->name, e->abbreviation});
  return out;
}

std::vector<Entity> entities(const SchoolData& data, std::string_view sheet) {
  if (sheet == SUBJECTS) return entities_of(data.subjects);
  if (sheet == ROOMS) return entities_of(data.rooms);
  if (sheet == TEACHERS) return entities_of(data.teachers);
  return {};
}

}  // namespace

std::span<const std::string_view> columns(std::string_view sheet) {
  if (sheet == SUBJECTS) return SUBJECT_COLUMNS;
  if (sheet == ROOMS) return ROOM_COLUMNS;
  if (sheet == TEACHERS) return TEACHER_COLUMNS;
  if (sheet == SECTIONS) return SECTION_COLUMNS;
  if (sheet == PLAN) return PLAN_COLUMNS;
  throw std::out_of_range("no pasted rows of kind " + std::string(sheet));
}

std::span<const std::string_view> required(std::string_view sheet) {
  if (sheet == SUBJECTS || sheet == ROOMS || sheet == TEACHERS) return NAME_REQUIRED;
  if (sheet == SECTIONS) return SECTION_REQUIRED;
  if (sheet == PLAN) return PLAN_REQUIRED;
  throw std::out_of_range("no pasted rows of kind " + std::string(sheet));
}

std::optional<std::string_view> enum_of(std::string_view column) {
  if (column == "cognitive_load") return "cognitive_load";
  if (column == "type") return "room_type";
  if (column == "level") return "level";
  return std::nullopt;
}

std::int64_t Check::count(std::string_view status) const {
  return std::count_if(rows.begin(), rows.end(), [&](const Row& row) { return row.status == status; });
}

// ---- clipboard text ------------------------------------------------------------------------------

Rows read(std::string_view text, std::optional<std::size_t> limit) {
  Rows out;
  if (limit && *limit == 0) return out;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  const auto end_cell = [&] {
    // Tk hands over what the clipboard owner gave; bytes that are no UTF-8 become U+FFFD. Tabs,
    // line breaks and quotes are ASCII, which never belongs to a malformed sequence, so mending
    // each cell gives what mending the whole text first would.
    if (!text::is_valid_utf8(cell)) cell = text::encode(text::decode(cell));
    row.push_back(text::strip(cell));
    cell.clear();
  };
  // True once the limit is reached: nothing further is read.
  const auto end_row = [&] {
    if (std::any_of(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); })) out.push_back(row);
    row.clear();
    return limit && out.size() >= *limit;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // CR LF and a lone CR read as LF.
    if (c == '\r') {
      c = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += c;
      }
    } else if (c == '"' && cell.empty()) {
      quoted = true;
    } else if (c == '\t') {
      end_cell();
    } else if (c == '\n') {
      end_cell();
      if (end_row()) return out;
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    end_cell();
    end_row();
  }
  return out;
}

std::string fold(std::string_view text) {
  const std::string decomposed = text::nfkd(text);
  std::string out;
  out.reserve(decomposed.size());
  for (const char ch : decomposed) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) continue;
    if (fold_drops(c)) continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  }
  const std::u32string points = text::decode(decomposed);
  const bool foreign = std::any_of(points.begin(), points.end(), [](char32_t c) { return c >= 0x80 && text::is_alnum(c); });
  if (!out.empty() && !foreign) return out;
  // Letters or digits the ASCII form would drop: the whole name compares by full case folding, so
  // "Пётр" never meets "Иван" under the empty text and "пётр" still meets "Пётр".
  std::u32string folded;
  for (const char32_t c : text::decode(text::casefold(decomposed)))
    if (!(c < 0x80 && fold_drops(static_cast<unsigned char>(c))) && !text::is_space(c)) folded += c;
  if (!folded.empty()) return text::encode(folded);
  return text::casefold(text::strip(decomposed));
}

// ---- column guessing and value matching -----------------------------------------------------------

Guess guess_columns(std::string_view sheet, const Rows& rows, const ExcelAliases& aliases,
                    const ShownNames& shown_names) {
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  const auto known = columns(sheet);
  const auto is_known = [&](std::string_view key) { return std::find(known.begin(), known.end(), key) != known.end(); };

  std::unordered_map<std::string, std::string> index;
  for (const auto& [key, texts] : shown_names)
    for (const auto& t : texts)
      if (std::string folded = fold(t); !folded.empty()) index[std::move(folded)] = key;
  const excel_aliases::AliasTable* table = aliases.columns.find(std::string(sheet));

  Guess guess;
  if (!rows.empty()) {
    bool any = false;
    for (const auto& cell : rows.front()) {
      std::optional<std::string> candidate;
      if (table != nullptr && !cell.empty()) {
        const auto hit = table->resolve(cell);
        if (hit && is_known(hit->key)) candidate = hit->key;
      }
      if (!candidate) {
        const auto it = index.find(fold(cell));
        if (it != index.end()) candidate = it->second;
      }
      if (candidate && std::find(guess.columns.begin(), guess.columns.end(), candidate) != guess.columns.end())
        candidate.reset();
      any = any || candidate.has_value();
      guess.columns.push_back(std::move(candidate));
    }
    if (any) {
      guess.columns.resize(width);
      guess.header = true;
      return guess;
    }
  }
  guess.columns.assign(width, std::nullopt);
  for (std::size_t i = 0; i < width && i < known.size(); ++i) guess.columns[i] = std::string(known[i]);
  return guess;
}

std::optional<std::string> enum_value(const ExcelAliases& aliases, std::string_view enumeration, std::string_view text,
                                      const Shown& shown) {
  if (const auto hit = aliases.enum_table(enumeration).resolve(text)) return hit->key;
  const std::string folded = fold(text);
  for (const auto value : excel_schema::enum_values(enumeration))
    if (fold(shown(enumeration, value)) == folded) return std::string(value);
  return std::nullopt;
}

std::optional<Level> level_of(std::string_view text, const ExcelAliases& aliases, const Shown& shown) {
  const auto key = enum_value(aliases, "level", text, shown);
  if (!key) return std::nullopt;
  return from_text<Level>(*key);
}

std::string initials(std::string_view name, std::set<std::string>& taken, std::size_t length, std::size_t longest) {
  longest = std::max(longest, length);
  // Made from the name as it reads: a character that draws nothing never enters an abbreviation.
  const std::string stripped = text::strip(text::as_read(name));
  const auto words = text::split_whitespace(stripped);
  std::string base = words.size() >= 2 ? text::left(words.front(), 1) + text::left(words.back(), length - 1)
                                       : text::left(stripped, length);
  if (!base.empty()) base = text::upper(text::left(base, 1)) + text::slice(base, 1, static_cast<std::int64_t>(text::length(base)));
  const auto free = [&taken](const std::string& c) { return taken.count(text::casefold(text::as_read(c))) == 0; };
  const auto take = [&taken](std::string c) {
    taken.insert(text::casefold(text::as_read(c)));
    return c;
  };
  // A name that ends in a number tells itself from its neighbours by it ("Room X0001" beside
  // "Room X0000"): its abbreviation ends in that number, leading zeros left out as far as a clash
  // asks for more of them, after the letters the base starts with.
  const std::u32string points = text::decode(stripped);
  std::size_t digits = 0;
  while (digits < points.size() && text::is_decimal_digit(points[points.size() - 1 - digits])) ++digits;
  if (digits > 0) {
    const std::u32string_view number = std::u32string_view(points).substr(points.size() - digits);
    std::size_t shortest = digits;  // the digits that make its value
    while (shortest > 1 && text::digit_value(number[digits - shortest]) == 0) --shortest;
    // A last word that starts with the first word's initial ("Teacher T0001") writes that letter
    // once, so the name is abbreviated as its last word alone would be ("T01", not "TT1").
    std::u32string based = text::decode(base);
    if (words.size() >= 2) {
      const std::u32string last = text::decode(words.back());
      if (based.size() >= 2 && !text::is_decimal_digit(last.front()) &&
          text::casefold(text::encode(last.substr(0, 1))) == text::casefold(text::encode(based.substr(0, 1)))) {
        based = based.substr(0, 1) + text::decode(text::left(text::encode(last.substr(1)), length - 1));
        base = text::encode(based);
      }
    }
    std::size_t tail = 0;
    while (tail < based.size() && text::is_decimal_digit(based[based.size() - 1 - tail])) ++tail;
    const std::u32string_view head = std::u32string_view(based).substr(0, based.size() - tail);
    // The base itself where its own last digits already are the number.
    if (tail >= shortest && tail <= digits && std::u32string_view(based).substr(head.size()) == number.substr(digits - tail) &&
        free(base))
      return take(base);
    // The letters before the number: the base's, then the name's own where the base's are taken
    // ("Room 9" -> "Roo9" beside a room abbreviated "R9").
    std::u32string own;
    for (const char32_t c : points.substr(0, points.size() - digits))
      if (!text::is_space(c)) own += c;
    if (!own.empty()) own = text::decode(text::upper(text::encode(own.substr(0, 1)))) + own.substr(1);
    const std::array<std::u32string_view, 2> starts{head, own};
    const auto made = [&](std::u32string_view letters, std::size_t count) {
      return text::encode(std::u32string(letters) + std::u32string(number.substr(digits - count)));
    };
    // Within the length of the base and then up to the longest the column takes: letters and as
    // few of the last digits as are free, the number whole before any letter goes...
    for (const std::u32string_view start : starts)
      for (std::size_t size = length; size <= longest; ++size)
        for (std::size_t count = shortest; count <= digits && count < size; ++count)
          if (size - count <= start.size())
            if (std::string candidate = made(start.substr(0, size - count), count); free(candidate))
              return take(std::move(candidate));
    // ...then the number alone...
    for (std::size_t size = std::max(length, shortest); size <= std::min(longest, digits); ++size)
      if (std::string candidate = made({}, size); free(candidate)) return take(std::move(candidate));
    // ...and where the column has no room for it, the number still whole after the first letters,
    // longer than the column takes (which the audit warns of), rather than a number of another.
    for (const std::u32string_view start : starts)
      for (std::size_t letters = start.empty() ? 0 : 1; letters <= start.size(); ++letters)
        for (std::size_t count = shortest; count <= digits; ++count)
          if (std::string candidate = made(start.substr(0, letters), count); free(candidate))
            return take(std::move(candidate));
  }
  std::string candidate = base;
  for (std::int64_t n = 2; !free(candidate); ++n)
    candidate = text::left(base, length - 1) + std::to_string(n);
  return take(std::move(candidate));
}

// ---- checking catalog rows ------------------------------------------------------------------------

namespace {

// The sheet's most frequent id prefix, or its default: the same for every new id of one check.
std::string usual_prefix(const LoadResult& result, std::string_view sheet) {
  std::map<std::string, std::int64_t> counts;
  for (const auto& id : catalog_edits::ids(result, sheet))
    if (const auto prefix = id_prefix(id)) ++counts[*prefix];
  std::string prefix(default_prefix(sheet));
  std::int64_t best = 0;
  for (const auto& [p, n] : counts)  // code-point order, so the first of equal counts stays
    if (n > best) {
      best = n;
      prefix = p;
    }
  return prefix;
}

// new_id with the sheet's usual prefix worked out by the caller.
std::string new_id_after(const LoadResult& result, std::string_view sheet, const Fields& fields,
                         const std::set<std::string>& taken, const std::string& prefix) {
  if (sheet == SECTIONS) {
    const std::string grade = fold(text_of(fields.find("grade_name")));
    for (const auto& section : result.data.sections) {
      if (fold(section->grade_name) != grade) continue;
      const std::size_t dot = section->id.rfind('.');
      if (dot == std::string::npos) continue;
      const std::string candidate = section->id.substr(0, dot) + "." + text_of(fields.find("section"));
      if (taken.count(text::casefold(candidate)) == 0) return candidate;
      break;
    }
    // A grade the school does not have yet follows the school's "grade.section" ids by the number
    // its name holds ("4th Grade" -> "4.A"), never another grade's ("5.9" reads as a fifth-grade
    // section), where no other grade's ids start with that number; else by its short name.
    const std::string letter = text::strip(text_of(fields.find("section")));
    const bool dotted = !letter.empty() && std::any_of(result.data.sections.begin(), result.data.sections.end(),
                                                       [](const auto& section) {
                                                         const std::size_t dot = section->id.rfind('.');
                                                         return dot != std::string::npos && dot > 0 &&
                                                                fold(section->id.substr(dot + 1)) == fold(section->section);
                                                       });
    const bool known = std::any_of(result.data.sections.begin(), result.data.sections.end(),
                                   [&grade](const auto& section) { return fold(section->grade_name) == grade; });
    if (dotted && !known) {
      const std::u32string name = text::decode(text_of(fields.find("grade_name")));
      std::string number;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (!text::is_decimal_digit(name[i])) {
          if (!number.empty()) break;
          continue;
        }
        number += static_cast<char>('0' + text::digit_value(name[i]));
      }
      const bool others = std::any_of(result.data.sections.begin(), result.data.sections.end(), [&](const auto& section) {
        const std::size_t dot = section->id.rfind('.');
        return dot != std::string::npos && fold(section->id.substr(0, dot)) == fold(number);
      });
      const std::string candidate = number + "." + letter;
      if (!number.empty() && !others && taken.count(text::casefold(candidate)) == 0) return candidate;
      // Where that number is another grade's, its short name, which the grids show for it.
      const std::string named = text::strip(text_of(fields.find("short_name")));
      if (!named.empty() && named.find_first_of(",;*") == std::string::npos &&
          std::none_of(taken.begin(), taken.end(), [&named](const std::string& id) { return fold(id) == fold(named); }))
        return named;
    }
  }
  // A section of a project whose ids teach no prefix is known by the name the grids show for it
  // (its short name, given or filled in), so that no message names it by a bare running number.
  if (sheet == SECTIONS && prefix.empty()) {
    const std::string named = text::strip(text_of(fields.find("short_name")));
    const bool free = !named.empty() && std::none_of(taken.begin(), taken.end(), [&named](const std::string& id) {
      return fold(id) == fold(named);
    });
    if (free) return named;
  }
  const std::string folded = text::casefold(prefix);
  std::int64_t number = static_cast<std::int64_t>(taken.size()) + 1;
  while (taken.count(folded + std::to_string(number)) != 0) ++number;
  return prefix + std::to_string(number);
}

}  // namespace

std::string new_id(const LoadResult& result, std::string_view sheet, const Fields& fields,
                   const std::set<std::string>& taken) {
  return new_id_after(result, sheet, fields, taken, usual_prefix(result, sheet));
}

Check check(const LoadResult& result, std::string_view sheet, const Rows& rows,
            const std::vector<std::optional<std::string>>& chosen, bool header, const ExcelAliases& aliases,
            const Shown& shown, bool create_rooms, std::size_t most) {
  const SchoolData& data = result.data;
  const std::size_t first = header && !rows.empty() ? 1 : 0;
  const std::size_t available = rows.size() - first;
  const bool truncated = available > most;
  const std::size_t last = first + std::min(available, most);
  const std::string pk(primary_key(sheet));

  std::set<std::string> ids;
  for (const auto& id : catalog_edits::ids(result, sheet)) ids.insert(text::casefold(id));
  std::optional<std::string> prefix;  // of the new ids
  // What is already in the project, by folded name: its id and the name the screens show for it.
  std::unordered_map<std::string, Entity> existing;
  std::set<std::string> abbreviations;
  for (const auto& e : entities(data, sheet)) {
    if (std::string folded = fold(e.name); !folded.empty()) existing.emplace(std::move(folded), e);
    abbreviations.insert(text::casefold(text::as_read(e.abbreviation)));
  }
  std::unordered_map<std::string, std::string> sections_seen;
  for (const auto& s : data.sections)
    sections_seen[fold(s->grade_name) + "\t" + fold(s->section)] = short_names::label(*s);
  const auto rooms = named(data.rooms);
  const auto teachers = named(data.teachers);
  const auto subjects = named(data.subjects);
  // The subjects a teacher already in the project gives, read only when a repeated teacher row
  // lists subjects.
  std::optional<capabilities::CapabilityMap> taught;
  // The subjects of a repeated teacher row that teacher does not give yet, as the row writes them.
  const auto untaken = [&](const std::string& teacher_id, const std::string& text) {
    std::string out;
    if (!taught) taught = capabilities::effective(data);
    const std::set<std::string>* has = taught->find(teacher_id);
    std::set<std::string> listed;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t stop = std::min(text.find_first_of(",;", start), text.size());
      const std::string part = text::strip(std::string_view(text).substr(start, stop - start));
      start = stop + 1;
      if (part.empty() || !listed.insert(fold(part)).second) continue;
      const std::string* subject = lookup(subjects, part);
      if (subject && has && has->count(*subject)) continue;
      out += (out.empty() ? "" : ", ") + part;
    }
    return out;
  };
  std::unordered_map<std::string, std::int64_t> pasted_names;

  Check found;
  found.truncated = truncated;
  for (std::size_t at = first; at < last; ++at) {
    const auto& cells_in = rows[at];
    Row row;
    row.number = static_cast<std::int64_t>(at - first + 1);
    for (std::size_t c = 0; c < chosen.size(); ++c) {
      if (!chosen[c] || chosen[c]->empty()) continue;
      row.cells.insert_or_assign(*chosen[c], c < cells_in.size() ? cells_in[c] : std::string());
    }
    OrderedMap<std::string, std::string> values;
    for (const auto& [key, cell] : row.cells) values.insert_or_assign(key, text::strip(cell));

    const auto fail = [&](std::string_view status, std::string key, Params params) {
      row.status = std::string(status);
      row.reason = {std::move(key), std::move(params)};
    };
    bool done = false;
    for (const auto key : required(sheet)) {
      const std::string* v = values.find(std::string(key));
      if (v == nullptr || v->empty()) {
        fail(ERROR, "bulk.reason.required", {{"column", key}});
        done = true;
        break;
      }
    }
    if (done) {
      found.rows.push_back(std::move(row));
      continue;
    }

    const std::string key = row_key(sheet, values);
    if (sheet == SECTIONS) {
      if (const auto it = sections_seen.find(key); it != sections_seen.end()) {
        fail(REPEATED, "bulk.reason.exists", {{"name", it->second}});
        done = true;
      }
    } else if (const auto it = existing.find(key); it != existing.end()) {
      // A teacher already there keeps the subjects it has: the row's others are said to be left out.
      const std::string* listed = sheet == TEACHERS ? values.find("subjects_taught") : nullptr;
      const std::string left = listed && !listed->empty() ? untaken(it->second.id, *listed) : std::string();
      if (left.empty())
        fail(REPEATED, "bulk.reason.exists", {{"name", it->second.name}});
      else
        fail(REPEATED, "bulk.reason.exists_subjects", {{"name", it->second.name}, {"subjects", left}});
      done = true;
    }
    if (!done)
      if (const auto it = pasted_names.find(key); it != pasted_names.end()) {
        fail(REPEATED, "bulk.reason.repeated", {{"row", it->second}});
        done = true;
      }
    if (done) {
      found.rows.push_back(std::move(row));
      continue;
    }

    Fields fields;
    std::optional<Reason> problem;
    // Homerooms this row names that the project lacks; listed only when the row can be added.
    std::vector<std::string> missing;
    for (const auto& [column, text] : values) {
      if (text.empty()) continue;
      // A text no cell can hold would fail the whole batch when it is written.
      if (utf16_units(text) > xlsx::MAX_CELL_TEXT) {
        problem = Reason{"bulk.reason.too_long",
                         {{"column", column}, {"maximum", static_cast<std::int64_t>(xlsx::MAX_CELL_TEXT)}}};
        break;
      }
      if (const auto enumeration = enum_of(column)) {
        const auto value = enum_value(aliases, *enumeration, text,
                                      [&](std::string_view e, std::string_view v) { return shown(e, v); });
        if (!value) {
          problem = Reason{"bulk.reason.value", {{"column", column}, {"value", text}}};
          break;
        }
        fields.insert_or_assign(column, *value);
      } else if (column == "required_room_id" || column == "homeroom_id") {
        if (const std::string* room = lookup(rooms, text)) {
          fields.insert_or_assign(column, *room);
        } else if (column == "required_room_id") {
          row.warnings.push_back({"bulk.warning.no_room", {{"value", text}}});
        } else {
          missing.push_back(text);
          if (!create_rooms) {
            problem = Reason{"bulk.reason.no_homeroom", {{"value", text}}};
            break;
          }
          row.new_rooms.push_back(text);
        }
      } else if (column == "homeroom_teacher_id") {
        if (const std::string* teacher = lookup(teachers, text))
          fields.insert_or_assign(column, *teacher);
        else
          row.warnings.push_back({"bulk.warning.no_teacher", {{"value", text}}});
      } else if (column == "subjects_taught") {
        std::set<std::string> wanted;
        std::vector<std::string> unknown;
        std::size_t start = 0;
        while (start <= text.size()) {
          const std::size_t stop = std::min(text.find_first_of(",;", start), text.size());
          const std::string part = text::strip(std::string_view(text).substr(start, stop - start));
          if (!part.empty()) {
            if (const std::string* subject = lookup(subjects, part))
              wanted.insert(*subject);
            else
              unknown.push_back(part);
          }
          start = stop + 1;
        }
        if (!unknown.empty()) {
          std::string joined;
          for (const auto& u : unknown) joined += (joined.empty() ? "" : ", ") + u;
          row.warnings.push_back({"bulk.warning.no_subject", {{"value", joined}}});
        }
        if (wanted.empty())
          fields.insert_or_assign(column, FieldValue{});
        else
          fields.insert_or_assign(column, capabilities::written_ids(data, wanted));
      } else {
        if (const auto p = catalog_rules::check(sheet, column, text); p && p->severity == catalog_rules::ERROR) {
          Params params{{"column", column}};
          for (const auto& [name, value] : p->params) params.set(name, value);
          problem = Reason{p->key, std::move(params)};
          break;
        }
        fields.insert_or_assign(column, catalog_rules::parse(sheet, column, text));
      }
    }
    if (problem) {
      // A homeroom refused only because rooms are not to be created is still offered for creation.
      if (problem->first == "bulk.reason.no_homeroom")
        for (const auto& m : missing) add_missing(found.missing_rooms, m);
      row.status = std::string(ERROR);
      row.reason = std::move(*problem);
      found.rows.push_back(std::move(row));
      continue;
    }
    for (const auto& m : missing) add_missing(found.missing_rooms, m);

    if (sheet != SECTIONS) {
      const FieldValue* abbreviation = fields.find("abbreviation");
      if (empty_value(abbreviation)) {
        const std::size_t length = sheet == ROOMS ? 4 : 3;
        fields.insert_or_assign("abbreviation",
                                initials(text_of(fields.find("name")), abbreviations, length, longest_abbreviation(sheet)));
        row.filled.emplace_back("abbreviation");
      } else {
        abbreviations.insert(text::casefold(text::as_read(text_of(abbreviation))));
      }
    }
    if (sheet == ROOMS && empty_value(fields.find("type"))) fields.insert_or_assign("type", std::string("standard"));
    if (sheet == SECTIONS && empty_value(fields.find("short_name"))) {
      fields.insert_or_assign("short_name",
                              short_names::suggest(text_of(fields.find("grade_name")), text_of(fields.find("section"))));
      row.filled.emplace_back("short_name");
    }
    if (!prefix) prefix = usual_prefix(result, sheet);  // read from the project once, not per row
    const std::string id = new_id_after(result, sheet, fields, ids, *prefix);
    ids.insert(text::casefold(id));
    row.fields.insert_or_assign(pk, id);
    for (const auto& [column, value] : fields) row.fields.insert_or_assign(column, value);
    pasted_names[key] = row.number;
    found.rows.push_back(std::move(row));
  }
  return found;
}

// ---- catalog rows to edits ------------------------------------------------------------------------

std::pair<std::vector<RawEdit>, std::vector<std::string>> edits(const LoadResult& result, std::string_view sheet,
                                                                const Check& found, const ExcelAliases& aliases,
                                                                bool create_rooms, std::string_view palette) {
  std::vector<RawEdit> out;
  std::vector<std::string> added;
  std::unordered_map<std::string, std::string> room_of;
  catalog_edits::ColumnPlan plan(result, aliases);

  if (sheet == SECTIONS && create_rooms && !found.missing_rooms.empty()) {
    // Only homerooms that a row to be written names become rooms.
    std::set<std::string> wanted;
    for (const auto& row : found.rows)
      if (row.status == NEW)
        for (const auto& name : row.new_rooms) wanted.insert(fold(name));
    std::set<std::string> taken;
    for (const auto& id : catalog_edits::ids(result, ROOMS)) taken.insert(text::casefold(id));
    // One set across the call, so the rooms created here get different abbreviations too.
    std::set<std::string> abbreviations;
    for (const auto& room : result.data.rooms) abbreviations.insert(text::casefold(text::as_read(room->abbreviation)));
    std::int64_t offset_rooms = 0;
    const std::string prefix = usual_prefix(result, ROOMS);
    for (const auto& name : found.missing_rooms) {
      const std::string folded = fold(name);
      if (wanted.count(folded) == 0 || room_of.count(folded) != 0) continue;
      Fields fields;
      fields.insert_or_assign("name", name);
      const std::string id = new_id_after(result, ROOMS, fields, taken, prefix);
      taken.insert(text::casefold(id));
      Fields room;
      room.insert_or_assign("room_id", id);
      room.insert_or_assign("name", name);
      room.insert_or_assign("abbreviation", initials(name, abbreviations, 4, longest_abbreviation(ROOMS)));
      room.insert_or_assign("type", std::string("standard"));
      auto step = catalog_edits::add_entity(result, ROOMS, room, aliases, offset_rooms, &plan);
      out.insert(out.end(), std::make_move_iterator(step.begin()), std::make_move_iterator(step.end()));
      ++offset_rooms;
      room_of[folded] = id;
    }
  }

  OrderedMap<std::string, std::string> colors;
  if (sheet == SUBJECTS) {
    std::vector<subject_colors::SubjectRef> unnamed;
    std::vector<std::optional<std::string>> in_use;
    for (const auto& subject : result.data.subjects)
      if (subject->color_hex && !subject->color_hex->empty()) in_use.push_back(*subject->color_hex);
    for (const auto& row : found.rows) {
      if (row.status != NEW) continue;
      const FieldValue* color = row.fields.find("color_hex");
      if (empty_value(color))
        unnamed.emplace_back(text_of(row.fields.find("subject_id")), text_of(row.fields.find("name")));
      else
        in_use.push_back(text_of(color));
    }
    if (!unnamed.empty()) colors = subject_colors::assign(unnamed, in_use, palette);
  }

  const std::string pk(primary_key(sheet));
  std::int64_t offset = 0;
  for (const auto& row : found.rows) {
    if (row.status != NEW) continue;
    Fields fields = row.fields;
    if (sheet == SUBJECTS)
      if (const std::string* color = colors.find(text_of(fields.find("subject_id"))))
        fields.insert_or_assign("color_hex", *color);
    if (sheet == SECTIONS && fields.find("homeroom_id") == nullptr) {
      if (row.new_rooms.empty()) continue;
      const auto it = room_of.find(fold(row.new_rooms.front()));
      if (it == room_of.end()) continue;
      fields.insert_or_assign("homeroom_id", it->second);
    }
    auto step = catalog_edits::add_entity(result, sheet, fields, aliases, offset, &plan);
    out.insert(out.end(), std::make_move_iterator(step.begin()), std::make_move_iterator(step.end()));
    ++offset;
    added.push_back(text_of(fields.find(pk)));
  }
  return {std::move(out), std::move(added)};
}

}  // namespace core::bulk
