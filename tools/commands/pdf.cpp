// pelantro-dev pdf (WB | SCHOOL.json | --json FILE | --sample NAME) [--kind K] [--key ID] [--paper P]
//                  [--lang L] [--mode colour|grey|plain] [--contact] [--generated YYYY-MM-DDTHH:MM] -o OUT
// Renders the sheets into one PDF at OUT and prints {pages, page_pt, table_text_size,
// omitted_parts} (one size and one list of left-out school facts per sheet). The grey mode pairs
// every subject colour of the school with a grey, as the export does.
#include <cstdio>

#include "core/exporter/colors.hpp"
#include "core/exporter/pdf_export.hpp"
#include "tools/dev.hpp"
#include "tools/sheet_input.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace pdf = core::exporter::pdf_export;
namespace pc = core::exporter::colors;
using json = nlohmann::ordered_json;

int run(const dev::Args& all) {
  const auto [args, out_path] = dev::take_output(all);
  const dev::Options opts(args, {"contact"});
  const auto input = dev::sheet_input(opts);
  const auto sheets = dev::selected_sheets(opts, input);

  pdf::PdfOptions o;
  o.paper = opts.get("paper").value_or(std::string(pdf::LETTER));
  o.language = opts.get("lang").value_or("en");
  o.contact = opts.flag("contact");
  o.content = core::exporter::sheets::PrintContent::from_options(input.data.meta.print_options);
  if (const auto g = opts.get("generated")) o.generated = dev::generated_time(*g);
  const std::string mode = opts.get("mode").value_or("colour");
  if (mode == "plain") {
    o.color = false;
  } else if (mode == "grey") {
    std::vector<pc::SubjectColor> subjects;
    for (const auto& s : input.data.subjects) subjects.push_back({s->id, s->name, s->color_hex});
    o.grays = pc::gray_tones(subjects);
  } else if (mode != "colour") {
    throw dev::UsageError("--mode takes colour, grey or plain");
  }

  const int pages = pdf::render(sheets, std::filesystem::path(out_path), o);
  const auto& paper = pdf::paper(o.paper);
  json sizes = json::array();
  json omitted = json::array();
  for (const auto& s : sheets) {
    sizes.push_back(pdf::table_text_size(*s, o));
    omitted.push_back(pdf::omitted_parts(*s, o));
  }
  dev::print_json({{"pages", pages},
                   {"page_pt", json::array({paper.width * pdf::MM, paper.height * pdf::MM})},
                   {"table_text_size", sizes},
                   {"omitted_parts", omitted}});
  return 0;
}

dev::Registrar reg{"pdf",
                   "pdf (WB | SCHOOL.json | --json FILE | --sample NAME) [--kind K] [--key ID] [--paper P] [--lang L] "
                   "[--mode colour|grey|plain] [--contact] [--generated YYYY-MM-DDTHH:MM] -o OUT",
                   &run};

}  // namespace PELANTRO_UNIT
}  // namespace
