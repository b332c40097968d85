// The help centre's model on the command line, in the interface language L (default en); --i18n
// reads the catalogues from DIR instead of the program's own.
//   help page TOPIC [--notices FILE]: the blocks of a help page as the help centre builds them,
//     every key resolved to its text: {"topic", "blocks": [{"kind", ...}]}; FILE stands for the
//     notices file beside the program.
//   help search QUERY: the results page of a search typed into the help centre:
//     {"query", "title", "subtitle", "count", "hits": [{"topic", "where", "heading", "text"}]}
//     with every hit, also those beyond the cards the page shows.
//   help index: every index entry, then the keyword entries: {"index": [...], "keywords": [...]}.
//   help fold TEXT: the text's search form, printed as it is (not JSON).
#include <iostream>
#include <string>
#include <type_traits>

#include "core/i18n/i18n.hpp"
#include "tools/dev.hpp"
#include "ui/views/help/help_logic.hpp"
#include "ui/views/help/help_search_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace help = ui::views::help;

// Starting from an explicit array makes an empty list print as [] and not as null, which a default
// Json value would give.
Json texts_json(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(text);
  return out;
}

// The id and the text are common to every link. What the link does is a variant, so "action" names
// the alternative held and decides which further key follows: "topic" for show, "url" for open,
// none for settings.
Json link_json(const help::Link& link) {
  Json out = Json::object();
  out["id"] = link.id;
  out["text"] = link.text;
  std::visit(
      [&out](const auto& action) {
        using A = std::decay_t<decltype(action)>;
        // The choice has to be made at compile time: topic and url each exist on one alternative
        // only, and a plain if would have to compile for all of them.
        if constexpr (std::is_same_v<A, help::ShowTopic>) {
          out["action"] = "show";
          out["topic"] = action.topic;
        } else if constexpr (std::is_same_v<A, help::OpenUrl>) {
          out["action"] = "open";
          out["url"] = action.url;
        } else {
          // This branch takes every alternative that is neither ShowTopic nor OpenUrl, so a new
          // kind of action needs its own branch before it.
          out["action"] = "settings";
        }
      },
      link.action);
  return out;
}

// Shared by search hits, index entries and keyword entries, so all three print the same four keys.
// Json is the ordered variant, which keeps the keys in the order they are assigned here.
Json entry_json(const help::Entry& entry) {
  Json out = Json::object();
  out["topic"] = entry.topic;
  out["where"] = entry.where;
  out["heading"] = entry.heading;
  out["text"] = entry.text;
  return out;
}

// Visits the variant and writes one object per block, with "kind" first and then the fields of
// that block type. The strings of "kind" are chosen here and are not the type names: StepCards
// prints as "steps", SuiteCards as "programs". A block type added to the variant needs a branch
// here, since without one the result is an empty object with no "kind".
Json block_json(const help::Block& block) {
  return std::visit(
      [](const auto& b) -> Json {
        using B = std::decay_t<decltype(b)>;
        Json out = Json::object();
        if constexpr (std::is_same_v<B, help::Title>) {
          out["kind"] = "title";
          out["text"] = b.text;
          out["subtitle"] = b.subtitle;
          out["icon"] = b.icon;
        } else if constexpr (std::is_same_v<B, help::Heading>) {
          out["kind"] = "heading";
          out["text"] = b.text;
        } else if constexpr (std::is_same_v<B, help::Bullets>) {
          out["kind"] = "bullets";
          out["texts"] = texts_json(b.texts);
        } else if constexpr (std::is_same_v<B, help::Numbered>) {
          out["kind"] = "numbered";
          out["texts"] = texts_json(b.texts);
        } else if constexpr (std::is_same_v<B, help::StepCards>) {
          out["kind"] = "steps";
          // The array is created before the loop so that a block without cards still prints
          // "cards": []. The other list keys below are set up the same way.
          out["cards"] = Json::array();
          // A braced list of pairs that each begin with a string becomes a JSON object, so every
          // card turns into one object and not a nested array.
          for (const auto& card : b.cards)
            out["cards"].push_back(Json{{"number", card.number}, {"title", card.title}, {"text", card.text},
                                        {"accent", card.accent}});
        } else if constexpr (std::is_same_v<B, help::WayCards>) {
          out["kind"] = "ways";
          out["cards"] = Json::array();
          for (const auto& card : b.cards) out["cards"].push_back(Json{{"title", card.title}, {"text", card.text}});
        } else if constexpr (std::is_same_v<B, help::Glossary>) {
          out["kind"] = "glossary";
          out["rows"] = Json::array();
          for (const auto& row : b.rows) out["rows"].push_back(Json{{"term", row.term}, {"definition", row.definition}});
        } else if constexpr (std::is_same_v<B, help::FaqRow>) {
          out["kind"] = "faq";
          out["key"] = b.key;
          out["question"] = b.question;
          out["answer"] = b.answer;
        } else if constexpr (std::is_same_v<B, help::KeyTable>) {
          out["kind"] = "keys";
          out["rows"] = Json::array();
          for (const auto& row : b.rows) out["rows"].push_back(Json{{"keys", row.keys}, {"what", row.what}});
        } else if constexpr (std::is_same_v<B, help::Paragraph>) {
          out["kind"] = "text";
          out["text"] = b.text;
          out["color"] = b.color;
          out["above"] = b.above;
          out["below"] = b.below;
        } else if constexpr (std::is_same_v<B, help::LinkLine>) {
          out["kind"] = "link";
          out["link"] = link_json(b.link);
        } else if constexpr (std::is_same_v<B, help::LabelledLink>) {
          out["kind"] = "labelled_link";
          out["label"] = b.label;
          out["link"] = link_json(b.link);
        } else if constexpr (std::is_same_v<B, help::AboutCard>) {
          out["kind"] = "about";
          out["version"] = b.version;
          out["what"] = b.what;
          out["suite_label"] = b.suite_label;
          out["suite"] = link_json(b.suite);
          out["language"] = b.language;
          // The key is written even when the card has no settings link, then with null, so a
          // reader can rely on finding it.
          out["settings"] = b.settings ? link_json(*b.settings) : Json(nullptr);
          out["copyright"] = b.copyright;
        } else if constexpr (std::is_same_v<B, help::LegalLinks>) {
          out["kind"] = "legal_links";
          out["links"] = Json::array();
          for (const auto& link : b.links) out["links"].push_back(link_json(link));
        } else if constexpr (std::is_same_v<B, help::NoticesBox>) {
          out["kind"] = "notices";
          out["text"] = b.text;
        } else if constexpr (std::is_same_v<B, help::SuiteIntro>) {
          out["kind"] = "suite_intro";
          out["text"] = b.text;
          out["website"] = link_json(b.website);
        } else if constexpr (std::is_same_v<B, help::SuiteCards>) {
          out["kind"] = "programs";
          out["cards"] = Json::array();
          for (const auto& card : b.cards) {
            Json c = Json::object();
            c["id"] = card.id;
            c["icon"] = card.icon;
            c["name"] = card.name;
            c["text"] = card.text;
            c["audience"] = card.audience;
            c["see_more"] = link_json(card.see_more);
            out["cards"].push_back(std::move(c));
          }
        }
        return out;
      },
      block);
}

// Serves both as the message of the usage error in run and as the text given to the registrar, so
// the two cannot drift apart.
constexpr const char* USAGE =
    "help page TOPIC [--notices FILE] | help search QUERY | help index | help fold TEXT  [--lang L] [--i18n DIR]";

// Builds the blocks first and prints only once all of them have been converted, so a failure
// leaves no partial JSON. Without --notices the context keeps its own default for the notices
// file.
int page(const dev::Options& opts, const std::string& topic) {
  help::PageContext context;
  context.settings = true;
  if (const auto file = opts.get("notices")) context.notices_file = *file;
  Json blocks = Json::array();
  try {
    for (const auto& block : help::page(topic, context)) blocks.push_back(block_json(block));
  } catch (const std::invalid_argument& e) {
    // An invalid_argument raised while the page is built is reported as a usage error with its
    // message kept. Other exception types pass through unchanged.
    throw dev::UsageError(e.what());
  }
  Json out = Json::object();
  out["topic"] = topic;
  out["blocks"] = std::move(blocks);
  dev::print_json(out);
  return 0;
}

// Combines two calls for the same query: results_page supplies the title and subtitle,
// help::search the full list of hits. When there is no results page, both texts are empty strings
// and the object keeps its shape.
int search(const std::string& query) {
  Json out = Json::object();
  out["query"] = query;
  const auto results = help::results_page(query);
  out["title"] = results ? results->title : "";
  out["subtitle"] = results ? results->subtitle : "";
  Json hits = Json::array();
  for (const auto& hit : help::search(query)) hits.push_back(entry_json(hit));
  // The count must be taken before the move on the next line, because a moved-from Json is null
  // and its size is 0.
  out["count"] = hits.size();
  out["hits"] = std::move(hits);
  dev::print_json(out);
  return 0;
}

int index() {
  Json entries = Json::array();
  for (const auto& entry : help::index()) entries.push_back(entry_json(entry));
  Json keywords = Json::array();
  for (const auto& entry : help::keyword_entries()) {
    // Keyword entries are a type of their own. Copying their four common fields into an Entry lets
    // entry_json write them, and the keywords are then added as a fifth key.
    Json k = entry_json(help::Entry{entry.topic, entry.where, entry.heading, entry.text});
    k["keywords"] = entry.keywords;
    keywords.push_back(std::move(k));
  }
  Json out = Json::object();
  out["index"] = std::move(entries);
  out["keywords"] = std::move(keywords);
  dev::print_json(out);
  return 0;
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  const auto& words = opts.positional();
  const std::string command = words.empty() ? "" : words[0];
  // The command word itself is counted. "help search late bell" without quotes gives three words
  // where two are wanted and is refused, so a query or text with spaces has to arrive as one
  // argument. With no words at all, 0 differs from 2 and the usage error follows too.
  const std::size_t wanted = command == "index" ? 1 : 2;
  if (words.size() != wanted || (command != "page" && command != "search" && command != "index" && command != "fold"))
    throw dev::UsageError(USAGE);
  // Answered before the catalogues and the language are set, so --i18n and --lang have no effect
  // on this command.
  if (command == "fold") {
    std::cout << help::fold(words[1]) << "\n";
    return 0;
  }
  // The directory is switched before the language is set, and both happen before any page, search
  // or index is built.
  if (const auto dir = opts.get("i18n")) core::i18n::reset_for_tests(*dir);
  core::i18n::set_language(opts.get("lang").value_or("en"));
  if (command == "page") return page(opts, words[1]);
  if (command == "search") return search(words[1]);
  // The check above leaves only "index" at this point.
  return index();
}

// A namespace-scope object, so its constructor runs during start-up and hands over the command's
// name, usage text and function.
dev::Registrar reg{"help", USAGE, &run};

}  // namespace PELANTRO_UNIT
}  // namespace
