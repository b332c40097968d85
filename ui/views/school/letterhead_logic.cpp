#include "ui/views/school/letterhead_logic.hpp"

#include "core/exporter/pdf_export.hpp"
#include "core/exporter/preview.hpp"
#include "core/exporter/sheets.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/app_config.hpp"

namespace ui::views::letterhead {

namespace {
namespace fs = std::filesystem;
namespace sh = core::exporter::sheets;
namespace pdf = core::exporter::pdf_export;
namespace pv = core::exporter::preview;
}  // namespace

std::optional<core::image::Rgba> picture(const core::project::Project& project, int width) {
  const core::SchoolData* data = project.data();
  if (!data || data->sections.empty()) return std::nullopt;
  std::optional<fs::path> base_dir;
  if (const auto path = project.path()) base_dir = fs::absolute(*path).parent_path();
  const auto sheet =
      sh::build_sheet(*data, project.placements(), sh::SheetKind::GRADE, data->sections.front()->id, base_dir);

  pdf::PdfOptions options;
  const auto paper = core::app_config::get("export_paper");
  options.paper = pdf::paper_of(paper.is_string() ? std::optional<std::string_view>(paper.get_ref<const std::string&>())
                                                  : std::nullopt);
  const auto color = core::app_config::get("export_color");
  options.color = color.is_boolean() ? color.get<bool>() : true;
  options.language = core::i18n::current_language();
  options.content = sh::PrintContent::from_options(data->meta.print_options);
  return pv::render_letterhead(*sheet, options, pv::scale_to_fit(options, width));
}

}  // namespace ui::views::letterhead
