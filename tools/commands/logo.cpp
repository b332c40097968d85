// pelantro-dev logo set|get: stores a picture as a workbook's school logo, or writes the stored
// logo out as a PNG file.
#include "core/base/atomic_file.hpp"
#include "core/base/digest.hpp"
#include "core/workbook/assets.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "core/workbook/excel_safe_write.hpp"
#include "core/workbook/workbook_fixes.hpp"
#include "core/xlsx/workbook.hpp"
#include "tools/dev.hpp"

namespace {
namespace PELANTRO_UNIT {

namespace assets = core::assets;
using nlohmann::ordered_json;

// The positional words include the action, so four are expected and the workbook is number 1, not
// 0. Saving comes after the picture has been prepared and the edit applied, so an exception in
// either leaves the output file unwritten.
int set(const dev::Options& opts) {
  if (opts.positional().size() != 4) throw dev::UsageError("logo set takes a workbook, a picture and an output file");
  auto workbook = core::xlsx::Workbook::open(opts.arg(1, "workbook"));
  const assets::Logo logo = assets::prepare_logo(std::filesystem::path(opts.arg(2, "picture")));
  const auto rows = assets::to_rows(assets::LOGO, logo);
  // Changes the opened workbook object only; the save below puts the result on disk.
  core::workbook_fixes::apply_edits(
      *workbook, {core::workbook_fixes::RawEdit{std::string(core::workbook_fixes::SET_ASSET), std::string(assets::LOGO), 0, 0, rows}},
      core::excel_aliases::FALLBACK_LANGUAGE, core::excel_aliases::load_aliases());
  core::excel_safe_write::atomic_save(*workbook, opts.arg(3, "output file"));
  ordered_json out;
  out["width"] = logo.width;
  out["height"] = logo.height;
  out["reduced_for_size"] = logo.reduced_for_size;
  out["encoded_size"] = logo.encoded_size();
  // One row is not counted as a part: four rows give 3.
  out["parts"] = rows.size() - 1;
  // Digests the prepared picture, not the file that was passed in.
  out["sha256"] = core::digest::sha256_hex(logo.png);
  dev::print_json(out);
  return 0;
}

// A workbook without a readable logo is not an error here: "present" is false, the output file is
// not touched, "bytes" and "sha256" are left out, and the result is still 0.
int get(const dev::Options& opts) {
  if (opts.positional().size() != 3) throw dev::UsageError("logo get takes a workbook and an output file");
  auto workbook = core::xlsx::Workbook::open(opts.arg(1, "workbook"));
  const auto [png, damaged] = assets::read_assets(*workbook);
  ordered_json out;
  out["present"] = png.has_value();
  out["damaged"] = damaged;
  if (png) {
    core::write_file_atomic(opts.arg(2, "output file"), *png);
    out["bytes"] = png->size();
    out["sha256"] = core::digest::sha256_hex(*png);
  }
  dev::print_json(out);
  return 0;
}

// Only the action word is checked here; set and get each check their own number of words.
int run(const dev::Args& args) {
  dev::Options opts(args);
  const std::string& action = opts.arg(0, "set or get");
  if (action == "set") return set(opts);
  if (action == "get") return get(opts);
  throw dev::UsageError("unknown logo action " + action);
}

dev::Registrar reg{"logo", "logo set WB PICTURE OUT | logo get WB OUT.png", &run};

}  // namespace PELANTRO_UNIT
}  // namespace
