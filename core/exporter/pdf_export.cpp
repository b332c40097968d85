/*
 * Draws timetable sheets with cairo into a PDF held in memory, one page per sheet, and hands the
 * finished bytes to a file or a stream. The page fonts must be registered before any text is
 * measured or drawn: render_bytes and omitted_parts do it themselves, while text_width, fit and
 * left_lines expect it done. Fitting and drawing add up the same glyph advances, so a text that
 * fit accepted takes just that width on the page. Page positions are millimetres from the top left
 * corner; font sizes, line widths and text widths are points, with MM as the factor between them.
 * The font set is shared read-only, so a page keeps its faces even when the global pointer is
 * reset meanwhile.
 */
#include "core/exporter/pdf_export.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <utf8proc.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/base/app_info.hpp"
#include "core/base/atomic_file.hpp"
#include "core/base/image.hpp"
#include "core/base/text.hpp"
#include "core/exporter/colors.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"

namespace core::exporter::pdf_export {

using sheets::SheetKind;
using sheets::School;
using sheets::TimetableSheet;

// ---- fonts -------------------------------------------------------------------------------------

// One registered face: its Unicode map and advance widths, read once, and the cairo face that
// draws it. The tables never change after registration, so measuring needs no FreeType call.
struct Face {
  // Null until load_face has succeeded; from then on this Face holds the reference, and dropping
  // it also lets go of the FreeType face behind it.
  cairo_font_face_t* cairo = nullptr;
  std::unordered_map<char32_t, std::uint32_t> cmap;
  std::vector<std::int64_t> advances;  // font units, by glyph index
  // Turns font units into points: an advance of 600 at 1000 units per em and size 10 is 6 points.
  double units_per_em = 1000;

  Face() = default;
  // Two copies would each destroy the same cairo face. Declaring these also rules out moving,
  // which is why the fallbacks are held by pointer.
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (cairo) cairo_font_face_destroy(cairo);
  }
  // 0 means the face lacks the character; glyph 0 is the font's missing-glyph box, and
  // Fonts::glyph reads it as "ask the next face".
  std::uint32_t glyph(char32_t cp) const {
    auto it = cmap.find(cp);
    return it == cmap.end() ? 0 : it->second;
  }
  // An index beyond the table measures 0 instead of reading past its end.
  std::int64_t advance(std::uint32_t glyph) const { return glyph < advances.size() ? advances[glyph] : 0; }
};

// The two page faces and the fallback faces that stand in for the characters they lack.
struct Fonts {
  Face regular;
  Face bold;
  // The order is the precedence: the first fallback that has a character sets it.
  std::vector<std::unique_ptr<Face>> fallbacks;
  // Accepts just the two page font names; fallbacks are reached through glyph() and nth(), not by
  // name.
  const Face& face(std::string_view name) const {
    if (name == FONT) return regular;
    if (name == FONT_BOLD) return bold;
    throw std::invalid_argument("no page font named " + std::string(name));
  }
  // Where `cp` of a text in `face` is set: the face's number (0 `face` itself, k the k-th
  // fallback) and its glyph there; a character no face has is `face`'s missing-glyph box.
  std::pair<std::size_t, std::uint32_t> glyph(const Face& face, char32_t cp) const {
    if (const std::uint32_t g = face.glyph(cp)) return {0, g};
    for (std::size_t k = 0; k < fallbacks.size(); ++k)
      if (const std::uint32_t g = fallbacks[k]->glyph(cp)) return {k + 1, g};
    return {0, 0};
  }
  // `k` must be a number that glyph() gave for this font set; it is not checked against the list.
  const Face& nth(const Face& face, std::size_t k) const { return k == 0 ? face : *fallbacks[k - 1]; }
  // The width in points of advances summed by face (font units, in face number order), each
  // sum scaled once: a text `face` sets alone measures as its units over its em.
  double points(const Face& face, const std::vector<std::int64_t>& units, double size) const {
    // Each sum is divided by its own face's em, as faces may differ in it: 1200 units of a
    // 1000-unit face and 1024 of a 2048-unit fallback at size 10 give 12 + 5 = 17 points.
    double out = 0;
    for (std::size_t k = 0; k < units.size(); ++k)
      if (k == 0 || units[k] != 0) out += static_cast<double>(units[k]) * size / nth(face, k).units_per_em;
    return out;
  }
};

namespace {

// Also guards font_dir, fallback_files and library, which are read and changed only with the lock
// held.
std::mutex fonts_mutex;
std::shared_ptr<const Fonts> fonts;  // guarded by fonts_mutex; never changed once published
std::filesystem::path font_dir;      // empty: beside the program
std::optional<std::vector<std::filesystem::path>> fallback_files;  // none: FALLBACK_FONTS
FT_Library library = nullptr;        // created once, kept for the life of the process

// cairo tells user data apart by the address of the key, so the content does not matter, but the
// object must be one with a lasting address.
const cairo_user_data_key_t FT_FACE_KEY{};

// Has the signature cairo wants of a destroy callback; it runs when cairo releases the font face
// the FreeType face is attached to.
void done_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// Fills `out` from the first face of the file, or throws FontError. After a throw the tables may
// be partly filled, so the caller has to drop `out`. Needs `library` started and fonts_mutex held.
void load_face(Face& out, const std::filesystem::path& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) throw FontError(file);
  // Bitmap fonts have no usable em, and without a Unicode map no character could be looked up, so
  // such a file is turned down as unreadable.
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0 ||
      FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    FT_Done_Face(face);
    throw FontError(file);
  }
  out.units_per_em = face->units_per_EM;
  FT_UInt gi = 0;
  // FreeType signals the end of the map with glyph index 0, not with a character code.
  for (FT_ULong cc = FT_Get_First_Char(face, &gi); gi != 0; cc = FT_Get_Next_Char(face, cc, &gi))
    out.cmap.emplace(static_cast<char32_t>(cc), gi);
  out.advances.reserve(static_cast<std::size_t>(face->num_glyphs));
  // Goes through the glyphs in index order and adds an entry even where the advance cannot be
  // read; skipping one would shift the width of each glyph after it.
  for (FT_Long g = 0; g < face->num_glyphs; ++g) {
    FT_Fixed adv = 0;
    // FT_LOAD_NO_SCALE gives the advance in font units, so no size has to be set and one table
    // serves all sizes.
    if (FT_Get_Advance(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    out.advances.push_back(static_cast<std::int64_t>(adv));
  }
  // Hinting would fit the outlines to a pixel grid, while the widths measured from the table grow
  // evenly with the size.
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf, &FT_FACE_KEY, face, &done_face) != CAIRO_STATUS_SUCCESS) {
    // The cairo face goes first, as it refers to the FreeType face. The latter is released by hand
    // because the callback was not attached.
    cairo_font_face_destroy(cf);
    FT_Done_Face(face);
    throw FontError(file);
  }
  out.cairo = cf;  // from now on the cairo face owns the FreeType face
}

// Returns a counted reference, so the caller's font set outlives a reset. It does not load
// anything: a call before register_fonts is a programming error and throws std::logic_error.
std::shared_ptr<const Fonts> registered() {
  std::lock_guard lock(fonts_mutex);
  if (!fonts) throw std::logic_error("the page fonts are not registered");
  return fonts;
}

// NFC of the text; malformed bytes become U+FFFD first.
std::string nfc(std::string_view text) {
  // utf8proc_NFC takes a C string, so the text has to be valid UTF-8 and ends at its first NUL
  // byte.
  std::string valid = core::text::is_valid_utf8(text) ? std::string(text) : core::text::encode(core::text::decode(text));
  utf8proc_uint8_t* out = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(valid.c_str()));
  // When normalising fails, the valid but unnormalised text is used, so a label is still drawn.
  if (!out) return valid;
  std::string result(reinterpret_cast<const char*>(out));
  // utf8proc allocates its result with malloc, hence free and not delete.
  std::free(out);
  return result;
}

// Width in points of the text as Page::text would set it. Both normalise, skip invisible
// characters, choose the face per character and scale the sums at the end; a change to one must be
// made in the other, or fitted texts overrun their room.
double measure(const Fonts& fonts, const Face& face, std::string_view text, double size) {
  std::vector<std::int64_t> units(1 + fonts.fallbacks.size(), 0);
  for (char32_t cp : core::text::decode(nfc(text))) {
    if (core::text::is_invisible(cp)) continue;  // no width, as Page::text sets no glyph for it
    const auto [k, g] = fonts.glyph(face, cp);
    units[k] += fonts.nth(face, k).advance(g);
  }
  return fonts.points(face, units, size);
}

}  // namespace

FontError::FontError(const std::filesystem::path& file)
    : core::UserError("error.font_unreadable", {{"file", file.string()}}) {}

// Does nothing once the fonts are loaded. Both page faces are required and their FontError reaches
// the caller; fallbacks are optional. A failed call publishes nothing, so the next one starts
// over.
void register_fonts() {
  std::lock_guard lock(fonts_mutex);
  if (fonts) return;
  if (!library && FT_Init_FreeType(&library) != 0) {
    // Cleared so that a later call tries to start FreeType again.
    library = nullptr;
    throw std::runtime_error("FreeType could not be started");
  }
  const std::filesystem::path dir = font_dir.empty() ? core::app_paths::resource_path("assets/fonts") : font_dir;
  auto loaded = std::make_shared<Fonts>();
  load_face(loaded->regular, dir / "NotoSans-Regular.ttf");
  load_face(loaded->bold, dir / "NotoSans-Bold.ttf");
  std::vector<std::filesystem::path> files;
  // A list that is set but empty means no fallbacks at all; only an unset one selects
  // FALLBACK_FONTS.
  if (fallback_files)
    files = *fallback_files;
  else
    files.assign(FALLBACK_FONTS.begin(), FALLBACK_FONTS.end());
  for (const auto& file : files) {
    // A fallback that is not there leaves its characters to the next one, or to the box.
    if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) continue;
    auto face = std::make_unique<Face>();
    try {
      load_face(*face, file);
    } catch (const FontError&) {
      // The half-filled face is dropped here, as it was not yet added to the list.
      continue;
    }
    loaded->fallbacks.push_back(std::move(face));
  }
  // Published last and complete, so registered() cannot hand out a set that is still being filled.
  fonts = std::move(loaded);
}

// Only forgets the set and stores where to look next; the following register_fonts loads it. Texts
// being drawn at that moment keep the old faces, and FreeType itself stays started.
void reset_fonts_for_tests(const std::filesystem::path& dir, std::optional<std::vector<std::filesystem::path>> fallbacks) {
  std::lock_guard lock(fonts_mutex);
  fonts.reset();
  font_dir = dir;
  fallback_files = std::move(fallbacks);
}

double text_width(std::string_view text, std::string_view font, double size) {
  const auto all = registered();
  return measure(*all, all->face(font), text, size);
}

// Picks the text and size that fit into `width` points. Each text is tried at all sizes before the
// next one gets a turn, so a long title at its smallest size wins over a short one at its largest.
// If none fits, the last text is cut and gets an ellipsis at the smallest size.
std::pair<std::string, double> fit(const std::vector<std::string>& texts, std::string_view font, SizeRange sizes,
                                   double width) {
  if (texts.empty()) throw std::invalid_argument("fit needs at least one text");
  const auto all = registered();
  const Face& face = all->face(font);
  const auto [largest, smallest] = sizes;
  // Sizes go down in half points, {8, 7} giving 8, 7.5 and 7; the slack of 1e-9 keeps the smallest
  // size in the loop despite rounding.
  for (const auto& candidate : texts)
    for (double size = largest; size >= smallest - 1e-9; size -= 0.5)
      if (measure(*all, face, candidate, size) <= width) return {candidate, size};
  // Cuts by code point and keeps at least one, so the result can still be wider than `width` when
  // one character and the ellipsis do not fit.
  std::u32string cps = core::text::decode(texts.back());
  const std::string ellipsis = "\u2026";
  while (cps.size() > 1 && measure(*all, face, core::text::encode(cps) + ellipsis, smallest) > width) cps.pop_back();
  return {core::text::encode(cps) + ellipsis, smallest};
}

// ---- papers and sizes --------------------------------------------------------------------------

const Paper& paper(std::string_view id) {
  // The result refers to the entry in PAPERS itself. An unknown id throws, so a stored id should
  // go through paper_of first.
  for (const auto& p : PAPERS)
    if (p.id == id) return p;
  throw std::out_of_range("no paper " + std::string(id));
}

// Order of choice: the stored paper if it is known, then the one the language's catalogue names
// under "format.paper", then letter. A missing or empty language means the current one.
std::string paper_of(std::optional<std::string_view> stored, std::optional<std::string_view> language) {
  auto known = [](std::string_view id) {
    return std::any_of(PAPERS.begin(), PAPERS.end(), [&](const Paper& p) { return p.id == id; });
  };
  if (stored && known(*stored)) return std::string(*stored);
  const std::string lang = (language && !language->empty()) ? std::string(*language) : i18n::current_language();
  const std::string named = i18n::translate(lang, "format.paper");
  // A catalogue value that is no paper id ends here as letter, so the result can be passed to
  // paper() as it is.
  return known(named) ? named : std::string(LETTER);
}

// Millimetres left for the grid once the other bands and the two gaps are taken off. The page's
// fixed parts rely on it: a taller grid would run into the signatures.
double grid_height(std::string_view paper_id, bool pending) {
  const double h = paper(paper_id).height - 2 * MARGIN - LETTERHEAD - SIGNATURES - FOOTER - 2 * GAP;
  return pending ? h - PENDING_SHARE : h;
}

// Shares the height out in two passes, since breaks and lessons depend on each other: lesson
// height with the smallest breaks, then a break height from it, then the lesson height again with
// what the breaks really take.
std::vector<double> row_heights(const TimetableSheet& sheet, double available) {
  std::int64_t lessons = 0, breaks = 0;
  for (const auto& r : sheet.rows) (r.is_break ? breaks : lessons) += 1;
  // Counts at least one lesson, so a sheet with no lesson rows does not divide by zero.
  const double per = static_cast<double>(std::max<std::int64_t>(1, lessons));
  const double h1 = std::min(MAX_ROW, (available - HEADER_ROW - breaks * MIN_BREAK_ROW) / per);
  // A break is a fifth of a lesson row within its limits: a first lesson height of 20 asks for a
  // break of 4.
  const double b = std::max(MIN_BREAK_ROW, std::min(BREAK_ROW, h1 / 5));
  // With a lesson row present, the header row and all heights together stay within `available`, as
  // the lessons give up whatever the breaks gained.
  const double h = std::min(MAX_ROW, (available - HEADER_ROW - breaks * b) / per);
  std::vector<double> out;
  out.reserve(sheet.rows.size());
  for (const auto& r : sheet.rows) out.push_back(r.is_break ? b : h);
  return out;
}

// For each of the three cell lines, the size to start with and the smallest allowed, in points,
// from a row height in millimetres. The start is raised to the smallest if need be, so fit has at
// least one size to try.
std::array<SizeRange, 3> cell_sizes(double row_height) {
  auto size = [&](double largest, double smallest, double factor) {
    // Rounds to half points: a row of 15 with factor 0.56 gives 16.8, rounded to 17, hence 8.5
    // points before the limits apply.
    const double n = std::nearbyint(row_height * factor * 2);
    return SizeRange{std::max(smallest, std::min(largest, n / 2)), smallest};
  };
  return {size(TITLE_SIZE, TITLE_MIN, 0.66), size(LINE2_SIZE, LINE_MIN, 0.56), size(LINE3_SIZE, LINE_MIN, 0.5)};
}

// Heights and text sizes of one sheet. The grid drawing and table_text_size both take them from
// here, so the reported size is the one the page starts from.
GridSizes grid_sizes(const TimetableSheet& sheet, const PdfOptions& options) {
  GridSizes out;
  out.heights = row_heights(sheet, grid_height(options.paper, !sheet.pending.empty()));
  // -1 stands for "no lesson row seen"; the sizes then come from MAX_ROW.
  double tallest = -1;
  for (std::size_t i = 0; i < sheet.rows.size(); ++i)
    if (!sheet.rows[i].is_break) tallest = std::max(tallest, out.heights[i]);
  out.sizes = cell_sizes(tallest < 0 ? MAX_ROW : tallest);
  return out;
}

// The size at which a cell title starts; a title too long for its cell may be drawn smaller.
double table_text_size(const TimetableSheet& sheet, const PdfOptions& options) {
  return grid_sizes(sheet, options).sizes[0].first;
}

// ---- titles ------------------------------------------------------------------------------------

std::vector<std::string> title_candidates(const TimetableSheet& sheet, std::string_view language) {
  auto title = [&](std::string_view key, const Params& params) {
    return i18n::translate(language, "report.title." + std::string(key), params);
  };
  // Without a grade name the sheet's own name is the title; with a grade but no section label, the
  // sheet's key stands in for the section.
  if (sheet.kind == SheetKind::GRADE) {
    if (sheet.grade_name.empty()) return {title("grade_plain", {{"name", sheet.name}})};
    if (!sheet.section_label.empty())
      return {title("grade", {{"grade", sheet.grade_name}, {"section", sheet.section_label}})};
    return {title("grade_only", {{"grade", sheet.grade_name}, {"id", sheet.key}})};
  }
  return {title(sheets::to_text(sheet.kind), {{"name", sheet.name}})};
}

// Each path of title_candidates gives a title, so front() has an element to return.
std::string sheet_title(const TimetableSheet& sheet, std::string_view language) {
  return title_candidates(sheet, language).front();
}

// Only an absent contract gives the short form; a contract of 0 hours is still printed.
std::string load_line(const TimetableSheet& sheet, std::string_view language) {
  if (!sheet.contract_hours)
    return i18n::translate(language, "report.assigned", {{"assigned", sheet.assigned_periods}});
  return i18n::translate(language, "report.assigned_contract",
                         {{"assigned", sheet.assigned_periods}, {"contract", *sheet.contract_hours}});
}

// The catalogue decides both the month's name, month 3 being looked up as "month.3", and the order
// of day, month and year.
std::string long_date(const Date& value, std::string_view language) {
  const std::string month = i18n::translate(language, "month." + std::to_string(value.month));
  return i18n::translate(language, "format.long_date", {{"day", value.day}, {"month", month}, {"year", value.year}});
}

// ---- letterhead --------------------------------------------------------------------------------

namespace {

// A regular file of at most MAX_LOGO_BYTES (symbolic links followed); stat never blocks.
bool logo_file_exists(const std::optional<std::filesystem::path>& path) {
  // Looks at the file's attributes only, so the space for a logo can be worked out without reading
  // it.
  struct stat st {};
  return path && !path->empty() && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         st.st_size <= MAX_LOGO_BYTES;
}

// The bytes of a logo file, or none. Opened without blocking (a FIFO that appeared after the
// check would otherwise wait for a writer), then checked again on the open file.
std::optional<std::string> read_logo_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal device
  // from becoming the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // Closes the descriptor on each way out, an exception from growing the string included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MAX_LOGO_BYTES) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data came; the same read is tried again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after the size check, so the limit is enforced on the bytes read as well;
    // the excess held is one buffer at most.
    if (static_cast<std::int64_t>(bytes.size()) > MAX_LOGO_BYTES) return std::nullopt;
  }
  return bytes;
}

// Empty parts leave no separator behind: "a", "" and "b" joined with ", " give "a, b".
std::string join_with(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

// Lays out the lines under the school's name for `room` points of width. Motto, address and code
// are left out whole when too wide at the small size, and named in `omitted`; city and year are
// shortened by fit instead.
LeftLines left_lines(const School& school, const PdfOptions& options, double room) {
  auto t = [&](std::string_view key, const Params& params = {}) {
    return i18n::translate(options.language, "report." + std::string(key), params);
  };
  const std::string separator = t("contact_separator");
  std::vector<std::string> city_year;
  if (!school.city.empty()) city_year.push_back(school.city);
  if (!school.year.empty()) city_year.push_back(t("school_year", {{"year", school.year}}));
  std::string motto = options.content.motto ? school.motto : std::string();
  std::string address = options.content.school_data ? school.address : std::string();
  std::vector<std::string> code_shift;
  if (options.content.school_data) {
    if (!school.establishment_code.empty()) {
      const std::string label = countries::code_label(countries::CountryConfig(school), options.language);
      code_shift.push_back(t("code", {{"label", label}, {"code", school.establishment_code}}));
    }
    if (!school.shift.empty()) code_shift.push_back(t("shift", {{"shift", school.shift}}));
  }
  // Measures in the regular face because letterhead draws these lines in it.
  auto fits = [&](const std::string& line, double points) { return text_width(line, FONT, points) <= room; };

  LeftLines out;
  if (!motto.empty() && !fits(motto, DATA_SIZES[1])) {
    motto.clear();
    out.omitted.emplace_back(OMIT_MOTTO);
  }
  std::vector<std::string> data_parts{address};
  data_parts.insert(data_parts.end(), code_shift.begin(), code_shift.end());
  std::string data = join_with(data_parts, separator);
  // The address is given up first, since code and shift may fit without it. If nothing remains,
  // `data` is empty and the next test does not report the code as omitted too.
  if (!data.empty() && !fits(data, DATA_SIZES[1]) && !address.empty()) {
    data = join_with(code_shift, separator);
    // Put in front so that the address is listed before a motto dropped earlier; with all three
    // gone the order is address, motto, code.
    out.omitted.insert(out.omitted.begin(), std::string(OMIT_ADDRESS));
  }
  if (!data.empty() && !fits(data, DATA_SIZES[1])) {
    data.clear();
    out.omitted.emplace_back(OMIT_CODE);
  }
  // Lines are added from top to bottom, three at the most; letterhead sets its spacing by that
  // count.
  if (!motto.empty()) out.lines.emplace_back(motto, fits(motto, LEFT_SIZE) ? LEFT_SIZE : DATA_SIZES[1]);
  if (!city_year.empty()) out.lines.push_back(fit({join_with(city_year, separator)}, FONT, {LEFT_SIZE, DATA_SIZES[1]}, room));
  if (!data.empty()) out.lines.emplace_back(data, fits(data, DATA_SIZES[0]) ? DATA_SIZES[0] : DATA_SIZES[1]);
  return out;
}

std::vector<std::string> omitted_parts(const TimetableSheet& sheet, const PdfOptions& options) {
  // The widths below are measured, and this may be called before any page was rendered.
  register_fonts();
  const double w = paper(options.paper).width;
  double x0 = MARGIN;
  // The same indent as letterhead gives the text beside a logo, side plus 4 mm. The two must
  // change together, or the parts reported here differ from those the page drops.
  if (options.content.logo && (sheet.school.logo_png || logo_file_exists(sheet.school.logo)))
    x0 = MARGIN + LETTERHEAD - 3.0 + 4.0;
  return left_lines(sheet.school, options, ((w - 2 * MARGIN) / 2 - (x0 - MARGIN)) * MM).omitted;
}

// ---- the page object ---------------------------------------------------------------------------

namespace {

// Colour channels run from 0 to 255 in our texts and from 0 to 1 in cairo.
void set_color(cairo_t* c, std::string_view color) {
  const auto rgb = colors::to_rgb(color);
  cairo_set_source_rgb(c, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

}  // namespace

// Takes its own hold on the font set, and so throws if the fonts are not registered; an unknown
// paper id throws as well.
Page::Page(cairo_t* canvas, const TimetableSheet& s, const PdfOptions& options, int number, int count)
    : c(canvas), sheet(s), o(options), page(number), pages(count), fonts_(registered()) {
  const Paper& p = paper(options.paper);
  width = p.width;
  height = p.height;
}

std::string Page::t(std::string_view key, const Params& params) const {
  return i18n::translate(o.language, "report." + std::string(key), params);
}

// Turns a distance from the top in millimetres into points above the bottom edge: on a page 200
// high, 50 becomes 150 * MM.
double Page::_y(double y) const { return (height - y) * MM; }

// `x` and `y` are millimetres, `y` being the baseline, and `size` is in points. `x` is the left
// end, the middle or the right end of the text according to `align`.
void Page::text(double x, double y, std::string_view text, std::string_view font, double size, Align align,
                std::string_view ink) const {
  const Fonts& all = *fonts_;
  const Face& face = all.face(font);
  set_color(c, ink);
  // Without hinting of outlines or metrics, glyphs keep the evenly scaled widths that measure()
  // counts on.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(c, options);
  cairo_font_options_destroy(options);

  const std::string utf8 = nfc(text);
  if (utf8.empty()) return;
  const std::u32string cps = core::text::decode(utf8);
  // Each glyph in the face that has it, placed at the width measured before it.
  struct Set {
    // Face number as Fonts::glyph gives it; where it changes, a new run of glyphs begins.
    std::size_t face;
    cairo_glyph_t glyph;
    std::string bytes;
    // Points from the start of the text to this glyph.
    double start;
  };
  std::vector<Set> set;
  set.reserve(cps.size());
  std::vector<std::int64_t> units(1 + all.fallbacks.size(), 0);
  for (char32_t cp : cps) {
    // A character that draws nothing (a zero-width space, a soft hyphen, a direction mark, a
    // flag's tags, a variation selector) gets no glyph: a face has none for most of them, or a
    // visible one (a hyphen, a bar), and the fonts set each character on its own.
    if (core::text::is_invisible(cp)) continue;
    const auto [k, g] = all.glyph(face, cp);
    // The start is taken before the glyph's own advance is added. Two glyphs of 600 units at size
    // 10 on a 1000-unit em thus start at 0 and 6, and the text is 12 wide.
    set.push_back({k, {g, 0, 0}, core::text::encode(cp), all.points(face, units, size)});
    units[k] += all.nth(face, k).advance(g);
  }
  const double w = all.points(face, units, size);
  double x0 = x * MM;
  if (align == Align::RIGHT) x0 -= w;
  if (align == Align::CENTER) x0 -= w / 2;
  // One run of glyphs per stretch of one face, with its characters for the text layer.
  for (std::size_t i = 0; i < set.size();) {
    const std::size_t k = set[i].face;
    std::string bytes;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    for (; i < set.size() && set[i].face == k; ++i) {
      cairo_glyph_t g = set[i].glyph;
      g.x = x0 + set[i].start;
      g.y = y * MM;
      glyphs.push_back(g);
      // One cluster per character: its UTF-8 length and one glyph, so "é" is {2, 1}. The clusters
      // must add up to exactly the bytes and glyphs passed, or cairo puts the context into an
      // error state.
      clusters.push_back({static_cast<int>(set[i].bytes.size()), 1});
      bytes += set[i].bytes;
    }
    cairo_set_font_face(c, all.nth(face, k).cairo);
    cairo_set_font_size(c, size);
    cairo_show_text_glyphs(c, bytes.data(), static_cast<int>(bytes.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
  }
}

// Rectangle with its top left corner at (x, y) in millimetres; `line` and the dash lengths are
// points. Without `fill` only the outline is drawn.
void Page::box(double x, double y, double w, double h, std::optional<std::string_view> fill, bool stroke, double line,
               std::optional<std::pair<double, double>> dash) const {
  if (fill) colors::to_rgb(*fill);  // an unreadable fill fails before anything is drawn
  cairo_set_line_width(c, line);
  if (dash) {
    const double pattern[2] = {dash->first, dash->second};
    cairo_set_dash(c, pattern, 2, 0);
  } else {
    cairo_set_dash(c, nullptr, 0, 0);
  }
  cairo_rectangle(c, x * MM, y * MM, w * MM, h * MM);
  if (fill) {
    set_color(c, *fill);
    // A plain fill would use up the path and leave nothing for the outline below.
    if (stroke) cairo_fill_preserve(c);
    else cairo_fill(c);
  }
  if (stroke) {
    set_color(c, colors::LINE);
    cairo_stroke(c);
  }
  // With neither fill nor stroke the rectangle would otherwise stay in the context and join the
  // next shape. The dash is cleared too, because line() does not set it.
  cairo_new_path(c);
  cairo_set_dash(c, nullptr, 0, 0);
}

// Endpoints in millimetres, width in points. The dash is whatever the context holds, so drawing
// code that sets one has to clear it again.
void Page::line(double x0, double y0, double x1, double y1, double w, std::string_view color) const {
  cairo_set_line_width(c, w);
  set_color(c, color);
  cairo_move_to(c, x0 * MM, y0 * MM);
  cairo_line_to(c, x1 * MM, y1 * MM);
  cairo_stroke(c);
}

// Turning colour off wins over a list of greys; the list only chooses between greyscale and
// colour.
Page::Mode Page::mode() const {
  if (!o.color) return Mode::PLAIN;
  return o.grays.empty() ? Mode::COLOUR : Mode::GREYSCALE;
}

// The grid has to come before the pending line, which is placed from the bottom edge it returns.
// Signatures and footer are counted from the page's end, so they stay put however short the grid
// is.
void Page::draw() {
  letterhead();
  const double bottom = grid(MARGIN + LETTERHEAD + GAP);
  // grid_sizes makes the same test to keep PENDING_SHARE free under the grid; if they differed,
  // the line would have no room of its own.
  if (!sheet.pending.empty()) {
    std::string items;
    for (std::size_t i = 0; i < sheet.pending.size(); ++i) {
      if (i > 0) items += t("pending_separator");
      items += t("pending_item", {{"subject", sheet.pending[i].first}, {"count", sheet.pending[i].second}});
    }
    const auto [line_text, size] = fit({t("pending", {{"items", items}})}, FONT, {8.0, 7.0}, (width - 2 * MARGIN) * MM);
    text(MARGIN, bottom + 4.0, line_text, FONT, size);
  }
  signatures(height - MARGIN - FOOTER - SIGNATURES);
  footer();
}

void Page::letterhead() {
  // The flag, not the pointer, says whether loading was done: a null logo with the flag set means
  // there is none to draw.
  if (!logo_loaded) {
    logo = o.content.logo ? _logo(sheet.school) : nullptr;
    logo_loaded = true;
  }
  double x0 = MARGIN;
  if (o.content.logo && logo) {
    const double side = LETTERHEAD - 3.0;
    // Fits the picture into a square of `side` and keeps its proportions: a ratio of 2 gives full
    // width and half height, moved down by a quarter of the side to sit in the middle.
    const double w = logo->ratio >= 1 ? side : side * logo->ratio;
    const double h = logo->ratio >= 1 ? side / logo->ratio : side;
    const double top = MARGIN + (side - h) / 2;
    cairo_save(c);
    // The move comes before the scaling, so the offset stays in page points; after both, one unit
    // is one picture pixel.
    cairo_translate(c, MARGIN * MM, top * MM);
    cairo_scale(c, w * MM / logo->width, h * MM / logo->height);
    cairo_set_source_surface(c, logo->surface.get(), 0, 0);
    // The filter belongs to the source pattern, so it can only be set once the surface is the
    // source.
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
    cairo_paint(c);
    cairo_restore(c);
    x0 = MARGIN + side + 4.0;
  }
  // The left half of the page less the logo's share; the title and its lines have the right half.
  const double room = (width - 2 * MARGIN) / 2 - (x0 - MARGIN);
  const auto [name, name_size] = fit({sheet.school.name}, FONT_BOLD, {14.0, 10.0}, room * MM);
  const LeftLines left = left_lines(sheet.school, o, room * MM);
  // Up to two lines start at 11.0 and 15.4 mm below the margin; three move closer together, at
  // 9.6, 13.5 and 17.4.
  const bool roomy = left.lines.size() <= 2;
  text(x0, MARGIN + (roomy ? 6.0 : 5.2), name, FONT_BOLD, name_size);
  double y = MARGIN + (roomy ? 11.0 : 9.6);
  for (const auto& [line, size] : left.lines) {
    text(x0, y, line, FONT, size);
    y += roomy ? 4.4 : 3.9;
  }

  const double limit = (width - 2 * MARGIN) / 2 * MM;
  const auto candidates = titles();
  std::pair<std::string, double> title;
  bool placed = false;
  // The first title that fits at full size wins. Only when none does is the last one made smaller,
  // down to 9.5 points, and then cut.
  for (const auto& candidate : candidates)
    if (text_width(candidate, FONT_BOLD, 13.0) <= limit) {
      title = {candidate, 13.0};
      placed = true;
      break;
    }
  if (!placed) title = fit({candidates.back()}, FONT_BOLD, {13.0, 9.5}, limit);
  text(width - MARGIN, MARGIN + 6.0, title.first, FONT_BOLD, title.second, Align::RIGHT);

  std::vector<std::string> right;
  if (sheet.kind == SheetKind::GRADE && o.content.homeroom) {
    if (!sheet.homeroom_teacher.empty()) right.push_back(t("homeroom_teacher", {{"name", sheet.homeroom_teacher}}));
    if (!sheet.homeroom_room.empty()) right.push_back(t("room", {{"name", sheet.homeroom_room}}));
  } else if (sheet.kind == SheetKind::TEACHER) {
    right.push_back(load_line(sheet, o.language));
    // Either option turns the contact line on; a teacher with neither address nor number gets no
    // line.
    if (o.contact || o.content.teacher_contact) {
      std::vector<std::string> contact;
      if (!sheet.email.empty()) contact.push_back(t("email", {{"value", sheet.email}}));
      if (!sheet.phone.empty()) contact.push_back(t("phone", {{"value", sheet.phone}}));
      if (!contact.empty()) right.push_back(join_with(contact, t("contact_separator")));
    }
  } else if (sheet.kind == SheetKind::ROOM && sheet.capacity) {
    right.push_back(t("capacity", {{"count", *sheet.capacity}}));
  }
  if (o.content.valid_from && sheet.school.valid_from)
    right.push_back(t("valid_from", {{"date", long_date(*sheet.school.valid_from, o.language)}}));
  // One or two lines stand at 11.0 and 15.5 mm below the margin; three are set smaller, at 10.4,
  // 14.3 and 18.2.
  const bool few = right.size() <= 2;
  for (std::size_t i = 0; i < right.size() && i < 3; ++i)
    text(width - MARGIN, MARGIN + (few ? 11.0 : 10.4) + static_cast<double>(i) * (few ? 4.5 : 3.9), right[i], FONT,
         few ? 9.5 : 8.5, Align::RIGHT);
}

std::vector<std::string> Page::titles() const { return title_candidates(sheet, o.language); }

// Bytes stored with the school take precedence over its logo file, even if they turn out not to
// decode. Whatever goes wrong with the picture gives null, and the page is drawn without a logo.
std::shared_ptr<const Logo> Page::_logo(const School& school) {
  std::optional<std::string> bytes;
  if (school.logo_png)
    bytes = std::string(school.logo_png->begin(), school.logo_png->end());
  else if (school.logo && logo_file_exists(school.logo))
    bytes = read_logo_file(*school.logo);
  if (!bytes) return nullptr;
  image::Rgba picture;
  try {
    picture = image::decode(*bytes);
  } catch (const image::ImageError&) {
    return nullptr;
  }
  if (picture.empty()) return nullptr;
  // The smaller of the two factors brings both sides within the limit: a picture twice LOGO_PIXELS
  // wide and LOGO_PIXELS high is halved in both directions.
  if (picture.width > LOGO_PIXELS || picture.height > LOGO_PIXELS) {
    const double scale = std::min(static_cast<double>(LOGO_PIXELS) / picture.width,
                                  static_cast<double>(LOGO_PIXELS) / picture.height);
    // A very thin picture could round to a side of 0, hence at least one pixel.
    const int w = std::max(1, static_cast<int>(std::nearbyint(picture.width * scale)));
    const int h = std::max(1, static_cast<int>(std::nearbyint(picture.height * scale)));
    picture = image::resize_lanczos(picture, std::min(w, LOGO_PIXELS), std::min(h, LOGO_PIXELS));
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // cairo requires a flush before its pixels are written directly and mark_dirty afterwards, so
  // that it does not go on using older content.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < picture.height; ++y) {
    // The stride is in bytes and may be more than four times the width, so each row is found
    // through it.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const auto p = picture.at(x, y);
      const std::uint32_t a = p[3];
      // ARGB32 wants colours already multiplied by alpha. Adding 127 rounds to the nearest value:
      // 101 at alpha 128 gives 51, where plain division would give 50.
      auto pre = [&](std::uint8_t v) { return static_cast<std::uint32_t>((v * a + 127) / 255); };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  // One id for the picture, so that a document embeds it once however many pages show it.
  static std::atomic<unsigned long> next_id{0};
  const std::string id = "pelantro-logo-" + std::to_string(++next_id);
  // cairo keeps the pointer and does not copy the bytes, so the id lives on the heap until the
  // callback deletes it with the surface.
  auto* id_copy = new std::string(id);
  cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(id_copy->data()),
                              id_copy->size(), [](void* p) { delete static_cast<std::string*>(p); }, id_copy);
  auto logo = std::make_shared<Logo>();
  logo->surface = std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
  logo->width = picture.width;
  logo->height = picture.height;
  logo->ratio = static_cast<double>(picture.width) / picture.height;
  return logo;
}

// Draws the table from `top` and returns its bottom edge in millimetres. It also sets `sizes` and
// `greys_` for this sheet, which part() reads, so cells can only be drawn from here on.
double Page::grid(double top) {
  const GridSizes gs = grid_sizes(sheet, o);
  const std::vector<double>& heights = gs.heights;
  sizes = gs.sizes;
  greys_.clear();
  // Keys are put in upper case, as part() looks them up that way; "#aabbcc" and "#AABBCC" are one
  // colour.
  if (mode() == Mode::GREYSCALE)
    for (const auto& [colour, grey] : o.grays) greys_[core::text::upper(colour)] = grey;

  const std::size_t days = sheet.days.size();
  // A sheet without days still gets its time column, and the divisor of at least 1 prevents a
  // division by zero.
  const double day_width = (width - 2 * MARGIN - TIME_COLUMN) / static_cast<double>(std::max<std::size_t>(1, days));
  const double days_width = day_width * static_cast<double>(days);
  double bottom = top + HEADER_ROW;
  for (double h : heights) bottom += h;
  auto day_x = [&](std::size_t i) { return MARGIN + TIME_COLUMN + static_cast<double>(i) * day_width; };

  std::optional<std::string_view> header_fill, band_fill;
  if (mode() == Mode::COLOUR) {
    header_fill = colors::HEADER_TINT;
    band_fill = colors::BREAK_TINT;
  } else if (mode() == Mode::GREYSCALE) {
    header_fill = colors::HEADER_GREY;
    band_fill = colors::BREAK_GREY;
  }

  box(MARGIN, top, TIME_COLUMN, HEADER_ROW, header_fill);
  text(MARGIN + TIME_COLUMN / 2, top + 5.4, t("time"), FONT_BOLD, 9.0, Align::CENTER);
  for (std::size_t i = 0; i < days; ++i) {
    box(day_x(i), top, day_width, HEADER_ROW, header_fill);
    text(day_x(i) + day_width / 2, top + 5.4, i18n::translate(o.language, "day_header." + sheet.days[i]), FONT_BOLD,
         9.0, Align::CENTER);
  }

  // Slots that a lesson begun in a row above already fills; the rows below leave them alone.
  std::set<sheets::Slot> covered;
  double y = top + HEADER_ROW;
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const sheets::Row& row = sheet.rows[r];
    const double h = heights[r];
    const std::string hours = t("hours", {{"start", row.start}, {"end", row.end}});
    if (row.is_break) {
      box(MARGIN, y, TIME_COLUMN, h, band_fill);
      box(MARGIN + TIME_COLUMN, y, days_width, h, band_fill);
      const std::string name = row.label.empty() ? t("break") : row.label;
      text(MARGIN + TIME_COLUMN + days_width / 2, y + h / 2 + 0.9, t("break_band", {{"name", name}, {"hours", hours}}),
           FONT, 6.5, Align::CENTER);
      y += h;
      continue;
    }
    box(MARGIN, y, TIME_COLUMN, h, header_fill);
    const double middle = MARGIN + TIME_COLUMN / 2;
    // A row under 11 mm has no room for two lines, so its label is left out and the hours move to
    // the middle.
    if (!row.label.empty() && h >= 11.0) {
      text(middle, y + h / 2 - 0.4, hours, FONT_BOLD, 8.0, Align::CENTER);
      // Both sizes are 7, so a label that is too long is cut and not made smaller.
      const auto [label, size] = fit({row.label}, FONT, {7.0, 7.0}, (TIME_COLUMN - 2.0) * MM);
      text(middle, y + h / 2 + 3.2, label, FONT, size, Align::CENTER);
    } else {
      text(middle, y + h / 2 + 1.0, hours, FONT_BOLD, 8.0, Align::CENTER);
    }
    for (std::size_t d = 0; d < days; ++d) {
      const sheets::Slot slot{sheet.days[d], row.period_id};
      // Tested before the lookup, so an entry stored under a longer lesson is not drawn on top of
      // it.
      if (covered.count(slot)) continue;
      const sheets::Cell* found = sheet.cells.find(slot);
      if (!found) {
        const std::string* reason = sheet.closed.find(slot);
        empty_cell(day_x(d), y, day_width, h, sheet.unavailable.count(slot) != 0, reason ? *reason : std::string());
        continue;
      }
      // The span counts rows of the sheet and stops at the last one: a span of 3 beginning in the
      // last row but one covers two rows.
      double cell_height = h;
      for (std::int64_t k = 1; k < found->span && r + static_cast<std::size_t>(k) < sheet.rows.size(); ++k) {
        const std::size_t next = r + static_cast<std::size_t>(k);
        cell_height += heights[next];
        covered.insert({sheet.days[d], sheet.rows[next].period_id});
      }
      cell(day_x(d), y, day_width, cell_height, *found);
    }
    y += h;
  }

  // The outer frame is drawn last, so its thicker line lies over the edges of the cells.
  cairo_set_line_width(c, 1.0);
  set_color(c, colors::INK);
  cairo_set_dash(c, nullptr, 0, 0);
  cairo_rectangle(c, MARGIN * MM, top * MM, (width - 2 * MARGIN) * MM, (bottom - top) * MM);
  cairo_stroke(c);
  return bottom;
}

void Page::empty_cell(double x, double y, double w, double h, bool unavailable, std::string_view reason) {
  if (unavailable && mode() != Mode::PLAIN) {
    box(x, y, w, h, mode() == Mode::COLOUR ? colors::BREAK_TINT : colors::BREAK_GREY);
  } else {
    box(x, y, w, h);
    // Without shading, a diagonal marks the slot as unavailable; it is left out where a reason is
    // printed, as it would cross the text.
    if (unavailable && reason.empty()) line(x, y + h, x + w, y, 0.4);
  }
  if (!reason.empty()) {
    const auto [fitted, size] = fit({std::string(reason)}, FONT, {LINE2_SIZE, MIN_TEXT}, (w - 2.0) * MM);
    // The baseline goes 0.35 of the size below the middle, so the letters look centred: 2.8 points
    // for a size of 8.
    text(x + w / 2, y + h / 2 + size * 0.35 / MM, fitted, FONT, size, Align::CENTER);
  }
}

// Parts that share a slot stand side by side in equal widths; each one after the first is marked
// as striped, which shows in greyscale only.
void Page::cell(double x, double y, double w, double h, const sheets::Cell& lesson) {
  const double part_width = w / static_cast<double>(lesson.parts.size());
  for (std::size_t i = 0; i < lesson.parts.size(); ++i)
    part(x + static_cast<double>(i) * part_width, y, part_width, h, lesson.parts[i], i > 0);
  // Comes after the parts, whose fills would cover half of the outline.
  box(x, y, w, h);
}

void Page::part(double x, double y, double w, double h, const sheets::CellPart& p, bool striped) {
  // An empty colour text counts as no colour, as it does for the grey list and the tint.
  const std::string_view colour = (p.color && !p.color->empty()) ? std::string_view(*p.color) : colors::NEUTRAL;
  // Stays 0 outside colour mode, so there the text has the full width and is centred in it.
  double bar = 0;
  std::string ink(colors::INK);
  if (mode() == Mode::GREYSCALE) {
    // The options' grey for this colour is used if there is one; otherwise the grey is derived
    // from the colour.
    auto it = greys_.find(core::text::upper(colour));
    const std::string fill = it != greys_.end() ? it->second : colors::grey_of(colour);
    box(x, y, w, h, fill, false);
    // The ink is chosen for the fill it stands on, so it differs from part to part.
    ink = colors::text_on(fill);
    if (striped) stripes(x, y, w, h, colors::mix(fill, ink, 0.35));
  } else if (mode() == Mode::COLOUR) {
    box(x, y, w, h, colors::tint(colour), false);
    bar = 1.5;
    box(x, y, bar, h, colour, false);
  }
  // Drawn in all modes; without colour it is all that separates parts side by side.
  line(x, y, x, y + h, 0.4);

  // Keeps 1 mm free on each side of the centred text, besides the bar.
  const double room = (w - bar - 2.0) * MM;
  struct Line {
    std::string text;
    double size;
    std::string_view font;
  };
  std::vector<Line> lines;
  // The full title is tried down to the smallest size before the short one is considered; if both
  // are too wide, the short one is cut.
  auto [title, title_size] = fit({p.title, p.short_title}, FONT_BOLD, sizes[0], room);
  lines.push_back({std::move(title), title_size, FONT_BOLD});
  if (!p.line2.empty()) {
    auto [t2, s2] = fit({p.line2}, FONT, sizes[1], room);
    lines.push_back({std::move(t2), s2, FONT});
  }
  // The third line needs a cell 13 mm high; a lesson over several rows may have it where a single
  // one does not.
  if (!p.line3.empty() && h >= 13.0) {
    auto [t3, s3] = fit({p.line3}, FONT, sizes[2], room);
    lines.push_back({std::move(t3), s3, FONT});
  }
  // Adds up the line heights in millimetres, so that the block as a whole is centred in the cell.
  double block = 0;
  for (const auto& l : lines) block += l.size * 1.22 / MM;
  double pos = y + (h - block) / 2;
  const double centre = x + bar + (w - bar) / 2;
  for (const auto& l : lines) {
    const double pitch = l.size * 1.22 / MM;
    pos += pitch;
    // The baseline lies a quarter of the pitch above the line's lower edge: at size 10 the pitch
    // is 12.2 points and the baseline 9.15 below the line's top.
    text(centre, pos - 0.25 * pitch, l.text, l.font, l.size, Align::CENTER, ink);
  }
}

void Page::stripes(double x, double y, double w, double h, std::string_view color, double gap) const {
  colors::to_rgb(color);  // an unreadable colour fails before the state is saved
  // The clip can only be undone by restoring a saved state; without the pair, the rest of the page
  // would be cut to this cell.
  cairo_save(c);
  cairo_rectangle(c, x * MM, y * MM, w * MM, h * MM);
  cairo_clip(c);
  cairo_set_line_width(c, 0.5);
  set_color(c, color);
  cairo_set_dash(c, nullptr, 0, 0);
  // Lines rise to the right at 45 degrees. They begin a full height left of the cell, so that the
  // top left corner is striped too; the clip trims what sticks out.
  for (double d = -h; d < w; d += gap) {
    cairo_move_to(c, (x + d) * MM, (y + h) * MM);
    cairo_line_to(c, (x + d + h) * MM, y * MM);
  }
  cairo_stroke(c);
  cairo_restore(c);
}

// Three equal columns: principal, stamp and date. A part that is switched off leaves its column
// empty, and the others keep their places.
void Page::signatures(double top) const {
  const sheets::School& school = sheet.school;
  const double w = (width - 2 * MARGIN) / 3;
  const double line_y = top + 9.5;
  if (o.content.principal_signature) {
    const std::string label = school.principal_position.empty() ? t("principal") : school.principal_position;
    line(MARGIN + 6.0, line_y, MARGIN + w - 6.0, line_y, 0.6, colors::INK);
    const double cx = MARGIN + w / 2;
    // With a name, the position goes in small type beneath it; without one, it moves up into the
    // name's place.
    if (!school.principal.empty()) {
      text(cx, line_y + 4.0, school.principal, FONT, 8.5, Align::CENTER);
      text(cx, line_y + 7.8, label, FONT, 7.5, Align::CENTER);
    } else {
      text(cx, line_y + 4.0, label, FONT, 8.5, Align::CENTER);
    }
  }
  if (o.content.stamp_box) {
    // The box of 34 by 13 mm is centred in the middle column, and its caption below is placed from
    // the same numbers.
    box(MARGIN + w + (w - 34.0) / 2, top + 0.5, 34.0, 13.0, std::nullopt, true, 0.5, std::pair{2.0, 2.0});
    text(MARGIN + 1.5 * w, top + 0.5 + 13.0 + 3.2, t("stamp"), FONT, 7.5, Align::CENTER);
  }
  if (o.content.date_line)
    text(MARGIN + 2.5 * w, line_y, t("date", {{"year", school.year.empty() ? std::string("______") : school.year}}),
         FONT, 9.0, Align::CENTER);
}

// The two halves are independent: the left needs both a generation time and the footer option, the
// right just more than one page.
void Page::footer() const {
  const double y = height - MARGIN + 0.5;
  if (o.generated && o.content.footer) {
    const std::string when = date_format::format(i18n::translate(o.language, "format.datetime"), *o.generated);
    text(MARGIN, y, t("generated", {{"app", app_info::PRODUCT_NAME}, {"date", when}}), FONT, FOOTER_SIZE);
  }
  if (pages > 1)
    text(width - MARGIN, y, t("page", {{"page", page}, {"pages", pages}}), FONT, FOOTER_SIZE, Align::RIGHT);
}

// ---- documents ---------------------------------------------------------------------------------

namespace {

// cairo delivers the document in pieces, in order; `closure` is the string render_bytes passed
// when creating the surface.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string creator() { return std::string(app_info::PRODUCT_NAME) + " " + std::string(app_info::APP_VERSION); }

// Carries no time zone offset, so the time stands as it was given.
std::string pdf_date(const date_format::DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}

// A PDF without pages: cairo always writes at least one.
std::string empty_document(const PdfOptions& options) {
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  // Entry i is the byte position at which object i + 1 begins; the cross-reference table is
  // written from it.
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // The order is fixed: the texts refer to the page tree as object 2, the catalog as 1 and the
  // information as 3.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [ ] /Count 0 >>");
  // The texts are ASCII without parentheses or backslashes.
  std::string info = "<< /Author (" + std::string(app_info::APP_NAME) + ") /Creator (" + creator() + ")";
  if (options.generated) info += " /CreationDate (" + pdf_date(*options.generated) + ")";
  object(info + " >>");
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  // An entry has to be exactly 20 bytes, the blank before the line end included, because readers
  // compute where the n-th one stands.
  for (std::size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  // The size counts the free entry 0 as well, so three objects give 4; startxref points to the
  // position noted before the table was written.
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Releases the context before the surface it draws on, also when a page throws. `cr` may be null,
// either not yet created or already destroyed.
struct SurfaceGuard {
  cairo_surface_t* surface;
  cairo_t* cr = nullptr;
  ~SurfaceGuard() {
    if (cr) cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// cairo keeps the first error of a context or surface, so one check after many drawing calls
// reports a failure in any of them.
void check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("PDF writer: ") + cairo_status_to_string(status));
}

}  // namespace

std::string render_bytes(const std::vector<sheets::SheetRef>& list, const PdfOptions& options) {
  register_fonts();
  // Looked up before the test for an empty list, so an unknown paper fails with or without pages.
  const Paper& p = paper(options.paper);
  if (list.empty()) return empty_document(options);

  // Has to be declared before the guard: when an exception unwinds, destroying the surface can
  // still write into this string.
  std::string bytes;
  SurfaceGuard g{cairo_pdf_surface_create_for_stream(&append, &bytes, p.width * MM, p.height * MM)};
  check(cairo_surface_status(g.surface));
  // Without a generation time the document carries no date, so equal input gives equal bytes.
  if (!options.generated) cairo_pdf_surface_set_metadata(g.surface, CAIRO_PDF_METADATA_CREATE_DATE, nullptr);
  cairo_pdf_surface_set_metadata(g.surface, CAIRO_PDF_METADATA_AUTHOR, std::string(app_info::APP_NAME).c_str());
  cairo_pdf_surface_set_metadata(g.surface, CAIRO_PDF_METADATA_CREATOR, creator().c_str());
  // A single sheet names the document after itself; several take the school's name from the first.
  const std::string title =
      list.size() == 1 ? sheet_title(*list.front(), options.language) : list.front()->school.name;
  cairo_pdf_surface_set_metadata(g.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  g.cr = cairo_create(g.surface);
  check(cairo_status(g.cr));
  const int count = static_cast<int>(list.size());
  // Each school's logo is decoded once and shared by its pages.
  std::vector<std::pair<const School*, std::shared_ptr<const Logo>>> logos;
  for (int i = 0; i < count; ++i) {
    Page page(g.cr, *list[static_cast<std::size_t>(i)], options, i + 1, count);
    if (options.content.logo) {
      const School& school = page.sheet.school;
      // Compares the schools by value, so sheets that carry equal copies share one logo.
      auto known = std::find_if(logos.begin(), logos.end(), [&](const auto& e) { return *e.first == school; });
      // A null result is kept as well, so an unreadable logo is tried once and not again for each
      // page.
      if (known == logos.end()) known = logos.insert(logos.end(), {&school, Page::_logo(school)});
      page.logo = known->second;
    }
    // Set even with logos switched off, or with none found, so that letterhead does not try to
    // load one itself.
    page.logo_loaded = true;
    page.draw();
    cairo_show_page(g.cr);
    check(cairo_status(g.cr));
  }
  cairo_destroy(g.cr);
  // Keeps the guard from destroying the context a second time.
  g.cr = nullptr;
  // The end of the document is only written here; until then `bytes` is not a complete PDF. The
  // check that follows catches errors of this last step.
  cairo_surface_finish(g.surface);
  check(cairo_surface_status(g.surface));
  return bytes;
}

// Rendering is finished before the target is touched, so a failed page leaves an existing file as
// it was. Returns the number of sheets, which is 0 for an empty list although a file is written.
int render(const std::vector<sheets::SheetRef>& list, const std::filesystem::path& target, const PdfOptions& options) {
  const std::string bytes = render_bytes(list, options);
  core::write_file_atomic(target, bytes);
  return static_cast<int>(list.size());
}

int render(const std::vector<sheets::SheetRef>& list, std::ostream& target, const PdfOptions& options) {
  const std::string bytes = render_bytes(list, options);
  target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed before the test, since a full disk may only show when the buffered bytes go out.
  target.flush();
  if (!target) throw std::runtime_error("the PDF could not be written to its stream");
  return static_cast<int>(list.size());
}

}  // namespace core::exporter::pdf_export
