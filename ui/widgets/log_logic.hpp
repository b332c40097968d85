#pragma once
// The log console's entries, without the display: adding entries under a cap and a level filter,
// turning an entry into a plain line or into highlighted pieces, and the text of the whole log.
// Entries keep keys and parameters, never translated text: every rendering translates anew in the
// interface language.
#include <any>
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/params.hpp"
#include "core/i18n/date_format.hpp"

namespace ui::widgets {

inline constexpr std::size_t MAX_ENTRIES = 5000;
inline constexpr std::array<std::string_view, 6> LEVELS{"OK", "INFO", "MANUAL", "WARN", "CONFLICT", "ERROR"};
inline constexpr std::string_view ALL_LEVELS = "ALL";

// Kinds of a message parameter; the empty text is the fourth kind (plain).
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view NUMBER = "number";
inline constexpr std::string_view WHEN = "when";
inline constexpr std::array<std::string_view, 7> NAMES{"block", "other", "teacher", "section", "subject", "room", "file"};

// Marks around a parameter's text inside a translated message: open, kind, split, value, close.
inline constexpr char MARK_OPEN = '\x01';
inline constexpr char MARK_SPLIT = '\x02';
inline constexpr char MARK_CLOSE = '\x03';

struct LogEntry {
  core::date_format::DateTime timestamp;
  std::string level;
  std::string key;
  core::Params params;  // in the caller's order
  std::any target;      // the object the entry is about, handed back unchanged; empty: none
};

// A piece of a highlighted line: its text and the kind of parameter it shows ("" for plain text).
struct LogSegment {
  std::string text;
  std::string kind;
  bool operator==(const LogSegment&) const = default;
};

// Whether a text reads as a number: an optional minus sign, digits, optionally "." or "," and
// digits, optionally one white-space character, optionally "%", and nothing else (digits and white
// space of any script).
bool reads_as_number(std::string_view text);

// The kind of a parameter, judged by its value first: NUMBER for a number (not a truth value) or a
// text that reads as one; WHEN for a name holding "day" or "period"; NAME for a name of NAMES;
// else "".
std::string_view kind_of(std::string_view name, const core::ParamValue& value);

// The entry's parameters ready for its text: a parameter "x_key" holds a catalogue key and becomes
// "x" with the key's text, rendered with the parameters named "x.<name>" (which may hold keys of
// their own the same way); the later of two forms of one name wins.
core::Params prepared_params(const LogEntry& entry);
// The entry's message in the interface language.
std::string entry_message(const LogEntry& entry);
// The message as pieces, each parameter's value its own piece with its kind; joined they give
// entry_message(entry).
std::vector<LogSegment> segments(const LogEntry& entry);
// "[HH:MM:SS] <level text>: <message>" and a line feed.
std::string format_line(const LogEntry& entry);

// The current local date and time, to the second.
core::date_format::DateTime local_now();

class LogModel {
 public:
  // What a log() changes in a view that shows the entries passing the filter, oldest first.
  struct Logged {
    bool drop_first = false;  // the oldest entry went over the cap and its line was shown
    bool append = false;      // the new entry's line comes last
  };

  // Stores an entry: stamped `when` (else now), its level when one of LEVELS (exactly), else
  // "INFO". Beyond MAX_ENTRIES the oldest entry goes.
  Logged log(std::string key, std::string_view level = "INFO", core::Params params = {},
             std::optional<core::date_format::DateTime> when = std::nullopt, std::any target = {});
  void clear() { entries_.clear(); }

  const std::deque<LogEntry>& entries() const { return entries_; }
  std::size_t entry_count() const { return entries_.size(); }
  // The targets of the entries that have one, oldest first, duplicates included.
  std::vector<std::any> targets() const;
  // The lines of every entry, hidden ones included, oldest first; "" for an empty log.
  std::string as_text() const;

  // ("ALL", its label) and one (level, label) per level, in the interface language.
  std::vector<std::pair<std::string, std::string>> filter_options() const;
  const std::string& filter() const { return filter_; }
  void set_filter(std::string value) { filter_ = std::move(value); }
  bool passes_filter(const LogEntry& entry) const { return filter_ == ALL_LEVELS || filter_ == entry.level; }

 private:
  std::deque<LogEntry> entries_;
  std::string filter_{ALL_LEVELS};
};

}  // namespace ui::widgets
