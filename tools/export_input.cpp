/*
 * Turns a subcommand's parsed options and the school it loaded into the settings of an export run,
 * and export events into JSON. The input path that must not be overwritten also decides the
 * default folder, so both come from one lookup. Most settings absent from the command line keep
 * the defaults of ExportOptions; folder, color, contact and content are assigned on every call.
 */
#include "tools/export_input.hpp"

#include <sstream>

#include "core/exporter/pdf_export.hpp"

namespace dev {

namespace pk = core::exporter::packages;
namespace fs = std::filesystem;

std::vector<std::string> export_flags() { return {"no-color", "contact"}; }

// Empty items are dropped, so "a,,b," gives a and b, and an empty text gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');)
    if (!item.empty()) out.push_back(item);
  return out;
}

std::vector<fs::path> protected_inputs(const Options& opts) {
  // A sample has no file behind it. Otherwise --json wins over the first positional, the same
  // choice sheet_input makes when it loads the school.
  if (opts.get("sample")) return {};
  const std::string path = opts.get("json").value_or(opts.positional().empty() ? "" : opts.positional()[0]);
  if (path.empty()) return {};
  return {fs::absolute(path)};
}

pk::ExportOptions export_options(const Options& opts, const SheetInput& input) {
  pk::ExportOptions o;
  const auto inputs = protected_inputs(opts);
  o.folder = opts.get("folder") ? fs::path(*opts.get("folder"))
                                : pk::default_folder(inputs.empty() ? std::nullopt
                                                                    : std::optional<fs::path>(inputs.front()));
  if (const auto p = opts.get("packages")) {
    o.packages = split_list(*p);
    // The split above has made a one-item list of the word none; clearing it leaves an empty list
    // instead of a package with that name.
    if (*p == "none") o.packages.clear();
  }
  if (const auto f = opts.get("formats")) {
    o.formats = split_list(*f);
    if (*f == "none") o.formats.clear();
  }
  if (const auto p = opts.get("pattern")) o.pattern = *p;
  if (const auto l = opts.get("lang")) o.language = *l;
  if (const auto p = opts.get("paper")) o.paper = *p;
  o.color = !opts.flag("no-color");
  o.contact = opts.flag("contact");
  if (const auto g = opts.get("generated")) o.generated = generated_time(*g);
  o.content = core::exporter::sheets::PrintContent::from_options(input.data.meta.print_options);
  if (const auto only = opts.get("only")) {
    // The first colon splits, so a key may hold colons itself: "room:A:1" gives "room" and "A:1".
    const auto colon = only->find(':');
    if (colon == std::string::npos) throw UsageError("--only takes KIND:KEY");
    o.only = std::make_pair(only->substr(0, colon), only->substr(colon + 1));
  }
  return o;
}

nlohmann::ordered_json event_json(const pk::ExportEvent& e) {
  nlohmann::ordered_json out{{"kind", e.kind}, {"index", e.index}, {"total", e.total}};
  if (e.path) out["path"] = e.path->string();
  if (!e.key.empty()) {
    out["key"] = e.key;
    out["params"] = params_json(e.params);
  }
  // Both closing kinds carry the array, even when it is empty; other kinds have no such member.
  if (e.kind == pk::FINISHED || e.kind == pk::CANCELLED) {
    auto written = nlohmann::ordered_json::array();
    for (const auto& p : e.written) written.push_back(p.string());
    out["written"] = written;
  }
  return out;
}

}  // namespace dev
