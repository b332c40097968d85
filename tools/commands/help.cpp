// pelantro-dev help page TOPIC [--lang L] [--i18n DIR]: the blocks of a help page as the help
// centre builds them, in the interface language L, every key resolved to its text:
// {"topic", "blocks": [{"kind", ...}]}. --i18n reads the catalogues from DIR instead of the
// program's own.
#include <string>
#include <type_traits>

#include "core/i18n/i18n.hpp"
#include "tools/dev.hpp"
#include "ui/views/help_model.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace help = ui::views::help;

Json texts_json(const std::vector<std::string>& texts) {
  Json out = Json::array();
  for (const auto& text : texts) out.push_back(text);
  return out;
}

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
          out["cards"] = Json::array();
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
        }
        return out;
      },
      block);
}

int run(const dev::Args& args) {
  const dev::Options opts(args);
  if (opts.positional().size() != 2 || opts.positional()[0] != "page")
    throw dev::UsageError("help page TOPIC [--lang L] [--i18n DIR]");
  if (const auto dir = opts.get("i18n")) core::i18n::reset_for_tests(*dir);
  core::i18n::set_language(opts.get("lang").value_or("en"));
  const std::string& topic = opts.positional()[1];
  Json blocks = Json::array();
  try {
    for (const auto& block : help::page(topic)) blocks.push_back(block_json(block));
  } catch (const std::invalid_argument& e) {
    throw dev::UsageError(e.what());
  }
  Json out = Json::object();
  out["topic"] = topic;
  out["blocks"] = std::move(blocks);
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"help", "help page TOPIC [--lang L] [--i18n DIR]", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
