#pragma once
// Findings of the import audit (`AuditIssue`), the fixes they propose (`Fix`) and the report of one
// audit (`AuditReport`) with its counts, health score and the gate that keeps the solver from
// running while errors remain; and the rendering of a finding's texts.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/params.hpp"

namespace core::audit_types {

// Any value a finding carries: parameters (texts, numbers, lists), the value found in a cell and
// the value a fix proposes. Objects keep their members in insertion order.
using Value = nlohmann::ordered_json;

// ---- severities ----------------------------------------------------------------------------------

inline constexpr std::string_view ERROR = "error";
inline constexpr std::string_view WARNING = "warning";
inline constexpr std::string_view INFO = "info";

// Severity -> sort rank: errors first, then warnings, then information.
inline constexpr std::array<std::pair<std::string_view, int>, 3> SEVERITY_ORDER{
    {{ERROR, 0}, {WARNING, 1}, {INFO, 2}}};
// The rank of a severity; a text that is no severity ranks after all three.
int severity_rank(std::string_view severity);

inline constexpr int ERROR_PENALTY = 15;   // health points one error costs
inline constexpr int WARNING_PENALTY = 3;  // health points one warning costs

// ---- fixes ---------------------------------------------------------------------------------------

inline constexpr std::string_view FIX_CREATE_SHEET = "create_sheet";  // add the finding's missing sheet
inline constexpr std::string_view FIX_ADD_COLUMN = "add_column";      // add the finding's missing column
inline constexpr std::string_view FIX_SUGGEST = "suggest_value";      // write `value` into the cell
inline constexpr std::string_view FIX_CHOOSE = "choose";              // write the option the user picks
inline constexpr std::string_view FIX_EDIT = "edit";                  // write what the user types
inline constexpr std::string_view FIX_ACCEPT = "accept_value";        // accept `value` as the cell's value
inline constexpr std::string_view FIX_SPLIT_ROWS = "split_rows";      // split the lesson row as `value` says

// A proposed fix; compared by value.
struct Fix {
  std::string kind;
  std::vector<std::string> options{};  // the candidates of a "choose" fix, in offering order
  Value value{};                       // null: none

  bool operator==(const Fix&) const = default;
};

// ---- findings ------------------------------------------------------------------------------------

// One finding; compared by value. `code` is "AUD-" followed by E, W or I (matching the severity)
// and two digits; `sheet` and `column` are schema keys; `row` is the 1-based workbook row.
// `params` is a JSON object; a parameter whose name ends in "_key" holds a translation key.
struct AuditIssue {
  std::string code;
  std::string severity;
  std::string message_key;
  std::optional<std::string> sheet{};
  std::optional<std::int64_t> row{};
  std::optional<std::string> column{};
  Value params = Value::object();
  Value current_value{};  // null: absent
  std::optional<Fix> fix{};
  std::string detail_key{};

  bool operator==(const AuditIssue&) const = default;
};

// The message keys of a summary finding ("audit.more_findings_one", "audit.more_findings_other"):
// it stands for the "count" findings of its code and sheet that the report does not list.
inline constexpr std::string_view MORE_FINDINGS = "audit.more_findings";
// How many findings a finding tells of: the count of a summary, else 1.
std::int64_t findings_told(const AuditIssue& issue);

// The findings of one audit run, in the order given (the audit hands them over sorted). Every
// figure is worked out from `issues` at each use.
struct AuditReport {
  std::vector<AuditIssue> issues{};

  // The findings whose severity equals the text exactly, those a summary tells of included.
  int count(std::string_view severity) const;
  int errors() const { return count(ERROR); }
  int warnings() const { return count(WARNING); }
  int infos() const { return count(INFO); }
  // 100 - 15 per error - 3 per warning, never below 0.
  int health() const;
  // Errors keep the solver from running; warnings and information never do.
  bool solver_blocked() const { return errors() > 0; }
  // The code of every finding (repeats kept), in ascending text order.
  std::vector<std::string> codes() const;
  // The findings with the code, in report order.
  std::vector<AuditIssue> with_code(std::string_view code) const;
};

// ---- rendering -----------------------------------------------------------------------------------

// Renders a catalogue key with named parameters.
using Translator = std::function<std::string(std::string_view key, const Params& params)>;

// The parameters as the translator receives them: a parameter whose name ends in "_key" is
// translated (key alone, no parameters) and passed on under the name without "_key" (the later of
// two entries landing on one name wins); every other parameter passes unchanged. Lists and objects
// pass as their JSON text.
Params resolve_params(const Value& params, const Translator& translate);

// The finding's message; with no translator given, in the interface language.
std::string render(const AuditIssue& issue, const Translator& translate);
std::string render(const AuditIssue& issue);
// The finding's longer explanation, or "" (without calling the translator) when it has none.
std::string render_detail(const AuditIssue& issue, const Translator& translate);
std::string render_detail(const AuditIssue& issue);

}  // namespace core::audit_types
