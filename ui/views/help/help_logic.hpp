#pragma once
// The help centre without the display: the topic ids, the index, guide, shortcut and program
// tables, the wrap rule of page texts, the numbered key lists of the catalogues, the choices of the
// index selection, the notices file and the height of its box, and every page as a list of blocks
// whose keys are already resolved to texts and whose links say what they do. ui/views/help/help builds
// the widgets from these blocks.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/app_info.hpp"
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
inline constexpr std::string_view WEBSITE = core::app_info::WEBSITE;

// The groups of the shortcuts page, each with its items in order. Item keys are
// "help.keys.<item>.keys" and "help.keys.<item>.what", without the group.
struct KeyGroup {
  std::string_view id;
  std::span<const std::string_view> items;
};
inline constexpr std::array<std::string_view, 6> KEYS_GENERAL = {"tabs", "open", "save", "generate", "undo", "find"};
inline constexpr std::array<std::string_view, 4> KEYS_MATRIX = {"views", "pin", "unassign", "cancel"};
inline constexpr std::array<std::string_view, 6> KEYS_LISTS = {"paste", "edit", "grid", "reason", "panel_find",
                                                               "panel_tick"};
inline constexpr std::array<std::string_view, 1> KEYS_DIALOGS = {"accept"};
inline constexpr std::array<KeyGroup, 4> KEY_GROUPS = {{
    {"general", KEYS_GENERAL},
    {"matrix", KEYS_MATRIX},
    {"lists", KEYS_LISTS},
    {"dialogs", KEYS_DIALOGS},
}};

// The maker's programs on the related-programs page, this program first: its id (which also forms
// its keys "help.suite.<id>.name", ".text" and ".who"), its icon and its link.
struct SuiteProgram {
  std::string_view id, icon, link;
};
inline constexpr std::array<SuiteProgram, 1> SUITE_PROGRAMS = {{{"pelantro", "calendar", WEBSITE}}};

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

// The notices file's text with every line end a line feed, or nothing when it cannot be shown: it is
// missing, not a plain file (a folder of that name), unreadable, or not valid UTF-8 (which is also
// logged as a warning).
std::optional<std::string> read_notices(const std::filesystem::path& path);

// The height in lines of the notices box: the page area's height `available` (1 or less before the
// first layout, then taken as 420 design pixels) less the height of the rest of the page `used`
// and a margin of 24, in whole lines of `line` pixels, never below 4.
int notices_lines(int available, int used, int line, double scale);

// ---- page blocks --------------------------------------------------------------------------------

// What following a link does.
struct ShowTopic {
  std::string topic;
  bool operator==(const ShowTopic&) const = default;
};
struct OpenUrl {
  std::string url;
  bool operator==(const OpenUrl&) const = default;
};
struct OpenSettings {
  bool operator==(const OpenSettings&) const = default;
};
using LinkAction = std::variant<ShowTopic, OpenUrl, OpenSettings>;

// A link: the name the view keeps it under ("support", "legal.terms", "back", ...), its text and
// its action.
struct Link {
  std::string id, text;
  LinkAction action;
};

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

// The key combinations of one shortcut group beside what they do.
struct KeyRow {
  std::string keys, what;
};
struct KeyTable {
  std::vector<KeyRow> rows;
};
// A wrapped text of the page; `color` names a colour token (empty: the text colour); space above
// and below in design pixels.
struct Paragraph {
  std::string text, color;
  int above = 0, below = 0;
};
// A link on a line of its own, with space above and below in design pixels.
struct LinkLine {
  Link link;
  int above = 0, below = 0;
};
// A text and a link after it on one line.
struct LabelledLink {
  std::string label;
  Link link;
  int above = 0;
};
// The about page's card: name and version, what the program is, the way to the related programs,
// the interface language (with the way to the settings when the view has one) and the copyright.
struct AboutCard {
  std::string version, what, suite_label;
  Link suite;
  std::string language;
  std::optional<Link> settings;
  std::string copyright;
};
// The links to the legal pages side by side.
struct LegalLinks {
  std::vector<Link> links;
};
// The notices file's text in its read-only box.
struct NoticesBox {
  std::string text;
};
struct SuiteIntro {
  std::string text;
  Link website;
};
struct SuiteCard {
  std::string id, icon, name, text, audience;
  Link see_more;
};
struct SuiteCards {
  std::vector<SuiteCard> cards;
};

using Block = std::variant<Title, Heading, Bullets, Numbered, StepCards, WayCards, Glossary, FaqRow, KeyTable,
                           Paragraph, LinkLine, LabelledLink, AboutCard, LegalLinks, NoticesBox, SuiteIntro,
                           SuiteCards>;

// What a page depends on besides the catalogues.
struct PageContext {
  // The view can open the settings dialog: the about page offers the way there.
  bool settings = false;
  // The notices file; empty for the one beside the program.
  std::filesystem::path notices_file;
};

// The blocks of a topic's page in the interface language. Throws std::invalid_argument for an id
// that names no page.
std::vector<Block> page(std::string_view topic, const PageContext& context = {});

}  // namespace ui::views::help
