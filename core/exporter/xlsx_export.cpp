/*
 * Turns finished timetable sheets into a spreadsheet workbook in two stages. build() lays
 * everything out in a plain model of cells, merges, sizes and page settings, and save() replays
 * that model through libxlsxwriter; write() runs one after the other. The model counts rows and
 * columns from 1, the library from 0, so save() subtracts one at each call. Sheet titles pass
 * through one set of taken names per workbook, and a title must be final before the index can link
 * to it.
 */
#include "core/exporter/xlsx_export.hpp"

#include <sys/statvfs.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "core/base/app_info.hpp"
#include "core/base/atomic_file.hpp"
#include "core/base/write_errors.hpp"
#include "core/base/text.hpp"
#include "core/exporter/colors.hpp"
#include "core/exporter/packages.hpp"
#include "core/exporter/pdf_export.hpp"
#include "core/i18n/i18n.hpp"

namespace core::exporter::xlsx_export {

using sheets::Cell;
using sheets::SheetKind;
using sheets::SheetRef;
using sheets::TimetableSheet;

namespace {

// Rows 1 to 4 hold the letterhead and row 5 stays empty. FIRST_ROW must remain HEADER_ROW + 1,
// because the last grid row is worked out as HEADER_ROW plus the number of rows.
constexpr int HEADER_ROW = 6;
constexpr int FIRST_ROW = 7;
constexpr double TEACHING_HEIGHT = 46;
constexpr double BREAK_HEIGHT = 18;
constexpr double TIME_WIDTH = 16;
constexpr double DAY_WIDTH = 26;
constexpr double PERIOD_WIDTH = 9;
constexpr double SECTION_WIDTH = 10;
constexpr double SECTION_HEIGHT = 30;
constexpr double INDEX_WIDTH = 70;

// Gives the bare digits that rgb() later reads as base 16: "#FFE699" becomes "FFE699". A text with
// nothing but "#" makes substr throw std::out_of_range.
std::string hex_of(std::string_view color) {
  // colours of the colour module are "#" and six upper-case digits
  return std::string(color.substr(color.find_first_not_of('#')));
}

std::string r(std::string_view key, const Params& params, std::string_view language) {
  return i18n::translate(language, "report." + std::string(key), params);
}

// Empty parts are not skipped and would leave doubled separators, so callers filter out the facts
// that may be missing.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

Style center_border() { return Style{.center = true, .border = true}; }

std::string rstrip_apostrophes(std::string text) {
  while (!text.empty() && text.back() == '\'') text.pop_back();
  return text;
}

// Only the ends are trimmed: "'a'b'" gives "a'b", and a text of apostrophes alone gives an empty
// one.
std::string strip_apostrophes(std::string_view text) {
  const auto first = text.find_first_not_of('\'');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of('\'');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

// ---- the model -------------------------------------------------------------------------------------

bool Range::intersects(const Range& o) const {
  // Both ends of a range belong to it, so columns 2-4 and 4-6 of the same row intersect, while 2-4
  // and 5-6 do not.
  return first_row <= o.last_row && o.first_row <= last_row && first_col <= o.last_col && o.first_col <= last_col;
}

// Adds nothing and returns false for a reversed range, a single cell or an overlap with an earlier
// merge. Layout code relies on this and ignores the result, while save() would turn the writer's
// refusal of such a merge into an exception.
bool SheetModel::merge(const Range& range) {
  if (range.first_row > range.last_row || range.first_col > range.last_col) return false;
  if (range.first_row == range.last_row && range.first_col == range.last_col) return false;
  for (const auto& m : merges)
    if (m.intersects(range)) return false;
  merges.push_back(range);
  return true;
}

// The letters have no zero digit, hence the col - 1. For 28, 27 % 26 = 1 gives "B" and 27 / 26 = 1
// leaves "A", so "AB"; 26 gives "Z" and stops. Zero or less gives an empty text.
std::string column_letters(int col) {
  std::string out;
  for (; col > 0; col = (col - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (col - 1) % 26));
  return out;
}

// ---- building blocks -------------------------------------------------------------------------------

std::string _fill(std::optional<std::string_view> color) { return hex_of(colors::tint(color)); }

// Makes a title the spreadsheet accepts and records it in `taken`, so one set must serve the whole
// workbook. Characters are replaced one for one, the ends trimmed, the rest cut to length, and a
// number is added while the title clashes.
std::string sheet_name(std::string_view wanted, std::set<std::string>& taken) {
  std::u32string replaced;
  for (char32_t c : text::decode(wanted)) {
    // Only ASCII characters are looked up: the cast to char would cut a larger code point down to
    // an unrelated byte, so U+012F would pass for "/".
    const bool forbidden = c < 0x20 || (c < 0x80 && FORBIDDEN.find(static_cast<char>(c)) != std::string_view::npos);
    replaced.push_back(forbidden ? U'_' : c);
  }
  // The outer strip removes spaces that the apostrophes had enclosed: "' a '" becomes "a".
  std::string base = text::strip(strip_apostrophes(text::strip(text::encode(replaced))));
  if (base.empty()) base = "_";

  // Spreadsheet programs refuse a title ending in an apostrophe and keep "History" for themselves.
  auto is_taken = [&](const std::string& candidate) {
    const std::string folded = text::casefold(candidate);
    return taken.count(folded) > 0 || folded == "history";
  };
  // A cut can leave an inner apostrophe at the end, so the end is trimmed again after each cut.
  auto cut = [&](std::size_t count) {
    std::string head = rstrip_apostrophes(text::left(base, count));
    return head;
  };
  std::string candidate = cut(MAX_NAME);
  if (candidate.empty()) candidate = "_";
  // The base is cut afresh for each number, leaving room for the suffix: " (2)" takes 4
  // characters, " (10)" takes 5. The result therefore never outgrows the limit because of its
  // number.
  for (int n = 2; is_taken(candidate); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    candidate = cut(MAX_NAME - suffix.size()) + suffix;
  }
  // Stored in the folded form that is_taken looks up, so after "Room" a wanted "ROOM" becomes
  // "ROOM (2)".
  taken.insert(text::casefold(candidate));
  return candidate;
}

// A lesson with one part puts its facts on separate lines. With several parts each part gets a
// single line, its facts joined by " · ", so that split groups stay apart. The master sheet uses
// just the short title and the second line.
std::string _text(const Cell& cell, bool master) {
  std::vector<std::string> lines;
  for (const auto& part : cell.parts) {
    if (master) {
      lines.push_back(part.short_title + (cell.parts.size() == 1 ? "\n" : " · ") + part.line2);
      continue;
    }
    std::vector<std::string> facts;
    for (const auto* fact : {&part.title, &part.line2, &part.line3})
      if (!fact->empty()) facts.push_back(*fact);
    lines.push_back(join(facts, cell.parts.size() == 1 ? "\n" : " · "));
  }
  return join(lines, "\n");
}

void _print_setup(SheetModel& sheet, const XlsxOptions& options) {
  // The lookup is exact, so "A4" in capitals is not found and throws.
  static const std::map<std::string, int, std::less<>> PAPER{{"letter", 1}, {"oficio", 14}, {"legal", 5}, {"a4", 9}};
  const auto it = PAPER.find(options.paper);
  if (it == PAPER.end()) throw std::out_of_range("no paper " + options.paper);
  sheet.page = PageSetup{.paper_code = it->second};
}

void _entity_sheet(SheetModel& sheet, const TimetableSheet& tt, const XlsxOptions& options) {
  const std::string& lang = options.language;
  const int days = static_cast<int>(tt.days.size());
  // Column 1 holds the times and day k, counted from 0, sits in column 2 + k; five days end in
  // column 6.
  const int last = days + 1;
  const int rows = static_cast<int>(tt.rows.size());
  const std::string header_fill = hex_of(colors::HEADER_TINT);
  const std::string break_fill = hex_of(colors::BREAK_TINT);

  // letterhead
  sheet.at(1, 1) = CellModel{.text = tt.school.name, .style = Style{.bold = true, .size = 14}};
  std::vector<std::string> subtitle;
  if (!tt.school.city.empty()) subtitle.push_back(tt.school.city);
  if (!tt.school.year.empty()) subtitle.push_back(r("school_year", {{"year", tt.school.year}}, lang));
  sheet.at(2, 1).text = join(subtitle, " · ");
  sheet.at(3, 1) = CellModel{.text = pdf_export::sheet_title(tt, lang), .style = Style{.bold = true, .size = 12}};
  std::vector<std::string> facts;
  if (tt.kind == SheetKind::GRADE) {
    if (!tt.homeroom_teacher.empty()) facts.push_back(r("homeroom_teacher", {{"name", tt.homeroom_teacher}}, lang));
    if (!tt.homeroom_room.empty()) facts.push_back(r("room", {{"name", tt.homeroom_room}}, lang));
  } else if (tt.kind == SheetKind::TEACHER) {
    facts.push_back(pdf_export::load_line(tt, lang));
  } else if (tt.capacity) {
    facts.push_back(r("capacity", {{"count", *tt.capacity}}, lang));
  }
  sheet.at(4, 1).text = join(facts, " · ");
  // The lines span the whole grid, including the empty ones. Without any day `last` is 1, and
  // merge() simply refuses the single cell.
  for (int row = 1; row <= 4; ++row) sheet.merge({row, 1, row, last});

  // header row
  sheet.at(HEADER_ROW, 1).text = r("time", {}, lang);
  for (int k = 0; k < days; ++k)
    sheet.at(HEADER_ROW, 2 + k).text = i18n::translate(lang, "day_header." + tt.days[k]);
  for (int col = 1; col <= last; ++col) {
    Style s = center_border();
    s.bold = true;
    if (options.color) s.fill = header_fill;
    sheet.at(HEADER_ROW, col).style = s;
  }

  // the rows of the day
  std::map<std::string, int> row_of;
  for (int i = 0; i < rows; ++i) {
    const auto& row = tt.rows[i];
    const int sr = FIRST_ROW + i;
    // The lessons below find their first row here; emplace keeps the earlier row if a period id
    // comes twice.
    row_of.emplace(row.period_id, i);
    const std::string hours = r("hours", {{"start", row.start}, {"end", row.end}}, lang);
    auto& time = sheet.at(sr, 1);
    // A break's label is not repeated here, since it goes into the band across the day columns.
    time.text = row.is_break || row.label.empty() ? hours : hours + "\n" + row.label;
    time.style = center_border();
    time.style.bold = !row.is_break;
    if (row.is_break) {
      sheet.at(sr, 2).text = row.label.empty() ? r("break", {}, lang) : row.label;
      sheet.merge({sr, 2, sr, last});
      // Every cell under the merged band gets its own border and fill, because save() formats each
      // cell separately even inside a merge.
      for (int col = 1; col <= last; ++col) {
        auto& cell = sheet.at(sr, col);
        cell.style.center = cell.style.border = true;
        if (options.color) cell.style.fill = break_fill;
      }
      sheet.heights[sr] = BREAK_HEIGHT;
      continue;
    }
    if (options.color) time.style.fill = header_fill;
    sheet.heights[sr] = TEACHING_HEIGHT;
    for (int k = 0; k < days; ++k) {
      const sheets::Slot slot{tt.days[k], row.period_id};
      auto& cell = sheet.at(sr, 2 + k);
      cell.style = center_border();
      if (options.color && tt.unavailable.count(slot)) cell.style.fill = break_fill;
      // This text is provisional: a lesson drawn over the slot later replaces or clears it.
      if (const auto* reason = tt.closed.find(slot); reason && !reason->empty()) cell.text = *reason;
    }
  }

  // lessons: only the teaching rows of a span, so that a break keeps its band
  for (const auto& [slot, cell] : tt.cells) {
    // A lesson on a day without a column is passed over, whereas an unknown period or a span that
    // leaves the grid stops the export with an exception.
    const auto day = std::find(tt.days.begin(), tt.days.end(), slot.day);
    if (day == tt.days.end()) continue;
    const auto start = row_of.find(slot.period_id);
    if (start == row_of.end()) throw std::out_of_range("no row " + slot.period_id + " on sheet " + tt.key);
    // The span counts breaks too and may end exactly on the last row: with 8 rows, a lesson from
    // index 6 may span 2 but not 3.
    if (cell.span < 1 || start->second + cell.span > rows)
      throw std::out_of_range("lesson at " + slot.day + " " + slot.period_id + " runs past the last row");
    // The fill below reads the first part, which an empty list does not have. Without colour such
    // a cell merely gets an empty text.
    if (options.color && cell.parts.empty())
      throw std::invalid_argument("lesson at " + slot.day + " " + slot.period_id + " has no parts");
    const int col = 2 + static_cast<int>(day - tt.days.begin());
    std::vector<int> taught;
    for (int i = start->second; i < start->second + cell.span; ++i)
      if (!tt.rows[i].is_break) taught.push_back(FIRST_ROW + i);
    if (taught.empty()) continue;
    // A split lesson takes the fill of its first part alone. When that part has no colour, tint()
    // is asked without one and still supplies the fill.
    const std::optional<std::string> fill =
        options.color ? std::optional(_fill(cell.parts.front().color ? std::optional<std::string_view>(
                                                                            *cell.parts.front().color)
                                                                      : std::nullopt))
                      : std::nullopt;
    for (std::size_t j = 0; j < taught.size(); ++j) {
      auto& target = sheet.at(taught[j], col);
      // Only the first taught row carries the text; the reset removes a closing reason that an
      // earlier step left in the others.
      if (j == 0)
        target.text = _text(cell, false);
      else
        target.text.reset();
      if (fill) target.style.fill = fill;
    }
    // Merges each unbroken run of taught rows. A span of 4 from index 2 with a break at index 4
    // teaches sheet rows 9, 10 and 12: rows 9-10 are merged and row 12 stays single.
    for (std::size_t j = 0; j < taught.size();) {
      std::size_t k = j;
      while (k + 1 < taught.size() && taught[k + 1] == taught[k] + 1) ++k;
      if (k > j) sheet.merge({taught[j], col, taught[k], col});
      j = k + 1;
    }
  }

  // unplaced lessons, widths, panes, print area, page
  int last_row = HEADER_ROW + rows;
  if (!tt.pending.empty()) {
    std::vector<std::string> items;
    for (const auto& [subject, count] : tt.pending)
      items.push_back(r("pending_item", {{"subject", subject}, {"count", count}}, lang));
    // Leaves one empty row under the grid: 8 rows end at 14, so the pending line goes to 16. The
    // print area below uses the same number and so includes it.
    last_row += 2;
    sheet.at(last_row, 1).text = r("pending", {{"items", join(items, r("pending_separator", {}, lang))}}, lang);
  }
  sheet.widths[1] = TIME_WIDTH;
  for (int col = 2; col <= last; ++col) sheet.widths[col] = DAY_WIDTH;
  // Names the first cell that scrolls, which keeps the header rows and the time column in view.
  sheet.freeze = std::pair{FIRST_ROW, 2};
  sheet.print_area = Range{1, 1, last_row, last};
  _print_setup(sheet, options);
}

void _master_sheet(SheetModel& sheet, const std::vector<SheetRef>& grades, const XlsxOptions& options) {
  // build() adds the master sheet regardless, so without sections it stays a titled sheet with no
  // cells.
  if (grades.empty()) return;
  const std::string& lang = options.language;
  // The first section decides the columns for all: its days, and within each day its teaching
  // periods. A lesson of another section that starts in a period missing here is not drawn.
  const TimetableSheet& first = *grades.front();
  std::vector<const sheets::Row*> teaching;
  for (const auto& row : first.rows)
    if (!row.is_break) teaching.push_back(&row);

  sheet.at(1, 1) = CellModel{.text = first.school.name, .style = Style{.bold = true, .size = 14}};
  sheet.at(2, 1).text = r("school_year", {{"year", first.school.year}}, lang);

  sheet.at(4, 1).text = r("master_section", {}, lang);
  sheet.merge({4, 1, 5, 1});
  std::map<std::pair<std::string, std::string>, int> column;
  std::map<int, std::pair<int, int>> block_of;  // column -> the first and last column of its day
  int col = 2;
  // Days follow one another without a gap. With six teaching periods the first day takes columns
  // 2-7 and the second 8-13.
  for (const auto& day : first.days) {
    const int day_first = col;
    for (std::size_t j = 0; j < teaching.size(); ++j, ++col) {
      column[{day, teaching[j]->period_id}] = col;
      // The heading is the position among the teaching periods, from 1, and not the row's label.
      sheet.at(5, col).number = static_cast<std::int64_t>(j + 1);
      sheet.widths[col] = PERIOD_WIDTH;
    }
    for (int c = day_first; c < col; ++c) block_of[c] = {day_first, col - 1};
    sheet.at(4, day_first).text = i18n::translate(lang, "day_header." + day);
    sheet.merge({4, day_first, 4, col - 1});
  }
  const int last = col - 1;
  for (int row = 4; row <= 5; ++row)
    for (int c = 1; c <= last; ++c) {
      Style s = center_border();
      s.bold = true;
      if (options.color) s.fill = hex_of(colors::HEADER_TINT);
      sheet.at(row, c).style = s;
    }

  int sr = 5;
  for (const auto& grade : grades) {
    ++sr;
    sheet.heights[sr] = SECTION_HEIGHT;
    Style key_style = center_border();
    key_style.bold = true;
    sheet.at(sr, 1) = CellModel{.text = grade->key, .style = key_style};
    // Every period gets its border first, so free ones still show the grid; a lesson then adds
    // only text, size and fill.
    for (int c = 2; c <= last; ++c) sheet.at(sr, c).style = center_border();
    for (const auto& [slot, cell] : grade->cells) {
      const auto found = column.find({slot.day, slot.period_id});
      if (found == column.end()) continue;
      const int start = found->second;
      auto& target = sheet.at(sr, start);
      target.text = _text(cell, true);
      target.style.size = 8;
      if (options.color) {
        if (cell.parts.empty()) throw std::invalid_argument("lesson at " + slot.day + " " + slot.period_id + " has no parts");
        const auto& color = cell.parts.front().color;
        target.style.fill = _fill(color ? std::optional<std::string_view>(*color) : std::nullopt);
      }
      // the span counts this section's rows, breaks included; only its teaching periods that are
      // columns of the same day widen the lesson
      const auto at = std::find_if(grade->rows.begin(), grade->rows.end(),
                                   [&, &period_id = slot.period_id](const sheets::Row& row) { return row.period_id == period_id; });
      // Walks the rows of the span and widens the lesson while the next taught period is the
      // adjacent column. With P1, P2, a break and P3 in columns 2, 3 and 4, a lesson from P2 with
      // span 3 skips the break and ends in column 4. A span beyond the last row just ends the walk
      // here, without an exception.
      int end = start;
      for (auto it = at; it != grade->rows.end() && it - at < cell.span; ++it) {
        if (it->is_break || it == at) continue;
        const auto next = column.find({slot.day, it->period_id});
        if (next == column.end() || next->second != end + 1 || next->second > block_of[start].second) break;
        end = next->second;
      }
      if (end > start) sheet.merge({sr, start, sr, end});
    }
  }

  sheet.widths[1] = SECTION_WIDTH;
  sheet.freeze = std::pair{6, 2};
  sheet.print_area = Range{1, 1, 5 + static_cast<int>(grades.size()), last};
  _print_setup(sheet, options);
}

// ---- the workbook ----------------------------------------------------------------------------------

namespace {

// The bare word comes from translating the tab pattern with an empty name. If the pattern reads
// "Room" plus the name, "Lab" becomes "Room Lab". Sections keep their name as it is.
std::string wanted_title(const TimetableSheet& tt, std::string_view lang) {
  if (tt.kind == SheetKind::GRADE) return tt.name;
  const std::string key = "report.tab." + std::string(sheets::to_text(tt.kind));
  // A name that already begins with the tab's word ("Room 101") is not given it twice.
  const std::string word = text::strip(i18n::translate(lang, key, {{"name", ""}}));
  if (packages::without_word(tt.name, word) != tt.name) return tt.name;
  return i18n::translate(lang, key, {{"name", tt.name}});
}

// Inside the quotes an apostrophe must be doubled, or it would end the sheet name early: "Lab's"
// becomes 'Lab''s'!A1.
std::string link_location(const std::string& title) {
  std::string out = "'";
  for (char c : title) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'!A1";
}

}  // namespace

WorkbookModel build(const std::vector<SheetRef>& grades, const std::vector<SheetRef>& teachers,
                    const std::vector<SheetRef>& rooms, const XlsxOptions& options, bool single) {
  const std::string& lang = options.language;
  WorkbookModel book;
  book.creator = std::string(app_info::APP_NAME);
  std::set<std::string> taken;
  std::vector<SheetRef> all;
  for (const auto* list : {&grades, &teachers, &rooms}) all.insert(all.end(), list->begin(), list->end());

  // A single export has neither index nor master sheet and leaves the workbook title unset, but
  // its sheet titles still go through `taken`.
  if (single) {
    for (const auto& tt : all) {
      SheetModel sheet;
      sheet.title = sheet_name(wanted_title(*tt, lang), taken);
      _entity_sheet(sheet, *tt, options);
      book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty()) book.sheets.emplace_back();  // the writer's initial, untitled sheet
    return book;
  }

  SheetModel index;
  // The index and master titles are claimed before the others, so a section of the same name gets
  // the numbered one.
  index.title = sheet_name(r("index", {}, lang), taken);
  SheetModel master;
  master.title = sheet_name(r("master", {}, lang), taken);
  _master_sheet(master, grades, options);
  std::vector<std::pair<std::string, std::string>> links{{master.title, r("master_title", {}, lang)}};
  // The index goes in first to hold its place and is filled only at the end, when all links are
  // known.
  book.sheets.push_back(std::move(index));
  book.sheets.push_back(std::move(master));
  for (const auto& tt : all) {
    SheetModel sheet;
    sheet.title = sheet_name(wanted_title(*tt, lang), taken);
    _entity_sheet(sheet, *tt, options);
    links.emplace_back(sheet.title, pdf_export::sheet_title(*tt, lang));
    book.sheets.push_back(std::move(sheet));
  }

  // Taken after the last push_back, because a growing vector moves its sheets and would leave an
  // earlier reference dangling.
  SheetModel& idx = book.sheets.front();
  // The school facts are read from the first sheet of any kind; with no sheets the name cell and
  // the workbook title are empty.
  const sheets::School* school = all.empty() ? nullptr : &all.front()->school;
  idx.at(1, 1) = CellModel{.text = school ? school->name : std::string(), .style = Style{.bold = true, .size = 14}};
  if (school && !school->year.empty()) idx.at(2, 1).text = r("school_year", {{"year", school->year}}, lang);
  if (options.generated) {
    const std::string date = date_format::format(i18n::translate(lang, "format.datetime"), *options.generated);
    idx.at(3, 1).text = r("generated", {{"app", std::string(app_info::PRODUCT_NAME)}, {"date", date}}, lang);
  }
  int row = 5;
  for (const auto& [title, shown] : links)
    idx.at(row++, 1) = CellModel{.text = shown,
                                 .style = Style{.underline = true, .font_color = std::string(LINK_COLOR)},
                                 .link = link_location(title)};
  idx.widths[1] = INDEX_WIDTH;
  book.title = school ? school->name : std::string();
  return book;
}

// ---- writing ---------------------------------------------------------------------------------------

namespace {

// Frees the workbook without writing it, which is what happens when an exception leaves save()
// before the close.
struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};

void check(lxw_error error, std::string_view what) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

lxw_color_t rgb(const std::string& hex) { return static_cast<lxw_color_t>(std::stoul(hex, nullptr, 16)); }

// The format belongs to the workbook and is freed with it, so callers must neither free it nor use
// it afterwards.
lxw_format* make_format(lxw_workbook* wb, const Style& s) {
  lxw_format* f = workbook_add_format(wb);
  if (!f) throw std::runtime_error("workbook format: out of memory");
  if (s.bold) format_set_bold(f);
  if (s.size) format_set_font_size(f, *s.size);
  if (s.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  if (s.font_color) format_set_font_color(f, rgb(*s.font_color));
  if (s.center) {
    // Horizontal and vertical alignment are kept separately, so the second call does not undo the
    // first. The wrap is needed for the line breaks in lesson texts to show.
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
  }
  if (s.border) {
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, rgb(std::string(THIN_COLOR)));
  }
  if (s.fill) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, rgb(*s.fill));
  }
  return f;
}

// The system's error behind a failed write of the workbook into `folder`, or 0 when it is none a
// user can act on. The writer keeps no error number of its own: the last one the system set is
// taken, and a disk found full stands for the write that could not finish.
int write_failure(int last_error, const std::filesystem::path& folder) {
  if (last_error != 0 && write_errors::kind_of(std::error_code(last_error, std::generic_category())))
    return last_error;
  struct statvfs st {};
  // f_bavail counts the blocks open to ordinary users, so space reserved for the superuser does
  // not hide a full disk. If the query itself fails, no cause is reported.
  if (::statvfs(folder.c_str(), &st) == 0 && st.f_bavail == 0) return ENOSPC;
  return 0;
}

[[noreturn]] void writer_failed(lxw_error error, int last_error, const std::filesystem::path& target) {
  // A bare file name has an empty parent path, which statvfs could not look up; "." stands for the
  // current folder.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (const int code = write_failure(last_error, folder))
    throw std::filesystem::filesystem_error("cannot write the workbook", target,
                                            std::error_code(code, std::generic_category()));
  // The writer's text alone: the path written is the caller's temporary file.
  throw std::runtime_error(std::string("the workbook writer failed: ") + lxw_strerror(error));
}

// The writer stores a column width w as ((int)(w·7 + 0.5) + 5) / 7; this gives back exactly N.
double stored_width(double characters) { return characters - 5.0 / 7.0; }

}  // namespace

void save(const WorkbookModel& book, const std::filesystem::path& target) {
  // The writer's own temporary files go into a private hidden folder beside the target, where the
  // cleanup of a run that was killed finds them, on the disk the workbook is written to.
  const TempFolder scratch(target);
  // A named string, because the option takes a pointer to non-const characters. It and the folder
  // object are declared before the workbook, so after an exception the workbook is destroyed
  // first.
  std::string tmpdir = scratch.path().string();
  lxw_workbook_options writer_options{};
  writer_options.tmpdir = tmpdir.data();
  // Cleared so that a number left by some earlier call is not taken for the cause of this failure.
  errno = 0;
  std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(target.c_str(), &writer_options));
  if (!wb) writer_failed(LXW_ERROR_MEMORY_MALLOC_FAILED, errno, target);
  std::map<Style, lxw_format*> formats;
  auto format_of = [&](const Style& s) -> lxw_format* {
    // Equal styles share one format across all sheets; an empty style passes null, the writer's
    // default format.
    if (s.empty()) return nullptr;
    auto [it, fresh] = formats.try_emplace(s, nullptr);
    if (fresh) it->second = make_format(wb.get(), s);
    return it->second;
  };

  for (const auto& sheet : book.sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheet.title.empty() ? nullptr : sheet.title.c_str());
    if (!ws) throw std::runtime_error("the writer refused the sheet title \"" + sheet.title + "\"");
    // A width of 26 is passed as 25.2857: times 7 that is 177, plus 5 is 182, and divided by 7
    // gives exactly 26 in the file.
    for (const auto& [col, width] : sheet.widths)
      check(worksheet_set_column(ws, col - 1, col - 1, stored_width(width), nullptr), "column width");
    for (const auto& [row, height] : sheet.heights) check(worksheet_set_row(ws, row - 1, height, nullptr), "row height");
    // merges first: the cells written after them keep each their own format
    for (const auto& m : sheet.merges)
      check(worksheet_merge_range(ws, m.first_row - 1, m.first_col - 1, m.last_row - 1, m.last_col - 1, "", nullptr),
            "merge");
    // The first of link, number and text that is present decides how the cell is written. An empty
    // text falls through to a blank, which keeps the border and fill, and a cell with neither
    // content nor style is not written.
    for (const auto& [pos, cell] : sheet.cells) {
      const auto row = static_cast<lxw_row_t>(pos.first - 1);
      const auto col = static_cast<lxw_col_t>(pos.second - 1);
      lxw_format* f = format_of(cell.style);
      if (cell.link) {
        // The prefix tells the library that the link leads to a place in this workbook.
        const std::string url = "internal:" + *cell.link;
        check(worksheet_write_url_opt(ws, row, col, url.c_str(), f, cell.text ? cell.text->c_str() : nullptr, nullptr),
              "link");
      } else if (cell.number) {
        check(worksheet_write_number(ws, row, col, static_cast<double>(*cell.number), f), "number");
      } else if (cell.text && !cell.text->empty()) {
        check(worksheet_write_string(ws, row, col, cell.text->c_str(), f), "text");
      } else if (f) {
        check(worksheet_write_blank(ws, row, col, f), "cell");
      }
    }
    // Counted from 0, the first scrolling cell equals the number of frozen rows and columns: (7,
    // 2) becomes 6 rows and 1 column.
    if (sheet.freeze) worksheet_freeze_panes(ws, sheet.freeze->first - 1, sheet.freeze->second - 1);
    if (const auto& a = sheet.print_area)
      check(worksheet_print_area(ws, a->first_row - 1, a->first_col - 1, a->last_row - 1, a->last_col - 1),
            "print area");
    if (const auto& p = sheet.page) {
      if (p->landscape) worksheet_set_landscape(ws);
      worksheet_set_paper(ws, static_cast<std::uint8_t>(p->paper_code));
      if (p->fit_to_page) worksheet_fit_to_pages(ws, 1, 1);
      if (p->center_horizontally) worksheet_center_horizontally(ws);
      worksheet_set_margins(ws, p->margin, p->margin, p->margin, p->margin);
    }
  }

  lxw_doc_properties props{};
  // The property fields are pointers to non-const characters, so local copies are handed over;
  // they must live until the call below has returned.
  std::string creator = book.creator;
  std::string title = book.title.value_or("");
  props.author = creator.data();
  if (book.title) props.title = title.data();
  check(workbook_set_properties(wb.get(), &props), "document properties");

  errno = 0;
  // release() gives up ownership first, or the smart pointer would free the workbook a second
  // time.
  const lxw_error error = workbook_close(wb.release());  // frees the workbook in every case
  // Read at once, before another call can change it.
  const int last_error = errno;
  if (error != LXW_NO_ERROR) writer_failed(error, last_error, target);
}

// The count includes the index and master sheets: 3 sections and 2 teachers give 7, or 5 when
// single. A single export without entities gives 1. The whole model is built before the target is
// touched, so a layout error writes nothing.
int write(const std::vector<SheetRef>& grades, const std::vector<SheetRef>& teachers,
          const std::vector<SheetRef>& rooms, const std::filesystem::path& target, const XlsxOptions& options,
          bool single) {
  const WorkbookModel book = build(grades, teachers, rooms, options, single);
  save(book, target);
  return static_cast<int>(book.sheets.size());
}

}  // namespace core::exporter::xlsx_export
