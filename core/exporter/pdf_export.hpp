#pragma once
// Timetable sheets as PDF pages: papers and options, the two page fonts with their measuring and
// the fitting of texts, the vertical sizing of the grid, the page object with its drawing
// primitives, the sheet titles, and the document writer.
//
// Units: page geometry in millimetres from the page's top-left corner, y downwards; text sizes,
// line widths, dash lengths and measured widths in points (MM points to the millimetre). Texts are
// NFC-normalised and set glyph by glyph with the font's own advance widths (no kerning, no
// shaping), so a measured width is exactly the drawn one; a character the font lacks is set in
// the first installed fallback font that has it (FALLBACK_FONTS), else it is the page font's
// missing-glyph box, measured and drawn alike. A character that draws nothing (text::is_invisible)
// is neither measured nor set.
//
// Threads: rendering runs on the export thread and on the GUI thread at once; each call owns its
// document and pages. The only shared state is the font registry, filled once under a lock and
// read-only afterwards.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/errors.hpp"
#include "core/base/params.hpp"
#include "core/exporter/sheets.hpp"
#include "core/i18n/date_format.hpp"
#include "core/school/models.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace core::exporter::pdf_export {

// ---- constants ---------------------------------------------------------------------------------

inline constexpr double MM = 2.834645669291339;  // points per millimetre (72 / 25.4)

inline constexpr std::string_view LETTER = "letter";
inline constexpr std::string_view OFICIO = "oficio";
inline constexpr std::string_view LEGAL = "legal";
inline constexpr std::string_view A4 = "a4";

struct Paper {
  std::string_view id;
  double width;   // the long side, mm: pages are landscape
  double height;  // the short side, mm
};
inline constexpr std::array<Paper, 4> PAPERS{{
    {LETTER, 279.4, 215.9},
    {OFICIO, 330.2, 215.9},
    {LEGAL, 355.6, 215.9},
    {A4, 297.0, 210.0},
}};

inline constexpr std::string_view FONT = "NotoSans";
inline constexpr std::string_view FONT_BOLD = "NotoSans-Bold";
inline constexpr double MARGIN = 10.0;
inline constexpr double FOOTER_SIZE = 6.5;
inline constexpr double LETTERHEAD = 20.0;
inline constexpr double SIGNATURES = 18.0;
inline constexpr double FOOTER = 4.0;
inline constexpr double GAP = 3.0;
inline constexpr double HEADER_ROW = 8.0;
inline constexpr double BREAK_ROW = 6.0;
inline constexpr double MAX_ROW = 24.0;
inline constexpr double MIN_BREAK_ROW = 3.6;
inline constexpr double TIME_COLUMN = 26.0;
inline constexpr double MIN_TEXT = 7.0;
inline constexpr double SMALL_TEXT = 9.0;
inline constexpr double TITLE_SIZE = 10.5;
inline constexpr double LINE2_SIZE = 9.0;
inline constexpr double LINE3_SIZE = 8.0;
inline constexpr double TITLE_MIN = 7.5;
inline constexpr double LINE_MIN = 7.0;
inline constexpr int LOGO_PIXELS = 600;
inline constexpr double LEFT_SIZE = 9.0;
inline constexpr std::array<double, 2> DATA_SIZES{8.0, 7.0};
inline constexpr std::string_view OMIT_ADDRESS = "address";
inline constexpr std::string_view OMIT_MOTTO = "motto";
inline constexpr std::string_view OMIT_CODE = "code_shift";
// The share of the page height kept for the line of pending lessons.
inline constexpr double PENDING_SHARE = 5.0;

// ---- papers and options ------------------------------------------------------------------------

// The paper of an id (exactly one of the four, case-sensitive); throws std::out_of_range otherwise.
const Paper& paper(std::string_view id);

// The stored paper when it is one of the four ids; else the one that "format.paper" names in
// `language` (the interface language when none or empty); else letter. Never fails.
std::string paper_of(std::optional<std::string_view> stored, std::optional<std::string_view> language = std::nullopt);

// A (size, smallest size) range in points.
using SizeRange = std::pair<double, double>;

// The settings of one rendering.
struct PdfOptions {
  std::string paper = std::string(LETTER);
  bool color = true;
  bool contact = false;  // teacher sheets show e-mail and phone whatever the content switch says
  std::string language = "en";
  std::optional<date_format::DateTime> generated{};  // none: no generation line, reproducible bytes
  sheets::PrintContent content{};
  std::vector<std::pair<std::string, std::string>> grays{};  // (colour, grey): greyscale when colour is on
};

// ---- fonts and text ----------------------------------------------------------------------------

// A page font that cannot be read: its file is missing, unreadable or no usable TrueType font.
class FontError : public core::UserError {
 public:
  explicit FontError(const std::filesystem::path& file);
};

// The system fonts that stand in, in this order, for a character the page fonts lack, as the
// set-up installs them (fonts-noto-core, fonts-symbola, fonts-dejavu-core). Read with the page
// fonts; a file that is missing or no usable font is left out.
inline constexpr std::array<std::string_view, 5> FALLBACK_FONTS{
    "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf",
    "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Registers the two faces from "assets/fonts" beside the program, once per process. Both or
// neither: a missing or unreadable file throws and registers nothing, so a later call tries again.
void register_fonts();

// Width in points of the text set in a registered face (FONT or FONT_BOLD) at `size` points.
// Throws std::logic_error before registration and std::invalid_argument for another face name.
double text_width(std::string_view text, std::string_view font, double size);

// The first candidate, at the largest size from sizes.first down in steps of 0.5 pt to
// sizes.second, whose width is at most `width` points; when none fits, the last candidate cut
// code point by code point and ended with "…", at the smallest size. Needs one candidate or more.
std::pair<std::string, double> fit(const std::vector<std::string>& texts, std::string_view font, SizeRange sizes,
                                   double width);

// ---- grid sizes --------------------------------------------------------------------------------

// The height in mm left for the grid on a page of the paper; throws std::out_of_range for another id.
double grid_height(std::string_view paper_id, bool pending);
// One height in mm per row of the sheet, for a grid (header row included) of `available` mm.
std::vector<double> row_heights(const sheets::TimetableSheet& sheet, double available);
// The (size, smallest) ranges of a cell's title, second and third lines for a row height in mm.
std::array<SizeRange, 3> cell_sizes(double row_height);
// The cell title size that the sheet's page gets with these options.
double table_text_size(const sheets::TimetableSheet& sheet, const PdfOptions& options);

// The row heights and cell text sizes of a sheet's page: what the grid draws with and what
// table_text_size reports, computed in one place.
struct GridSizes {
  std::vector<double> heights;
  std::array<SizeRange, 3> sizes;
};
GridSizes grid_sizes(const sheets::TimetableSheet& sheet, const PdfOptions& options);

// ---- titles and header texts -------------------------------------------------------------------

// The sheet's titles in order of preference, in `language` (always exactly one).
std::vector<std::string> title_candidates(const sheets::TimetableSheet& sheet, std::string_view language);
// The first title, whole: the document title of a one-sheet PDF and the title of a workbook sheet.
std::string sheet_title(const sheets::TimetableSheet& sheet, std::string_view language);
// A teacher's load sentence: assigned periods, with the contract hours when the teacher has them.
std::string load_line(const sheets::TimetableSheet& sheet, std::string_view language);
// A date written out in words ("format.long_date" with the month's name).
std::string long_date(const Date& value, std::string_view language);

// ---- letterhead --------------------------------------------------------------------------------

// A logo file is read only when it is a regular file of at most this many bytes: the path comes
// from the workbook, and a FIFO, a device or a folder is no logo (and never blocks).
inline constexpr std::int64_t MAX_LOGO_BYTES = 20LL * 1024 * 1024;

// The left block's lines as (text, size in points), in the order motto, city-and-year line, data
// line, and the omitted part ids (OMIT_ADDRESS, OMIT_MOTTO, OMIT_CODE, in that order), for a left
// block `room` points wide.
struct LeftLines {
  std::vector<std::pair<std::string, double>> lines;
  std::vector<std::string> omitted;
};
LeftLines left_lines(const sheets::School& school, const PdfOptions& options, double room);

// The school facts that the letterhead of the sheet leaves out for lack of room, without drawing.
std::vector<std::string> omitted_parts(const sheets::TimetableSheet& sheet, const PdfOptions& options);

// A decoded logo, shrunk into LOGO_PIXELS square, ready to draw with its transparency; one is
// shared by every page of a document.
struct Logo {
  std::shared_ptr<cairo_surface_t> surface;
  int width = 0;
  int height = 0;
  double ratio = 1.0;  // width / height
};

// ---- the page object ---------------------------------------------------------------------------

enum class Align { LEFT, RIGHT, CENTER };

struct Fonts;  // the registered faces

// One page while it is drawn, on a cairo context whose user space is points from the top-left
// corner (a PDF page or an image surface scaled to points). Every primitive sets all the drawing
// state it uses; `box` always leaves the dash pattern solid.
class Page {
 public:
  Page(cairo_t* c, const sheets::TimetableSheet& sheet, const PdfOptions& o, int page, int pages);

  // "report." + key in the options' language.
  std::string t(std::string_view key, const Params& params = {}) const;
  // The distance y from the top edge as a height above the bottom edge, in points.
  double _y(double y) const;
  // A text placed by its baseline.
  void text(double x, double y, std::string_view text, std::string_view font = FONT, double size = 9.0,
            Align align = Align::LEFT, std::string_view ink = "#000000") const;
  // A rectangle from its top-left corner; the outline is always LINE, `dash` is (on, off) points.
  void box(double x, double y, double width, double height, std::optional<std::string_view> fill = std::nullopt,
           bool stroke = true, double line = 0.5, std::optional<std::pair<double, double>> dash = std::nullopt) const;
  void line(double x0, double y0, double x1, double y1, double width = 0.5, std::string_view color = "#8C8C8C") const;

  // The whole page: letterhead, grid, pending line, signatures, footer.
  void draw();
  // The letterhead band: logo, school name and lines on the left, title and sheet facts on the right.
  void letterhead();
  // The title candidates of the page's sheet in the options' language.
  std::vector<std::string> titles() const;
  // The school's logo (its bytes before its file), or none when there is none or it cannot be read.
  static std::shared_ptr<const Logo> _logo(const sheets::School& school);
  // The timetable grid from `top` mm down; sets `sizes` and returns the grid's bottom edge in mm.
  double grid(double top);
  // A slot without a lesson: shaded when unavailable (crossed in plain output when it has no
  // reason), with the reason of a closed slot.
  void empty_cell(double x, double y, double width, double height, bool unavailable, std::string_view reason = "");
  // A lesson cell: its parts side by side, then its outline.
  void cell(double x, double y, double width, double height, const sheets::Cell& cell);
  // One part: background (tint and bar, or grey and hatching), divider and up to three lines.
  void part(double x, double y, double width, double height, const sheets::CellPart& part, bool striped = false);
  // 45-degree hatching clipped to the rectangle.
  void stripes(double x, double y, double width, double height, std::string_view color, double gap = 2.2) const;
  // The principal's signature, the stamp box and the date line, in the band from `top` down.
  void signatures(double top) const;
  void footer() const;

  cairo_t* c;
  const sheets::TimetableSheet& sheet;
  const PdfOptions& o;
  int page;
  int pages;
  double width;   // mm
  double height;  // mm
  std::array<SizeRange, 3> sizes{};
  // The logo shared by the document's pages once `logo_loaded` is set; letterhead() loads it
  // otherwise.
  std::shared_ptr<const Logo> logo{};
  bool logo_loaded = false;

 private:
  enum class Mode { COLOUR, GREYSCALE, PLAIN };
  Mode mode() const;

  std::shared_ptr<const Fonts> fonts_;
  std::unordered_map<std::string, std::string> greys_;  // upper-case colour -> grey, made by grid()
};

// ---- documents ---------------------------------------------------------------------------------

// The PDF of the sheets, one landscape page each, in memory. Nothing is written anywhere; any
// error (fonts, paper, an unreadable colour) propagates.
std::string render_bytes(const std::vector<sheets::SheetRef>& sheets, const PdfOptions& options = {});
// Writes the document to the file only once it is complete (through an atomic replace), so a
// failed render leaves the target as it was. Returns the number of pages.
int render(const std::vector<sheets::SheetRef>& sheets, const std::filesystem::path& target,
           const PdfOptions& options = {});
// Writes the complete document to the stream after it is built; the stream is not closed.
int render(const std::vector<sheets::SheetRef>& sheets, std::ostream& target, const PdfOptions& options = {});

// Forgets the registered fonts and reads them from `dir` from now on (empty: the folder beside
// the program). For tests; no rendering may run meanwhile.
// The fallback fonts are then read from `fallbacks` (none: FALLBACK_FONTS).
void reset_fonts_for_tests(const std::filesystem::path& dir = {},
                           std::optional<std::vector<std::filesystem::path>> fallbacks = std::nullopt);

}  // namespace core::exporter::pdf_export
