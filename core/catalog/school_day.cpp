/*
 * Builds, checks, labels and reshapes the rows of a school day, and turns an edited day into
 * workbook edits. Rows come from the loaded data or from a generated pattern; the functions for
 * single levels and level groups take them by const reference and return reshaped copies. The
 * change function then orders the rows, gives ids to new ones, labels them and compares them by id
 * with the loaded periods. Ids must come before labels, because per-level recesses name periods by
 * id and decide which rows are numbered. An empty level list on a row means all levels, which is
 * why lists are narrowed and widened through helpers that know this.
 */
#include "core/catalog/school_day.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include <utf8proc.h>

#include "core/base/errors.hpp"
#include "core/base/slot_mask.hpp"
#include "core/base/text.hpp"
#include "core/catalog/recesses.hpp"
#include "core/i18n/i18n.hpp"
#include "core/solver/constraints.hpp"
#include "core/solver/problem.hpp"

namespace core::school_day {

namespace {

constexpr std::string_view NUMBER_PLACEHOLDER = "{number}";
constexpr std::string_view DEFAULT_START = "07:00";
constexpr std::int64_t DEFAULT_LENGTH = 40;
// 1439, the latest minute that clock() will print, as 23:59.
constexpr std::int64_t LAST_MINUTE = 23 * 60 + 59;

// Built once, on first use. The reference stays valid until the program ends, so known() may hand
// it on.
const Levels& all_levels() {
  static const Levels levels = [] {
    const auto m = members<Level>();
    return Levels(m.begin(), m.end());
  }();
  return levels;
}

// The known levels: `present`, or every level when it is empty.
const Levels& known(const Levels& present) { return present.empty() ? all_levels() : present; }

bool contains(const Levels& levels, Level level) {
  return std::find(levels.begin(), levels.end(), level) != levels.end();
}

// The group's first level in level order.
Level lead_level(const Levels& group) {
  // For an empty group min_element would return end(), and reading through it would be undefined.
  if (group.empty()) throw std::invalid_argument("a level group needs at least one level");
  return *std::min_element(group.begin(), group.end(),
                           [](Level a, Level b) { return level_order(a) < level_order(b); });
}

// The most frequent value, the smallest on a tie; none for no value.
template <class T>
std::optional<T> mode(const std::vector<T>& values) {
  // The values 45, 40, 45, 40 give the counts 40: 2 and 45: 2. The map is walked upwards, 40 is
  // taken first and 45 does not beat it, so the result is 40.
  std::map<T, std::size_t> counts;
  for (const T& v : values) ++counts[v];
  std::optional<T> best;
  std::size_t best_count = 0;
  for (const auto& [value, count] : counts)  // ascending: a later value must beat the count
    if (count > best_count) best = value, best_count = count;
  return best;
}

// The width is a minimum: 7 gives "07" and 123 gives "123". The buffer holds the longest 64-bit
// number with its sign and terminator.
std::string two_digits(std::int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
  return buf;
}

// Reads a run of decimal digits (any script) as a number; none when one is not a digit.
std::optional<int> digits_value(const std::u32string& cps) {
  // Empty input gives 0, and overflow is not checked, so callers must pass short runs. parse_time
  // hands over at most two digits at a time.
  int value = 0;
  for (char32_t c : cps) {
    const int d = text::digit_value(c);
    if (d < 0) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// Zero or negative when the row ends no later than it starts. Throws, through minutes(), when a
// time cannot be read.
std::int64_t length_of(const Draft& row) { return minutes(row.end) - minutes(row.start); }

// ---- automatic labels --------------------------------------------------------------------------

// Code points match when they are equal under simple case mapping, as a case-insensitive pattern
// match does it (no full folding: "ß" does not match "SS").
bool same_ignoring_case(char32_t a, char32_t b) {
  if (a == b) return true;
  const auto ia = static_cast<utf8proc_int32_t>(a), ib = static_cast<utf8proc_int32_t>(b);
  return utf8proc_tolower(ia) == utf8proc_tolower(ib) || utf8proc_toupper(ia) == utf8proc_toupper(ib);
}

// One language's period label: literal pieces with a run of one or more digits between each two.
class LabelPattern {
 public:
  // A text with one placeholder gives two pieces, either of which may be empty: "Period {number}"
  // becomes "Period " and "". Without a placeholder there is a single piece, which then has to
  // match the whole label.
  explicit LabelPattern(std::string_view label_text) {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = label_text.find(NUMBER_PLACEHOLDER, from);
      pieces_.push_back(text::decode(label_text.substr(from, at == std::string_view::npos ? at : at - from)));
      if (at == std::string_view::npos) break;
      from = at + NUMBER_PLACEHOLDER.size();
    }
  }

  // Whole-text match. Tracks every position reachable after each piece and gap, so a piece that
  // begins with digits is still found after a run of digits; linear in pieces times length.
  bool matches(const std::u32string& label) const {
    // reach[p] says that the first p code points can be used up by the pieces so far. For "Period
    // 12" and the pieces "Period " and "", position 7 is reachable first, then 8 and 9 through the
    // digits, and the empty piece keeps both. Position 9 is the end, so the label matches.
    const std::size_t n = label.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
      if (k > 0) {  // a run of one or more digits
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t p = 0; p < n; ++p) {
          if (!reach[p]) continue;
          for (std::size_t q = p; q < n && text::is_decimal_digit(label[q]); ++q) {
            if (next[q + 1]) break;  // already reached from an earlier start: so is the rest of the run
            next[q + 1] = 1;
          }
        }
        reach.swap(next);
      }
      const std::u32string& piece = pieces_[k];
      std::fill(next.begin(), next.end(), 0);
      // Written as a sum because n - piece.size() would wrap around for a piece longer than the
      // label.
      for (std::size_t p = 0; p + piece.size() <= n; ++p) {
        if (!reach[p]) continue;
        bool ok = true;
        for (std::size_t i = 0; ok && i < piece.size(); ++i) ok = same_ignoring_case(label[p + i], piece[i]);
        if (ok) next[p + piece.size()] = 1;
      }
      reach.swap(next);
    }
    return reach[n] != 0;
  }

 private:
  std::vector<std::u32string> pieces_;
};

// The period label patterns of every available language, read now.
class LabelPatterns {
 public:
  LabelPatterns() {
    // Passing the placeholder as its own value leaves "{number}" standing in the translated text,
    // and that is where LabelPattern cuts it.
    for (const auto& [code, name] : i18n::available_languages())
      patterns_.emplace_back(i18n::translate(code, PERIOD_LABEL_KEY, {{"number", NUMBER_PLACEHOLDER}}));
  }

  bool is_auto(std::string_view label) const {
    const std::string trimmed = text::strip(label);
    // A blank label holds nothing the user wrote, so it may be replaced like a generated one.
    if (trimmed.empty()) return true;
    const std::u32string cps = text::decode(trimmed);
    return std::any_of(patterns_.begin(), patterns_.end(), [&](const LabelPattern& p) { return p.matches(cps); });
  }

 private:
  std::vector<LabelPattern> patterns_;
};

// Whether a teaching period is a per-level recess of `level`.
bool is_recess_of(const RecessMap& recess, Level level, const std::optional<std::string>& id) {
  // Recess lists name periods by id, so a row that has none yet cannot be found in them.
  if (!id || id->empty()) return false;
  const auto it = recess.find(level);
  return it != recess.end() && std::find(it->second.begin(), it->second.end(), *id) != it->second.end();
}

// A teaching period that is a recess of every known level it serves: no level counts it.
bool recess_of_all(const RecessMap& recess, const Levels& present, const std::optional<std::string>& id,
                   const Levels& applies_to) {
  if (recess.empty()) return false;
  // Stays false for a row whose levels all lie outside the known ones. The loop then tests
  // nothing, and without this flag the row would pass as a recess and lose its number.
  bool serves = false;
  for (Level level : known(present)) {
    if (!applies_to.empty() && !contains(applies_to, level)) continue;
    if (!is_recess_of(recess, level, id)) return false;
    serves = true;
  }
  return serves;
}

// Works in two passes. The first lets each level count through its own day and collects, for each
// row, the numbers the levels gave it. The second picks the most frequent of these and raises it
// where a level would otherwise see a number repeated. Items must arrive in day order, since the
// counters simply run along them. The fields callable yields id, break flag and levels, so that
// drafts and stored periods share this code.
template <class Item>
Numbering numbering_of(const std::vector<Item>& items, const RecessMap& recess, const Levels& present, auto&& fields) {
  // A level counts its own periods: not its recesses, and no level a period that is a recess of
  // every known level it serves.
  const auto counted = [&](const auto& id, bool is_break, const Levels& applies_to) {
    return !is_break && !recess_of_all(recess, present, id, applies_to);
  };
  // Indexed by level_order, so its results must stay within 0 to 3, here and in the second pass.
  std::array<int, 4> counters{};
  std::map<std::string, std::vector<int>> by_id;
  std::map<std::size_t, std::vector<int>> by_position;
  for (std::size_t pos = 0; pos < items.size(); ++pos) {
    const auto& [id, is_break, applies_to] = fields(items[pos]);
    if (!counted(id, is_break, applies_to)) continue;
    // Rows with the same id pool their numbers under that id; rows without one are kept apart by
    // position. The entry is created even when no level adds a number to it.
    std::vector<int>& values = (id && !id->empty()) ? by_id[*id] : by_position[pos];
    for (Level level : applies_to.empty() ? all_levels() : applies_to)
      if (!is_recess_of(recess, level, id)) values.push_back(++counters[static_cast<std::size_t>(level_order(level))]);
  }
  // A number comes after the numbers of every earlier item that shares a level with the item: no
  // level's day shows one number twice, whatever the other levels' counts outvote.
  Numbering out;
  std::array<int, 4> last{};
  for (std::size_t pos = 0; pos < items.size(); ++pos) {
    const auto& [id, is_break, applies_to] = fields(items[pos]);
    if (!counted(id, is_break, applies_to)) continue;
    const bool keyed = id && !id->empty();
    std::vector<Level> levels;
    for (Level level : applies_to.empty() ? all_levels() : applies_to)
      if (!is_recess_of(recess, level, id)) levels.push_back(level);
    if (keyed && out.by_id.contains(*id)) {  // a key met again keeps its number
      // The repeated row still moves its levels forward, so the next new number comes after the
      // one shown here.
      for (Level level : levels) {
        int& at = last[static_cast<std::size_t>(level_order(level))];
        at = std::max(at, out.by_id.at(*id));
      }
      continue;
    }
    // at() finds an entry because the first pass created one, possibly empty, for each row that
    // passes the same counted() test.
    const std::vector<int>& values = keyed ? by_id.at(*id) : by_position.at(pos);
    if (values.empty()) continue;  // a recess of every level it serves that counts
    // Take a row for level A alone, then one for A, B and C. The first pass gives 1 to the first
    // row and 2, 1, 1 to the second, whose most frequent value is 1. Level A has already shown 1,
    // so the loop below raises the second row to 2 for all three levels.
    int number = *mode(values);
    for (Level level : levels) number = std::max(number, last[static_cast<std::size_t>(level_order(level))] + 1);
    for (Level level : levels) last[static_cast<std::size_t>(level_order(level))] = number;
    if (keyed)
      out.by_id.emplace(*id, number);
    else
      out.by_position.emplace(pos, number);
  }
  return out;
}

}  // namespace

// ---- records -----------------------------------------------------------------------------------

bool Draft::applies(Level level) const { return applies_to.empty() || contains(applies_to, level); }

bool Draft::shares_level(const Draft& other) const {
  // An empty list stands for all levels and so meets any other list; searching it would find
  // nothing.
  if (applies_to.empty() || other.applies_to.empty()) return true;
  return std::any_of(applies_to.begin(), applies_to.end(), [&](Level l) { return contains(other.applies_to, l); });
}

// Follows the key rule of numbering_of: a row with an id is looked up by id, and position is used
// just for the others. The position must be the index in the list that was numbered. None means
// the row carries no number, as for a break.
std::optional<int> Numbering::number(const std::optional<std::string>& id, std::size_t position) const {
  if (id && !id->empty()) {
    const auto it = by_id.find(*id);
    return it == by_id.end() ? std::nullopt : std::optional<int>(it->second);
  }
  const auto it = by_position.find(position);
  return it == by_position.end() ? std::nullopt : std::optional<int>(it->second);
}

// ---- times, rows, validation -------------------------------------------------------------------

std::optional<std::string> parse_time(std::string_view text_in) {
  // Reads "7" as 07:00, "730" as 07:30, "1345" as 13:45, and "7.30" or "7h30" as 07:30. With a
  // separator the minutes need exactly two characters, so "7h" and "7:5" are refused.
  std::string s = text::strip(text_in);
  for (char& c : s)
    if (c == '.' || c == 'h') c = ':';
  // Lengths are checked in code points, since a digit of another script takes several bytes.
  const std::u32string cps = text::decode(s);
  std::u32string hour_digits, minute_digits;
  const std::size_t colon = cps.find(U':');
  if (colon == std::u32string::npos) {
    if (cps.empty() || cps.size() > 4) return std::nullopt;
    // One or two digits are an hour alone. With three or four, the last two are the minutes: "730"
    // splits into "7" and "30".
    const std::size_t split = cps.size() <= 2 ? cps.size() : cps.size() - 2;
    hour_digits = cps.substr(0, split);
    minute_digits = cps.substr(split);
  } else {
    hour_digits = cps.substr(0, colon);
    minute_digits = cps.substr(colon + 1);
    if (hour_digits.empty() || hour_digits.size() > 2 || minute_digits.size() != 2) return std::nullopt;
  }
  const auto hour = digits_value(hour_digits);
  const auto minute = minute_digits.empty() ? std::optional<int>(0) : digits_value(minute_digits);
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  // The zero-padded form matters beyond display: ordered() and problems() compare times as text,
  // which matches clock order just as long as both parts have two digits.
  return two_digits(*hour) + ":" + two_digits(*minute);
}

std::int64_t minutes(std::string_view time) {
  const std::size_t colon = time.find(':');
  if (colon == std::string_view::npos || time.find(':', colon + 1) != std::string_view::npos)
    throw std::invalid_argument("not a time: '" + std::string(time) + "'");
  const auto hours = text::parse_int(time.substr(0, colon));
  const auto mins = text::parse_int(time.substr(colon + 1));
  // Hours up to this limit times 60 give at most half the 64-bit range, and adding minutes within
  // the limit cannot overflow. This is no check for a time of day: "25:00" gives 1500.
  constexpr std::int64_t LIMIT = std::numeric_limits<std::int64_t>::max() / 120;
  if (!hours || !mins || *hours > LIMIT || *hours < -LIMIT || *mins > LIMIT || *mins < -LIMIT)
    throw std::invalid_argument("not a time: '" + std::string(time) + "'");
  return *hours * 60 + *mins;
}

std::string clock(std::int64_t total) {
  // A day that runs too late piles up at the last minute instead of wrapping to the morning. A row
  // whose start and end both land on 23:59 is then reported by problems() as ending before it
  // starts.
  total = std::clamp<std::int64_t>(total, 0, LAST_MINUTE);
  return two_digits(total / 60) + ":" + two_digits(total % 60);
}

std::vector<Draft> drafts(const SchoolData& data) {
  std::vector<Draft> out;
  for (const Ref<Period>& p : data.ordered_periods())
    out.push_back(Draft{p->id, p->label, p->start_time, p->end_time, p->is_break, p->applies_to});
  return out;
}

std::vector<Draft> ordered(const std::vector<Draft>& rows) {
  // The levels are compared by their texts, so rows equal in time and kind still get a fixed
  // order.
  auto level_texts = [](const Draft& d) {
    std::vector<std::string_view> out;
    for (Level l : d.applies_to) out.push_back(to_text(l));
    return out;
  };
  auto id_text = [](const Draft& d) -> std::string_view {
    if (d.id && !d.id->empty()) return *d.id;
    // The tilde is the last printable ASCII character, so rows without an id come after those
    // whose ids start with a letter or digit.
    return "~";
  };
  std::vector<Draft> out = rows;
  std::stable_sort(out.begin(), out.end(), [&](const Draft& a, const Draft& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    // At the same times the teaching row goes before the break.
    if (a.is_break != b.is_break) return !a.is_break;
    const auto la = level_texts(a), lb = level_texts(b);
    if (la != lb) return std::lexicographical_compare(la.begin(), la.end(), lb.begin(), lb.end());
    return id_text(a) < id_text(b);
  });
  return out;
}

std::map<int, Problem> problems(const std::vector<Draft>& rows, const Levels& levels_in) {
  // The result is keyed by row position and holds one problem per row, as emplace keeps the first.
  // Key -1 stands for the day as a whole. The sorted levels make the level named in a message
  // independent of the caller's order.
  Levels levels = levels_in;
  std::stable_sort(levels.begin(), levels.end(), [](Level a, Level b) { return level_order(a) < level_order(b); });
  std::map<int, Problem> out;
  const int n = static_cast<int>(rows.size());
  // Done for all rows first: the overlap pass leaves these rows out on both sides, because their
  // intervals mean nothing.
  for (int i = 0; i < n; ++i)
    if (rows[i].end <= rows[i].start) out.emplace(i, Problem{std::string(END_BEFORE_START)});
  for (int i = 0; i < n; ++i) {
    if (out.count(i)) continue;
    const Draft& a = rows[i];
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      if (const auto it = out.find(j); it != out.end() && it->second.kind == END_BEFORE_START) continue;
      const Draft& b = rows[j];
      // Rows that merely touch do not overlap: with 07:00 to 07:40 and 07:40 to 08:20, the test
      // "07:40" < "07:40" is false.
      if (!(a.start < b.end && b.start < a.end)) continue;
      if (a.shares_level(b)) {
        // Stays none when the rows have a level in common that is not among the given levels; the
        // overlap is reported all the same.
        std::optional<Level> shared;
        for (Level l : levels)
          if (a.applies(l) && b.applies(l)) {
            shared = l;
            break;
          }
        out.emplace(i, Problem{std::string(OVERLAP), j, shared});
      } else {
        out.emplace(i, Problem{std::string(OTHER_LEVEL), j, std::nullopt});
      }
      // Reports the first clashing row in list order. The other row gets its own entry when the
      // outer loop reaches it.
      break;
    }
  }
  // Key -1 has room for one problem, so the search ends at the first level without a teaching row.
  // An empty level list skips this check.
  for (Level l : levels) {
    const bool taught = std::any_of(rows.begin(), rows.end(), [&](const Draft& r) { return !r.is_break && r.applies(l); });
    if (!taught) {
      out.emplace(-1, Problem{std::string(NO_TEACHING), std::nullopt, l});
      break;
    }
  }
  return out;
}

// The enumerator value is both the sort order and the index into the counters of numbering_of, so
// adding or reordering levels affects both.
int level_order(Level level) { return static_cast<int>(level); }

// ---- numbers, labels, identifiers --------------------------------------------------------------

Numbering numbering(const std::vector<Draft>& items, const RecessMap& recess, const Levels& present) {
  return numbering_of(items, recess, present, [](const Draft& d) { return std::tie(d.id, d.is_break, d.applies_to); });
}

Numbering numbering(const std::vector<Ref<Period>>& items) {
  // The optional id is created inside this lambda, so the tuple has to own its values; the
  // std::tie used for drafts would leave a reference to a dead temporary. The const reference in
  // numbering_of keeps the tuple alive.
  return numbering_of(items, RecessMap{}, Levels{}, [](const Ref<Period>& p) {
    return std::make_tuple(std::optional<std::string>(p->id), p->is_break, std::cref(p->applies_to).get());
  });
}

// No recess map is passed, so a per-level recess is counted here like any other teaching period.
std::map<std::string, int> numbers(const SchoolData& data) { return numbering(data.ordered_periods()).by_id; }

// Reads the patterns of all languages on each call. A loop over many labels should keep one
// LabelPatterns, as labelled() does.
bool is_auto_label(std::string_view label) { return LabelPatterns().is_auto(label); }

std::optional<int> auto_label_number(std::string_view label) {
  // Blank is tested apart because is_auto_label accepts a blank label, which has no number to
  // give.
  if (text::is_blank(label) || !is_auto_label(label)) return std::nullopt;
  std::optional<int> number;
  for (const char32_t c : text::decode(text::strip(label))) {
    if (!text::is_decimal_digit(c)) {
      if (number) break;
      continue;
    }
    // Builds up the first run of digits: "Period 12" gives 1, then 12. The cap at 9999 keeps the
    // multiplication within int however long the run is.
    number = std::min(9999, number.value_or(0) * 10 + text::digit_value(c));
  }
  return number;
}

namespace {

// The break texts the program writes, in every available language, as it writes them.
std::set<std::string> break_texts() {
  // Unlike recess_words(), this keeps the exact texts, without folding and without the extra
  // words. A break label the user typed in other capitals therefore counts as the user's own.
  std::set<std::string> out;
  for (const auto& [code, name] : i18n::available_languages())
    for (std::string_view key : recesses::WORD_KEYS) out.insert(i18n::translate(code, key));
  return out;
}

}  // namespace

bool is_auto_break_label(std::string_view label) {
  const std::string trimmed = text::strip(label);
  return trimmed.empty() || break_texts().contains(trimmed);
}

Draft toggled_break(const Draft& row) {
  Draft next = row;
  next.is_break = !row.is_break;
  // The old kind decides which test applies: a break gives up a break text, a teaching row a
  // generated period label. The label is left empty for labelled() to fill with the text of the
  // new kind.
  if (row.is_break ? is_auto_break_label(row.label) : is_auto_label(row.label)) next.label.clear();
  return next;
}

std::vector<Draft> labelled(const std::vector<Draft>& rows, std::string_view language, const RecessMap& recess,
                            const Levels& present) {
  std::vector<Draft> out = ordered(rows);
  // Numbers are taken from the ordered rows, because the loop below asks for them by position in
  // that same list.
  const Numbering numbers_of = numbering(out, recess, present);
  std::optional<LabelPatterns> patterns;  // read once, and only when a teaching row needs them
  std::optional<std::set<std::string>> breaks;
  for (std::size_t pos = 0; pos < out.size(); ++pos) {
    Draft& row = out[pos];
    if (row.is_break) {
      // A break that has a text keeps it, even one in another language. Just the teaching rows
      // below are renamed when their label is automatic.
      row.label = text::strip(row.label);
      if (row.label.empty()) row.label = i18n::translate(language, BREAK_LABEL_KEY);
      continue;
    }
    // Both are filled together, so breaks holds a value wherever patterns does.
    if (!patterns) patterns.emplace(), breaks.emplace(break_texts());
    // The break text the program gave a recess period is as automatic as a number.
    if (patterns->is_auto(row.label) || breaks->contains(text::strip(row.label))) {
      // A recess of every level it serves is named as a break.
      const auto number = numbers_of.number(row.id, pos);
      row.label = number ? i18n::translate(language, PERIOD_LABEL_KEY, {{"number", *number}})
                         : i18n::translate(language, BREAK_LABEL_KEY);
    }
  }
  return out;
}

std::vector<Draft> new_ids(const std::vector<Draft>& rows, const std::vector<std::string>& taken) {
  // Ids are compared case-folded: an existing "p1" also rules out "P1".
  std::unordered_set<std::string> used;
  for (const std::string& id : taken) used.insert(text::casefold(id));
  for (const Draft& row : rows)
    if (row.id && !row.id->empty()) used.insert(text::casefold(*row.id));
  std::vector<Draft> out = rows;
  for (Draft& row : out) {
    if (row.id) continue;
    const std::string prefix = row.is_break ? "REC_" : "P";
    for (std::int64_t n = 1;; ++n) {
      std::string candidate = prefix + std::to_string(n);
      // The insert tests and reserves in one step, so two new rows cannot get the same id. With
      // "P1" and "p2" in use, two new teaching rows become P3 and P4.
      if (used.insert(text::casefold(candidate)).second) {
        row.id = std::move(candidate);
        break;
      }
    }
  }
  return out;
}

std::vector<Draft> with_ids(const excel_io::LoadResult& result, const std::vector<Draft>& rows) {
  std::vector<std::string> taken = catalog_edits::ids(result, PERIODS);
  // Placements may name a period that is no longer in the sheet; a new period with that id would
  // take them over.
  for (const auto& placement : result.data.placements) taken.push_back(placement->period_id);
  for (const auto& entry : result.data.availability)  // a new period never inherits stale blocks
    if (entry->period_id != WILDCARD) taken.push_back(entry->period_id);
  return new_ids(rows, taken);
}

// ---- applying an edited day --------------------------------------------------------------------

namespace {

using workbook_fixes::RawEdit;

// A parsed cell as text, blanks around removed; none reads as the empty text.
std::string parsed_text(const excel_io::RowSource& row, const char* column) {
  // Numbers are turned into text so that an id typed as a number in the sheet still equals the
  // text in the data. Other kinds, such as a bool, read as empty.
  const std::optional<FieldValue> value = row.values.find(column);
  if (!value) return {};
  if (const auto* text = std::get_if<std::string>(&*value)) return text::strip(*text);
  if (const auto* n = std::get_if<std::int64_t>(&*value)) return std::to_string(*n);
  return {};
}

bool entity_matches(const excel_io::RowSource& row, const Availability& entry) {
  return parsed_text(row, "entity_id") == entry.entity_id;
}

// The sheet row holding each availability entry of the data, by the entry's identity: two equal
// entries take two rows, in sheet order.
std::map<const Availability*, std::int64_t> availability_rows(const excel_io::LoadResult& result) {
  // An entry without a matching row gets no place in the map, so users of the map must test for
  // end() before they touch the sheet.
  const std::vector<const excel_io::RowSource*> rows = catalog_edits::data_rows(result, catalog_edits::AVAILABILITY);
  std::vector<bool> taken(rows.size(), false);
  std::map<const Availability*, std::int64_t> out;
  for (const auto& entry : result.data.availability) {
    const std::string type(to_text(entry->entity_type));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (taken[i]) continue;
      const excel_io::RowSource& row = *rows[i];
      if (parsed_text(row, "entity_type") == type && parsed_text(row, "day") == entry->day &&
          parsed_text(row, "period_id") == entry->period_id && entity_matches(row, *entry)) {
        // The key is the object's address. Lookups work with the entries of this result and not
        // with copies of them.
        out.emplace(entry.get(), row.number);
        taken[i] = true;
        break;
      }
    }
  }
  return out;
}

// Cuts at the last '#': "ab#2" gives "ab". Without one, rfind returns npos and the whole id is
// kept.
std::string lesson_of(const std::string& block_id) { return block_id.substr(0, block_id.rfind('#')); }

std::vector<MovedBlock> moved_blocks(const SchoolData& data, const std::vector<PeriodMove>& moves) {
  // Keyed by level and old period, with no level for a move that holds for the whole day. If two
  // moves share a key, the later one wins.
  std::map<std::pair<std::optional<Level>, std::string>, std::string> to;
  for (const PeriodMove& move : moves)
    if (move.old_id && *move.old_id != move.new_id) to[{move.level, *move.old_id}] = move.new_id;
  if (to.empty()) return {};
  std::map<std::string, Level> section_level;
  for (const auto& section : data.sections) section_level.emplace(section->id, section->level);
  std::map<std::string, std::optional<Level>> lesson_level;
  for (const auto& lesson : data.lessons) {
    const auto it = section_level.find(lesson->section_id);
    lesson_level.emplace(lesson->id, it == section_level.end() ? std::nullopt : std::optional<Level>(it->second));
  }
  std::vector<MovedBlock> out;
  // Each placement is looked up once, by the period it has now, so a swap works: with P1 to P2 and
  // P2 to P1, a block on P1 ends on P2 and is not sent back.
  for (const auto& placement : data.placements) {
    const auto lesson = lesson_level.find(lesson_of(placement->block_id));
    const std::optional<Level> level = lesson == lesson_level.end() ? std::nullopt : lesson->second;
    // A move for the lesson's own level goes before one for the whole day. A lesson whose section
    // is unknown has no level and can match just the latter.
    auto it = to.find({level, placement->period_id});
    if (it == to.end()) it = to.find({std::nullopt, placement->period_id});
    if (it != to.end()) out.push_back({placement->block_id, placement->period_id, it->second});
  }
  return out;
}

FieldValue levels_value(const Levels& levels) {
  std::vector<std::string> out;
  for (Level level : levels) out.emplace_back(to_text(level));
  return out;
}

// Refuses a week the timetable cannot hold, with the problem compiler's messages.
void check_limits(std::size_t days, std::size_t rows) {
  const auto r = static_cast<std::int64_t>(rows), slots = static_cast<std::int64_t>(days) * r;
  // The row limit is tested first, so a day with too many rows gets that message even if the slot
  // total is over its limit too.
  if (r > MAX_DAY_ROWS)
    throw problem::ProblemTooLargeError("problem.too_many_day_rows", {{"rows", r}, {"max", MAX_DAY_ROWS}});
  if (slots > MAX_SLOTS)
    throw problem::ProblemTooLargeError("problem.too_many_slots", {{"slots", slots}, {"max", MAX_SLOTS}});
}

// Rows are addressed by their id, so a repeated id would make every edit land on its first row.
void check_unique_ids(const excel_io::LoadResult& result) {
  std::set<std::string> seen;
  for (const std::string& id : catalog_edits::ids(result, PERIODS))
    if (!seen.insert(id).second) throw UserError("school_day.repeated_period_id", {{"id", id}});
}

}  // namespace

// Collects the edits that turn the loaded day into the wanted one, and returns none when there are
// none. The result passed in stays as it is: the outcome is a list of edits plus a copy of the
// data as it will look afterwards. Periods are matched by id, never by position, so a row with a
// known id is an update however far it moved. Limits and repeated ids are checked before any edit
// is built and reported by exception.
std::optional<Change> change(const excel_io::LoadResult& result, const excel_aliases::ExcelAliases& aliases,
                             const std::vector<std::string>& days_in, const std::vector<Draft>& rows,
                             const std::set<std::string>& placed, const std::vector<PeriodMove>& moves,
                             const std::optional<RecessMap>& recess) {
  const SchoolData& data = result.data;
  // 1. the days in week order
  std::vector<std::string> days;
  // Walking DAYS puts the days in week order and drops repeated and unknown names.
  for (std::string_view day : DAYS)
    if (std::find(days_in.begin(), days_in.end(), day) != days_in.end()) days.emplace_back(day);
  check_limits(days.size(), rows.size());
  check_unique_ids(result);

  // 2, 3. the prepared rows; the existing and wanted periods by id
  // Labelled once every row has its id, which the per-level recesses name.
  const std::vector<Draft> prepared = labelled(with_ids(result, ordered(rows)), result.source.language,
                                               recess ? *recess : recesses::by_level(data),
                                               recesses::levels_in_use(data));
  // Both maps hold raw pointers, into the loaded data and into prepared. Neither may be changed
  // while the maps are in use.
  std::map<std::string, const Period*> existing;
  for (const auto& period : data.periods) existing.emplace(period->id, period.get());
  std::map<std::string, const Draft*> wanted;
  for (const Draft& row : prepared) wanted.emplace(*row.id, &row);

  catalog_edits::ColumnPlan plan(result, aliases);
  std::vector<RawEdit> edits;
  const auto append = [&](std::vector<RawEdit> more) {
    edits.insert(edits.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  // Rows to delete per sheet title, sheets in the order they first receive one.
  std::vector<std::pair<std::string, std::set<std::int64_t>>> deletions;
  // Deletions wait until all other edits are listed: with row 5 gone, what was row 8 would be row
  // 7, and a later edit of row 8 would hit the wrong one. The set merges repeated requests and
  // keeps the rows sorted, so that they can be deleted from the bottom up.
  const auto delete_later = [&](const std::string& title, std::int64_t row) {
    auto it = std::find_if(deletions.begin(), deletions.end(), [&](const auto& d) { return d.first == title; });
    if (it == deletions.end()) it = deletions.insert(deletions.end(), {title, {}});
    it->second.insert(row);
  };

  // 4. updates
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const Draft& row = prepared[i];
    const auto it = existing.find(*row.id);
    if (it == existing.end()) continue;
    const Period& old = *it->second;
    // The order is rewritten as 1, 2, 3 from the position in the day: stored orders 1, 2, 5 lead
    // to one edit, setting the third to 3.
    const std::int64_t order = static_cast<std::int64_t>(i) + 1;
    // Entries are matched with COLUMNS by index, so both lists must keep the same order.
    const std::array<std::pair<bool, FieldValue>, 6> columns{{
        {order != old.order, FieldValue{order}},
        {row.label != old.label, FieldValue{row.label}},
        {row.start != old.start_time, FieldValue{row.start}},
        {row.end != old.end_time, FieldValue{row.end}},
        {row.is_break != old.is_break, FieldValue{row.is_break}},
        {row.applies_to != old.applies_to, levels_value(row.applies_to)},
    }};
    for (std::size_t c = 0; c < COLUMNS.size(); ++c)
      if (columns[c].first)
        append(catalog_edits::set_field(result, PERIODS, *row.id, COLUMNS[c], columns[c].second, aliases, &plan));
  }
  // 5. additions
  std::int64_t added = 0;
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const Draft& row = prepared[i];
    if (existing.count(*row.id)) continue;
    OrderedMap<std::string, FieldValue> fields;
    fields.insert_or_assign("period_id", FieldValue{*row.id});
    fields.insert_or_assign("order", FieldValue{static_cast<std::int64_t>(i) + 1});
    fields.insert_or_assign("label", FieldValue{row.label});
    fields.insert_or_assign("start_time", FieldValue{row.start});
    fields.insert_or_assign("end_time", FieldValue{row.end});
    fields.insert_or_assign("is_break", FieldValue{row.is_break});
    fields.insert_or_assign("applies_to", levels_value(row.applies_to));
    append(catalog_edits::add_entity(result, PERIODS, fields, aliases, added++, &plan));
  }
  // 6. period rows to delete
  for (const auto& period : data.periods)
    if (!wanted.count(period->id))
      if (const excel_io::RowSource* found = catalog_edits::row_of(result, PERIODS, period->id))
        delete_later(plan.sheet(PERIODS).title, found->number);
  // 7. school days
  if (days != data.config.school_days)
    append(catalog_edits::set_config(result, "school_days", FieldValue{days}, aliases, 0, &plan));
  // 8. vanished periods
  std::set<std::string> vanished;
  // A teaching period that turns into a break counts as vanished as well, since blocks stand on
  // teaching periods. The opposite change does not.
  for (const auto& period : data.periods) {
    const auto it = wanted.find(period->id);
    if (it == wanted.end() || (it->second->is_break && !period->is_break)) vanished.insert(period->id);
  }
  // 9. availability
  const excel_io::SheetSource* sheet = result.source.sheets.find(std::string(catalog_edits::AVAILABILITY));
  const std::map<const Availability*, std::int64_t> row_map = availability_rows(result);
  std::map<std::pair<std::string, std::string>, std::string> level_moves;
  for (const PeriodMove& move : moves)
    if (move.level && move.old_id && *move.old_id != move.new_id)
      level_moves[{std::string(to_text(*move.level)), *move.old_id}] = move.new_id;
  const std::int64_t* period_column = sheet ? sheet->columns.find(std::string("period_id")) : nullptr;
  std::int64_t availability = 0, blocks = 0;
  std::vector<Ref<Availability>> kept;
  const auto on_wildcard = [](const std::string& s) { return s == WILDCARD; };
  for (const auto& entry : data.availability) {
    const auto row = row_map.find(entry.get());
    if (entry->entity_type == EntityType::LEVEL) {
      // A level's block follows its period to the new id. This runs before the drop test, because
      // the old id has often vanished and the block would be thrown away. Without a sheet row or
      // period column to edit, the entry falls through to the normal rules.
      const auto to = level_moves.find({entry->entity_id, entry->period_id});
      if (to != level_moves.end() && row != row_map.end() && sheet && period_column) {
        edits.push_back(RawEdit{std::string(workbook_fixes::SET_CELL), sheet->title, row->second, *period_column,
                                xlsx::Value{to->second}});
        Availability moved = *entry;
        moved.period_id = to->second;
        kept.push_back(std::make_shared<const Availability>(std::move(moved)));
        continue;
      }
    }
    // A wildcard names no particular period or day, so it outlives the removal of any of them.
    bool dropped = (!on_wildcard(entry->period_id) && vanished.count(entry->period_id)) ||
                   (!on_wildcard(entry->day) && std::find(days.begin(), days.end(), entry->day) == days.end());
    // The period still exists here, but a level's block on it goes when the period no longer
    // serves that level.
    if (!dropped && entry->entity_type == EntityType::LEVEL && !on_wildcard(entry->period_id)) {
      const auto it = wanted.find(entry->period_id);
      if (it != wanted.end())
        if (const auto level = from_text<Level>(entry->entity_id)) dropped = !it->second->applies(*level);
    }
    if (!dropped) {
      kept.push_back(entry);
      continue;
    }
    if (row != row_map.end() && sheet) delete_later(sheet->title, row->second);
    if (entry->entity_type == EntityType::SCHOOL || entry->entity_type == EntityType::LEVEL)
      ++blocks;
    else
      ++availability;
  }
  // 10. deletions, sheet by sheet, bottom-up
  for (const auto& [title, numbers_of] : deletions)
    for (auto it = numbers_of.rbegin(); it != numbers_of.rend(); ++it)
      edits.push_back(RawEdit{std::string(workbook_fixes::DELETE_ROW), title, *it});
  // 11.
  if (edits.empty()) return std::nullopt;

  // 12. the data after the edit
  SchoolData after = data;
  // This copy is rebuilt by hand from the same rows as the edits above. A change to what those
  // write needs the same change here, or the result would describe another day than the workbook.
  after.periods.clear();
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    const Draft& row = prepared[i];
    after.periods.push_back(std::make_shared<const Period>(Period{*row.id, static_cast<std::int64_t>(i) + 1, row.label,
                                                                  row.start, row.end, row.is_break, row.applies_to}));
  }
  after.availability = std::move(kept);
  after.config.school_days = days;
  std::vector<MovedBlock> moved = moved_blocks(data, moves);
  if (!moved.empty()) {
    std::map<std::string, std::string> start_of;
    for (const MovedBlock& m : moved) start_of[m.block_id] = m.new_id;
    for (auto& placement : after.placements)
      if (const auto it = start_of.find(placement->block_id); it != start_of.end()) {
        // The placement object is shared with the original data, so a copy is altered and only the
        // reference in the new data is replaced.
        Placement shifted = *placement;
        shifted.period_id = it->second;
        placement = std::make_shared<const Placement>(std::move(shifted));
      }
  }
  // 13, 14.
  Change out{std::move(edits), {}, {}, {}, availability, blocks, std::move(moved), std::move(after)};
  // With no block placed nothing can leave the timetable, so the state is not loaded, and shelved,
  // pinned and grades stay empty.
  if (placed.empty()) return out;
  // 15. what leaves the timetable
  const constraints::LoadedState loaded = constraints::load_state(*out.data);
  // The edited data is loaded and its displaced placements are taken; those that are not in placed
  // are ignored.
  for (const auto& placement : loaded.displaced)
    if (placed.count(placement->block_id)) out.shelved.insert(placement->block_id);
  for (const auto& placement : data.placements)
    if (placement->pinned && out.shelved.count(placement->block_id)) out.pinned.insert(placement->block_id);
  // Gathered in a set first, so a section with several shelved blocks is listed once, and then
  // read out in the order of data.sections.
  std::set<std::string> owning;
  for (const std::string& block : out.shelved)
    for (const auto& lesson : data.lessons)
      if (lesson->id == lesson_of(block)) owning.insert(lesson->section_id);
  for (const auto& section : data.sections)
    if (owning.count(section->id)) out.grades.push_back(section->id);
  return out;
}

// ---- generation --------------------------------------------------------------------------------

std::vector<Draft> generate(std::string_view start, int length, int count, const std::vector<Recess>& recesses,
                            std::string_view language) {
  std::int64_t now = minutes(start);
  std::map<int, const Recess*> by_after;
  // The last recess given for a position wins. For a start of 07:00, length 40, count 3 and a
  // 20-minute recess after 2, the rows are 07:00 to 07:40, 07:40 to 08:20, a break to 08:40, and
  // 08:40 to 09:20.
  for (const Recess& r : recesses) by_after[r.after] = &r;
  std::vector<Draft> out;
  int number = 0;
  auto add_period = [&] {
    ++number;
    out.push_back(Draft{std::nullopt, i18n::translate(language, PERIOD_LABEL_KEY, {{"number", number}}), clock(now),
                        clock(now + length)});
    now += length;
  };
  for (int m = 1; m <= count; ++m) {
    add_period();
    const auto it = by_after.find(m);
    // A recess after the last period is ignored, so the day does not end with a break.
    if (it == by_after.end() || m >= count) continue;
    const Recess& r = *it->second;
    // A by-level recess becomes an ordinary numbered period of the usual length, and its own
    // length is not used. The day then has one teaching period more than count.
    if (r.by_level) {
      add_period();
    } else {
      out.push_back(Draft{std::nullopt, i18n::translate(language, r.lunch ? LUNCH_LABEL_KEY : BREAK_LABEL_KEY),
                          clock(now), clock(now + r.length), true});
      now += r.length;
    }
  }
  return out;
}

std::vector<int> by_level_positions(int count, const std::vector<Recess>& recesses) {
  // Only what `generate` makes: the last recess given for each `after`, between the periods.
  std::map<int, const Recess*> by_after;
  for (const Recess& r : recesses) by_after[r.after] = &r;
  std::vector<int> out;
  // Counts the extra periods put in so far. With count 6 and by-level recesses after 2 and 4, the
  // results are 2 and 5: the zero-based places of the extra periods among the teaching rows.
  // Normal breaks are not counted.
  int shift = 0;
  for (const auto& [after, r] : by_after) {
    if (after < 1 || after >= count || !r->by_level) continue;
    out.push_back(after + shift);
    ++shift;
  }
  return out;
}

// ---- one level's day ---------------------------------------------------------------------------

std::vector<std::size_t> of_level(const std::vector<Draft>& rows, std::optional<Level> level) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!level || rows[i].applies(*level)) out.push_back(i);
  return out;
}

std::optional<Levels> without(const Levels& levels, Level level, const Levels& present) {
  // An empty list has to be spelled out before a level can be taken from it: with A and B known,
  // empty without A gives B. When nothing is left the answer is none rather than an empty list,
  // which would mean all levels.
  const Levels& known_levels = known(present);
  Levels out;
  for (Level l : levels.empty() ? known_levels : levels)
    if (l != level && contains(known_levels, l)) out.push_back(l);
  if (out.empty()) return std::nullopt;
  return out;
}

Levels without_level(const Levels& levels, Level level, const Levels& present) {
  // Turns none into an empty list. Where "no level left" must not be read as "all levels", use
  // without() instead.
  return without(levels, level, present).value_or(Levels{});
}

Levels with(const Levels& levels, Level level, const Levels& present) {
  // The row already serves all levels; adding one would narrow it to that one.
  if (levels.empty()) return {};
  Levels widened;
  for (Level l : all_levels())
    if (l == level || contains(levels, l)) widened.push_back(l);
  const Levels& known_levels = known(present);
  // A list that covers all known levels is folded back to the empty one, so the same meaning has
  // one spelling and comparisons do not report a difference: with A and B known, A with B gives
  // empty.
  if (std::all_of(known_levels.begin(), known_levels.end(), [&](Level l) { return contains(widened, l); })) return {};
  return widened;
}

LevelDay for_level(const std::vector<Draft>& rows, std::optional<Level> level, const std::vector<Draft>& new_rows,
                   const Levels& present) {
  // Without a level the new rows replace the whole day. With one, they replace that level's day
  // alone: rows are reused, taken over or added, and rows of other levels stay for those levels.
  const std::vector<Draft> incoming = ordered(new_rows);
  LevelDay out;
  if (!level) {
    std::array<std::vector<const Draft*>, 2> old;  // [teaching, break]
    const std::vector<Draft> old_rows = ordered(rows);
    for (const Draft& r : old_rows) old[r.is_break].push_back(&r);
    std::array<std::size_t, 2> counter{};
    for (Draft row : incoming) {
      const auto& list = old[row.is_break];
      std::size_t& c = counter[row.is_break];
      // Ids pass on in day order within each kind. Old P1 and P2 with three new teaching rows give
      // P1, P2 and none; the third gets an id later from new_ids().
      row.id = c < list.size() ? list[c]->id : std::nullopt;
      row.applies_to.clear();
      out.rows.push_back(std::move(row));
      ++c;
    }
    return out;
  }
  const Level lv = *level;
  std::vector<Draft> old_rows;
  for (std::size_t i : of_level(rows, lv)) old_rows.push_back(rows[i]);
  old_rows = ordered(old_rows);
  // Just these rows may be overwritten with new times. Changing a row that other levels use as
  // well would change their day too.
  std::array<std::vector<const Draft*>, 2> own;  // the level's own rows, [teaching, break]
  for (const Draft& r : old_rows)
    if (r.applies_to == Levels{lv}) own[r.is_break].push_back(&r);

  std::vector<Draft> work = rows;
  std::vector<char> claimed(work.size(), 0);
  std::vector<std::pair<const Draft*, std::size_t>> pairs;  // (new row, working position)
  std::array<std::size_t, 2> counter{};
  for (const Draft& row : incoming) {
    // First choice is an unclaimed row with the same times and kind, whichever levels it serves.
    // It keeps its id and label and is widened to this level when needed.
    std::optional<std::size_t> at;
    for (std::size_t p = 0; p < work.size() && !at; ++p)
      if (!claimed[p] && work[p].start == row.start && work[p].end == row.end && work[p].is_break == row.is_break)
        at = p;
    if (at) {
      Draft& found = work[*at];
      if (!found.applies(lv)) found.applies_to = with(found.applies_to, lv, present);
    } else {
      const auto& list = own[row.is_break];
      const std::size_t c = counter[row.is_break];
      // Second choice is the level's own row at the same place in the count of that kind. If a
      // match by time has claimed it already, the search finds nothing and the new row is added
      // without an id.
      const std::optional<std::string> inherited = c < list.size() ? list[c]->id : std::nullopt;
      if (inherited)
        for (std::size_t p = 0; p < work.size() && !at; ++p)
          if (!claimed[p] && work[p].id == inherited) at = p;
      Draft placed = row;
      placed.applies_to = {lv};
      if (at) {
        placed.id = inherited;
        work[*at] = std::move(placed);
      } else {
        placed.id = std::nullopt;
        work.push_back(std::move(placed));
        // The flags must grow together with work, since both are read by the same index.
        claimed.push_back(0);
        at = work.size() - 1;
      }
    }
    claimed[*at] = 1;
    pairs.emplace_back(&row, *at);
    ++counter[row.is_break];
  }

  std::vector<std::optional<std::size_t>> index_of(work.size());
  for (std::size_t p = 0; p < work.size(); ++p) {
    Draft& r = work[p];
    // A row of this level that no new row claimed loses the level. If no other level uses it, it
    // is dropped and its index_of entry stays empty.
    if (!claimed[p] && r.applies(lv) && r.id) {
      auto narrowed = without(r.applies_to, lv, present);
      if (!narrowed) continue;
      r.applies_to = std::move(*narrowed);
    }
    index_of[p] = out.rows.size();
    out.rows.push_back(std::move(r));
  }

  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first->start, a.first->end) < std::tie(b.first->start, b.first->end);
  });
  for (const bool is_break : {false, true}) {
    std::vector<const Draft*> old_of_kind;
    for (const Draft& r : old_rows)
      if (r.is_break == is_break) old_of_kind.push_back(&r);
    // The k-th old row of a kind is paired with the k-th new one, teaching rows and breaks apart.
    // Four old teaching rows and three new ones give three moves; the fourth old row gets none.
    std::size_t k = 0;
    for (const auto& [row, pos] : pairs) {
      if (row->is_break != is_break) continue;
      if (k == old_of_kind.size()) break;
      // pairs holds claimed positions, and claimed rows are not dropped above, so index_of has a
      // value here.
      out.moves.push_back(Move{lv, old_of_kind[k]->id, *index_of[pos]});
      ++k;
    }
  }
  return out;
}

std::optional<std::int64_t> period_length(const std::vector<Draft>& rows) {
  // The lengths 40, 40, 45 give 40. A day without teaching rows gives none.
  std::vector<std::int64_t> lengths;
  for (const Draft& r : rows)
    if (!r.is_break) lengths.push_back(length_of(r));
  return mode(lengths);
}

// ---- recess schemes and level groups -----------------------------------------------------------

std::optional<std::string> split_blocker(const std::vector<Draft>& rows) {
  // A break can become a period just when it is as long as the usual period. With periods of 40
  // minutes, a single break of 20 blocks the split for the whole day.
  const auto usual = period_length(rows);
  if (!usual) return std::string(SPLIT_BREAK_LENGTH);
  for (const Draft& r : rows)
    if (r.is_break && length_of(r) != *usual) return std::string(SPLIT_BREAK_LENGTH);
  return std::nullopt;
}

std::pair<std::vector<Draft>, std::vector<std::string>> split_rows(const std::vector<Draft>& rows) {
  std::pair<std::vector<Draft>, std::vector<std::string>> out{rows, {}};
  for (Draft& r : out.first) {
    if (!r.is_break) continue;
    // A label the user wrote goes along; the break word makes way for the period's number.
    r = toggled_break(r);
    // The second list names the rows that were breaks, so they can be entered as recesses. A row
    // without an id is turned too but cannot be named.
    if (r.id) out.second.push_back(*r.id);
  }
  return out;
}

namespace {

std::vector<std::string> sorted_recesses(const RecessMap& recess, Level level) {
  const auto it = recess.find(level);
  // Sorting lets two lists be compared whatever their order: P5, P3 and P3, P5 become equal for
  // join_blocker() and scheme().
  std::vector<std::string> out = it == recess.end() ? std::vector<std::string>{} : it->second;
  std::sort(out.begin(), out.end());  // UTF-8 byte order is code-point order
  return out;
}

}  // namespace

std::optional<std::string> join_blocker(const RecessMap& recess, const Levels& levels) {
  // A level without recesses adds an empty list, so one level with a recess on P3 and another with
  // none count as different.
  std::set<std::vector<std::string>> distinct;
  for (Level l : levels) distinct.insert(sorted_recesses(recess, l));
  if (distinct.size() > 1) return std::string(JOIN_DIFFERENT);
  return std::nullopt;
}

std::vector<Draft> join_rows(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& levels) {
  std::vector<Draft> out = rows;
  if (levels.empty()) return out;
  // Reads the recesses of the first level alone, which speaks for the rest when join_blocker() has
  // found no difference between them.
  const auto it = recess.find(levels.front());
  if (it == recess.end()) return out;
  const std::set<std::string> ids(it->second.begin(), it->second.end());
  for (Draft& r : out) {
    if (!r.id || !ids.count(*r.id)) continue;
    // As the break box turns a row: a label the user wrote stays, an automatic one makes way for
    // the break word.
    if (!r.is_break)
      r = toggled_break(r);
    else if (is_auto_break_label(r.label))
      r.label.clear();
  }
  return out;
}

Scheme scheme(const std::vector<Draft>& rows, const RecessMap& recess, Level level) {
  Scheme out;
  // The ids are listed in day order, so levels compare equal when they use the same rows and the
  // same recesses. Rows without an id all look alike here.
  for (const Draft& r : ordered(rows))
    if (r.applies(level)) out.first.push_back(r.id);
  out.second = sorted_recesses(recess, level);
  return out;
}

std::vector<Levels> groups(const std::vector<Draft>& rows, const RecessMap& recess, const Levels& levels) {
  std::vector<Levels> out;
  // Maps a scheme to its place in out. Groups appear in the order their first level is met, and
  // the levels inside keep the order they were given in.
  std::map<Scheme, std::size_t> group_of;
  for (Level l : levels) {
    const auto [it, added] = group_of.emplace(scheme(rows, recess, l), out.size());
    if (added) out.emplace_back();
    out[it->second].push_back(l);
  }
  return out;
}

std::pair<std::vector<Draft>, RecessMap> regroup(const std::vector<Draft>& rows, const RecessMap& recess,
                                                 const std::vector<Levels>& chosen, const Levels& present) {
  for (const Levels& group : chosen)
    if (group.empty()) throw std::invalid_argument("a level group needs at least one level");
  // Works on copies and rewrites them through the names bound below; the lowest level of a group
  // is the one whose day the others take over.
  std::pair<std::vector<Draft>, RecessMap> out{rows, recess};
  auto& [result, map] = out;
  for (Levels group : chosen) {
    std::stable_sort(group.begin(), group.end(), [](Level a, Level b) { return level_order(a) < level_order(b); });
    const Level lead = group.front();
    for (std::size_t k = 1; k < group.size(); ++k) {
      const Level joining = group[k];
      // Rows the lead uses are widened to the joining level. A shared row that the joining level
      // has and the lead lacks is narrowed: with lead A and joining B, a row for B and C becomes
      // one for C.
      for (Draft& r : result) {
        const bool to_lead = r.applies(lead), to_joining = r.applies(joining);
        if (to_lead && !to_joining) {
          r.applies_to = with(r.applies_to, joining, present);
        } else if (to_joining && !to_lead) {
          if (auto narrowed = without(r.applies_to, joining, present)) r.applies_to = std::move(*narrowed);
        }
      }
      // Read from the recesses passed in rather than from the copy being rewritten, so what
      // earlier groups changed has no influence.
      const auto it = recess.find(lead);
      map[joining] = it == recess.end() ? std::vector<std::string>{} : it->second;
    }
  }
  // A level that took over a day without recesses now has an empty list; removing it keeps the map
  // to levels that have some.
  std::erase_if(map, [](const auto& entry) { return entry.second.empty(); });
  return out;
}

// ---- periods of a level group ------------------------------------------------------------------

std::vector<std::pair<std::size_t, std::optional<int>>> group_numbers(const std::vector<Draft>& rows,
                                                                      const RecessMap& recess, const Levels& group) {
  // The lead level stands for the whole group, which is expected to share one day. Recess rows and
  // breaks are listed with no number.
  const Level lead = lead_level(group);
  std::set<std::string> recess_ids;
  if (const auto it = recess.find(lead); it != recess.end()) recess_ids.insert(it->second.begin(), it->second.end());
  std::vector<std::size_t> positions = of_level(rows, lead);
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(rows[a].start, rows[a].end) < std::tie(rows[b].start, rows[b].end);
  });
  // Pairs come in time order, but each position still refers to the rows as they were passed in.
  std::vector<std::pair<std::size_t, std::optional<int>>> out;
  int counter = 0;
  for (std::size_t p : positions) {
    const Draft& r = rows[p];
    if (r.is_break || (r.id && recess_ids.count(*r.id)))
      out.emplace_back(p, std::nullopt);
    else
      out.emplace_back(p, ++counter);
  }
  return out;
}

std::vector<Draft> group_added(const std::vector<Draft>& rows, const Levels& group, const Levels& present) {
  const Level lead = lead_level(group);
  std::vector<Draft> out = rows;
  std::vector<Draft> own;
  for (const Draft& r : rows)
    if (r.applies(lead)) own.push_back(r);
  std::optional<std::string> group_end;
  // The end of the group's last row by start time. It stays none when the group has no rows, and
  // then any teaching row the lead lacks may be chosen.
  if (!own.empty()) group_end = ordered(own).back().end;

  std::optional<std::size_t> chosen;
  // Looks for the earliest teaching row that the lead does not have and that starts no sooner than
  // the group's day ends. Sharing such a row is preferred to adding one beside it.
  for (std::size_t p = 0; p < rows.size(); ++p) {
    const Draft& r = rows[p];
    if (r.applies(lead) || r.is_break || (group_end && r.start < *group_end)) continue;
    if (!chosen || r.start < rows[*chosen].start) chosen = p;
  }
  if (chosen) {
    Levels levels = rows[*chosen].applies_to;
    for (Level l : group) levels = with(levels, l, present);
    out[*chosen].applies_to = std::move(levels);
    return out;
  }

  // Falls back to 40 minutes when there is no teaching row or the usual length is zero, as a row
  // of no length could not be used.
  std::int64_t length = period_length(rows).value_or(0);
  if (length == 0) length = DEFAULT_LENGTH;
  std::string start(DEFAULT_START);
  // Starts after the latest end among all rows, not just the group's, so it overlaps no other
  // level's row. With a last end of 09:20 and a usual length of 40 the new row is 09:20 to 10:00;
  // an empty day starts at 07:00.
  if (!rows.empty())
    start = std::max_element(rows.begin(), rows.end(), [](const Draft& a, const Draft& b) { return a.end < b.end; })->end;
  const std::string end = clock(minutes(start) + length);
  const Levels& known_levels = known(present);
  // Left empty when the group covers all known levels, in keeping with what with() returns.
  Levels applies_to;
  if (!std::all_of(known_levels.begin(), known_levels.end(), [&](Level l) { return contains(group, l); }))
    for (Level l : all_levels())
      if (contains(group, l)) applies_to.push_back(l);
  out.push_back(Draft{std::nullopt, "", start, end, false, std::move(applies_to)});
  return out;
}

std::vector<Draft> group_removed(const std::vector<Draft>& rows, const Levels& group, const Levels& present) {
  // Takes the last teaching period from the group, judged by the lead's rows; breaks are not
  // considered.
  const Level lead = lead_level(group);
  std::vector<std::size_t> teaching;
  for (std::size_t p = 0; p < rows.size(); ++p)
    if (rows[p].applies(lead) && !rows[p].is_break) teaching.push_back(p);
  std::vector<Draft> out = rows;
  // The group keeps its last remaining teaching period, so the rows come back unchanged.
  if (teaching.size() <= 1) return out;
  const std::size_t last = *std::max_element(teaching.begin(), teaching.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(rows[a].start, rows[a].end) < std::tie(rows[b].start, rows[b].end);
  });
  // Levels are taken off one by one, and the loop must stop at none, because the next round reads
  // the value. If other levels remain the row stays for them; otherwise it is erased.
  std::optional<Levels> levels = rows[last].applies_to;
  for (Level l : group) {
    levels = without(*levels, l, present);
    if (!levels) break;
  }
  if (levels)
    out[last].applies_to = std::move(*levels);
  else
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(last));
  return out;
}

}  // namespace core::school_day

// ---- hashing -----------------------------------------------------------------------------------

namespace {

// Folds a value into the running seed. The shifts make the outcome depend on order, so the fields
// must be mixed in a fixed sequence.
void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::size_t std::hash<core::school_day::Draft>::operator()(const core::school_day::Draft& row) const noexcept {
  // The fields mixed here must agree with the equality of Draft: one that equality ignored would
  // give equal rows different hashes, and unordered containers would miss them.
  std::size_t seed = 0;
  mix(seed, row.id ? std::hash<std::string>{}(*row.id) : 0x5151);
  // Tells a row without an id from one whose id text happens to hash to the substitute value used
  // above.
  mix(seed, row.id.has_value());
  mix(seed, std::hash<std::string>{}(row.label));
  mix(seed, std::hash<std::string>{}(row.start));
  mix(seed, std::hash<std::string>{}(row.end));
  mix(seed, row.is_break);
  // Adding 1 keeps the first level from going in as plain zero. The size mixed in afterwards marks
  // where the list ends.
  for (core::Level l : row.applies_to) mix(seed, static_cast<std::size_t>(l) + 1);
  mix(seed, row.applies_to.size());
  return seed;
}

std::size_t std::hash<core::school_day::Recess>::operator()(const core::school_day::Recess& r) const noexcept {
  std::size_t seed = 0;
  mix(seed, std::hash<int>{}(r.after));
  mix(seed, std::hash<int>{}(r.length));
  mix(seed, r.lunch);
  mix(seed, r.by_level);
  return seed;
}

std::size_t std::hash<core::school_day::Template>::operator()(const core::school_day::Template& t) const noexcept {
  std::size_t seed = 0;
  mix(seed, std::hash<std::string>{}(t.key));
  mix(seed, std::hash<std::string>{}(t.start));
  mix(seed, std::hash<int>{}(t.length));
  mix(seed, std::hash<int>{}(t.count));
  for (const auto& r : t.recesses) mix(seed, std::hash<core::school_day::Recess>{}(r));
  mix(seed, t.recesses.size());
  // Tells a template without days from one with an empty list; the loop mixes in nothing for
  // either.
  mix(seed, t.days.has_value());
  if (t.days)
    for (const auto& d : *t.days) mix(seed, std::hash<std::string>{}(d));
  return seed;
}
