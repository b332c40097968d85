/*
 * Turns audit findings into figures and translated text. The counts add up what each finding tells
 * of, so a summary weighs as much as the findings it stands for, and the health score follows from
 * the error and warning counts. Rendering first resolves the JSON parameters, translating those
 * that are themselves keys, then passes them with the message or detail key to the same
 * translator.
 */
#include "core/workbook/audit_types.hpp"

#include <algorithm>
#include <limits>

#include "core/i18n/i18n.hpp"

namespace core::audit_types {

namespace {

constexpr std::string_view KEY_SUFFIX = "_key";

ParamValue param_value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      return {};
    case Value::value_t::boolean:
      return v.get<bool>();
    case Value::value_t::number_integer:
      return v.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = v.get<std::uint64_t>();
      // JSON keeps unsigned numbers as a type of their own; one above the signed 64-bit maximum
      // would turn negative in the cast, so it passes as its decimal text.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
      return v.dump();
    }
    case Value::value_t::number_float:
      return v.get<double>();
    case Value::value_t::string:
      return v.get<std::string>();
    default:
      // Lists and objects become one line of JSON, with non-ASCII letters kept as they are rather
      // than escaped.
      return v.dump(-1, ' ', false);
  }
}

std::string text_of(const Value& v) { return v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false); }

Translator interface_language() {
  return [](std::string_view key, const Params& params) { return i18n::t(key, params); };
}

}  // namespace

int severity_rank(std::string_view severity) {
  for (const auto& [name, rank] : SEVERITY_ORDER)
    if (name == severity) return rank;
  return static_cast<int>(SEVERITY_ORDER.size());
}

std::int64_t findings_told(const AuditIssue& issue) {
  if (!issue.message_key.starts_with(MORE_FINDINGS)) return 1;
  const auto it = issue.params.find("count");
  // A summary whose count is absent or not an integer still counts as one finding.
  return it != issue.params.end() && it->is_number_integer() ? it->get<std::int64_t>() : 1;
}

int AuditReport::count(std::string_view severity) const {
  std::int64_t total = 0;
  for (const AuditIssue& issue : issues)
    if (issue.severity == severity) total += findings_told(issue);
  return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

int AuditReport::health() const {
  // Two errors and five warnings give 100 - 30 - 15 = 55; seven errors alone would give -5, held
  // at 0.
  return std::max(0, 100 - ERROR_PENALTY * errors() - WARNING_PENALTY * warnings());
}

// A summary adds its code once, whatever its count, so the length can differ from the counts.
std::vector<std::string> AuditReport::codes() const {
  std::vector<std::string> out;
  out.reserve(issues.size());
  for (const auto& i : issues) out.push_back(i.code);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<AuditIssue> AuditReport::with_code(std::string_view code) const {
  std::vector<AuditIssue> out;
  for (const auto& i : issues)
    if (i.code == code) out.push_back(i);
  return out;
}

Params resolve_params(const Value& params, const Translator& translate) {
  Params out;
  if (!params.is_object()) return out;
  for (const auto& [name, value] : params.items()) {
    const std::string& n = name;
    // The length check comes first because the subtraction would wrap around for a name shorter
    // than the suffix; "sheet_key" is passed on as "sheet".
    if (n.size() >= KEY_SUFFIX.size() && n.compare(n.size() - KEY_SUFFIX.size(), KEY_SUFFIX.size(), KEY_SUFFIX) == 0)
      out.set(n.substr(0, n.size() - KEY_SUFFIX.size()), translate(text_of(value), Params{}));
    else
      out.set(n, param_value(value));
  }
  return out;
}

std::string render(const AuditIssue& issue, const Translator& translate) {
  return translate(issue.message_key, resolve_params(issue.params, translate));
}

std::string render(const AuditIssue& issue) { return render(issue, interface_language()); }

std::string render_detail(const AuditIssue& issue, const Translator& translate) {
  if (issue.detail_key.empty()) return {};
  return translate(issue.detail_key, resolve_params(issue.params, translate));
}

std::string render_detail(const AuditIssue& issue) { return render_detail(issue, interface_language()); }

}  // namespace core::audit_types
