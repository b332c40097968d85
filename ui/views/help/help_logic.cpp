/*
 * Turns a topic id into a list of display-free blocks for the view to draw. The function at the
 * end picks a page builder by id, and the builder resolves catalogue keys to texts at once, so a
 * list built before a language change keeps the old language until the page is built again. Lists
 * of open length come from probing numbered keys, so their length follows the catalogue and not a
 * constant. The remaining functions are small decisions about wrapping, selection, icon keys and
 * the notices file, which take what they need as arguments and keep no state between calls.
 */
#include "ui/views/help/help_logic.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/base/logging.hpp"
#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/date_format.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/legal.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::help {

namespace {

using core::i18n::t;

// Looks the name up in the guide table; a name without a row gives an empty icon name, not an
// error.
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

// The step cards have a fixed count, STEPS, while the other lists of this page grow with the
// catalogue. A new step therefore needs STEPS raised as well as its texts.
std::vector<Block> start_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.start.title"), t("help.start.subtitle"), "play"});
  StepCards steps;
  for (int i = 0; i < STEPS; ++i) {
    const std::string step = "help.start.step." + std::to_string(i + 1);
    // Keys and card numbers count from 1, the colours from 0: i = 0 gives "help.start.step.1",
    // number 1 and "primary". The modulo keeps the index in range if STEPS outgrows the colours; a
    // seventh step would take "primary" again.
    steps.cards.push_back({i + 1, t(step + ".title"), t(step + ".text"), std::string(STEP_COLORS[i % STEP_COLORS.size()])});
  }
  blocks.push_back(std::move(steps));
  blocks.push_back(Heading{t("help.start.then_title")});
  blocks.push_back(Numbered{texts(numbered("help.start.then"))});
  blocks.push_back(Heading{t("help.start.ways_title")});
  WayCards ways;
  // The probe is ".title" because "help.start.way.1" is merely a prefix here, with its texts one
  // level below. A way without a title ends the list, even if it has a text.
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
  // Tips are optional: the keys are collected first so that a guide without any gets no heading
  // above an empty list.
  const auto tips = numbered(prefix + ".tip");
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
  // Two levels of numbering: the outer loop finds "help.files.section.1" by its title, then the
  // items are looked up as "help.files.section.1.item.1" and so on, starting from 1 again in the
  // next section.
  for (const auto& section : numbered("help.files.section", ".title")) {
    blocks.push_back(Heading{t(section + ".title")});
    blocks.push_back(Bullets{texts(numbered(section + ".item"))});
  }
  return blocks;
}

std::vector<Block> trouble_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.trouble.title"), t("help.trouble.hint"), "alert-triangle"});
  // The item key, such as "help.trouble.item.2", goes into the row as its identity. It does not
  // depend on the language, and its prefix differs from that of the questions page, so open rows
  // of the two pages cannot be confused.
  for (const auto& item : numbered("help.trouble.item", ".q")) blocks.push_back(FaqRow{item, tx(item + ".q"), tx(item + ".a")});
  return blocks;
}

std::vector<Block> glossary_page() {
  Glossary table;
  for (const auto& item : numbered("help.glossary.item", ".term")) table.rows.push_back({t(item + ".term"), t(item + ".def")});
  return {Title{t("help.glossary.title"), t("help.glossary.intro"), "book"}, std::move(table)};
}

std::vector<Block> shortcuts_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.keys.title"), "", "keyboard"});
  for (const KeyGroup& group : KEY_GROUPS) {
    blocks.push_back(Heading{t("help.keys.group." + std::string(group.id))});
    KeyTable table;
    for (std::string_view item : group.items) {
      // The group id is not part of the key, so "grid" reads "help.keys.grid.keys" whichever group
      // lists it. Two groups using the same item id would show the same texts.
      const std::string key = "help.keys." + std::string(item);
      table.rows.push_back({t(key + ".keys"), t(key + ".what")});
    }
    blocks.push_back(std::move(table));
  }
  return blocks;
}

std::vector<Block> faq_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.faq.title"), t("help.faq.hint"), "help-circle"});
  for (const auto& item : numbered("help.faq.item", ".q")) blocks.push_back(FaqRow{item, tx(item + ".q"), tx(item + ".a")});
  return blocks;
}

// Falls back to the bare language code when the list has no name for it. The name is returned as a
// copy because the list is local to this call.
std::string language_name() {
  const std::string code = core::i18n::current_language();
  const auto languages = core::i18n::available_languages();
  const std::string* name = languages.find(code);
  return name ? *name : code;
}

Link show_link(std::string id, std::string text, std::string_view topic) {
  return Link{std::move(id), std::move(text), ShowTopic{std::string(topic)}};
}

std::vector<Block> about_page(const PageContext& context) {
  namespace info = core::app_info;
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.about.title"), "", "info"});
  AboutCard card;
  card.version = t("help.version", {{"app", info::PRODUCT_NAME}, {"version", info::APP_VERSION}});
  card.what = t("help.about.what");
  card.suite_label = t("help.about.suite");
  card.suite = show_link("suite", t("help.about.suite_link"), SUITE);
  card.language = t("help.about.language", {{"language", language_name()}});
  // Without a settings dialog the optional stays empty, which tells the view to leave the link
  // out.
  if (context.settings) card.settings = Link{"settings", t("help.about.settings"), OpenSettings{}};
  card.copyright = t("legal.copyright", core::legal::copyright_params());
  blocks.push_back(std::move(card));

  blocks.push_back(Heading{t("help.about.support_title")});
  const std::string email(info::SUPPORT_EMAIL);
  blocks.push_back(LabelledLink{t("help.about.support"), Link{"support", email, OpenUrl{"mailto:" + email}}, 0});

  blocks.push_back(Heading{t("help.about.legal_title")});
  LegalLinks legal;
  for (std::string_view page : LEGAL_PAGES)
    legal.links.push_back(show_link("legal." + std::string(page), t("legal." + std::string(page) + ".title"), page));
  blocks.push_back(std::move(legal));

  blocks.push_back(Heading{t("help.about.credits_title")});
  blocks.push_back(Paragraph{t("help.about.author"), "", 0, 0});
  blocks.push_back(LinkLine{Link{"web", std::string(WEBSITE), OpenUrl{std::string(WEBSITE)}}, 2, 6});
  blocks.push_back(Bullets{texts(numbered("help.about.credit"))});
  blocks.push_back(Heading{t("help.about.notices_title")});
  blocks.push_back(Bullets{texts(numbered("help.about.notice"))});
  blocks.push_back(LabelledLink{t("help.about.notices_full"), show_link("notices", t("legal.notices.title"), NOTICES), 6});
  return blocks;
}

// The link back to the about page that heads the legal pages.
LinkLine back_to_about() {
  return LinkLine{show_link("back", t("help.legal.back", {{"page", t("help.nav.about")}}), ABOUT), 0, 6};
}

// Serves both the terms and the privacy page: the document id picks the key prefix and the section
// list. Texts go through tx where they may name legal parameters.
std::vector<Block> legal_page(std::string_view document) {
  const std::string prefix = "legal." + std::string(document);
  std::vector<Block> blocks;
  blocks.push_back(back_to_about());
  const std::string date = core::date_format::format(t("format.date"), core::legal::VERSION_DATE);
  blocks.push_back(Title{tx(prefix + ".title"), tx("legal.updated", {{"date", date}}), "file-text"});
  blocks.push_back(Paragraph{tx(prefix + ".intro"), "", 0, 0});
  // Section numbers are counted here and passed to the heading text, so adding or moving a section
  // renumbers the rest without touching the catalogue.
  int number = 0;
  for (const std::string& section : core::legal::sections(document)) {
    blocks.push_back(Heading{t("help.legal.section", {{"number", ++number}, {"title", tx(section + ".title")}})});
    for (std::string& paragraph : core::legal::paragraphs(tx(section + ".text")))
      blocks.push_back(Paragraph{std::move(paragraph), "", 0, 4});
  }
  blocks.push_back(Paragraph{t("legal.copyright", core::legal::copyright_params()), "text_muted", 12, 0});
  return blocks;
}

// The file is read again on each build of the page, so a replaced file shows up the next time. If
// it cannot be read, a warning paragraph takes the place of the box and the rest of the page
// stays.
std::vector<Block> notices_page(const PageContext& context) {
  std::vector<Block> blocks;
  blocks.push_back(back_to_about());
  blocks.push_back(Title{t("legal.notices.title"), tx("legal.notices.intro"), "file-text"});
  const std::filesystem::path file =
      context.notices_file.empty() ? core::app_paths::resource_path(NOTICES_FILE) : context.notices_file;
  if (auto text = read_notices(file))
    blocks.push_back(NoticesBox{std::move(*text)});
  else
    blocks.push_back(Paragraph{tx("legal.notices.missing", {{"file", NOTICES_FILE}}), "warning", 0, 0});
  return blocks;
}

std::vector<Block> suite_page() {
  std::vector<Block> blocks;
  blocks.push_back(Title{t("help.suite.title"), "", "layers"});
  blocks.push_back(SuiteIntro{tx("help.suite.intro"), Link{"website", std::string(core::app_info::WEBSITE_SHORT),
                                                           OpenUrl{std::string(WEBSITE)}}});
  SuiteCards cards;
  for (const SuiteProgram& program : SUITE_PROGRAMS) {
    const std::string key = "help.suite." + std::string(program.id);
    // The "program." prefix keeps these link names apart from the "website" link of the
    // introduction, as the view keeps links by name.
    cards.cards.push_back(SuiteCard{std::string(program.id), std::string(program.icon), t(key + ".name"),
                                    t(key + ".text"), t("help.suite.for", {{"who", t(key + ".who")}}),
                                    Link{"program." + std::string(program.id), t("help.suite.see_more"),
                                         OpenUrl{std::string(program.link)}}});
  }
  blocks.push_back(std::move(cards));
  return blocks;
}

}  // namespace

std::optional<std::string> guide_key(std::string_view topic) {
  // The length test comes first so that the character after the prefix exists when it is read.
  // "guides" alone fails it, "guidesx" fails on the slash, and "guides/" passes with an empty
  // name.
  if (topic.size() <= GUIDES.size() || topic.substr(0, GUIDES.size()) != GUIDES || topic[GUIDES.size()] != '/')
    return std::nullopt;
  return std::string(topic.substr(GUIDES.size() + 1));
}

// Stops at the first number whose probe fails, so a gap hides what follows: with items 1, 2 and 4
// the result holds 1 and 2. There is no upper limit, so a custom test must fail at some point or
// the loop does not end.
std::vector<std::string> numbered(std::string_view prefix, std::string_view probe, const KeyTest& has) {
  std::vector<std::string> keys;
  for (int n = 1;; ++n) {
    std::string key = std::string(prefix) + "." + std::to_string(n);
    const std::string probed = key + std::string(probe);
    if (!(has ? has(probed) : core::i18n::has(probed))) return keys;
    keys.push_back(std::move(key));
  }
}

// Worked at a scale that leaves pixels unchanged: width 800 gives 740 for one column and 740 / 2 -
// 40 = 330 for two. Four columns would give 145 and are raised to the minimum of 160. Widths above
// 1020 count as 1020.
int wrap_length(int width, int columns, double scale) {
  const auto p = [scale](int v) { return palette::px_at(v, scale); };
  int w = std::min(width, p(MAX_TEXT + 40));
  // A width this small is taken as an area not laid out yet, so the full text measure stands in
  // for it: width 1 gives 980 - 60 = 920 for one column, not the 160 minimum.
  if (w <= p(300)) w = p(MAX_TEXT);
  // The divisor is at least 1, so a column count of zero or less cannot divide by zero.
  int share = (w - p(60)) / std::max(columns, 1);
  if (columns > 1) share -= p(40);
  return std::max(share, p(160));
}

std::string tx(std::string_view key, const core::Params& params) {
  // Works on its own copy of the legal parameters, so the caller's values do not leak into later
  // translations.
  core::Params all = core::legal::params();
  for (const auto& [name, value] : params) all.set(name, value);
  return t(key, all);
}

// For example "play", 18 and no colour give "play:18:none". Size and colour belong to the key
// because the same icon in another size or colour is another image.
std::string icon_key(std::string_view name, int size, const std::optional<std::string>& color) {
  return std::string(name) + ":" + std::to_string(size) + ":" + (color ? *color : std::string("none"));
}

std::optional<std::string> selected_topic(const std::vector<std::string>& selection, std::string_view topic,
                                          std::string_view search_text) {
  if (selection.empty()) return std::nullopt;
  const std::string& first = selection.front();
  // The current topic counts as a change while a search text is present: with topic "faq" and a
  // query typed, selecting "faq" returns it, so the page can replace the results.
  if (first == topic && search_text.empty()) return std::nullopt;
  // The guides row has no page of its own, so it becomes "guides/dashboard", the first row of the
  // guide table.
  if (first == GUIDES) return std::string(GUIDES) + "/" + std::string(GUIDE_TOPICS.front().id);
  return first;
}

// A topic without a row, such as a legal page, clears the selection. KEEP needs the topic to be
// the sole selected row; if a second row is selected too, the answer is SELECT.
SelectionStep settle_selection(bool item_exists, const std::vector<std::string>& selection, std::string_view topic) {
  if (!item_exists) return SelectionStep::CLEAR;
  if (selection.size() == 1 && selection.front() == topic) return SelectionStep::KEEP;
  return SelectionStep::SELECT;
}

std::optional<std::string> read_notices(const std::filesystem::path& path) {
  std::error_code ec;
  // A folder opens as a stream on Linux and fails only on reading: only a plain file is read.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // Binary mode keeps carriage returns as they are on each platform, so the loop below alone
  // decides about line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  if (!core::text::is_valid_utf8(bytes)) {
    core::logging::get("ui.views.help")->warn("The notices file {} is not valid UTF-8", path.string());
    return std::nullopt;
  }
  std::string text;
  text.reserve(bytes.size());
  // Turns CR LF and a lone CR into one line feed: "a\r\nb\rc" becomes "a\nb\nc". Going byte by
  // byte cannot split a character, since in UTF-8 the byte of a carriage return does not occur
  // inside a longer sequence.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      text += bytes[i];
      continue;
    }
    text += '\n';
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return text;
}

int notices_lines(int available, int used, int line, double scale) {
  const auto p = [scale](int v) { return palette::px_at(v, scale); };
  const int height = available > 1 ? available : p(420);
  // With 420 available, 100 used and 18 per line, at a scale that leaves pixels unchanged, 296 /
  // 18 gives 16 lines. The difference is negative when the rest of the page is taller than the
  // area, and the minimum of 4 then applies. A line height of 0 counts as 1 to avoid dividing by
  // zero.
  const auto lines = core::numbers::floor_div(height - used - p(24), std::max(line, 1));
  return static_cast<int>(std::max<std::int64_t>(4, lines));
}

std::vector<Block> page(std::string_view topic, const PageContext& context) {
  // Guide ids are tested first because they are a prefix plus a name, while the comparisons below
  // need the whole id to match.
  if (const auto guide = guide_key(topic)) return guide_page(*guide);
  if (topic == START) return start_page();
  if (topic == PASTE) return paste_page();
  if (topic == FILES) return files_page();
  if (topic == TROUBLE) return trouble_page();
  if (topic == GLOSSARY) return glossary_page();
  if (topic == SHORTCUTS) return shortcuts_page();
  if (topic == FAQ) return faq_page();
  if (topic == ABOUT) return about_page(context);
  if (topic == SUITE) return suite_page();
  if (topic == TERMS || topic == PRIVACY) return legal_page(topic);
  if (topic == NOTICES) return notices_page(context);
  // The bare guides id also ends here, so callers go through selected_topic, which swaps it for
  // the first guide. A new topic needs a branch above as well as its row in the index table.
  throw std::invalid_argument("no help page for the topic " + std::string(topic));
}

}  // namespace ui::views::help
