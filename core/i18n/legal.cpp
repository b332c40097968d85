/*
 * Builds a legal document in two stages: the first gathers catalogue texts into a plain structure,
 * the second lays that structure out as lines of Markdown or plain text. Sections are discovered
 * by probing numbered title keys, and their bodies are cut into paragraphs at blank lines. Both
 * renderers number the sections themselves and rely on a final empty line to end the output in a
 * line feed.
 */
#include "core/i18n/legal.hpp"

#include "core/base/app_info.hpp"
#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"

namespace core::legal {

namespace {

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

Params params() {
  return {{"email", app_info::SUPPORT_EMAIL}, {"website", app_info::WEBSITE_SHORT}, {"holder", app_info::HOLDER},
          {"refund_days", REFUND_DAYS},      {"reply_days", REPLY_DAYS},         {"app", app_info::APP_NAME}};
}

Params copyright_params() { return {{"year", app_info::COPYRIGHT_YEAR}, {"name", app_info::COPYRIGHT_NAME}}; }

std::string copyright_line_en() { return i18n::translate("en", "legal.copyright", copyright_params()); }

std::vector<std::string> sections(std::string_view document) {
  std::vector<std::string> out;
  // The count stops at the first gap: with titles 1, 2 and 4 present, only the prefixes for 1 and
  // 2 are returned.
  for (int n = 1;; ++n) {
    std::string prefix = "legal." + std::string(document) + ".section." + std::to_string(n);
    if (!i18n::has(prefix + ".title")) break;
    out.push_back(std::move(prefix));
  }
  return out;
}

std::vector<std::string> paragraphs(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // For "a\n\n\n\nb" the cuts fall at 1 and 3; the middle piece is empty and is dropped, leaving
  // "a" and "b".
  while (true) {
    const std::size_t cut = text.find("\n\n", start);
    std::string piece = text::strip(text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (cut == std::string_view::npos) break;
    start = cut + 2;
  }
  return out;
}

Document texts(std::string_view document, std::string_view language) {
  const auto tr = [&](const std::string& key, const Params& extra = {}) {
    // The common parameters go in first and the extra ones are set on top, so a text rendered here
    // can use both.
    Params all = params();
    for (const auto& [name, value] : extra) all.set(name, value);
    return i18n::translate(language, key, all);
  };
  Document doc;
  // The date pattern comes from the requested language, and the date is rendered first because the
  // "updated" text takes it as a ready parameter.
  const std::string date = date_format::format(i18n::translate(language, "format.date"), VERSION_DATE);
  doc.updated = tr("legal.updated", {{"date", date}});
  for (const auto& prefix : sections(document))
    doc.body.push_back({tr(prefix + ".title"), paragraphs(tr(prefix + ".text"))});
  const std::string base = "legal." + std::string(document);
  doc.title = tr(base + ".title");
  doc.intro = tr(base + ".intro");
  doc.copyright = tr("legal.copyright", copyright_params());
  return doc;
}

std::string markdown(std::string_view document, std::string_view language) {
  const Document doc = texts(document, language);
  // Each empty entry becomes a blank line, which Markdown needs to separate blocks.
  std::vector<std::string> lines = {"# " + doc.title, "", "*" + doc.updated + "*", "", doc.intro, ""};
  int n = 0;
  for (const auto& section : doc.body) {
    lines.push_back("## " + std::to_string(++n) + ". " + section.title);
    lines.push_back("");
    for (const auto& p : section.paragraphs) {
      lines.push_back(p);
      lines.push_back("");
    }
  }
  lines.insert(lines.end(), {"---", "", doc.copyright, ""});
  return join_lines(lines);
}

std::string plain(std::string_view document, std::string_view language) {
  const Document doc = texts(document, language);
  std::vector<std::string> lines = {text::upper(doc.title), doc.updated, "", doc.intro, ""};
  int n = 0;
  for (const auto& section : doc.body) {
    lines.push_back(std::to_string(++n) + ". " + text::upper(section.title));
    lines.push_back("");
    for (const auto& p : section.paragraphs) {
      lines.push_back(p);
      lines.push_back("");
    }
  }
  lines.insert(lines.end(), {doc.copyright, ""});
  return join_lines(lines);
}

}  // namespace core::legal
