#pragma once
// The help centre's search without the display: every searchable help text as an index entry, one
// keyword entry per page that has extra search words, the search itself (case- and accent-blind,
// every word of the query a substring) and the results page built from its hits. The search keeps
// the index with its folded texts while the catalogues' texts stay as they are
// (core::i18n::texts_revision); a change of language, institution or catalogue builds it anew.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::views::help {

// An index entry and a search hit: the topic that opens the text's page, the line naming where the
// text lies, its heading and the text itself.
struct Entry {
  std::string topic, where, heading, text;
  bool operator==(const Entry&) const = default;
};

// A page's entry made of its title, its summary and its extra search words (searched, never shown).
struct KeywordEntry {
  std::string topic, where, heading, text, keywords;
};

// The comparison form of a text: full case folding, canonical decomposition, marks dropped.
std::string fold(std::string_view text);

// Every searchable text of the help pages, page by page in the order of the index (the notices page
// has none).
std::vector<Entry> index();

// One entry for each page whose "help.keywords.<page>" text exists, in page order.
std::vector<KeywordEntry> keyword_entries();

// The entries whose heading and text hold every word of the query, in index order, then one hit for
// each page not yet found whose title, summary and keywords hold them. All hits; nothing for a
// query without words.
std::vector<Entry> search(std::string_view query);

// One card of the results page: its title, the text of its link, where that link leads and the
// entry's text.
struct ResultCard {
  std::string title, link, topic, text;
};

struct ResultsPage {
  std::string title, subtitle;
  std::size_t count = 0;          // all hits, also those beyond the cards
  std::vector<ResultCard> cards;  // the first MAX_RESULTS hits
};

// The results page of the search box's text, or nothing when the text is blank (the current topic's
// page is shown instead). The query is searched and worded with white space cut at both ends.
std::optional<ResultsPage> results_page(std::string_view search_text);

}  // namespace ui::views::help
