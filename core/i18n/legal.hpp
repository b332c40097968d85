#pragma once
// The terms and privacy documents, assembled from the catalogues' "legal." texts in any language
// and rendered as Markdown or plain text.
#include <string>
#include <string_view>
#include <vector>

#include "core/base/params.hpp"
#include "core/i18n/date_format.hpp"

namespace core::legal {

inline constexpr std::string_view TERMS = "terms";
inline constexpr std::string_view PRIVACY = "privacy";
inline constexpr std::string_view DOCUMENTS[] = {TERMS, PRIVACY};

// Date of the current version of both documents.
inline constexpr date_format::DateTime VERSION_DATE{2026, 11, 2};
inline constexpr int REFUND_DAYS = 14;
inline constexpr int REPLY_DAYS = 30;

// The parameters every document text may use: email, website, holder, refund_days, reply_days, app.
Params params();
// year and name of the copyright line.
Params copyright_params();
// The English copyright line with year and name only, whatever the interface language.
std::string copyright_line_en();

// The key prefixes "legal.<doc>.section.<n>" of the sections that exist, n = 1, 2, ... up to the
// first missing title (asked of the interface language and the fallback).
std::vector<std::string> sections(std::string_view document);
// The paragraphs of a text: pieces between blank lines ("\n\n"), trimmed, empty ones dropped.
std::vector<std::string> paragraphs(std::string_view text);

struct Section {
  std::string title;
  std::vector<std::string> paragraphs;
};

struct Document {
  std::string title;
  std::string updated;
  std::string intro;
  std::vector<Section> body;
  std::string copyright;
};

// The document's texts in `language`.
Document texts(std::string_view document, std::string_view language);
std::string markdown(std::string_view document, std::string_view language);
// Titles and section titles upper-cased with the full Unicode mapping; ends in one line feed.
std::string plain(std::string_view document, std::string_view language);

}  // namespace core::legal
