#include "ui/widgets/elide.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/base/characters.hpp"
#include "core/base/text.hpp"
#include "ui/widgets/header_logic.hpp"

namespace ui::widgets {

namespace {
// Code points of a text's start that may all be narrower together than an ellipsis.
constexpr std::size_t NEAR_WHOLE = 8;
}  // namespace

std::size_t longest_fitting(std::size_t n, const std::function<bool(std::size_t)>& fits) {
  // The first count asked is at most FIRST, then twice as many while they fit; then halving between
  // the last count that fitted and the first that did not.
  std::size_t lo = 0;  // fits(lo) holds
  std::size_t hi = n;  // every count above hi fails
  for (std::size_t probe = std::min(n, FIRST_PROBE); lo < n; probe = std::min(n, probe * 2)) {
    if (!fits(probe)) {
      hi = probe - 1;
      break;
    }
    lo = probe;
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

std::string head_of(std::u32string_view points, std::size_t count) {
  return core::text::encode(points.substr(0, std::min(count, points.size())));
}

std::string tail_of(std::u32string_view points, std::size_t count) {
  return core::text::encode(points.substr(points.size() - std::min(count, points.size())));
}

namespace {

// The beginnings of a text, read only as far as they are asked for.
class Beginnings {
 public:
  explicit Beginnings(std::string_view text) : text_(text) {}
  // The count of code points, when the text holds at most `count`; none when it holds more.
  std::optional<std::size_t> size_within(std::size_t count) {
    read(count + 1);
    return ends_.size() <= count ? std::optional(ends_.size()) : std::nullopt;
  }
  // The first `count` code points (at most as many as the text holds).
  std::string_view head(std::size_t count) {
    read(count);
    count = std::min(count, ends_.size());
    return text_.substr(0, count == 0 ? 0 : ends_[count - 1]);
  }

 private:
  void read(std::size_t count) {
    while (ends_.size() < count && at_ < text_.size()) ends_.push_back(at_ = core::text::next_offset(text_, at_));
  }
  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<std::size_t> ends_;  // the byte offset after each code point read
};

// The result of a search over the beginnings of a text that gave way to an ellipsis.
struct Found {
  bool whole = false;   // the text fits as it is
  std::size_t kept = 0;  // else the code points kept before the ellipsis
};

// Where a text's width is `width` at `count` code points, the count at which it would be `room`
// wide, were each code point as wide as their mean (at least one more than `count` when it grows).
std::size_t guess_at(std::size_t count, int width, int room) {
  if (width <= 0) return count * 2;
  return static_cast<std::size_t>(static_cast<long double>(count) * room / width);
}

// The longest beginning that fits with `ellipsis` after it, the whole text (without it) being the
// last candidate unless `known_too_wide`; asked without knowing the text's length beforehand.
// Beginnings twice as long each time from FIRST_PROBE until one is too wide or holds the whole text,
// each next probe taken where the widths so far put the cut when that is nearer (never more than
// twice the last that fitted); then, between the last that fitted and the first that did not, the
// count the widths of both put the cut at and its neighbour, else the middle: a measure whose
// widths grow about evenly finds its cut in a few questions, any other in twice the halvings.
Found search_right(Beginnings& text, std::string_view whole, const Measure& measure, int width,
                   std::string_view ellipsis, bool known_too_wide) {
  const auto width_of = [&](std::size_t k) { return measure(std::string(text.head(k)) + std::string(ellipsis)); };
  std::size_t lo = 0, hi = 0;
  int lo_width = 0, hi_width = 0;  // the widths of the beginnings at lo and hi + 1 (0: not measured)
  for (std::size_t probe = FIRST_PROBE;;) {
    if (const auto size = text.size_within(probe)) {
      // The text ends within this probe: the whole of it, then the beginnings shorter than it.
      if (!known_too_wide && measure(whole) <= width) return {true, *size};
      hi = *size == 0 ? 0 : *size - 1;
      break;
    }
    if (const int w = width_of(probe); w > width) {
      hi = probe - 1;
      hi_width = w;
      break;
    } else {
      lo = probe;
      lo_width = w;
    }
    // Where the widths put the cut: the count after it, which most likely does not fit, brackets
    // the cut (unless the text ends within twice the last count, whose whole is measured first).
    const std::size_t guess = guess_at(lo, lo_width, width);
    probe = guess + 1 < lo * 2 && !text.size_within(lo * 2) ? std::max(guess + 1, lo + 1) : lo * 2;
  }
  bool guessed = false;  // the last question was a guess; the next one halves
  while (lo < hi) {
    std::size_t probe = lo + (hi - lo + 1) / 2;
    if (!guessed && hi_width > lo_width) {
      // Between the two widths measured, in proportion.
      const long double share =
          std::clamp(static_cast<long double>(width - lo_width) / (hi_width - lo_width), 0.0L, 1.0L);
      const auto at = lo + static_cast<std::size_t>(share * static_cast<long double>(hi + 1 - lo));
      probe = std::clamp(at, lo + 1, hi);
      guessed = true;
    } else {
      guessed = false;
    }
    const int w = width_of(probe);
    if (w <= width) {
      lo = probe;
      lo_width = w;
      if (lo < hi && guessed) {
        // The guess fitted: its neighbour most likely does not.
        if (const int next = width_of(lo + 1); next > width) {
          hi = lo;
        } else {
          lo += 1;
          lo_width = next;
        }
      }
    } else {
      hi = probe - 1;
      hi_width = w;
      if (lo < hi && guessed) {
        if (const int before = width_of(hi); before <= width) {
          lo = hi;
        } else {
          hi_width = before;
          hi -= 1;
        }
      }
    }
  }
  return {false, lo};
}

}  // namespace

bool fits_whole(std::string_view text, const Measure& measure, int width) {
  // A beginning too wide makes the whole text too wide.
  Beginnings b(text);
  for (std::size_t probe = FIRST_PROBE;; probe *= 2) {
    if (b.size_within(probe)) return measure(text) <= width;
    if (measure(b.head(probe)) > width) return false;
  }
}

int width_up_to(std::string_view text, const Measure& measure, int cap) {
  Beginnings b(text);
  for (std::size_t probe = FIRST_PROBE;; probe *= 2) {
    if (b.size_within(probe)) return measure(text);
    if (const int width = measure(b.head(probe)); width > cap) return width;
  }
}

std::string at_most(std::string_view text, std::size_t count, std::string_view ellipsis) {
  if (text.size() <= count) return std::string(text);  // fewer code points than bytes
  Beginnings b(text);
  if (b.size_within(count)) return std::string(text);
  return core::text::rstrip(b.head(count)) + std::string(ellipsis);
}

Cut cut_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  Beginnings b(text);
  const Found found = search_right(b, text, measure, width, ellipsis, true);
  return {found.kept, std::string(b.head(found.kept))};
}

std::string elide_left(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  const std::u32string rest = core::text::decode(text);
  auto candidate = [&](std::size_t k) { return k == rest.size() ? std::string(text) : std::string(ellipsis) + tail_of(rest, k); };
  bool whole_asked = false;
  const std::size_t kept = longest_fitting(rest.size(), [&](std::size_t k) {
    whole_asked = whole_asked || k == rest.size();
    return measure(candidate(k)) <= width;
  });
  if (kept == rest.size() && (!rest.empty() || measure(text) <= width)) return std::string(text);
  // An ellipsis and an end can be wider than the whole text when the start it drops is narrower
  // than the ellipsis: a search that stopped a few code points short of the whole, without asking
  // about it, asks it.
  if (!whole_asked && kept < rest.size() && rest.size() - kept <= NEAR_WHOLE && measure(text) <= width)
    return std::string(text);
  return std::string(ellipsis) + tail_of(rest, std::min(kept, rest.empty() ? 0 : rest.size() - 1));
}

std::string elide_right(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  Beginnings b(text);
  const Found found = search_right(b, text, measure, width, ellipsis, false);
  if (found.whole) return std::string(text);
  return core::text::rstrip(b.head(found.kept)) + std::string(ellipsis);
}

std::string elide_keeping_end(std::string_view text, const Measure& measure, int width, std::string_view ellipsis) {
  if (fits_whole(text, measure, width)) return std::string(text);
  const std::size_t blank = text.find_last_of(' ');
  if (blank != std::string_view::npos && blank > 0 && blank + 1 < text.size()) {
    const std::string_view last = text.substr(blank);
    const int tail = measure(last);
    if (tail < width) {
      const Cut cut = cut_right(text.substr(0, blank), measure, width - tail, ellipsis);
      const std::string head = core::text::rstrip(cut.head);
      if (cut.kept > 0 && !head.empty()) return head + std::string(ellipsis) + std::string(last);
    }
  }
  return elide_left(text, measure, width, ellipsis);
}

namespace {

// The text's parts, each ending after one of `marks` (the last part after none).
std::vector<std::string> parts_after(std::string_view text, std::string_view marks) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    part += c;
    if (marks.find(c) != std::string_view::npos) parts.push_back(std::exchange(part, {}));
  }
  if (!part.empty() || parts.empty()) parts.push_back(part);
  return parts;
}

// What lines_of does with a part wider than a line alone.
enum class TooWide { Shorten, Break };

// A text wider than `width` on lines of its own, each the longest beginning of the rest that fits
// (at least one code point a line): joined again they give the text.
void break_at_letters(std::string_view text, const Measure& measure, int width, std::vector<std::string>& lines) {
  const std::u32string points = core::text::decode(text);
  for (std::u32string_view rest = points; !rest.empty();) {
    const std::size_t kept = std::max<std::size_t>(
        1, longest_fitting(rest.size(), [&](std::size_t n) { return measure(head_of(rest, n)) <= width; }));
    lines.push_back(head_of(rest, kept));
    rest.remove_prefix(kept);
  }
}

// The parts on lines of at most `width`, as many a line as fit; a part wider than a line alone
// shortened in its middle, or broken at the letter where a line ends.
std::vector<std::string> lines_of(const std::vector<std::string>& parts, const Measure& measure, int width,
                                  TooWide too_wide = TooWide::Shorten) {
  std::vector<std::string> lines;
  for (const std::string& p : parts) {
    if (!lines.empty() && measure(lines.back() + p) <= width)
      lines.back() += p;
    else
      lines.push_back(p);
  }
  if (too_wide == TooWide::Shorten) {
    for (std::string& line : lines)
      if (measure(line) > width) line = header::fit(line, measure, width);
    return lines;
  }
  std::vector<std::string> out;
  for (std::string& line : lines) {
    if (measure(line) <= width) {
      // What is left of a part broken at its letters takes the next parts while they fit.
      if (!out.empty() && measure(out.back() + line) <= width)
        out.back() += line;
      else
        out.push_back(std::move(line));
      continue;
    }
    break_at_letters(line, measure, width, out);
  }
  return out;
}

bool is_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string break_long_words(std::string_view text, const Measure& measure, int width) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (is_break(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !is_break(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (width <= 0 || measure(word) <= width) {
      out += word;
      continue;
    }
    const auto lines = lines_of(parts_after(word, "/\\._-"), measure, width, TooWide::Break);
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  }
  return out;
}

std::vector<std::string> wrap_lines(std::string_view text, const Measure& measure, int width, std::size_t most,
                                    std::string_view ellipsis) {
  most = std::max<std::size_t>(most, 1);
  // Only a beginning that the lines can show is searched for words wider than a line; whatever of
  // the rest they show is on the last line, cut at its end.
  std::size_t taken = 0;
  for (std::size_t i = 0; i < most && taken < text.size(); ++i) {
    const std::size_t next =
        text.find_first_of(" \t\n", taken + std::min<std::size_t>(4 * FIRST_PROBE, text.size() - taken));
    taken = next == std::string_view::npos ? text.size() : next;
  }
  const std::string broken = break_long_words(text.substr(0, taken), measure, width) + std::string(text.substr(taken));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  for (;;) {
    if (line.empty() && lines.size() + 1 >= most) {
      // The last line takes the rest as one line.
      std::string rest = broken.substr(std::min(at, broken.size()));
      for (char& c : rest)
        if (c == '\n' || c == '\t') c = ' ';
      const std::size_t first = rest.find_first_not_of(' ');
      const std::size_t last = rest.find_last_not_of(' ');
      rest = first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
      if (!rest.empty() || lines.empty()) lines.push_back(elide_right(rest, measure, width, ellipsis));
      return lines;
    }
    if (at >= broken.size()) break;
    if (broken[at] == '\n') {
      lines.push_back(line);
      line.clear();
      ++at;
      continue;
    }
    if (is_break(broken[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < broken.size() && !is_break(broken[end])) ++end;
    const std::string word = broken.substr(at, end - at);
    if (line.empty()) {
      line = word;
    } else if (const std::string longer = line + " " + word; measure(longer) <= width) {
      line = longer;
    } else {
      lines.push_back(line);
      line.clear();
      continue;
    }
    at = end;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> path_lines(std::string_view path, const Measure& measure, int width) {
  return lines_of(parts_after(path, "/\\"), measure, width);
}

namespace {

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += parts[i];
  return out;
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) {
  const std::vector<std::string_view> characters = core::text::characters(text);
  return {characters.begin(), characters.end()};
}

std::string cut_apart(std::string_view text, const std::vector<std::string>& together, const Measure& measure,
                      int width, std::string_view ellipsis) {
  if (fits_whole(text, measure, width)) return std::string(text);
  const std::vector<std::string> parts = graphemes(text);
  const std::size_t n = parts.size();
  std::vector<std::string_view> others;
  for (const std::string& other : together)
    if (other != text) others.emplace_back(other);
  // The cut that keeps `head` characters before the ellipsis and `tail` after it.
  const auto shown = [&](std::size_t head, std::size_t tail) {
    return core::text::rstrip(joined(parts, 0, head)) + std::string(ellipsis) + joined(parts, n - tail, n);
  };
  const auto fits = [&](std::size_t head, std::size_t tail) { return measure(shown(head, tail)) <= width; };
  // Whether another text reads as the cut: it begins as the cut's beginning and ends as its end.
  const auto apart = [&](std::size_t head, std::size_t tail) {
    const std::string begins = core::text::rstrip(joined(parts, 0, head));
    const std::string ends = joined(parts, n - tail, n);
    return std::none_of(others.begin(), others.end(), [&](std::string_view o) {
      return o.size() >= begins.size() + ends.size() && o.starts_with(begins) && o.ends_with(ends);
    });
  };
  for (std::size_t tail = 0; tail < n; ++tail) {
    if (!fits(0, tail)) break;
    const std::size_t head = longest_fitting(n - 1 - tail, [&](std::size_t k) { return fits(k, tail); });
    // The beginning names the level or the grade: a cut keeps at least its first character while
    // it can; where no such cut tells the text apart, its end alone (the texts beside it begin
    // alike as far as there is room).
    if (head == 0) {
      if (tail > 0 && apart(0, tail)) return shown(0, tail);
      continue;
    }
    if (!apart(head, tail)) continue;
    // An end that is most of a last word takes the rest of it and the blank before it ("8th G… A"),
    // where that still fits with a beginning and tells the text apart.
    const auto blank_at = [&](std::size_t from_end) {
      return core::text::is_space(core::text::decode(parts[n - 1 - from_end]).front());
    };
    std::size_t word = tail;
    while (word < n && word < tail + 3 && !blank_at(word)) ++word;
    if (tail > 0 && word + 1 < n && blank_at(word)) {
      const std::size_t blank = word + 1;
      if (fits(1, blank)) {
        const std::size_t longer = longest_fitting(n - 1 - blank, [&](std::size_t k) { return fits(k, blank); });
        if (longer >= 1 && apart(longer, blank)) return shown(longer, blank);
      }
    }
    return shown(head, tail);
  }
  return {};
}

std::string cut_apart_or_mark(std::string_view text, const std::vector<std::string>& together,
                              const std::vector<std::string>& near, const Measure& measure, int width,
                              std::string_view ellipsis, std::string_view mark) {
  if (std::string kept = cut_apart(text, together, measure, width, ellipsis); !kept.empty()) return kept;
  if (std::string kept = cut_apart(text, near, measure, width, ellipsis); !kept.empty()) return kept;
  return measure(mark) <= width ? std::string(mark) : std::string();
}

std::vector<std::string> cut_apart(const std::vector<std::string>& texts, const std::vector<int>& widths,
                                   const Measure& measure, std::string_view ellipsis) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    out.push_back(cut_apart(texts[i], texts, measure, i < widths.size() ? widths[i] : 0, ellipsis));
  return out;
}

}  // namespace ui::widgets
