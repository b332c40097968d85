/*
 * Turns a topic id into the blocks of its page and decides how the index selection and the shown
 * topic follow each other. page() picks the builder, and the builders resolve catalogue keys to
 * texts at once, so blocks must be built again after a change of language. The length of most
 * lists comes from numbered(), which probes the catalogue instead of using a fixed count. No state
 * is kept here between calls.
 */
#include "ui/views/help_model.hpp"

#include <stdexcept>

#include "core/i18n/i18n.hpp"
#include "core/i18n/legal.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::help {

namespace {

using core::i18n::t;

// A name without a row gives an empty icon name, not an error.
std::string icon_of_guide(std::string_view name) {
  for (const auto& row : GUIDE_TOPICS)
    if (row.id == name) return std::string(row.icon);
  return {};
}

std::vector<std::string> texts(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const auto& key : keys) out.push_back(t(key));
  return out;
}

std::vector<Block> start_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.start.title"), t("help.start.subtitle"), "play"});
  StepCards steps;
  for (int i = 0; i < STEPS; ++i) {
    const std::string step = "help.start.step." + std::to_string(i + 1);
    // The card number and key count from 1, the colour from 0: i = 0 is step 1 in "primary". The
    // modulo keeps the index in range should STEPS outgrow the colours; a seventh step would take
    // "primary" again.
    steps.cards.push_back({i + 1, t(step + ".title"), t(step + ".text"), std::string(STEP_COLORS[i % STEP_COLORS.size()])});
  }
  blocks.push_back(std::move(steps));
  blocks.push_back(Heading{t("help.start.then_title")});
  blocks.push_back(Numbered{texts(numbered("help.start.then"))});
  blocks.push_back(Heading{t("help.start.ways_title")});
  WayCards ways;
  for (const auto& key : numbered("help.start.way", ".title")) ways.cards.push_back({t(key + ".title"), t(key + ".text")});
  blocks.push_back(std::move(ways));
  blocks.push_back(Heading{t("help.start.before_title")});
  blocks.push_back(Bullets{texts(numbered("help.start.before"))});
  return blocks;
}

std::vector<Block> guide_page(const std::string& name) {
  const std::string prefix = "help.guide." + name;
  std::vector<Block> blocks;
  blocks.push_back(Title{t(prefix + ".title"), t(prefix + ".intro"), icon_of_guide(name)});
  blocks.push_back(Heading{t("help.guide.do_title")});
  blocks.push_back(Bullets{texts(numbered(prefix + ".do"))});
  const auto tips = numbered(prefix + ".tip");
  // Tips are optional, and without this test a guide lacking them would show a heading with an
  // empty list.
  if (!tips.empty()) {
    blocks.push_back(Heading{t("help.guide.tips_title")});
    blocks.push_back(Bullets{texts(tips)});
  }
  return blocks;
}

std::vector<Block> paste_page() {
  return {Title{t("help.paste.title"), t("help.paste.intro"), "file-spreadsheet"},
          Heading{t("help.paste.steps_title")},
          Numbered{texts(numbered("help.paste.step"))},
          Heading{t("help.paste.tips_title")},
          Bullets{texts(numbered("help.paste.tip"))}};
}

std::vector<Block> files_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.files.title"), t("help.files.intro"), "save"});
  for (const auto& section : numbered("help.files.section", ".title")) {
    blocks.push_back(Heading{t(section + ".title")});
    blocks.push_back(Bullets{texts(numbered(section + ".item"))});
  }
  return blocks;
}

std::vector<Block> trouble_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.trouble.title"), t("help.trouble.hint"), "alert-triangle"});
  // The row's key is the catalogue key, such as "help.trouble.item.3", which stays the same when
  // the language changes.
  for (const auto& item : numbered("help.trouble.item", ".q")) blocks.push_back(FaqRow{item, tx(item + ".q"), tx(item + ".a")});
  return blocks;
}

std::vector<Block> glossary_page() {
  Glossary table;
  for (const auto& item : numbered("help.glossary.item", ".term")) table.rows.push_back({t(item + ".term"), t(item + ".def")});
  return {Title{t("help.glossary.title"), t("help.glossary.intro"), "book"}, std::move(table)};
}

}  // namespace

std::optional<std::string> guide_key(std::string_view topic) {
  // The size test comes first so that the character after "guides" exists when it is read. Plain
  // "guides" therefore gives nothing, and so does an id where another character stands in place of
  // the slash.
  if (topic.size() <= GUIDES.size() || topic.substr(0, GUIDES.size()) != GUIDES || topic[GUIDES.size()] != '/')
    return std::nullopt;
  return std::string(topic.substr(GUIDES.size() + 1));
}

// Stops at the first gap: with items 1, 2 and 4 present, the result is 1 and 2. Numbering in the
// catalogues must be unbroken, and a test that accepts every key would never end.
std::vector<std::string> numbered(std::string_view prefix, std::string_view probe, const KeyTest& has) {
  std::vector<std::string> keys;
  for (int n = 1;; ++n) {
    std::string key = std::string(prefix) + "." + std::to_string(n);
    const std::string probed = key + std::string(probe);
    if (!(has ? has(probed) : core::i18n::has(probed))) return keys;
    keys.push_back(std::move(key));
  }
}

int wrap_length(int width, int columns, double scale) {
  const auto p = [scale](int v) { return palette::px_at(v, scale); };
  // Where px_at leaves values unchanged, a width of 800 with two columns gives (800 - 60) / 2 - 40
  // = 330. A width of 1 counts as not yet laid out and is replaced by 980, so one column gets 920.
  int w = std::min(width, p(MAX_TEXT + 40));
  if (w <= p(300)) w = p(MAX_TEXT);
  int share = (w - p(60)) / std::max(columns, 1);
  if (columns > 1) share -= p(40);
  // The floor keeps narrow pages with many columns from getting a tiny or negative wrap length.
  return std::max(share, p(160));
}

std::string tx(std::string_view key, const core::Params& params) {
  core::Params all = core::legal::params();
  for (const auto& [name, value] : params) all.set(name, value);
  return t(key, all);
}

// Gives "play:24:none" without a colour and "play:24:teal" with one, so the two do not share a
// cache entry.
std::string icon_key(std::string_view name, int size, const std::optional<std::string>& color) {
  return std::string(name) + ":" + std::to_string(size) + ":" + (color ? *color : std::string("none"));
}

std::optional<std::string> selected_topic(const std::vector<std::string>& selection, std::string_view topic,
                                          std::string_view search_text) {
  if (selection.empty()) return std::nullopt;
  const std::string& first = selection.front();
  // While a search text is present, choosing the current topic's row still returns it, so the user
  // can go from the results back to that page.
  if (first == topic && search_text.empty()) return std::nullopt;
  if (first == GUIDES) return std::string(GUIDES) + "/" + std::string(GUIDE_TOPICS.front().id);
  return first;
}

// A topic without a row, such as a legal page, clears the selection. KEEP applies when the topic
// is already the sole selected row; several selected rows lead to SELECT.
SelectionStep settle_selection(bool item_exists, const std::vector<std::string>& selection, std::string_view topic) {
  if (!item_exists) return SelectionStep::CLEAR;
  if (selection.size() == 1 && selection.front() == topic) return SelectionStep::KEEP;
  return SelectionStep::SELECT;
}

std::vector<Block> page(std::string_view topic) {
  // Guides are tested first because their ids are composed. Plain "guides" matches nothing below
  // and throws, which is why selected_topic turns that row into "guides/dashboard".
  if (const auto guide = guide_key(topic)) return guide_page(*guide);
  if (topic == START) return start_page();
  if (topic == PASTE) return paste_page();
  if (topic == FILES) return files_page();
  if (topic == TROUBLE) return trouble_page();
  if (topic == GLOSSARY) return glossary_page();
  if (topic == SHORTCUTS) return {Title{t("help.keys.title"), "", "keyboard"}};
  if (topic == FAQ) return {Title{t("help.faq.title"), "", "help-circle"}};
  if (topic == ABOUT) return {Title{t("help.about.title"), "", "info"}};
  if (topic == SUITE) return {Title{t("help.suite.title"), "", "layers"}};
  if (topic == TERMS || topic == PRIVACY) return {Title{tx("legal." + std::string(topic) + ".title"), "", "file-text"}};
  if (topic == NOTICES) return {Title{t("legal.notices.title"), "", "file-text"}};
  throw std::invalid_argument("no help page for the topic " + std::string(topic));
}

}  // namespace ui::views::help
