/*
 * Loads the school a printing subcommand works on and builds the sheets its options ask for.
 * sheet_input fills the data, the placements and the base folder, and selected_sheets passes all
 * three to the sheet builder. take_output works on the raw arguments, so it has to run before they
 * are parsed into Options.
 */
#include "tools/sheet_input.hpp"

#include <cstdio>

#include "core/samples/sample_data.hpp"
#include "tools/school_json.hpp"

namespace dev {

namespace sd = core::sample_data;
namespace sh = core::exporter::sheets;

SheetInput sheet_input(const Options& opts) {
  SheetInput out;
  // --sample is looked at first, so a file named on the same command line is not read.
  if (const auto sample = opts.get("sample")) {
    const std::string lang = opts.get("sample-lang").value_or("es");
    if (*sample == "s1") out.data = sd::s1(lang);
    else if (*sample == "s4") out.data = sd::s4(lang);
    else if (*sample == "s2") {
      out.data = sd::s2(lang);
      // The reference placements are made from the sample's data, so out.data must be filled
      // first, and with the same language.
      out.placements = sd::s2_reference_placements(out.data, lang);
    } else if (*sample == "s3") {
      out.data = sd::s3(lang);
      out.placements = sd::s3_reference_placements(out.data, lang);
    } else if (*sample == "s6") {
      out.data = sd::s6(lang);
      out.placements = sd::s6_reference_placements(out.data, lang);
    } else if (*sample == "s7") {
      out.data = sd::s7(lang);
      out.placements = sd::s7_reference_placements(out.data, lang);
    } else {
      throw UsageError("unknown sample " + *sample + " (s1, s2, s3, s4, s6, s7)");
    }
    // For s1 and s4, which set no placements above, this takes the ones stored in the data.
    // base_dir stays empty for samples, since no file was read.
    if (out.placements.empty()) out.placements = out.data.placements;
    return out;
  }
  const std::string path = opts.get("json").value_or(opts.positional().empty() ? "" : opts.positional()[0]);
  if (path.empty()) throw UsageError("give a workbook, --json FILE or --sample NAME");
  out.data = school_from_file(path);
  out.placements = out.data.placements;
  // Made absolute before the parent is taken: for a bare "plan.json" the parent would otherwise be
  // an empty path.
  out.base_dir = std::filesystem::absolute(std::filesystem::path(path)).parent_path();
  return out;
}

std::vector<sh::SheetRef> selected_sheets(const Options& opts, const SheetInput& input) {
  std::vector<sh::SheetKind> kinds;
  if (const auto kind = opts.get("kind")) {
    const auto k = sh::kind_from_text(*kind);
    if (!k) throw UsageError("--kind takes grade, teacher or room");
    kinds.push_back(*k);
  } else {
    kinds.assign(sh::KINDS.begin(), sh::KINDS.end());
  }
  if (const auto key = opts.get("key")) {
    // A key is looked up within one kind, and without --kind the list holds all of KINDS.
    if (kinds.size() != 1) throw UsageError("--key needs --kind");
    return {sh::build_sheet(input.data, input.placements, kinds.front(), *key, input.base_dir)};
  }
  std::vector<sh::SheetRef> out;
  for (auto kind : kinds)
    for (auto& s : sh::build_sheets(input.data, input.placements, kind, input.base_dir)) out.push_back(std::move(s));
  return out;
}

// Everything else keeps its order. When -o is repeated the last file wins, and the argument after
// -o is taken whatever it looks like.
std::pair<Args, std::string> take_output(const Args& all) {
  Args args;
  std::optional<std::string> out_path;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != "-o") {
      args.push_back(all[i]);
      continue;
    }
    if (i + 1 >= all.size()) throw UsageError("-o needs a file");
    out_path = all[++i];
  }
  if (!out_path) throw UsageError("-o OUT is required");
  return {std::move(args), *out_path};
}

core::date_format::DateTime generated_time(const std::string& text) {
  core::date_format::DateTime t;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail);
  // Five conversions mean a full match: "2025-09-01T08:30" gives 5, a date alone gives 3, and
  // "2025-09-01T08:30Z" gives 6 because %c picks up the Z.
  if (n != 5 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59)
    throw UsageError("--generated takes YYYY-MM-DDTHH:MM");
  return t;
}

}  // namespace dev
