#pragma once
// The display-free side of a catalog screen: how a screen declares itself (field kinds, `Field`,
// `Col`, the settings record), the default answers of its hooks that read the school data, the
// roster's search, sort keys, row admission and selection keeping, and what a catalog screen asks
// of the window that hosts it (`CatalogDelegate`).
//
// Translation keys of a catalog screen are "catalog." + NAME + an ending. The four setup screens
// ("classrooms", "subjects", "teachers", "grades_classes") each need the endings in VIEW_KEY_ENDINGS.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/school/models.hpp"
#include "core/school/school_blocks.hpp"
#include "ui/views/host/typing_gate_logic.hpp"
#include "ui/widgets/sort_key.hpp"

namespace core::excel_io {
struct LoadResult;
}

namespace ui::views::catalog {

// ---- field kinds --------------------------------------------------------------------------------
inline constexpr std::string_view TEXT = "text";
inline constexpr std::string_view INTEGER = "integer";
inline constexpr std::string_view ENUM = "enum";
inline constexpr std::string_view REFERENCE = "reference";
inline constexpr std::string_view COLOR = "color";
inline constexpr std::string_view COLOR_BUTTON = "color_button";
inline constexpr std::string_view AVATAR = "avatar";
// The kinds whose input is a colour widget.
inline constexpr std::array<std::string_view, 3> COLOR_KINDS{COLOR, COLOR_BUTTON, AVATAR};

// ---- constants shared by the catalog screens ----------------------------------------------------
inline constexpr std::string_view TABLE_STYLE = "Catalog.Treeview";  // the roster's ttk style
inline constexpr int ROW_HEIGHT = 28;                                // roster row height, design px
// The longest a turn of drawing the roster's images out of view holds the event loop.
inline constexpr std::chrono::milliseconds IMAGE_TURN{12};
inline constexpr int DETAIL_LINES = 3;  // lines of the week detail
inline constexpr std::string_view MAIN_TAB = "main";
inline constexpr std::string_view MORE_TAB = "more";
inline constexpr std::string_view SHORT = "short";
inline constexpr std::string_view FULL = "full";
inline constexpr int DATA_COLUMN_MINWIDTH = 40;  // design px, until the headings are fitted
inline constexpr int TREE_HEIGHT_ROWS = 4;
inline constexpr int FIRST_HINT_WRAP = 300;
inline constexpr double FIRST_HINT_RELX = 0.5;
inline constexpr double FIRST_HINT_RELY = 0.4;

// Endings of a screen's own translation keys ("catalog." + NAME + ending). Counted texts come in
// "_one" and "_other" forms: ".count" {count, shown}, ".selected_count" {count}, ".selected_many"
// {count}.
inline constexpr std::array<std::string_view, 12> VIEW_KEY_ENDINGS{
    ".title",         ".subtitle",        ".add",           ".center_title",        ".first",
    ".count_one",     ".count_other",     ".none_selected", ".selected_count_one",  ".selected_count_other",
    ".selected_many_one", ".selected_many_other"};

// Sheet key -> printable sheet kind of the export screen; sheet key -> matrix view key. The
// subjects sheet has neither.
const core::OrderedMap<std::string, std::string>& EXPORT_KIND();
const core::OrderedMap<std::string, std::string>& MATRIX_VIEW();

// One field of the inspector form.
struct Field {
  std::string column;                    // column key of the screen's sheet
  std::string kind = std::string(TEXT);  // one of the field kinds
  std::string enum_{};                   // ENUM: the schema enumeration offered
  std::string target{};                  // REFERENCE: the sheet whose entities are offered
  int span = 1;                          // form grid columns taken
  std::string hint{};                    // key of the hint line; empty for none
  std::string default_{};                // choice kinds: the value standing for an empty one
  bool operator==(const Field&) const = default;
};

// One column of the roster.
struct Col {
  std::string key;
  int width = 0;  // design px
  bool stretch = false;
  std::string anchor = "w";  // "w", "center" or "e"
  bool operator==(const Col&) const = default;
};

// What a catalog screen declares about itself; the defaults are the base screen's. Members stand
// in declaration order so that a screen can write its settings with designated initialisers.
struct CatalogSettings {
  std::string SHEET{};
  std::string NAME{};
  std::string ICON = "database";
  Col FIRST{"id", 120};
  std::vector<Col> COLUMNS{};
  std::vector<Field> FIELDS{};
  int FORM_COLUMNS = 4;
  std::vector<std::string> MORE{};
  std::string MORE_TAB_TEXT = "catalog.tab.more";
  bool HAS_AVAILABILITY = false;
  bool WEEK_ONLY = false;
  std::string WEEK_TITLE = "availability.title";
  bool CENTER = false;
  std::array<int, 3> CENTER_WEIGHTS{7, 4, 9};
  int HEADING_PAD = 18;
  std::vector<std::string> WHOLE_HEADINGS{};
  bool MULTI = false;
  std::vector<std::string> hidden_columns{};
};
// The grid weights of roster and inspector without a centre pane.
inline constexpr std::array<int, 2> TWO_PANE_WEIGHTS{11, 9};

// The view key: "catalog." + name + ending.
std::string view_key(std::string_view name, std::string_view ending);

// ---- entities -----------------------------------------------------------------------------------
using Entity = std::variant<core::Ref<core::Room>, core::Ref<core::Subject>, core::Ref<core::Teacher>,
                            core::Ref<core::Section>>;
const std::string& entity_id(const Entity& entity);
// The name of a room, subject or teacher; none for a section.
std::optional<std::string> entity_name(const Entity& entity);
// The abbreviation; none for a section.
std::optional<std::string> entity_abbreviation(const Entity& entity);

// The records of `sheet` in stored order; empty without data or for a sheet that is no catalog.
std::vector<Entity> entities(const core::SchoolData* data, std::string_view sheet);

// A slot of the week grid: (day key, period id).
using Slot = core::school_blocks::Slot;
using SlotTexts = core::OrderedMap<Slot, std::string, core::school_blocks::SlotHash>;

// The slots closed by common blocks for the entity, each with its closed-cell text: school-wide
// blocks, plus the level's own for a section.
SlotTexts closed_slots(const core::SchoolData& data, std::string_view sheet, const Entity& entity);
// (abbreviation, ""): the texts shown beside a colour; two empty texts for a section.
std::pair<std::string, std::string> preview_texts(const Entity& entity);
// The field's hint text (empty without a hint key) and its colour, `text_muted`.
std::pair<std::string, std::string> field_hint(const Field& field);
// An identifier of `sheet` not used yet (the sheet's common prefix with a new number).
std::string new_id(const core::excel_io::LoadResult& result, std::string_view sheet);

// ---- search and sort ----------------------------------------------------------------------------
// The query as the search uses it: blanks around it removed, as it reads (text::as_read), fully
// case-folded (no normalisation).
std::string fold_query(std::string_view search_text);
// Whether a row with these cell texts matches a folded query: an empty query matches every row,
// else some cell must hold the query as a substring once read and case-folded as the query is.
bool matches(std::string_view folded_query, const std::vector<std::string>& cells);

// The sort key of a row in a column. `full` holds the row's full texts (first cell first); "#0"
// sorts by the first text (or the row id without texts) as it reads, folded, as plain text, other
// columns by `text_key` of their text (numbers by value, empty texts last).
widgets::tree_sort::TextKey sort_key(const std::vector<std::string>* full, const std::string& row_id,
                                     const std::string& column, const std::vector<Col>& columns);

// ---- filling the roster -------------------------------------------------------------------------
// Decides, entity by entity, which rows a fill inserts.
class RowAdmission {
 public:
  enum class Verdict { Admitted, NoMatch, Duplicate, EmptyId };
  explicit RowAdmission(std::string folded_query) : query_(std::move(folded_query)) {}
  // `texts`: the first cell's text followed by the row cells. Searched with the id in front, so an
  // entity is also found by an id the roster does not show. Of several entities with one id the
  // first admitted keeps the row; an empty id never gets one (Tk's root item has that id).
  Verdict admit(const std::string& id, const std::vector<std::string>& texts);
  int shown() const { return shown_; }

 private:
  std::string query_;
  std::set<std::string> ids_;
  int shown_ = 0;
};

// Whether the first-use hint shows: an open project whose sheet holds no entity at all.
bool shows_first_hint(std::size_t total, bool project_open);

// Which rows a refill selects again. `remembered`: the rows selected before (multi-selection
// screens only), in the tree's order; `holds`: which rows the refilled tree has.
struct SelectionRestore {
  std::vector<std::string> rows;  // empty: no selection
  bool see = false;               // scroll the first of them into view
  bool operator==(const SelectionRestore&) const = default;
};
template <class Holds>
SelectionRestore restore_selection(const std::vector<std::string>& remembered,
                                   const std::optional<std::string>& selected_id, Holds holds) {
  std::vector<std::string> keep;
  for (const auto& id : remembered)
    if (holds(id)) keep.push_back(id);
  if (keep.size() > 1) return {keep, false};
  if (selected_id && holds(*selected_id)) return {{*selected_id}, true};
  return {};
}

// ---- the window around a catalog screen ---------------------------------------------------------
// What a catalog screen asks of its host (the setup area over the main window). Tests use a fake.
class CatalogDelegate {
 public:
  virtual ~CatalogDelegate() = default;
  // Whether the screen of this sub-tab is shown: the school-setup tab is current and its sub-tab
  // is `name`.
  virtual bool in_view(std::string_view name) const = 0;
  // After the screen applied a data edit (a warning when placements no longer fit).
  virtual void after_data_edit() = 0;
  // The workbook changed on disk since it was read: the file actions ask what to do.
  virtual void changed_outside() = 0;
  // The base lists workbook: download it, or import it with `sheet` first.
  virtual void download_base() = 0;
  virtual void import_base(const std::string& sheet) = 0;
  // A short message; `level` "OK", "WARN" or "ERROR".
  virtual void toast(const std::string& text, std::string_view level) = 0;
  // Opens the timetable matrix on one entity, at a cell when day and period are given.
  virtual void show_in_matrix(const std::string& view_key, const std::string& key, const std::string& day,
                              const std::string& period_id) = 0;
  // Opens the export screen on one timetable; false when it cannot.
  virtual bool show_export(const std::string& kind, const std::string& key) = 0;
  // Opens the grades screen at the section with the class of `class_key` focused; false when the
  // section cannot be shown. A window without the grades screen answers false.
  virtual bool show_class(const std::string& /*section_id*/, const std::string& /*class_key*/) { return false; }
  // The window's gate, which commits what is typed on every screen before the form shows another
  // record; none in a host without a window (the screen then commits its own form).
  virtual TypingGate* gate() { return nullptr; }
};

// The focused row of a list of classes after a refresh: kept while the list shows it, else none; `select` when the list
// must move its focus there.
struct Focus {
  std::optional<std::string> key;
  bool select = false;
  bool operator==(const Focus&) const = default;
};
Focus keep_focus(const std::optional<std::string>& focus_key, const std::vector<std::string>& visible,
                 const std::optional<std::string>& list_focused);

}  // namespace ui::views::catalog
