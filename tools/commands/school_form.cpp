// pelantro-dev school-form WB [--lang L] [REQUEST...] [--apply OUT]: what the school form shows of
// a project workbook opened as the program does, in the interface language L: the blocked reason
// ("blocked", empty when the form may be edited), every field in the form's order ({key, kind,
// text, options [{value, label}], values, value, state}), the school-days text, and the states of
// the school-days link and the letterhead button ("normal" or "disabled").
//
// Requests edit the form as a user would, in the order given, each through the form's own road
// (check, parse, compare, then one data edit); "requests" gives {written, hint} for each:
//   --set KEY TEXT      types TEXT into a field and leaves it (for a choice: picks the value TEXT)
//   --date KEY D M Y    picks day, month and year ("-" for the empty item)
//   --labels A B C CODE answers the address-labels dialog
//   --logo FILE         chooses a picture for the logo ("-" removes the stored one)
// --apply OUT saves the project, with the edits, as OUT; the form shown is the one after them.
#include <algorithm>
#include <chrono>
#include <string>

#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "tools/dev.hpp"
#include "ui/views/school/school_logic.hpp"

namespace {
namespace PELANTRO_UNIT {

using Json = nlohmann::ordered_json;
namespace form = ui::views::school;
namespace pj = core::project;

const char* state(bool enabled) { return enabled ? "normal" : "disabled"; }

struct Outcome {
  bool written = false;
  std::string hint;
};

bool apply(pj::Project& project, std::vector<core::workbook_fixes::RawEdit> edits) {
  return !edits.empty() && project.apply_data_edit(std::move(edits));
}

// A field left after typing `text` (or picking it, for a choice) in place of what the form shows.
Outcome set_field(pj::Project& project, const std::string& key, const std::string& text) {
  Outcome out;
  const std::string blocked = form::blocked_reason(project);
  if (!blocked.empty()) return {false, blocked};
  const auto shown = form::display(key, project.data(), true);
  const bool choice = shown.kind == form::FieldKind::CHOICE;
  const auto plan = form::plan_commit(key, choice ? std::string() : text, shown.text,
                                      choice ? std::optional<std::string>(text) : std::nullopt, project.data(),
                                      project.result()->source.language);
  out.hint = plan.problem;
  if (plan.write)
    out.written = apply(project, core::catalog_edits::set_config(*project.result(), key, plan.value, project.aliases()));
  return out;
}

std::optional<int> part(const std::string& text) {
  if (text == "-" || text.empty()) return std::nullopt;
  return std::stoi(text);
}

Outcome set_date(pj::Project& project, const std::string& key, const std::string& d, const std::string& m,
                 const std::string& y) {
  const auto stored = form::value_of(project.data(), key);
  const auto* date = std::get_if<core::Date>(&stored);
  auto year = part(y);
  // The year part offers only its years: another one picks the empty item.
  if (year) {
    const auto offered = form::years(static_cast<int>(std::chrono::year_month_day(
                                                          std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()))
                                                          .year()),
                                     form::text_of(form::value_of(project.data(), "school_year")),
                                     date ? std::optional<int>(date->year) : std::nullopt);
    if (std::find(offered.begin(), offered.end(), *year) == offered.end()) year.reset();
  }
  const auto choice = form::choose_date(part(d), part(m), year);
  if (choice.kind == form::DateChoice::INCOMPLETE || choice.kind == form::DateChoice::IMPOSSIBLE)
    return {false, choice.hint};
  return set_field(project, key, choice.iso);
}

Outcome set_labels(pj::Project& project, const std::vector<std::string>& answer) {
  const std::string blocked = form::blocked_reason(project);
  if (!blocked.empty()) return {false, blocked};
  const auto stored = form::current_labels(project.data()->config);
  if (std::vector<std::string>(stored.begin(), stored.end()) == answer) return {};
  return {apply(project, form::label_edits(*project.result(), answer, project.aliases())), ""};
}

Outcome set_logo(pj::Project& project, const std::string& file) {
  const std::string blocked = form::blocked_reason(project);
  if (!blocked.empty()) return {false, blocked};
  if (file == "-") {
    if (!project.data()->logo) return {};
    return {apply(project, core::catalog_edits::set_logo(std::nullopt)), ""};
  }
  core::assets::Logo logo;
  try {
    logo = core::assets::prepare_logo(file);
  } catch (const core::assets::AssetError& e) {
    return {false, core::i18n::t(e.message_key, e.params)};
  }
  Outcome out{apply(project, core::catalog_edits::set_logo(logo)), ""};
  if (out.written && logo.reduced_for_size)
    out.hint = core::i18n::t("school.logo.reduced",
                             {{"width", std::int64_t{logo.width}}, {"height", std::int64_t{logo.height}}});
  return out;
}

int run(const dev::Args& args) {
  std::string workbook;
  std::string language = "en";
  std::optional<std::string> target;
  std::vector<std::vector<std::string>> requests;
  const auto take = [&](std::size_t& i, std::size_t n) {
    if (i + n >= args.size()) throw dev::UsageError(args[i] + " needs " + std::to_string(n) + " values");
    std::vector<std::string> out(args.begin() + static_cast<std::ptrdiff_t>(i),
                                 args.begin() + static_cast<std::ptrdiff_t>(i + n + 1));
    i += n;
    return out;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lang") language = take(i, 1)[1];
    else if (a == "--apply") target = take(i, 1)[1];
    else if (a == "--set") requests.push_back(take(i, 2));
    else if (a == "--date") requests.push_back(take(i, 4));
    else if (a == "--labels") requests.push_back(take(i, 4));
    else if (a == "--logo") requests.push_back(take(i, 1));
    else if (a.starts_with("--")) throw dev::UsageError("unknown option " + a);
    else if (workbook.empty()) workbook = a;
    else throw dev::UsageError("give one workbook");
  }
  if (workbook.empty()) throw dev::UsageError("give one workbook");
  core::i18n::set_language(language);
  pj::Project project;
  project.open(workbook);

  Json done = Json::array();
  for (const auto& r : requests) {
    Outcome out;
    if (r[0] == "--set") out = set_field(project, r[1], r[2]);
    else if (r[0] == "--date") out = set_date(project, r[1], r[2], r[3], r[4]);
    else if (r[0] == "--labels") out = set_labels(project, {r.begin() + 1, r.end()});
    else out = set_logo(project, r[1]);
    done.push_back({{"written", out.written}, {"hint", out.hint}});
  }
  if (target) project.save_copy_as(*target);

  const form::FormDisplay shown = form::present(project);
  Json fields = Json::array();
  for (const auto& f : shown.fields) {
    Json options = Json::array();
    for (const auto& o : f.options) options.push_back({{"value", o.value}, {"label", o.label}});
    Json values = Json::array();
    for (const auto& v : f.values) values.push_back(v);
    fields.push_back({{"key", f.key},
                      {"kind", std::string(form::kind_name(f.kind))},
                      {"text", f.text},
                      {"options", options},
                      {"values", values},
                      {"value", f.value},
                      {"state", f.state}});
  }
  Json out;
  out["blocked"] = shown.blocked;
  out["fields"] = fields;
  out["days_text"] = shown.days_text;
  out["days_link"] = state(shown.days_link);
  out["letterhead"] = state(shown.letterhead);
  if (!requests.empty()) out["requests"] = done;
  dev::print_json(out);
  return 0;
}

dev::Registrar reg{"school-form",
                   "school-form WB [--lang L] [--set KEY TEXT] [--date KEY D M Y] [--labels A B C CODE] "
                   "[--logo FILE|-] [--apply OUT]",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
