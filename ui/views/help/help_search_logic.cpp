/*
 * Answers a help query by comparing folded words with folded page texts. Control runs from
 * results_page to search, which takes its data from searchable; that calls index and
 * keyword_entries when the snapshot it keeps no longer matches the catalogues' revision. The
 * snapshot is the state shared between calls: a mutex guards the pointer to it, and callers
 * receive a pointer to const, so a search goes on reading the one it was given while another takes
 * its place. Hits on page texts come first, and keyword entries then add pages that those left
 * out.
 */
#include "ui/views/help/help_search_logic.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "core/base/app_info.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/i18n/legal.hpp"
#include "ui/views/help/help_logic.hpp"

namespace ui::views::help {

namespace {

using core::i18n::t;

// Gives ids such as "guides/grades", the form that guide_key takes apart. keyword_entries also
// relies on the slash to tell a guide from the other pages.
std::string guide_topic_of(std::string_view name) { return std::string(GUIDES) + "/" + std::string(name); }

// "Section › page" for a page below another.
std::string where_below(const std::string& section, const std::string& page) {
  return t("help.search.where", {{"section", section}, {"page", page}});
}

// Gathers the entries page by page. Each method appends to the same list, so the order of the
// calls in index() is also the order in which search lists its hits.
class Index {
 public:
  std::vector<Entry> entries;

  void add(std::string_view topic, const std::string& where, std::string heading, std::string text) {
    entries.push_back(Entry{std::string(topic), where, std::move(heading), std::move(text)});
  }

  void start() {
    const std::string where = t("help.nav.start");
    for (int n = 1; n <= STEPS; ++n) {
      const std::string step = "help.start.step." + std::to_string(n);
      add(START, where, t(step + ".title"), t(step + ".text"));
    }
    // These items have no titles of their own and share the block's heading, so a query word found
    // in that heading matches for each of them.
    for (const auto& key : numbered("help.start.then")) add(START, where, t("help.start.then_title"), t(key));
    // The test is made on "help.start.way.1.title" but the key returned is "help.start.way.1", so
    // both suffixes can be appended to it here.
    for (const auto& key : numbered("help.start.way", ".title")) add(START, where, t(key + ".title"), t(key + ".text"));
    for (const auto& key : numbered("help.start.before")) add(START, where, t("help.start.before_title"), t(key));
  }

  void guides() {
    const std::string section = t("help.nav.guides");
    for (const TopicRow& guide : GUIDE_TOPICS) {
      const std::string prefix = "help.guide." + std::string(guide.id);
      const std::string topic = guide_topic_of(guide.id);
      const std::string heading = t(prefix + ".title");
      const std::string where = where_below(section, heading);
      add(topic, where, heading, t(prefix + ".intro"));
      // A guide without a first ".do" or ".tip" key gets an empty list and simply adds no entry of
      // that kind.
      for (const auto& item : numbered(prefix + ".do")) add(topic, where, heading, t(item));
      for (const auto& item : numbered(prefix + ".tip")) add(topic, where, heading, t(item));
    }
  }

  void paste() {
    const std::string label = t("help.nav.paste");
    add(PASTE, label, label, t("help.paste.intro"));
    for (const auto& key : numbered("help.paste.step")) add(PASTE, label, label, t(key));
    for (const auto& key : numbered("help.paste.tip")) add(PASTE, label, label, t(key));
  }

  void files() {
    const std::string where = t("help.nav.files");
    // Two numbered levels: a section is found by "help.files.section.1.title", its items by
    // "help.files.section.1.item.1" onwards. The page's intro is not added here; it becomes
    // searchable through the page's keyword entry, if there is one.
    for (const auto& section : numbered("help.files.section", ".title")) {
      const std::string heading = t(section + ".title");
      for (const auto& item : numbered(section + ".item")) add(FILES, where, heading, t(item));
    }
  }

  // Questions of the troubleshooting page through plain translation, those of the FAQ with the
  // legal parameters, as their pages show them.
  void questions() {
    const std::string trouble = t("help.nav.trouble");
    for (const auto& key : numbered("help.trouble.item", ".q")) add(TROUBLE, trouble, t(key + ".q"), t(key + ".a"));
    const std::string glossary = t("help.nav.glossary");
    for (const auto& key : numbered("help.glossary.item", ".term"))
      add(GLOSSARY, glossary, t(key + ".term"), t(key + ".def"));
    const std::string shortcuts = t("help.nav.shortcuts");
    for (const KeyGroup& group : KEY_GROUPS)
      for (std::string_view item : group.items) {
        const std::string key = "help.keys." + std::string(item);
        add(SHORTCUTS, shortcuts, t(key + ".keys"), t(key + ".what"));
      }
    const std::string faq = t("help.nav.faq");
    for (const auto& key : numbered("help.faq.item", ".q")) add(FAQ, faq, tx(key + ".q"), tx(key + ".a"));
  }

  void about() {
    const std::string label = t("help.nav.about");
    for (const char* key : {"help.about.what", "help.about.suite", "help.about.author"}) add(ABOUT, label, label, t(key));
    for (const auto& key : numbered("help.about.credit")) add(ABOUT, label, label, t(key));
    for (const auto& key : numbered("help.about.notice")) add(ABOUT, label, label, t(key));
    // The address is joined to the text so that a query for a part of it finds this entry.
    add(ABOUT, label, t("help.about.support_title"),
        t("help.about.support") + " " + std::string(core::app_info::SUPPORT_EMAIL));
    add(ABOUT, label, label, t("legal.copyright", core::legal::copyright_params()));
  }

  void suite() {
    const std::string label = t("help.nav.suite");
    for (const SuiteProgram& program : SUITE_PROGRAMS) {
      const std::string key = "help.suite." + std::string(program.id);
      // One entry holds both the description and the sentence on whom the program is for, so a
      // query may take one word from each and still match.
      add(SUITE, label, t(key + ".name"), t(key + ".text") + " " + t("help.suite.for", {{"who", t(key + ".who")}}));
    }
  }

  void legal() {
    const std::string section = t("help.nav.about");
    for (std::string_view document : core::legal::DOCUMENTS) {
      const std::string prefix = "legal." + std::string(document);
      const std::string heading = tx(prefix + ".title");
      const std::string where = where_below(section, heading);
      // The topic is the document's bare id. The about page appears in the line naming the place,
      // not in the topic.
      add(document, where, heading, tx(prefix + ".intro"));
      for (const auto& part : core::legal::sections(document)) add(document, where, tx(part + ".title"), tx(part + ".text"));
    }
  }
};

// Every word of `words` inside the folded `haystack`.
bool holds_all(const std::string& haystack, const std::vector<std::string>& words) {
  // The words may lie anywhere in the text and in any order, and "class" also matches inside
  // "classrooms". An empty list would match everything, which is why search returns before it gets
  // here without words.
  return std::all_of(words.begin(), words.end(),
                     [&haystack](const std::string& word) { return haystack.find(word) != std::string::npos; });
}

}  // namespace

// Index texts and queries must both pass through this function, because holds_all compares the
// strings exactly as they are.
std::string fold(std::string_view text) { return core::text::search_fold(text); }

std::vector<Entry> index() {
  Index out;
  out.start();
  out.guides();
  out.paste();
  out.files();
  out.questions();
  out.about();
  out.suite();
  out.legal();
  // A member of a local object is not moved implicitly on return; without std::move the whole list
  // would be copied.
  return std::move(out.entries);
}

std::vector<KeywordEntry> keyword_entries() {
  struct Page {
    std::string topic, title, summary;
  };
  // The order here is the order of the keyword hits: these pages, then the legal documents, then
  // the guides. It differs from index(), where the guides come second.
  std::vector<Page> pages = {
      {std::string(START), t("help.nav.start"), t("help.start.subtitle")},
      {std::string(PASTE), t("help.nav.paste"), t("help.paste.intro")},
      {std::string(FILES), t("help.nav.files"), t("help.files.intro")},
      {std::string(TROUBLE), t("help.nav.trouble"), t("help.trouble.hint")},
      {std::string(SHORTCUTS), t("help.nav.shortcuts"), t("help.keys.group.general")},
      {std::string(GLOSSARY), t("help.nav.glossary"), t("help.glossary.intro")},
      {std::string(FAQ), t("help.nav.faq"), t("help.faq.hint")},
      {std::string(ABOUT), t("help.nav.about"), t("help.about.what")},
      {std::string(SUITE), t("help.nav.suite"), tx("help.suite.intro")},
      {std::string(NOTICES), t("legal.notices.title"), tx("legal.notices.intro")},
  };
  for (std::string_view document : core::legal::DOCUMENTS) {
    const std::string prefix = "legal." + std::string(document);
    pages.push_back({std::string(document), tx(prefix + ".title"), tx(prefix + ".intro")});
  }
  for (const TopicRow& guide : GUIDE_TOPICS) {
    const std::string prefix = "help.guide." + std::string(guide.id);
    pages.push_back({guide_topic_of(guide.id), t(prefix + ".title"), t(prefix + ".intro")});
  }

  std::vector<KeywordEntry> found;
  for (Page& page : pages) {
    // The key uses the part after the last slash: "guides/grades" gives "help.keywords.grades",
    // while "start" has no slash and gives "help.keywords.start".
    const std::size_t slash = page.topic.rfind('/');
    const std::string key =
        "help.keywords." + (slash == std::string::npos ? page.topic : page.topic.substr(slash + 1));
    if (!core::i18n::has(key)) continue;
    std::string section;
    // A guide is placed below the guides section and a legal page below the about page. For the
    // others the section stays empty and the title alone names the place.
    if (page.topic.find('/') != std::string::npos)
      section = t("help.nav.guides");
    else if (std::find(LEGAL_PAGES.begin(), LEGAL_PAGES.end(), page.topic) != LEGAL_PAGES.end())
      section = t("help.nav.about");
    // Must be worked out before the next statement, which moves the title away.
    std::string where = section.empty() ? page.title : where_below(section, page.title);
    found.push_back(KeywordEntry{std::move(page.topic), std::move(where), std::move(page.title), std::move(page.summary),
                                 t(key)});
  }
  return found;
}

namespace {

// The index and the keyword entries with their folded texts, as the texts of one revision of the
// catalogues render them: built at the first search and kept until the language, the institution
// or the catalogues change, so that a keystroke only compares.
struct Searchable {
  std::uint64_t revision = 0;
  std::vector<Entry> entries;
  // Runs parallel to entries: folded[i] belongs to entries[i], and keywords_folded is tied to
  // keywords in the same way. Search relies on the shared index, so the lists must be filled in
  // step.
  std::vector<std::string> folded;
  std::vector<KeywordEntry> keywords;
  std::vector<std::string> keywords_folded;
};

// Returns the kept snapshot or builds a new one. The lock is not held while building, so two
// threads may both do the work; the later one to finish replaces the other's result, and callers
// that hold the earlier snapshot keep it alive through their pointer.
std::shared_ptr<const Searchable> searchable() {
  static std::mutex mutex;
  static std::shared_ptr<const Searchable> kept;
  // Read before any text is rendered. If the revision moves on during the build, the snapshot
  // carries the older number and the next search builds again instead of keeping mixed texts.
  const std::uint64_t revision = core::i18n::texts_revision();
  {
    std::lock_guard lock(mutex);
    if (kept && kept->revision == revision) return kept;
  }
  auto made = std::make_shared<Searchable>();
  made->revision = revision;
  made->entries = index();
  // The space keeps the last word of the heading apart from the first word of the text, so no
  // query word can match across the join.
  for (const Entry& entry : made->entries) made->folded.push_back(fold(entry.heading + " " + entry.text));
  made->keywords = keyword_entries();
  for (const KeywordEntry& entry : made->keywords)
    made->keywords_folded.push_back(fold(entry.heading + " " + entry.text + " " + entry.keywords));
  std::lock_guard lock(mutex);
  kept = std::move(made);
  return kept;
}

}  // namespace

std::vector<Entry> search(std::string_view query) {
  const std::vector<std::string> words = core::text::split_whitespace(fold(query));
  if (words.empty()) return {};
  const std::shared_ptr<const Searchable> all = searchable();
  std::vector<Entry> found;
  // Topics that already have a hit. The set holds back keyword entries only; one page may still
  // give several hits from its own texts.
  std::set<std::string> pages;
  for (std::size_t i = 0; i < all->entries.size(); ++i) {
    if (!holds_all(all->folded[i], words)) continue;
    pages.insert(all->entries[i].topic);
    found.push_back(all->entries[i]);
  }
  for (std::size_t i = 0; i < all->keywords.size(); ++i) {
    const KeywordEntry& entry = all->keywords[i];
    if (pages.count(entry.topic) || !holds_all(all->keywords_folded[i], words)) continue;
    pages.insert(entry.topic);
    // The hit shows the page's summary. The extra search words are left behind, although they may
    // be what matched.
    found.push_back(Entry{entry.topic, entry.where, entry.heading, entry.text});
  }
  return found;
}

std::optional<ResultsPage> results_page(std::string_view search_text) {
  const std::string query = core::text::strip(search_text);
  if (query.empty()) return std::nullopt;
  // If folding leaves no words of a query that is not blank, search returns nothing and the page
  // below says that nothing was found.
  const std::vector<Entry> hits = search(query);
  ResultsPage page;
  page.title = t("help.search.title", {{"query", query}});
  page.count = hits.size();
  if (hits.empty()) {
    page.subtitle = t("help.search.none", {{"query", query}});
    return page;
  }
  page.subtitle = core::i18n::tn("help.search.found", static_cast<std::int64_t>(hits.size()), {{"query", query}});
  // With 57 hits, 40 cards are made while count and subtitle still say 57. The template argument
  // is needed because size() and MAX_RESULTS differ in type.
  const std::size_t shown = std::min<std::size_t>(hits.size(), MAX_RESULTS);
  for (std::size_t i = 0; i < shown; ++i) {
    const Entry& hit = hits[i];
    page.cards.push_back(ResultCard{hit.heading, t("help.search.go", {{"where", hit.where}}), hit.topic, hit.text});
  }
  return page;
}

}  // namespace ui::views::help
