/*
 * Derives the display and output names of the open project from its path, or from the translated
 * demo name when a demo is open.
 */
#include "ui/controllers/file_names.hpp"

#include "core/exporter/packages.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::file_names {

std::string demo_name(const core::project::Project& project) {
  const auto& demo = project.demo();
  if (!demo) return "";
  return core::i18n::t("demos." + *demo + ".name");
}

std::string shown_name(const core::project::Project& project) {
  if (!project.is_open()) return "";
  // The demo is tested before the path, since a demo has a working copy with a path too.
  if (project.demo()) return core::i18n::t("header.demo", {{"name", demo_name(project)}});
  const auto path = project.path();
  return path ? path->filename().string() : std::string();
}

std::filesystem::path workbook_path(const core::project::Project& project) {
  const std::filesystem::path path = project.path().value_or(std::filesystem::path());
  if (!project.demo()) return path;
  // extension() yields the last suffix alone: a working copy "x.pelantro.xlsx" gives the sanitized
  // demo name plus ".xlsx".
  return path.parent_path() / (core::exporter::packages::sanitize(demo_name(project)) + path.extension().string());
}

}  // namespace ui::file_names
