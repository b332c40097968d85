/*
 * Keeps log entries as message keys with parameters and turns them into text only when asked, in
 * the language then current. prepared_params() first renders messages nested inside others;
 * entry_message() fills the plain line from the result, and segments() the same line cut into
 * pieces with a kind for each value. LogModel holds the entries up to a cap and tells its caller
 * how the filtered view changes with each new one.
 */
#include "ui/widgets/log_logic.hpp"

#include <algorithm>
#include <ctime>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/message_format.hpp"

namespace ui::widgets {

namespace {

constexpr std::string_view KEY_SUFFIX = "_key";

std::string level_text(std::string_view level) { return core::i18n::t("log.level." + std::string(level)); }

}  // namespace

// Accepts an optional minus, digits, one decimal part after a point or comma, one space and a
// percent sign, and nothing after that. "-12,5 %" passes; ".5", "12." and "1,234,567" do not, the
// last because a second comma is left over. Decoding first makes each character one element,
// whatever its length in bytes.
bool reads_as_number(std::string_view text) {
  const std::u32string s = core::text::decode(text);
  std::size_t i = 0;
  // Moves the shared position past a run of digits and reports whether there was at least one.
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && core::text::is_decimal_digit(s[i])) ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == U'-') ++i;
  if (!digits()) return false;
  if (i < s.size() && (s[i] == U'.' || s[i] == U',')) {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && core::text::is_space(s[i])) ++i;
  if (i < s.size() && s[i] == U'%') ++i;
  return i == s.size();
}

std::string_view kind_of(std::string_view name, const core::ParamValue& value) {
  // A truth value is no number, whatever its text.
  if (value.is_int() || value.is_double()) return NUMBER;
  if (!value.is_bool() && reads_as_number(core::message_format::to_text(value))) return NUMBER;
  // The number tests come first, so a "period" holding 3 is a number and only one holding other
  // text is a time. The name is matched by substring, so "days" counts as well.
  if (name.find("day") != std::string_view::npos || name.find("period") != std::string_view::npos) return WHEN;
  if (std::find(NAMES.begin(), NAMES.end(), name) != NAMES.end()) return NAME;
  return "";
}

namespace {

// The parameters of a nested message "x": those named "x.<name>", under <name>.
core::Params nested_params(const core::Params& params, std::string_view outer) {
  core::Params inner;
  // The dot keeps "x_key" and "xy.name" out when the outer name is "x". Deeper names lose one
  // level only: "x.y.n" becomes "y.n", ready for a "y_key" inside the nested message.
  const std::string prefix = std::string(outer) + ".";
  for (const auto& [name, value] : params)
    if (name.starts_with(prefix)) inner.set(name.substr(prefix.size()), value);
  return inner;
}

// A key parameter's text: "x_key" becomes "x", its key translated with the parameters "x.<name>"
// (their own key parameters translated first), so that a message inside a message is rendered in
// the same language as the line around it.
core::Params resolved(const core::Params& params) {
  core::Params out;
  for (const auto& [name, value] : params) {
    // Dotted names belong to a nested message and reach it through nested_params(). Each level
    // strips a prefix from them, so the recursion ends.
    if (name.find('.') != std::string::npos) continue;
    if (name.size() >= KEY_SUFFIX.size() && name.ends_with(KEY_SUFFIX)) {
      const std::string outer = name.substr(0, name.size() - KEY_SUFFIX.size());
      out.set(outer, core::i18n::t(core::message_format::to_text(value), resolved(nested_params(params, outer))));
    } else {
      out.set(name, value);
    }
  }
  return out;
}

}  // namespace

core::Params prepared_params(const LogEntry& entry) { return resolved(entry.params); }

std::string entry_message(const LogEntry& entry) { return core::i18n::t(entry.key, prepared_params(entry)); }

// Each value is wrapped in marks that carry its kind, the message is filled with the wrapped
// values, and the result is cut at the marks. This finds the values wherever a translation places
// them.
std::vector<LogSegment> segments(const LogEntry& entry) {
  const core::Params prepared = prepared_params(entry);
  // The marks turn every value into text, so the plural form is chosen from the values first.
  const std::string key = core::i18n::key_for(entry.key, prepared);
  // A field with a format of its own ("{steps:,}", digits grouped) is formatted here, before its
  // value is marked, and the text is filled without it: a marked value is text, which the format
  // would refuse.
  std::string shape = core::i18n::catalog_text(key);
  bool reshaped = false;
  core::Params marked;
  for (const auto& [name, value] : prepared) {
    std::string shown = value.is_double() ? core::i18n::decimal(core::message_format::to_text(value))
                                          : core::message_format::to_text(value);
    const std::string open = "{" + name + ":";
    // The search goes on from the same position: the shortened "{steps}" no longer matches
    // "{steps:", so the next hit is a later field.
    for (std::size_t at = shape.find(open); at != std::string::npos; at = shape.find(open, at)) {
      const std::size_t close = shape.find('}', at);
      if (close == std::string::npos) break;
      const std::string spec = shape.substr(at + open.size(), close - at - open.size());
      try {
        shown = core::message_format::format("{v:" + spec + "}", core::Params{{"v", value}},
                                             core::i18n::catalog_text("format.decimal_mark"),
                                             core::i18n::catalog_text("format.group_mark"));
      } catch (const std::exception&) {
        // The plain line says what the catalogue's text makes of it.
        return {{entry_message(entry), ""}};
      }
      shape.replace(at, close - at + 1, "{" + name + "}");
      reshaped = true;
    }
    std::string text(1, MARK_OPEN);
    text += kind_of(name, value);
    text += MARK_SPLIT;
    text += shown;
    text += MARK_CLOSE;
    marked.set(name, std::move(text));
  }
  std::string translated;
  if (!reshaped) {
    translated = core::i18n::t(key, marked);
  } else {
    // The reshaped text differs from the catalogue's, so it is filled directly instead of being
    // looked up by key.
    try {
      translated = core::message_format::format(shape, marked);
    } catch (const std::exception&) {
      return {{entry_message(entry), ""}};
    }
  }
  std::vector<LogSegment> out;
  std::size_t start = 0;
  // With marks around 3, "Saved 3 files" gives "Saved ", then "3" with its kind, then " files".
  // The comparison includes the size itself, so an opening mark at the very end still ends through
  // the break below.
  while (start <= translated.size()) {
    std::size_t end = translated.find(MARK_OPEN, start);
    if (end == std::string::npos) end = translated.size();
    std::string chunk = translated.substr(start, end - start);
    // Every chunk but the first follows a mark's opening.
    if (start > 0) {
      if (const auto close = chunk.find(MARK_CLOSE); close != std::string::npos) {
        const std::string inside = chunk.substr(0, close);
        const auto split = inside.find(MARK_SPLIT);
        if (split == std::string::npos) out.push_back({"", inside});
        else out.push_back({inside.substr(split + 1), inside.substr(0, split)});
        chunk = chunk.substr(close + 1);
      }
    }
    if (!chunk.empty()) out.push_back({std::move(chunk), ""});
    if (end == translated.size()) break;
    start = end + 1;
  }
  return out;
}

std::string format_line(const LogEntry& entry) {
  return "[" + core::date_format::format("%H:%M:%S", entry.timestamp) + "] " + level_text(entry.level) + ": " +
         entry_message(entry) + "\n";
}

core::date_format::DateTime local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The C library counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 become
  // 2000 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LogModel::Logged LogModel::log(std::string key, std::string_view level, core::Params params,
                               std::optional<core::date_format::DateTime> when, std::any target) {
  // An unknown level is stored as "INFO", so later code can rely on the level being one of LEVELS.
  const bool known = std::find(LEVELS.begin(), LEVELS.end(), level) != LEVELS.end();
  entries_.push_back(LogEntry{.timestamp = when ? *when : local_now(),
                              .level = std::string(known ? level : "INFO"),
                              .key = std::move(key),
                              .params = std::move(params),
                              .target = std::move(target)});
  Logged out;
  if (entries_.size() > MAX_ENTRIES) {
    // Asked before the entry is removed: the caller may take a line off the view only if this one
    // was shown under the current filter.
    out.drop_first = passes_filter(entries_.front());
    entries_.pop_front();
  }
  out.append = passes_filter(entries_.back());
  return out;
}

// Oldest first, and a target logged twice appears twice.
std::vector<std::any> LogModel::targets() const {
  std::vector<std::any> out;
  for (const LogEntry& entry : entries_)
    if (entry.target.has_value()) out.push_back(entry.target);
  return out;
}

// The filter plays no part here, and a log without entries gives an empty string.
std::string LogModel::as_text() const {
  std::string out;
  for (const LogEntry& entry : entries_) out += format_line(entry);
  return out;
}

std::vector<std::pair<std::string, std::string>> LogModel::filter_options() const {
  // The choice for all levels comes first, followed by the levels in the order of LEVELS.
  std::vector<std::pair<std::string, std::string>> out{{std::string(ALL_LEVELS), core::i18n::t("log.filter_all")}};
  for (std::string_view level : LEVELS) out.emplace_back(std::string(level), level_text(level));
  return out;
}

}  // namespace ui::widgets
