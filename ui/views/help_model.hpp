#pragma once
// The help centre without the display: the topic ids, the index and guide tables, the wrap rule of
// page texts, the numbered key lists of the catalogues, the choices of the index selection and
// every page as a list of blocks whose keys are already resolved to texts. ui/views/help builds
// the widgets from these blocks.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/params.hpp"

namespace ui::views::help {

inline constexpr std::string_view START = "start";
inline constexpr std::string_view GUIDES = "guides";
inline constexpr std::string_view PASTE = "paste";
inline constexpr std::string_view FILES = "files";
inline constexpr std::string_view TROUBLE = "trouble";
inline constexpr std::string_view SHORTCUTS = "shortcuts";
inline constexpr std::string_view GLOSSARY = "glossary";
inline constexpr std::string_view FAQ = "faq";
inline constexpr std::string_view ABOUT = "about";
inline constexpr std::string_view SUITE = "suite";
inline constexpr std::string_view TERMS = "terms";
inline constexpr std::string_view PRIVACY = "privacy";
inline constexpr std::string_view NOTICES = "notices";

// The legal pages: shown from the about page, without a row in the index.
inline constexpr std::array<std::string_view, 3> LEGAL_PAGES = {TERMS, PRIVACY, NOTICES};

// A row of the index: topic id (or guide name) and icon name.
struct TopicRow {
  std::string_view id;
  std::string_view icon;
};

// The top-level rows of the index, in order.
inline constexpr std::array<TopicRow, 10> TOPICS = {{
    {START, "play"},
    {GUIDES, "book-open"},
    {PASTE, "file-spreadsheet"},
    {FILES, "save"},
    {TROUBLE, "alert-triangle"},
    {SHORTCUTS, "keyboard"},
    {GLOSSARY, "book"},
    {FAQ, "help-circle"},
    {ABOUT, "info"},
    {SUITE, "layers"},
}};

// The screen guides under the guides row; a guide's topic id is "guides/" + its name.
inline constexpr std::array<TopicRow, 10> GUIDE_TOPICS = {{
    {"dashboard", "home"},
    {"school", "school"},
    {"periods", "clock"},
    {"subjects", "book"},
    {"classrooms", "door-open"},
    {"teachers", "users"},
    {"grades", "graduation-cap"},
    {"constraints", "sliders"},
    {"matrix", "grid"},
    {"export", "file-output"},
}};

inline constexpr int STEPS = 6;
// The colour token of each step card of the start page, in step order.
inline constexpr std::array<std::string_view, 6> STEP_COLORS = {"primary", "teal", "accent",
                                                                "caution", "rose", "brand_sun"};
inline constexpr int MAX_RESULTS = 40;
// Width of the index panel and widest text measure of a page, in design pixels.
inline constexpr int SIDE_WIDTH = 270;
inline constexpr int MAX_TEXT = 980;
inline constexpr std::string_view NOTICES_FILE = "THIRD_PARTY_NOTICES.txt";

// The guide name of a guide topic id ("guides/grades" -> "grades", "guides/" -> ""), else nothing.
std::optional<std::string> guide_key(std::string_view topic);

// Whether a key exists; the default is the catalogues' own test (interface language, then English).
using KeyTest = std::function<bool(std::string_view key)>;

// The item keys prefix.1, prefix.2, ... for as long as prefix.<n><probe> exists; the keys carry no
// probe. k items take k + 1 tests.
std::vector<std::string> numbered(std::string_view prefix, std::string_view probe = {}, const KeyTest& has = {});

// The wrap length of a text that shares the page width with `columns - 1` others, for a page area
// `width` pixels wide (1 or less before its first layout) at the display scale `scale`.
int wrap_length(int width, int columns, double scale);

// A translation with the legal texts' parameters first, then `params`.
std::string tx(std::string_view key, const core::Params& params = {});

// The icon cache key of a name, a size and a colour; no colour is a key of its own.
std::string icon_key(std::string_view name, int size, const std::optional<std::string>& color);

// The topic that a change of the index selection leads to, or nothing: nothing for an empty
// selection, and for the current topic while the search box is empty; the guides row leads to the
// first guide.
std::optional<std::string> selected_topic(const std::vector<std::string>& selection, std::string_view topic,
                                          std::string_view search_text);

// What showing a topic does to the index selection.
enum class SelectionStep { SELECT, CLEAR, KEEP };
SelectionStep settle_selection(bool item_exists, const std::vector<std::string>& selection, std::string_view topic);

// ---- page blocks --------------------------------------------------------------------------------

struct Title {
  std::string text, subtitle, icon;
};
struct Heading {
  std::string text;
};
struct Bullets {
  std::vector<std::string> texts;
};
struct Numbered {
  std::vector<std::string> texts;
};
struct StepCard {
  int number = 0;
  std::string title, text;
  std::string accent;  // colour token name
};
struct StepCards {
  std::vector<StepCard> cards;
};
struct WayCard {
  std::string title, text;
};
struct WayCards {
  std::vector<WayCard> cards;
};
struct GlossaryRow {
  std::string term, definition;
};
struct Glossary {
  std::vector<GlossaryRow> rows;
};
// A question with a folding answer; `key` names the item in the view's set of open rows.
struct FaqRow {
  std::string key, question, answer;
};

using Block = std::variant<Title, Heading, Bullets, Numbered, StepCards, WayCards, Glossary, FaqRow>;

// The blocks of a topic's page in the interface language. Throws std::invalid_argument for an id
// that names no page. The shortcuts, questions, about, related-programs and legal pages show their
// title alone for now.
std::vector<Block> page(std::string_view topic);

}  // namespace ui::views::help
